// The native methods of BookRecognizer over the one process-wide detector.
#include "md_android.h"

#include "md_args.h"
#include "md_lock.h"

MotionDetection global_md = QM_MOTION_STATIC_DEFAULTS;

std::mutex md::global_md_lock;

namespace {

using md::GlobalMdGuard;

// One detection call: check what Java passed, test the compare gate, borrow
// the frame's bytes, run the entry point, copy the frame to send out.
// detect(frame) runs the entry point and returns the frame to send or NULL.
template <typename Detect>
jbyteArray detect_frame(JNIEnv* env, jbyteArray image, jint width, jint height, jint channels,
                        jint imageType, jlong nowTime, jint ocrFlag, Detect detect) {
  if (!image) return nullptr;
  GlobalMdGuard guard;
  const jsize length = env->GetArrayLength(image);
  if (!md_frame_args_ok(length, width, height, channels, imageType)) return nullptr;
  // A frame that comes too soon is dropped before the VM copies or pins it.
  if (!isCompareDue(&global_md, nowTime)) return nullptr;

  jbyte* elements = env->GetByteArrayElements(image, nullptr);
  if (!elements) return nullptr;  // the VM's exception stays pending
  jbyteArray out = nullptr;
  if (detect(reinterpret_cast<unsigned char*>(elements))) {
    // The frame to send starts at the elements themselves, full or halved.
    const int n = md_out_length(width, height, channels, imageType, ocrFlag);
    if (n >= 0 && n <= length) {
      out = env->NewByteArray(n);
      if (out) env->SetByteArrayRegion(out, 0, n, elements);
    }
  }
  env->ReleaseByteArrayElements(image, elements, JNI_ABORT);
  return out;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectInit(
    JNIEnv*, jobject, jint min_thr, jint max_thr, jint minThrWaitTime, jint dstHeight,
    jint cropRate, jint serverWaitTime, jint timer, jlong nowTime) {
  GlobalMdGuard guard;
  // initMotionDetection takes the record as fresh; release what it would drop.
  cvFreeImageQM(global_md.frame1);
  global_md.frame1 = nullptr;
  initMotionDetection(&global_md, min_thr, max_thr, minThrWaitTime, dstHeight, cropRate,
                      serverWaitTime, timer, nowTime);
  return 0;
}

JNIEXPORT jbyteArray JNICALL Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetect(
    JNIEnv* env, jobject, jbyteArray image, jint width, jint height, jint channels, jint imageType,
    jlong nowTime, jint ocrFlag, jint fingerFlag, jint /*unused*/) {
  return detect_frame(
      env, image, width, height, channels, imageType, nowTime, ocrFlag, [&](unsigned char* frame) {
        return getMotionResult(&global_md, frame, width, height, channels, QM_IMAGE_TYPE(imageType),
                               nowTime, ocrFlag, fingerFlag);
      });
}

JNIEXPORT jbyteArray JNICALL Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectThreshold(
    JNIEnv* env, jobject, jbyteArray image, jint width, jint height, jint channels, jint imageType,
    jlong nowTime, jint min_thr, jint max_thr, jint ocrFlag, jint /*unused*/) {
  return detect_frame(env, image, width, height, channels, imageType, nowTime, ocrFlag,
                      [&](unsigned char* frame) {
                        return getMotionResultThreshold(&global_md, frame, width, height, channels,
                                                        QM_IMAGE_TYPE(imageType), nowTime, min_thr,
                                                        max_thr, ocrFlag);
                      });
}

JNIEXPORT jint JNICALL Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectFree(JNIEnv*,
                                                                                     jobject) {
  GlobalMdGuard guard;
  cvFreeImageQM(global_md.frame1);
  global_md.frame1 = nullptr;
  global_md.lossFrameThr = 1;
  global_md.lastSend = 0;
  global_md.state = 0;
  global_md.number_of_changes = 0;
  return 0;
}

JNIEXPORT jlong JNICALL
Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectGetLastTime(JNIEnv*, jobject) {
  GlobalMdGuard guard;
  return global_md.lastTimer;
}

JNIEXPORT jlong JNICALL
Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectGetCompareTimer(JNIEnv*, jobject) {
  GlobalMdGuard guard;
  return global_md.compareTimer;
}

}  // extern "C"
