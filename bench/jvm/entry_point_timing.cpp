// The C entry point timed in native code, for the JVM benchmark of the
// camera-frame natives: libmd_android.so's own getMotionResultFrame in a loop
// on a record of its own, with no VM between the calls. Built into
// libqm_bench_jni.so only; libmd_android.so exports nothing of it.
#include <jni.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "motion_detect_c.h"

namespace {

void throw_new(JNIEnv* env, const char* type, const std::string& message) {
  jclass c = env->FindClass(type);
  if (!c) return;  // the VM's own exception is pending
  env->ThrowNew(c, message.c_str());
  env->DeleteLocalRef(c);
}

// A direct buffer as a plane, as the bridge reads it: from its address for its
// capacity. Throws and returns false for a null or non-direct buffer.
bool direct_plane(JNIEnv* env, jobject buffer, const char* argument, jint rowStride,
                  jint pixelStride, CameraPlaneQM* plane) {
  void* address = buffer ? env->GetDirectBufferAddress(buffer) : nullptr;
  const jlong capacity = buffer ? env->GetDirectBufferCapacity(buffer) : -1;
  if (!address || capacity < 0) {
    throw_new(env, "java/lang/IllegalArgumentException",
              std::string(argument) + ": not a direct buffer");
    return false;
  }
  *plane = {static_cast<const unsigned char*>(address), size_t(capacity), rowStride, pixelStride};
  return true;
}

int64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Nanoseconds per call of getMotionResultFrame on the frame, mode flags 0, over
// `calls` calls after one untimed call that makes the reference. The record
// starts from the bridge's static values (compare interval 0: every frame is
// accepted and compared), so a still frame is never sent: a send or a refusal
// throws IllegalStateException, and the figure would not be the one wanted.
jdouble time_calls(JNIEnv* env, const CameraFrameQM& frame, jint calls) {
  if (calls < 1) {
    throw_new(env, "java/lang/IllegalArgumentException", "calls: below 1");
    return 0;
  }
  const int outBytes = getFrameOutSize(&frame, 0);
  if (outBytes < 0) {
    throw_new(env, "java/lang/IllegalArgumentException", getFrameErrorText(outBytes));
    return 0;
  }
  std::vector<unsigned char> out(size_t(outBytes) + 1);
  MotionDetection md = QM_MOTION_STATIC_DEFAULTS;
  int64_t nowTime = 1;
  int result = getMotionResultFrame(&md, &frame, nowTime, 0, 0, out.data(), out.size());
  const int64_t start = monotonic_ns();
  for (jint i = 0; i < calls && result == 0; ++i)
    result = getMotionResultFrame(&md, &frame, ++nowTime, 0, 0, out.data(), out.size());
  const int64_t elapsed = monotonic_ns() - start;
  cvFreeImageQM(md.frame1);
  if (result != 0) {
    throw_new(env, "java/lang/IllegalStateException",
              result > 0 ? "a still frame was sent" : getFrameErrorText(result));
    return 0;
  }
  return jdouble(elapsed) / calls;
}

}  // namespace

extern "C" {

JNIEXPORT jdouble JNICALL Java_com_quarmapi_quarmstory_bench_EntryPointTiming_planesNanos(
    JNIEnv* env, jclass, jobject yPlane, jint yRowStride, jobject uPlane, jobject vPlane,
    jint uvRowStride, jint uvPixelStride, jint width, jint height, jint calls) {
  CameraFrameQM frame = {width, height, QM_FRAME_YUV_420_888, {}};
  if (!direct_plane(env, yPlane, "yPlane", yRowStride, 1, &frame.planes[0]) ||
      !direct_plane(env, uPlane, "uPlane", uvRowStride, uvPixelStride, &frame.planes[1]) ||
      !direct_plane(env, vPlane, "vPlane", uvRowStride, uvPixelStride, &frame.planes[2]))
    return 0;
  return time_calls(env, frame, calls);
}

JNIEXPORT jdouble JNICALL Java_com_quarmapi_quarmstory_bench_EntryPointTiming_bufferNanos(
    JNIEnv* env, jclass, jobject buffer, jint rowStride, jint width, jint height, jint imageType,
    jint calls) {
  CameraFrameQM frame = {width, height, imageType, {}};
  if (!direct_plane(env, buffer, "frame", rowStride, 0, &frame.planes[0])) return 0;
  return time_calls(env, frame, calls);
}

}  // extern "C"
