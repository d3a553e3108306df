// What the camera-frame natives of every bridge class share: a direct
// ByteBuffer taken as a plane of a CameraFrameQM, and a Java exception.
#ifndef QM_BRIDGE_MD_CAMERA_H_
#define QM_BRIDGE_MD_CAMERA_H_

#include <jni.h>

#include "motion_detect_c.h"

namespace md {

// Throws a new exception of the class type ("java/lang/..."), its message
// "argument: why" (or why alone for a null argument). When the class cannot
// be found, the VM's own exception is left pending instead.
void throw_new(JNIEnv* env, const char* type, const char* argument, const char* why);

// The address and capacity of a direct buffer as a plane with these strides.
// nullptr when it is taken, else why it cannot be ("null", "not a direct
// buffer"); nothing is thrown.
const char* direct_plane(JNIEnv* env, jobject buffer, jint rowStride, jint pixelStride,
                         CameraPlaneQM* plane);

}  // namespace md

#endif  // QM_BRIDGE_MD_CAMERA_H_
