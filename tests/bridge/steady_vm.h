// A stand-in VM for SteadyDetector's natives: objects with the fields the
// natives write and a monitor each, byte and int arrays, strings, direct
// buffers, and exceptions recorded per thread. It checks what the natives promise: every
// field is read and written by the thread holding the object's monitor, with
// the type it was looked up with; no exception is thrown while a monitor is
// held; every monitor entered is left.
#ifndef QM_TESTS_BRIDGE_STEADY_VM_H_
#define QM_TESTS_BRIDGE_STEADY_VM_H_

#include <jni.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

extern "C" {
JNIEXPORT jintArray JNICALL Java_com_quarmapi_quarmstory_SteadyDetector_nativeDefaults(JNIEnv*,
                                                                                       jclass);
JNIEXPORT jstring JNICALL Java_com_quarmapi_quarmstory_SteadyDetector_nativeSettingNames(JNIEnv*,
                                                                                         jclass);
JNIEXPORT void JNICALL Java_com_quarmapi_quarmstory_SteadyDetector_nativeCreate(JNIEnv*, jobject,
                                                                                jintArray);
JNIEXPORT jbyteArray JNICALL Java_com_quarmapi_quarmstory_SteadyDetector_detectPlanes(
    JNIEnv*, jobject, jobject, jint, jobject, jobject, jint, jint, jint, jint, jlong);
JNIEXPORT jbyteArray JNICALL Java_com_quarmapi_quarmstory_SteadyDetector_detectBuffer(
    JNIEnv*, jobject, jobject, jint, jint, jint, jint, jlong);
JNIEXPORT void JNICALL Java_com_quarmapi_quarmstory_SteadyDetector_reset(JNIEnv*, jobject);
JNIEXPORT void JNICALL Java_com_quarmapi_quarmstory_SteadyDetector_close(JNIEnv*, jobject);
}

namespace steadyvm {

// A field of SteadyDetector as looked up: its name and type letter.
struct Field {
  std::string name;
  char type;
  int index;
};

// A SteadyDetector object: its fields by lookup index, its monitor.
struct Object : _jobject {
  std::recursive_mutex monitor;
  jvalue values[32] = {};
  // A field's value, read by the test (not under the monitor: between calls).
  jvalue field(const char* name) const;
};

struct Bytes : _jbyteArray {
  std::vector<jbyte> bytes;
};
struct Ints : _jintArray {
  std::vector<jint> ints;
};
struct String : _jstring {
  std::string text;
};

// A direct ByteBuffer (a view of bytes owned elsewhere), or a heap one.
struct Buffer : _jobject {
  Buffer() = default;
  Buffer(const unsigned char* d, size_t n, bool isDirect = true)
      : data(d), capacity(n), direct(isDirect) {}
  const unsigned char* data = nullptr;
  size_t capacity = 0;
  bool direct = true;
};

// What the VM saw on this thread.
struct ThreadLog {
  std::vector<std::pair<std::string, std::string>> thrown;  // class, message
  int arraysMade = 0;
  int violations = 0;  // a broken promise: see the file comment
  std::map<Object*, int> held;
  std::vector<std::unique_ptr<Bytes>> bytes;
  std::vector<std::unique_ptr<Ints>> ints;
  std::vector<std::unique_ptr<String>> strings;
  void clear() { *this = ThreadLog(); }
};

inline thread_local ThreadLog seen;
inline std::atomic<bool> failNewByteArray{false};

// Fields by name, looked up once by the natives (under their own once-only
// initialisation) and kept for the process.
inline std::mutex fieldsLock;
inline std::map<std::string, std::unique_ptr<Field>> fields;

inline jvalue Object::field(const char* name) const {
  std::lock_guard<std::mutex> hold(fieldsLock);
  auto f = fields.find(name);
  return f == fields.end() ? jvalue{} : values[f->second->index];
}

inline Object* object(jobject o) { return static_cast<Object*>(o); }

// A field access: by the monitor's holder, of the type looked up.
inline jvalue& access(jobject o, jfieldID id, char type) {
  const Field* f = reinterpret_cast<const Field*>(id);
  if (f->type != type || seen.held[object(o)] == 0) ++seen.violations;
  return object(o)->values[f->index];
}

inline JNINativeInterface_ make_table() {
  JNINativeInterface_ t{};
  static _jclass someClass;
  t.GetObjectClass = [](JNIEnv*, jobject) -> jclass { return &someClass; };
  t.GetFieldID = [](JNIEnv*, jclass, const char* name, const char* sig) -> jfieldID {
    std::lock_guard<std::mutex> hold(fieldsLock);
    std::unique_ptr<Field>& f = fields[name];
    if (!f) f.reset(new Field{name, sig[0], int(fields.size()) - 1});
    return reinterpret_cast<jfieldID>(f.get());
  };
  t.GetLongField = [](JNIEnv*, jobject o, jfieldID id) { return access(o, id, 'J').j; };
  t.SetLongField = [](JNIEnv*, jobject o, jfieldID id, jlong v) { access(o, id, 'J').j = v; };
  t.GetIntField = [](JNIEnv*, jobject o, jfieldID id) { return access(o, id, 'I').i; };
  t.SetIntField = [](JNIEnv*, jobject o, jfieldID id, jint v) { access(o, id, 'I').i = v; };
  t.GetBooleanField = [](JNIEnv*, jobject o, jfieldID id) { return access(o, id, 'Z').z; };
  t.SetBooleanField = [](JNIEnv*, jobject o, jfieldID id, jboolean v) { access(o, id, 'Z').z = v; };
  t.SetFloatField = [](JNIEnv*, jobject o, jfieldID id, jfloat v) { access(o, id, 'F').f = v; };
  t.MonitorEnter = [](JNIEnv*, jobject o) -> jint {
    object(o)->monitor.lock();
    ++seen.held[object(o)];
    return JNI_OK;
  };
  t.MonitorExit = [](JNIEnv*, jobject o) -> jint {
    if (seen.held[object(o)]-- == 0) ++seen.violations;
    object(o)->monitor.unlock();
    return JNI_OK;
  };
  t.NewByteArray = [](JNIEnv*, jsize length) -> jbyteArray {
    if (failNewByteArray) {
      seen.thrown.push_back({"java/lang/OutOfMemoryError", "(the VM's)"});
      return nullptr;
    }
    ++seen.arraysMade;
    seen.bytes.push_back(std::make_unique<Bytes>());
    seen.bytes.back()->bytes.resize(size_t(length));
    return seen.bytes.back().get();
  };
  t.SetByteArrayRegion = [](JNIEnv*, jbyteArray a, jsize start, jsize length, const jbyte* from) {
    std::vector<jbyte>& bytes = static_cast<Bytes*>(a)->bytes;
    if (start < 0 || size_t(start) + size_t(length) > bytes.size()) ++seen.violations;
    std::memcpy(bytes.data() + start, from, size_t(length));
  };
  t.NewIntArray = [](JNIEnv*, jsize length) -> jintArray {
    seen.ints.push_back(std::make_unique<Ints>());
    seen.ints.back()->ints.resize(size_t(length));
    return seen.ints.back().get();
  };
  t.NewStringUTF = [](JNIEnv*, const char* text) -> jstring {
    seen.strings.push_back(std::make_unique<String>());
    seen.strings.back()->text = text;
    return seen.strings.back().get();
  };
  // Only the settings' int[] is asked for its length.
  t.GetArrayLength = [](JNIEnv*, jarray a) {
    return jsize(static_cast<Ints*>(static_cast<_jintArray*>(a))->ints.size());
  };
  t.GetIntArrayRegion = [](JNIEnv*, jintArray a, jsize start, jsize length, jint* to) {
    std::memcpy(to, static_cast<Ints*>(a)->ints.data() + start, size_t(length) * sizeof(jint));
  };
  t.SetIntArrayRegion = [](JNIEnv*, jintArray a, jsize start, jsize length, const jint* from) {
    std::memcpy(static_cast<Ints*>(a)->ints.data() + start, from, size_t(length) * sizeof(jint));
  };
  t.GetDirectBufferAddress = [](JNIEnv*, jobject b) -> void* {
    const Buffer* f = static_cast<Buffer*>(b);
    return f->direct ? const_cast<unsigned char*>(f->data) : nullptr;
  };
  t.GetDirectBufferCapacity = [](JNIEnv*, jobject b) -> jlong {
    const Buffer* f = static_cast<Buffer*>(b);
    return f->direct ? jlong(f->capacity) : -1;
  };
  t.FindClass = [](JNIEnv*, const char* name) -> jclass {
    seen.thrown.push_back({name, ""});
    return &someClass;
  };
  t.ThrowNew = [](JNIEnv*, jclass, const char* message) -> jint {
    for (const auto& h : seen.held)
      if (h.second) ++seen.violations;
    seen.thrown.back().second = message;
    return 0;
  };
  t.DeleteLocalRef = [](JNIEnv*, jobject) {};
  return t;
}

inline const JNINativeInterface_ table = make_table();

// The natives with the Java class's arguments, on this thread's environment.
class Detector {
 public:
  Detector() : env_{&table} {}
  explicit Detector(const std::vector<jint>& settings) : Detector() { create(settings); }
  ~Detector() { close(); }

