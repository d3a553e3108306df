// Where an accepted frame's thresholds come from: the host's mode flags, or
// explicit values.
#ifndef QM_MOTION_THRESHOLDS_H_
#define QM_MOTION_THRESHOLDS_H_

namespace qm {

struct Thresholds {
  bool fromModes;
  int ocrFlag, fingerFlag;  // when fromModes
  int minThr, maxThr;       // otherwise

  static Thresholds modes(int ocrFlag, int fingerFlag) { return {true, ocrFlag, fingerFlag, 0, 0}; }
  static Thresholds fixed(int minThr, int maxThr) { return {false, 0, 0, minThr, maxThr}; }
};

}  // namespace qm

#endif  // QM_MOTION_THRESHOLDS_H_
