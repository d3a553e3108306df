/* md_android: the motion detector for the Java class
 * com.quarmapi.quarmstory.BookRecognizer, loaded as libmd_android.so.
 *
 * One detector for the whole process, global_md. It works as loaded (the
 * static values: 50 working rows, crop 33 %, settled at state 3, 1000 ms
 * between sends, every frame at or after 0 ms accepted; each accepted frame
 * sets the thresholds from its mode flags or arguments);
 * jniMoveDetectInit configures it, jniMoveDetect / jniMoveDetectThreshold (a
 * byte array) and jniMoveDetectPlanes / jniMoveDetectBuffer (camera planes or
 * a packed frame in direct ByteBuffers, read in place) feed it one frame a
 * call in timestamp order, jniMoveDetectFree releases its reference frame.
 *
 * Threads: every native takes one process-wide lock around its use of
 * global_md, so calls from many threads (an analyzer thread, the UI thread)
 * behave as if made one at a time, in some order. C code that uses global_md
 * directly takes no lock.
 *
 * A detection call returns a new byte array holding the frame to send, or
 * null. Its length is md_out_length's (md_args.h): the full frame when
 * ocrFlag is set, else the halved one, in the 32-bit arithmetic written there.
 * The input array's elements are always given back with JNI_ABORT, so the
 * caller's array is never written back (the VM may or may not show the
 * in-place halving, depending on whether it handed out a copy).
 *
 * A frame that the array cannot hold whole, a null array, sizes below 1 or
 * byte counts beyond 32 bits give null and leave the detector as it was. When
 * the VM cannot provide the array's elements or the result array, the call
 * returns null and leaves the VM's exception pending.
 *
 * The camera-frame natives return a new array holding the frame to send,
 * packed (NV21 for YUV_420_888), exactly as many bytes as getFrameOutSize
 * gives; an empty array for a send of a frame that halves to nothing; null
 * when there is nothing to send or no memory for the detector's images. An
 * argument that is a programming error (a null or non-direct buffer, a stride
 * or size that the frame rules refuse, a buffer shorter than its rows reach)
 * throws IllegalArgumentException naming the argument, and changes nothing.
 */
#ifndef QM_BRIDGE_MD_ANDROID_H_
#define QM_BRIDGE_MD_ANDROID_H_

#include <jni.h>

#include "motion_detect_c.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The process-wide detector that every native method works on. */
QM_API extern MotionDetection global_md;

/* initMotionDetection on global_md, after releasing a reference frame still
 * held from earlier detection. Returns 0. */
JNIEXPORT jint JNICALL Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectInit(
    JNIEnv* env, jobject self, jint min_thr, jint max_thr, jint minThrWaitTime, jint dstHeight,
    jint cropRate, jint serverWaitTime, jint timer, jlong nowTime);

/* getMotionResult on global_md; the last argument is not read. */
JNIEXPORT jbyteArray JNICALL Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetect(
    JNIEnv* env, jobject self, jbyteArray image, jint width, jint height, jint channels,
    jint imageType, jlong nowTime, jint ocrFlag, jint fingerFlag, jint unused);

/* getMotionResultThreshold on global_md; the last argument is not read. */
JNIEXPORT jbyteArray JNICALL Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectThreshold(
    JNIEnv* env, jobject self, jbyteArray image, jint width, jint height, jint channels,
    jint imageType, jlong nowTime, jint min_thr, jint max_thr, jint ocrFlag, jint unused);

/* getMotionResultFrame on global_md for a YUV_420_888 frame: the planes of
 * Image.getPlanes() (getBuffer, getRowStride, getPixelStride; U and V share
 * their strides), each read from its address for its capacity. */
JNIEXPORT jbyteArray JNICALL Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectPlanes(
    JNIEnv* env, jobject self, jobject yPlane, jint yRowStride, jobject uPlane, jobject vPlane,
    jint uvRowStride, jint uvPixelStride, jint width, jint height, jlong nowTime, jint ocrFlag,
    jint fingerFlag);

/* The same with explicit thresholds (getMotionResultFrameThreshold). */
JNIEXPORT jbyteArray JNICALL
Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectPlanesThreshold(
    JNIEnv* env, jobject self, jobject yPlane, jint yRowStride, jobject uPlane, jobject vPlane,
    jint uvRowStride, jint uvPixelStride, jint width, jint height, jlong nowTime, jint min_thr,
    jint max_thr, jint ocrFlag);

/* getMotionResultFrame on global_md for a packed frame of code imageType in
 * one direct buffer, rows rowStride bytes apart. */
JNIEXPORT jbyteArray JNICALL Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectBuffer(
    JNIEnv* env, jobject self, jobject frame, jint rowStride, jint width, jint height,
    jint imageType, jlong nowTime, jint ocrFlag, jint fingerFlag);

/* The same with explicit thresholds. */
JNIEXPORT jbyteArray JNICALL
Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectBufferThreshold(
    JNIEnv* env, jobject self, jobject frame, jint rowStride, jint width, jint height,
    jint imageType, jlong nowTime, jint min_thr, jint max_thr, jint ocrFlag);

/* Releases frame1 and resets the state machine (lossFrameThr 1, lastSend,
 * state and number_of_changes 0); configuration and timers stay. Returns 0. */
JNIEXPORT jint JNICALL Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectFree(JNIEnv* env,
                                                                                     jobject self);

/* global_md's lastTimer and compareTimer. */
JNIEXPORT jlong JNICALL
Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectGetLastTime(JNIEnv* env, jobject self);
JNIEXPORT jlong JNICALL
Java_com_quarmapi_quarmstory_BookRecognizer_jniMoveDetectGetCompareTimer(JNIEnv* env, jobject self);

#ifdef __cplusplus
}
#endif

#endif /* QM_BRIDGE_MD_ANDROID_H_ */
