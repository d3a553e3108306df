// The natives of com.quarmapi.quarmstory.SteadyDetector: one steady detector
// per Java object. The object's long field `handle` points at it (0 once
// closed) and is read, used and cleared only under the object's own monitor,
// the lock its Java methods synchronise on: a close waits for a call in
// progress on another thread, and every later call finds the handle gone.
// Exceptions are thrown after the monitor is left.
#include <jni.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "md_args.h"
#include "md_camera.h"
#include "steady_detect_c.h"

namespace {

constexpr const char* kIllegalArgument = "java/lang/IllegalArgumentException";
constexpr const char* kIllegalState = "java/lang/IllegalStateException";
constexpr const char* kOutOfMemory = "java/lang/OutOfMemoryError";

// What the handle points at: the detector and the buffer a send is written
// into, which grows with the frame size and never shrinks, so a steady
// stream of frames allocates nothing. (No std::vector: its out-of-line
// members would leave the library as exported names.)
struct Steady {
  SteadyDetectorQM* detector = nullptr;
  std::unique_ptr<unsigned char[]> out;
  size_t outCapacity = 0;
};

// The int[] that crosses to Java holds every settings field in the order of
// the library's table (steadySettingInfo), which is the record's field order.
constexpr jsize kSettingCount =
    jsize((sizeof(SteadySettingsQM) - offsetof(SteadySettingsQM, cells)) / sizeof(int));
static_assert(sizeof(SteadySettingsQM) == sizeof(uint32_t) + kSettingCount * sizeof(int),
              "every settings field is an int and crosses to Java");

// Where slot i of the int[] lies in the settings record.
size_t slot_offset(jsize i) { return steadySettingInfo(i)->offset; }

// The Java fields the natives write: the handle and the last frame's result.
struct Fields {
  bool found = false;
  jfieldID handle, state, held, sent, changedShare, lightChange, noise, threshold, skinShare,
      pageDifference, stillMs, lastSendMs, gridWidth, gridHeight;
};

Fields look_up(JNIEnv* env, jobject self) {
  Fields f;
  jclass type = env->GetObjectClass(self);
  if (!type) return f;
  const struct {
    jfieldID* id;
    const char* name;
    const char* signature;
  } wanted[] = {
      {&f.handle, "handle", "J"},
      {&f.state, "state", "I"},
      {&f.held, "held", "I"},
      {&f.sent, "sent", "Z"},
      {&f.changedShare, "changedShare", "F"},
      {&f.lightChange, "lightChange", "F"},
      {&f.noise, "noise", "F"},
      {&f.threshold, "threshold", "F"},
      {&f.skinShare, "skinShare", "F"},
      {&f.pageDifference, "pageDifference", "F"},
      {&f.stillMs, "stillMs", "J"},
      {&f.lastSendMs, "lastSendMs", "J"},
      {&f.gridWidth, "gridWidth", "I"},
      {&f.gridHeight, "gridHeight", "I"},
  };
  for (const auto& w : wanted) {
    *w.id = env->GetFieldID(type, w.name, w.signature);
    if (!*w.id) break;  // NoSuchFieldError is pending: ask nothing more
  }
  f.found = f.gridHeight != nullptr;
  env->DeleteLocalRef(type);
  return f;
}

// Looked up once, by the first call of any native.
const Fields* fields(JNIEnv* env, jobject self) {
  static const Fields f = look_up(env, self);
  return f.found ? &f : nullptr;
}

// The object's monitor for a scope.
class Monitor {
 public:
  Monitor(JNIEnv* env, jobject self) : env_(env), self_(self) {
    held_ = env->MonitorEnter(self) == JNI_OK;
  }
  ~Monitor() {
    if (held_) env_->MonitorExit(self_);
  }
  bool held() const { return held_; }

