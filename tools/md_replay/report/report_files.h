// The report md-replay writes under --out DIR: DIR/sends/ with each sent
// frame as a PNG, DIR/stages/ with each accepted frame's working image and
// change mask (--stages), and at the end DIR/timeline.svg and DIR/index.html.
// Each function returns 0, or kExitInput once the failure is printed.
#ifndef QM_TOOLS_REPORT_REPORT_FILES_H_
#define QM_TOOLS_REPORT_REPORT_FILES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "input/frame_source.h"
#include "replay/replay.h"
#include "report/html_index.h"
#include "report/timeline_svg.h"

namespace qm_tools {

// Creates DIR and DIR/sends, and DIR/stages when stages is set.
int make_report_dirs(const std::string& dir, bool stages);

// Writes the frame the detector sent (frame, in source's format, halved or
// not) as DIR/sends/frame-NNNNNN.png and names it in send->png. A send of
// no pixels has no picture.
int write_send_picture(const std::string& dir, const FrameSource& source, bool halved,
                       const std::vector<uint8_t>& frame, SendRecord* send);

// Writes an accepted frame's working image and change mask as
// DIR/stages/work-NNNNNN.png and mask-NNNNNN.png and adds them to pictures;
// nothing when the crop left no pixels.
int write_stage_pictures(const std::string& dir, const FrameRecord& frame,
                         const StageImages& stages, std::vector<StagePictures>* pictures);

// Writes DIR/timeline.svg of frames (the detector's of settings; the marked
// pages shaded), then DIR/index.html of page, and prints where the page is.
int write_report_pages(const std::string& dir, const std::vector<FrameRecord>& frames,
                       const ReplaySettings& settings, const ReportPage& page,
                       const std::vector<MarkedSpan>& marked);

// Creates directories as make_report_dirs does, and writes a text file.
int make_directory_or_fail(const std::string& dir);
int write_text_or_fail(const std::string& path, const std::string& text);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_REPORT_FILES_H_
