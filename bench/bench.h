// The benchmark families, registered by name "<what>/<format>/<WxH>" so that
// the summary can set each beside its peer.
#ifndef QM_BENCH_BENCH_H_
#define QM_BENCH_BENCH_H_

namespace qmbench {

void register_road();     // road/, road_modes/, straight/
void register_floor();    // floor/: reading only the pixels the road samples
void register_toolkit();  // grey/, nearest/
void register_half();     // half/, half_plain/, half_luma/, memcpy_rows/, memcpy_out/
void register_opencv();   // opencv/, built only with OpenCV
void register_libyuv();   // libyuv_luma/, built only with libyuv
void register_steady();   // steady_*/: the steady detector beside the exact road
// steady_cam_*/: the steady detector fed distinct, evicted camera frames,
// beside the floor of reading them
void register_steady_camera();
// steady_proto_*/: prototype kernels beside the library's own (x86)
void register_steady_proto();

// The frame layouts steady_*/ runs, NULL-terminated.
extern const char* const kSteadyLayouts[];

}  // namespace qmbench

#endif  // QM_BENCH_BENCH_H_