  static std::vector<jint> defaults() {
    JNIEnv env{&table};
    Ints* a = static_cast<Ints*>(
        Java_com_quarmapi_quarmstory_SteadyDetector_nativeDefaults(&env, nullptr));
    return a->ints;
  }
  static std::string settingNames() {
    JNIEnv env{&table};
    return static_cast<String*>(
               Java_com_quarmapi_quarmstory_SteadyDetector_nativeSettingNames(&env, nullptr))
        ->text;
  }
  void create(std::vector<jint> settings) {
    Ints values;
    values.ints = std::move(settings);
    Java_com_quarmapi_quarmstory_SteadyDetector_nativeCreate(&env_, &object_, &values);
  }
  Bytes* planes(Buffer* y, jint yRowStride, Buffer* u, Buffer* v, jint uvRowStride,
                jint uvPixelStride, jint width, jint height, jlong t) {
    return static_cast<Bytes*>(Java_com_quarmapi_quarmstory_SteadyDetector_detectPlanes(
        &env_, &object_, y, yRowStride, u, v, uvRowStride, uvPixelStride, width, height, t));
  }
  Bytes* buffer(Buffer* frame, jint rowStride, jint width, jint height, jint code, jlong t) {
    return static_cast<Bytes*>(Java_com_quarmapi_quarmstory_SteadyDetector_detectBuffer(
        &env_, &object_, frame, rowStride, width, height, code, t));
  }
  void reset() { Java_com_quarmapi_quarmstory_SteadyDetector_reset(&env_, &object_); }
  void close() { Java_com_quarmapi_quarmstory_SteadyDetector_close(&env_, &object_); }

  const Object& object() const { return object_; }
  Object& object() { return object_; }
  JNIEnv* env() { return &env_; }

 private:
  JNIEnv env_;
  Object object_;
};

}  // namespace steadyvm

#endif  // QM_TESTS_BRIDGE_STEADY_VM_H_
