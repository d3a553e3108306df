// The camera-frame natives of BookRecognizer: planes or a packed frame in
// direct ByteBuffers, read in place, the frame to send written straight into
// the array returned, which exists only when there is a send.
#include "md_camera.h"

#include <cstdint>
#include <string>

#include "md_android.h"
#include "md_args.h"
#include "md_lock.h"
#include "motion/bridge_support.h"

namespace {

using md::GlobalMdGuard;

void throw_illegal_argument(JNIEnv* env, const char* argument, const char* why) {
  md::throw_new(env, "java/lang/IllegalArgumentException", argument, why);
}

// A direct buffer as a plane. Throws and returns false for a null or
// non-direct buffer.
bool direct_plane(JNIEnv* env, jobject buffer, const char* argument, jint rowStride,
                  jint pixelStride, CameraPlaneQM* plane) {
  const char* why = md::direct_plane(env, buffer, rowStride, pixelStride, plane);
  if (why) throw_illegal_argument(env, argument, why);
  return !why;
}

// The Java arguments a refusal is about, for each native's parameter names.
const char* planes_argument(int code) {
  static const char* const planes[3] = {"yPlane", "uPlane", "vPlane"};
  return md_planes_argument(code, planes);
}

const char* buffer_argument(int code) { return md_buffer_argument(code, "frame", "imageType"); }

// The array a send returns, created only on a send and written in place.
struct JavaSend {
  JNIEnv* env;
  jbyteArray array = nullptr;
  void* elements = nullptr;  // held critical until the frame is written
};

unsigned char* obtain_java_array(void* context, int bytes) {
  auto* send = static_cast<JavaSend*>(context);
  send->array = send->env->NewByteArray(bytes);
  if (!send->array) return nullptr;  // the VM's OutOfMemoryError is pending
  static unsigned char nothing;
  if (bytes == 0) return &nothing;
  send->elements = send->env->GetPrimitiveArrayCritical(send->array, nullptr);
  if (!send->elements) {
    send->env->DeleteLocalRef(send->array);
    send->array = nullptr;
  }
  return static_cast<unsigned char*>(send->elements);
}

// One camera-frame call: check, run the road under the lock, return the
// array of the frame to send or null. argument names a refusal's argument.
jbyteArray detect_camera_frame(JNIEnv* env, const CameraFrameQM& frame, jlong nowTime,
                               const qm::Thresholds& thr, jint ocrFlag,
                               const char* (*argument)(int)) {
  const int refusal = getFrameOutSize(&frame, ocrFlag);
  if (refusal < 0) {
    throw_illegal_argument(env, argument(refusal), getFrameErrorText(refusal));
    return nullptr;
  }
  JavaSend send{env};
  {
    GlobalMdGuard guard;
    qm::camera_road(&global_md, frame, nowTime, thr, ocrFlag, {obtain_java_array, &send});
    // No other call into the VM may come between these two.
    if (send.elements) env->ReleasePrimitiveArrayCritical(send.array, send.elements, 0);
  }
  return send.array;
}

jbyteArray detect_planes(JNIEnv* env, jobject yPlane, jint yRowStride, jobject uPlane,
                         jobject vPlane, jint uvRowStride, jint uvPixelStride, jint width,
                         jint height, jlong nowTime, const qm::Thresholds& thr, jint ocrFlag) {
  CameraFrameQM frame = {width, height, QM_FRAME_YUV_420_888, {}};
  if (!direct_plane(env, yPlane, "yPlane", yRowStride, 1, &frame.planes[0]) ||
      !direct_plane(env, uPlane, "uPlane", uvRowStride, uvPixelStride, &frame.planes[1]) ||
      !direct_plane(env, vPlane, "vPlane", uvRowStride, uvPixelStride, &frame.planes[2]))
    return nullptr;
  return detect_camera_frame(env, frame, nowTime, thr, ocrFlag, planes_argument);
}

jbyteArray detect_buffer(JNIEnv* env, jobject buffer, jint rowStride, jint width, jint height,
                         jint imageType, jlong nowTime, const qm::Thresholds& thr, jint ocrFlag) {
  // One buffer holds a packed code only; a three-plane frame has its own native.
  if (imageType == QM_FRAME_YUV_420_888) {
    throw_illegal_argument(env, "imageType",
                           "35 (YUV_420_888) is three planes: jniMoveDetectPlanes");
    return nullptr;
  }
  CameraFrameQM frame = {width, height, imageType, {}};
  if (!direct_plane(env, buffer, "frame", rowStride, 0, &frame.planes[0])) return nullptr;
  return detect_camera_frame(env, frame, nowTime, thr, ocrFlag, buffer_argument);
}

}  // namespace

namespace md {

void throw_new(JNIEnv* env, const char* type, const char* argument, const char* why) {
  jclass found = env->FindClass(type);
  if (!found) return;  // the VM's own exception is pending
  const std::string message = argument ? std::string(argument) + ": " + why : std::string(why);
  env->ThrowNew(found, message.c_str());
  env->DeleteLocalRef(found);
}

const char* direct_plane(JNIEnv* env, jobject buffer, jint rowStride, jint pixelStride,
                         CameraPlaneQM* plane) {
  if (!buffer) return "null";
  void* address = env->GetDirectBufferAddress(buffer);
  const jlong capacity = env->GetDirectBufferCapacity(buffer);
  if (!address || capacity < 0) return "not a direct buffer";
  *plane = {static_cast<const unsigned char*>(address), size_t(capacity), rowStride, pixelStride};
  return nullptr;
}

}  // namespace md

extern "C" {

JNIEXPORT jbyteArray JNICALL Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectPlanes(
    JNIEnv* env, jobject, jobject yPlane, jint yRowStride, jobject uPlane, jobject vPlane,
    jint uvRowStride, jint uvPixelStride, jint width, jint height, jlong nowTime, jint ocrFlag,
    jint fingerFlag) {
  return detect_planes(env, yPlane, yRowStride, uPlane, vPlane, uvRowStride, uvPixelStride, width,
                       height, nowTime, qm::Thresholds::modes(ocrFlag, fingerFlag), ocrFlag);
}

JNIEXPORT jbyteArray JNICALL
Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectPlanesThreshold(
    JNIEnv* env, jobject, jobject yPlane, jint yRowStride, jobject uPlane, jobject vPlane,
    jint uvRowStride, jint uvPixelStride, jint width, jint height, jlong nowTime, jint min_thr,
    jint max_thr, jint ocrFlag) {
  return detect_planes(env, yPlane, yRowStride, uPlane, vPlane, uvRowStride, uvPixelStride, width,
                       height, nowTime, qm::Thresholds::fixed(min_thr, max_thr), ocrFlag);
}

JNIEXPORT jbyteArray JNICALL Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectBuffer(
    JNIEnv* env, jobject, jobject frame, jint rowStride, jint width, jint height, jint imageType,
    jlong nowTime, jint ocrFlag, jint fingerFlag) {
  return detect_buffer(env, frame, rowStride, width, height, imageType, nowTime,
                       qm::Thresholds::modes(ocrFlag, fingerFlag), ocrFlag);
}

JNIEXPORT jbyteArray JNICALL
Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectBufferThreshold(
    JNIEnv* env, jobject, jobject frame, jint rowStride, jint width, jint height, jint imageType,
    jlong nowTime, jint min_thr, jint max_thr, jint ocrFlag) {
  return detect_buffer(env, frame, rowStride, width, height, imageType, nowTime,
                       qm::Thresholds::fixed(min_thr, max_thr), ocrFlag);
}

}  // extern "C"
