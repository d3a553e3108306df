// Whether a recording's stream came out whole: what its decoder gave set
// against what its container announces, once the stream has ended. A
// container that counts its frames (MP4, MOV, AVI) is held to its count,
// less the frames its edit list leaves out (decoded, not shown: a trim), and
// the frames shown must still reach its duration within two of its frames
// (its duration over its count), by their times alone when frames were
// left out (an edit list leaves out the frames broken times put past its
// end, and the length such times give the last frame is no measure);
// one that gives only a duration (Matroska, WebM) is held to that within
// half a frame: its last frame ends where the duration does, so one frame
// lost at the end is a frame's length short.
#ifndef QM_TOOLS_INPUT_RECORDING_END_H_
#define QM_TOOLS_INPUT_RECORDING_END_H_

#include <cstdint>
#include <string>

namespace qm_tools {

struct StreamEnd {
  int64_t announced = 0;       // frames the container announces, 0 if it does not
  int64_t announced_ms = 0;    // the stream's duration it announces, 0 if not
  int64_t decoded = 0;         // frames the decoder gave
  int64_t left_out = 0;        // packets its edit list marks to decode but not show
  int64_t start_ms = 0;        // the first frame's time on the container's clock
  int64_t last_ms = 0;         // the last frame's time, from the first frame's
  int64_t last_length_ms = 0;  // its own length as the container gives it, 0 if not
  int64_t frame_ms = 0;        // a frame's length: the median interval, else nominal; 0 unknown
                               // (for a duration alone: a count gives its own)
};

// "" for a stream that came out whole, else what it lacks ("it ends at
// 1966 ms of the 2000 ms it announces, about 1 frame short", "it has 31 of
// the 60 frames it announces").
std::string stream_shortfall(const StreamEnd& end);

}  // namespace qm_tools

#endif  // QM_TOOLS_INPUT_RECORDING_END_H_