 private:
  JNIEnv* env_;
  jobject self_;
  bool held_;
};

// An exception to throw once the monitor is left.
struct Refusal {
  const char* type = nullptr;
  const char* argument = nullptr;
  std::string why;
  void set(const char* t, const char* a, const char* w) {
    type = t;
    argument = a;
    why = w;
  }
  void throw_if_set(JNIEnv* env) const {
    if (type) md::throw_new(env, type, argument, why.c_str());
  }
};

// The detector of an open object, or nullptr with the refusal of a closed one.
Steady* open_steady(JNIEnv* env, jobject self, const Fields& f, Refusal* refusal) {
  auto* s = reinterpret_cast<Steady*>(intptr_t(env->GetLongField(self, f.handle)));
  if (!s) refusal->set(kIllegalState, nullptr, "SteadyDetector is closed");
  return s;
}

// The detector's result after its last frame, into the object's fields.
// True when that frame was sent.
bool publish(JNIEnv* env, jobject self, const Fields& f, const SteadyDetectorQM* detector) {
  SteadyResultQM r{};
  r.size = sizeof r;
  if (steadyDetectorResult(detector, &r) != 0) return false;
  env->SetIntField(self, f.state, r.state);
  env->SetIntField(self, f.held, r.held);
  env->SetBooleanField(self, f.sent, r.sent ? JNI_TRUE : JNI_FALSE);
  env->SetFloatField(self, f.changedShare, r.changed);
  env->SetFloatField(self, f.lightChange, r.light);
  env->SetFloatField(self, f.noise, r.noise);
  env->SetFloatField(self, f.threshold, r.threshold);
  env->SetFloatField(self, f.skinShare, r.skin);
  env->SetFloatField(self, f.pageDifference, r.pageDifference);
  env->SetLongField(self, f.stillMs, r.stillMs);
  env->SetLongField(self, f.lastSendMs, r.lastSendMs);
  env->SetIntField(self, f.gridWidth, r.gridWidth);
  env->SetIntField(self, f.gridHeight, r.gridHeight);
  return r.sent != 0;
}

// What a refusal code says; a frame's refusals read as BookRecognizer's do.
const char* error_text(int code) {
  return code >= QM_FRAME_E_NO_MEMORY ? getFrameErrorText(code) : steadyErrorText(code);
}

// The Java arguments of each frame native.
const char* planes_argument(int code) {
  static const char* const planes[3] = {"y", "u", "v"};
  return md_planes_argument(code, planes);
}

const char* buffer_argument(int code) { return md_buffer_argument(code, "frame", "code"); }

// One frame, under the monitor: the frame to send as a new array, or nullptr
// (nothing to send, or a refusal recorded, or the VM's exception pending).
jbyteArray run_frame(JNIEnv* env, jobject self, const Fields& f, Steady* s,
                     const CameraFrameQM& frame, jlong timeMs, const char* (*argument)(int),
                     Refusal* refusal) {
  const int bytes = steadyOutSize(s->detector, &frame);
  if (bytes < 0) {
    refusal->set(kIllegalArgument, argument(bytes), error_text(bytes));
    return nullptr;
  }
  // At least a byte, so that out is never absent, even for a send of nothing.
  const size_t capacity = std::max<size_t>(size_t(bytes), 1);
  if (s->outCapacity < capacity) {
    s->out.reset(new (std::nothrow) unsigned char[capacity]);
    s->outCapacity = s->out ? capacity : 0;
    if (!s->out) {
      refusal->set(kOutOfMemory, nullptr, "no memory for the frame to send");
      return nullptr;
    }
  }
  const int n = steadyDetectorFrame(s->detector, &frame, timeMs, s->out.get(), s->outCapacity);
  if (n < 0) {
    if (n == QM_FRAME_E_NO_MEMORY || n == QM_STEADY_E_NO_MEMORY)
      refusal->set(kOutOfMemory, nullptr, error_text(n));
    else if (n > QM_FRAME_E_OUT)
      refusal->set(kIllegalArgument, argument(n), error_text(n));
    else
      refusal->set(kIllegalState, nullptr, error_text(n));
    return nullptr;
  }
  if (!publish(env, self, f, s->detector) && n == 0) return nullptr;
  jbyteArray sent = env->NewByteArray(n);
  if (sent && n > 0) env->SetByteArrayRegion(sent, 0, n, reinterpret_cast<jbyte*>(s->out.get()));
  return sent;  // nullptr: the VM's OutOfMemoryError is pending
}

// A frame call: the planes or buffer taken, the frame run, under the monitor.
template <typename TakeFrame>
jbyteArray detect(JNIEnv* env, jobject self, jlong timeMs, const char* (*argument)(int),
                  TakeFrame take_frame) {
  const Fields* f = fields(env, self);
  if (!f) return nullptr;
  Refusal refusal;
  jbyteArray sent = nullptr;
  {
    Monitor monitor(env, self);
    if (!monitor.held()) return nullptr;
    Steady* s = open_steady(env, self, *f, &refusal);
    CameraFrameQM frame{};
    if (s && take_frame(&frame, &refusal))
      sent = run_frame(env, self, *f, s, frame, timeMs, argument, &refusal);
  }
  refusal.throw_if_set(env);
  return sent;
}

// A buffer argument as a plane, or the refusal that names it.
bool take_plane(JNIEnv* env, jobject buffer, const char* argument, jint rowStride, jint pixelStride,
                CameraPlaneQM* plane, Refusal* refusal) {
  const char* why = md::direct_plane(env, buffer, rowStride, pixelStride, plane);
  if (why) refusal->set(kIllegalArgument, argument, why);
  return !why;
}

}  // namespace

