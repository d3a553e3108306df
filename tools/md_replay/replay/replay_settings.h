// What the flags make of the detector: the record before the first frame
// and the entry point every frame goes through. A plain replay and each
// setting of a sweep are set up by this one function.
#ifndef QM_TOOLS_REPLAY_REPLAY_SETTINGS_H_
#define QM_TOOLS_REPLAY_REPLAY_SETTINGS_H_

#include "replay/detector_flags.h"
#include "replay/replay.h"

namespace qm_tools {

// The static values, or initMotionDetection with the initialisation flags;
// the explicit thresholds and the mode flags.
ReplaySettings replay_settings(const DetectorFlags& flags);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPLAY_REPLAY_SETTINGS_H_
