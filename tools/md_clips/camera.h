// The phone's camera: where it looks (a handheld tremor and drift, a bump
// that moves it for good, the reader moving it closer or aside during a
// rest, the focus breathing), how sharp it sees (autofocus hunting after a
// turn), how bright and what colour it makes the scene (auto-exposure steps,
// slow drift, white balance following the exposure and stepping and
// drifting of its own, a lamp's 100 Hz flicker read out row by row,
// vignetting), its sensor noise (signal dependent, or in blotches after a
// denoiser), and when it delivers frames (a millisecond of jitter, dropped
// frames, now and then several at once).
#ifndef QM_TOOLS_CLIPS_CAMERA_H_
#define QM_TOOLS_CLIPS_CAMERA_H_

#include <cstdint>
#include <vector>

#include "book_scene.h"

namespace qm_clips {

// The exposure after a turn moves by size (0.25: a quarter brighter) over
// ramp seconds from start.
struct ExposureStep {
  double start = 0, ramp = 0.3, size = 0;
};

// The phone knocked: the view moves by (dx, dy) pixels at 640x480 within
// 60 ms, rings for a second, and stays moved.
struct Bump {
  double time = 0, dx = 0, dy = 0;
};

// The reader moves the phone during a rest: over duration seconds from time
// the picture grows by zoom (0.04: 4 % larger, the phone closer; negative:
// further) about the frame's centre and the view shifts by (dx, dy) pixels
// at 640x480; then it holds there.
struct PhoneMove {
  double time = 0, duration = 0.7, zoom = 0, dx = 0, dy = 0;
};

// Autofocus hunting: over duration seconds from start the lens runs out of
// focus to a blur of sigma pixels at 640x480, back through focus, a little
// past it and back; the picture's scale breathes with the lens by up to
// breathing (0.003: 0.3 %).
struct FocusHunt {
  double start = 0, duration = 0.6, sigma = 0, breathing = 0;
};

// Auto white balance re-converging: over ramp seconds from start the colour
// cast moves by warm (red up, blue down) and tint (green down), gains
// relative to green, with luma held.
struct ColourStep {
  double start = 0, ramp = 0.5, warm = 0, tint = 0;
};

struct CameraSettings {
  double noise = 0;         // luma sigma at mid grey
  bool blotch = false;      // the noise in blotches of a few pixels
  double drift = 0;         // slow exposure drift, relative amplitude
  double drift_period = 5;  // seconds
  double flicker = 0;       // residual 100 Hz banding, relative amplitude
  double shake = 0;         // handheld tremor and drift, pixels at 640x480
  double rotation = 0;      // its rotation, degrees RMS (0: a tenth of a degree at most)
  double cast_drift = 0;    // slow white-balance drift, warm gain amplitude
  double exposure_time = 1 / 60.0;
  double readout_time = 0.02;  // the rolling shutter's top-to-bottom time
  std::vector<ExposureStep> steps;
  std::vector<Bump> bumps;
  std::vector<PhoneMove> moves;
  std::vector<FocusHunt> hunts;
  std::vector<ColourStep> casts;
};

// The displacement's RMS (pixels at 640x480) per unit of shake.
constexpr double kShakeRms = 0.844;

class Camera {
 public:
  Camera(const CameraSettings& settings, const Layout& layout, uint32_t seed);

  View view(double t) const;
  // Sub-frame samples needed to blur the camera's own motion over an
  // exposure starting at t.
  int motion_samples(double t) const;
  // Exposure gain at time t (1 for the clip's first frame level).
  double gain(double t) const;
  // The white balance's own gains on red, green and blue at time t, luma
  // held (all 1 without colour steps or drift).
  void white_balance(double t, double gains[3]) const;
  // The focus blur's sigma at time t, frame pixels (0 in focus).
  double focus_blur(double t) const;
  // Light on row y of a frame whose exposure starts at t (the lamp's
  // flicker as the rolling shutter reads the rows one after another).
  double row_light(double t, int y) const;
  // What the lens and sensor do to one pixel's scene colour.
  double vignette(int x, int y) const {
    return vignette_[size_t(y) * size_t(layout_.width) + size_t(x)];
  }

  // Adds sensor noise to a frame's planes (full-range I420) and clips to 8 bits.
  void expose(const std::vector<float>& yuv_in, int64_t frame, std::vector<uint8_t>* out) const;

  const CameraSettings& settings() const { return settings_; }

 private:
  void offset(double t, double* dx, double* dy, double* angle, double* zoom) const;

  CameraSettings settings_;
  Layout layout_;
  uint32_t seed_;
  double base_angle_, base_dx_, base_dy_;
  double phase_[12];
  std::vector<float> vignette_;
};

// One delivered frame: its index in the sensor's stream, when its exposure
// started (seconds), and its timestamp (milliseconds).
struct FrameTime {
  int64_t sensor = 0;
  double t = 0;
  int64_t ms = 0;
};

// The frames a camera running at fps delivers over seconds: each time off
// the grid by up to about a millisecond, drop_rate of the frames lost one at
// a time and, at burst_rate per frame, runs of 2 to 6 lost together.
std::vector<FrameTime> frame_schedule(int fps, double seconds, double drop_rate, double burst_rate,
                                      uint32_t seed);

}  // namespace qm_clips

#endif  // QM_TOOLS_CLIPS_CAMERA_H_