extern "C" {

JNIEXPORT jintArray JNICALL Java_com_quarmapi_quarmstory_SteadyDetector_nativeDefaults(JNIEnv* env,
                                                                                       jclass) {
  SteadySettingsQM s;
  steadySettingsDefaults(&s);
  jint values[kSettingCount];
  for (jsize i = 0; i < kSettingCount; ++i)
    std::memcpy(&values[i], reinterpret_cast<const char*>(&s) + slot_offset(i), sizeof(jint));
  jintArray array = env->NewIntArray(kSettingCount);
  if (array) env->SetIntArrayRegion(array, 0, kSettingCount, values);
  return array;
}

JNIEXPORT jstring JNICALL
Java_com_quarmapi_quarmstory_SteadyDetector_nativeSettingNames(JNIEnv* env, jclass) {
  std::string names;
  for (jsize i = 0; i < kSettingCount; ++i) {
    if (i > 0) names += ' ';
    names += steadySettingInfo(i)->name;
  }
  return env->NewStringUTF(names.c_str());  // nullptr: the VM's OutOfMemoryError is pending
}

JNIEXPORT void JNICALL Java_com_quarmapi_quarmstory_SteadyDetector_nativeCreate(JNIEnv* env,
                                                                                jobject self,
                                                                                jintArray values) {
  const Fields* f = fields(env, self);
  if (!f) return;
  if (!values || env->GetArrayLength(values) != kSettingCount) {
    md::throw_new(env, kIllegalArgument, "settings", "not one value per settings field");
    return;
  }
  jint given[kSettingCount];
  env->GetIntArrayRegion(values, 0, kSettingCount, given);
  SteadySettingsQM settings;
  steadySettingsDefaults(&settings);
  for (jsize i = 0; i < kSettingCount; ++i)
    std::memcpy(reinterpret_cast<char*>(&settings) + slot_offset(i), &given[i], sizeof(jint));
  const int check = steadySettingsCheck(&settings);
  if (check != 0) {
    md::throw_new(env, kIllegalArgument, nullptr, steadyErrorText(check));
    return;
  }
  auto* s = new (std::nothrow) Steady;
  int error = QM_STEADY_E_NO_MEMORY;
  if (s) s->detector = steadyDetectorCreate(&settings, &error);
  if (!s || !s->detector) {
    delete s;
    md::throw_new(env, error == QM_STEADY_E_NO_MEMORY ? kOutOfMemory : kIllegalArgument, nullptr,
                  steadyErrorText(error));
    return;
  }
  Monitor monitor(env, self);
  if (!monitor.held()) {
    steadyDetectorFree(s->detector);
    delete s;
    return;
  }
  env->SetLongField(self, f->handle, jlong(reinterpret_cast<intptr_t>(s)));
  publish(env, self, *f, s->detector);
}

JNIEXPORT jbyteArray JNICALL Java_com_quarmapi_quarmstory_SteadyDetector_detectPlanes(
    JNIEnv* env, jobject self, jobject y, jint yRowStride, jobject u, jobject v, jint uvRowStride,
    jint uvPixelStride, jint width, jint height, jlong timeMs) {
  return detect(env, self, timeMs, planes_argument, [&](CameraFrameQM* frame, Refusal* refusal) {
    *frame = {width, height, QM_FRAME_YUV_420_888, {}};
    return take_plane(env, y, "y", yRowStride, 1, &frame->planes[0], refusal) &&
           take_plane(env, u, "u", uvRowStride, uvPixelStride, &frame->planes[1], refusal) &&
           take_plane(env, v, "v", uvRowStride, uvPixelStride, &frame->planes[2], refusal);
  });
}

JNIEXPORT jbyteArray JNICALL Java_com_quarmapi_quarmstory_SteadyDetector_detectBuffer(
    JNIEnv* env, jobject self, jobject buffer, jint rowStride, jint width, jint height, jint code,
    jlong timeMs) {
  return detect(env, self, timeMs, buffer_argument, [&](CameraFrameQM* frame, Refusal* refusal) {
    // One buffer holds a packed code only; a three-plane frame has its own native.
    if (code == QM_FRAME_YUV_420_888) {
      refusal->set(kIllegalArgument, "code", "35 (YUV_420_888) is three planes: detectPlanes");
      return false;
    }
    *frame = {width, height, code, {}};
    return take_plane(env, buffer, "frame", rowStride, 0, &frame->planes[0], refusal);
  });
}

JNIEXPORT void JNICALL Java_com_quarmapi_quarmstory_SteadyDetector_reset(JNIEnv* env,
                                                                         jobject self) {
  const Fields* f = fields(env, self);
  if (!f) return;
  Refusal refusal;
  {
    Monitor monitor(env, self);
    if (!monitor.held()) return;
    if (Steady* s = open_steady(env, self, *f, &refusal)) {
      steadyDetectorReset(s->detector);
      publish(env, self, *f, s->detector);
    }
  }
  refusal.throw_if_set(env);
}

JNIEXPORT void JNICALL Java_com_quarmapi_quarmstory_SteadyDetector_close(JNIEnv* env,
                                                                         jobject self) {
  const Fields* f = fields(env, self);
  if (!f) return;
  Monitor monitor(env, self);
  if (!monitor.held()) return;
  auto* s = reinterpret_cast<Steady*>(intptr_t(env->GetLongField(self, f->handle)));
  if (!s) return;  // closed already
  env->SetLongField(self, f->handle, 0);
  steadyDetectorFree(s->detector);
  delete s;
}

}  // extern "C"
