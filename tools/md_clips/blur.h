// The camera out of focus: a Gaussian blur of a frame's plane, its weights
// from the library's own exponential so that every build writes the same
// bytes.
#ifndef QM_TOOLS_CLIPS_BLUR_H_
#define QM_TOOLS_CLIPS_BLUR_H_

#include <vector>

namespace qm_clips {

// in (w x h, row by row) blurred by sigma pixels each way into out, the
// frame's edge pixels repeated; tmp is scratch of the same size.
void gaussian_blur(const std::vector<float>& in, int w, int h, double sigma,
                   std::vector<float>* tmp, std::vector<float>* out);

}  // namespace qm_clips

#endif  // QM_TOOLS_CLIPS_BLUR_H_
