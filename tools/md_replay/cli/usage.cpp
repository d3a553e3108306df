// md-replay --help: what the tool does, then section by section the prose
// written here and the flags' lines made from the flag table, in its order.
#include "cli/usage.h"

#include <algorithm>
#include <string>

#include "cli/flag_table.h"

namespace qm_tools {
namespace {

// Counted without the indent, so a flag's text starts after 22 characters.
constexpr size_t kColumnWidth = 20;  // the flags' column; their text starts after it
constexpr const char* kIndent = "  ";

// Opens right after the raw string's bracket, so the help has no blank line at its top, and ends
// in a blank line that parts it from the first section's title.
const char kAbout[] =
    R"(md-replay: replays recorded camera frames through the motion detector, frame
by frame, as an app would, and shows when and what it would send; with
--sweep, replays them under a grid of settings and scores each against the
pages that should have been sent.

usage: md-replay [flags] [INPUT]
       md-replay --merge PARTIAL... [--results FILE] [--out DIR]
  INPUT   a Y4M file (ffmpeg -f yuv4mpegpipe), - for standard input (Y4M),
          a recording (MP4, MOV, MKV, WebM, AVI, ... as FFmpeg's libraries
          read it), or with --format a raw dump of frames. Without INPUT: a
          bundled clip.

)";

const char kExitStatus[] =
    R"(Exit status: 0 done, 1 bad input (a frame, the timestamps, the truth file) or
an output that cannot be written (the frames before a truncated or malformed
frame are still replayed and reported), 2 bad flag or value (a --sweep range
among them).
)";

// A section: its title, and what it says before and after its flags' lines.
struct Section {
  // Picks the flags listed here: those whose help entry in the flag table names the same section.
  HelpSection section;
  const char* title;
  // Both proses go out as they stand, with no line break added between them and the flags' lines:
  // one that is not empty must end in its own newline, and an empty one leaves no gap.
  const char* before;
  const char* after;
};

// The order of these rows is the order of the sections in the help; the enum's own order plays no
// part here. A HelpSection without a row would compile, but its flags' lines would be missing from
// the help.
const Section kSections[] = {
    {HelpSection::kInput, "Input", "",
     R"(  Y4M colour spaces: C420, C420jpeg, C420paldv, C420mpeg2 (fed as NV21: luma,
  then V,U pairs) and Cmono (fed as grey); no C tag means 4:2:0.
  Recordings: each frame at its presentation time in ms from the first
  (variable frame rate kept; --fps or --timestamps replace it); 4:2:0 8-bit
  pictures (yuv420p, yuvj420p, nv12, nv21) go to getMotionResultFrame as
  their planes in place, others are converted to NV21 once per frame; the
  rotation tag is reported, the frames are replayed as stored. A file is
  Y4M when it starts with YUV4MPEG2, otherwise a recording (which a build
  without FFmpeg's libraries refuses).
)"},
    {HelpSection::kDetector, "Detector",
     R"(  Without these flags the record keeps the detector's static values (as in an
  app that never initialised): send_state 3, dstHeight 50, cropRate 33, send
  wait 1000 ms, compare interval 0, both timers at 0. Any one of them calls
  initMotionDetection with the others at those values; initialisation sets
  send_state 2 (one still frame less before a send), scales the thresholds by
  (100 - crop rate)/100 and starts both timers one interval ahead of the start
  time: the first frame is accepted at start + 2 x compare interval, the first
  send comes no earlier than start + 2 x send wait.
)",
     ""},
    {HelpSection::kTruth, "Marked pages", "", ""},
    {HelpSection::kSweep, "Sweep", "",
     R"(  Standard output: the best settings by most pages caught, then fewest false
  sends, fewest duplicates, smallest median delay (ties all listed, up to 10),
  each with the jniMoveDetectInit and per-frame call that ship it.
)"},
    {HelpSection::kSteady, "Steady detector", "",
     R"(  With --steady, --sweep takes these names without their dashes
  (cells=32:64:16, still-share=4:16:4, ocr=0:1:1), the exact detector's flags
  are refused, --log FILE has a row a frame of index, time_ms, state, held,
  sent, changed, light, noise, threshold, skin, page_difference, still_ms, and the
  best settings are shown as the fields an app sets on steadySettingsDefaults.
)"},
    {HelpSection::kCorpus, "Corpus", "", ""},
    {HelpSection::kOutput, "Output",
     "  Standard output: each send (frame number from 0, time, size) and totals.\n",
     R"(  A halved 4:2:0 frame is a whole NV21 frame only when width and height are
  multiples of 4 (packed 4:2:2: width a multiple of 4, height even); otherwise
  its PNG shows the luma part only, as grey. YUV is viewed as full-range BT.601.
)"},
};

// "  --send-wait MS      minimum time between two sends", and the text's
// further lines under its first.
std::string flag_lines(const HelpLine& help) {
  // For "--send-wait MS", 14 characters, the indent makes 16 and the padding adds 6 more, up to
  // the 22 where the text begins.
  std::string column = kIndent + help.column;
  const size_t text_at = std::string(kIndent).size() + kColumnWidth;
  // Only ever lengthens: resize() on a longer column would cut the flag's name. Such a column
  // pushes its first line of text to the right, while the further lines still start at 22.
  if (column.size() < text_at) column.resize(text_at, ' ');
  std::string lines;
  size_t start = 0;
  // The last line has no '\n' after it, so end is clamped to the text's size and start then passes
  // it, which ends the loop. With "a\nb" start goes 0, 2, 4. The <= lets an empty text through
  // once, so that its flag still gets a line.
  for (bool first = true; start <= help.text.size(); first = false) {
    const size_t end = std::min(help.text.find('\n', start), help.text.size());
    lines +=
        (first ? column : std::string(text_at, ' ')) + help.text.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return lines;
}

// Goes through the whole table for each section, so a section's entries need not stand together
// there; their order among themselves is kept. The newline at the end leaves a blank line before
// the next title or the exit status.
std::string section_text(const Section& s) {
  std::string text = std::string(s.title) + "\n" + s.before;
  for (const Flag& f : flag_table())
    if (f.help.section == s.section && !f.help.column.empty()) text += flag_lines(f.help);
  return text + s.after + "\n";
}

}  // namespace

// Built anew on each call; the exit status follows the last section's blank line.
std::string usage_text() {
  std::string text = kAbout;
  for (const Section& s : kSections) text += section_text(s);
  return text + kExitStatus;
}

}  // namespace qm_tools
