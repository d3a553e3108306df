// The lines that describe a replay, built from its input, the detector's
// flags and the record it starts from.
#include "report/run_description.h"

#include <cstdio>

#include "replay/steady_fields.h"

namespace qm_tools {
namespace {

// describe_run compares the flags' two thresholds with these, and a difference in either one
// brings out its closing note.
const MotionDetection kStaticThresholds = QM_MOTION_STATIC_DEFAULTS;

// "sample clip: 320x240 nv21 (code 106, 1 channel), Y4M C420jpeg"
std::string input_line(const std::string& name, const FrameSource& src) {
  const PixelFormatInfo& f = format_info(src.format);
  // Stays empty when there is no analysis stream, so both forms of the line can append it without
  // a test.
  const std::string analysis =
      src.analysis.empty() ? "" : "; as an analysis stream: " + src.analysis;
  // A recording brings its own description, which takes the place of the pixel format, code and
  // channel count.
  if (!src.recording.empty())
    return name + ": " + std::to_string(src.width) + "x" + std::to_string(src.height) + " " +
           src.recording + analysis;
  std::string line = name + ": " + std::to_string(src.width) + "x" + std::to_string(src.height) +
                     " " + f.name + " (code " + std::to_string(f.code) + ", " +
                     std::to_string(f.channels) + " channel" + (f.channels > 1 ? "s" : "") + ")";
  // A Y4M source with no colour tag is shown as C420, since 4:2:0 is what that format means when
  // the tag is left out.
  line += src.y4m ? ", Y4M C" + (src.colour.empty() ? std::string("420") : src.colour) : ", raw";
  return line + analysis;
}

// Picks the one origin of the frame times by precedence: a timestamps file wins over everything,
// then a recording's own times, then a constant rate. A frame rate given by the user takes a
// recording out of the second case and into the third.
std::string timing_line(const ReplayInput& input) {
  const FrameSource& src = input.source;
  if (!input.timestamps_path.empty()) return "timestamps: from " + input.timestamps_path;
  if (!src.recording.empty() && !input.fps_given) {
    std::string nominal;
    // Without a positive numerator there is no nominal rate to mention. The denominator is printed
    // only when it is not 1, so 30/1 reads "30 fps" and 30000/1001 reads "30000/1001 fps".
    if (src.rate.num > 0)
      nominal = ", nominally " + std::to_string(src.rate.num) +
                (src.rate.den == 1 ? "" : "/" + std::to_string(src.rate.den)) + " fps";
    return "timestamps: each frame's presentation time from the first (variable frame rate "
           "kept" +
           nominal + ")";
  }
  return "timestamps: " + std::to_string(src.rate.num) +
         (src.rate.den == 1 ? "" : "/" + std::to_string(src.rate.den)) + " fps";
}

std::string record_line(const DetectorFlags& o, const MotionDetection& md) {
  // The fixed text, the longer of the two state names and seven numbers at full width come to
  // about 245 characters, so the line fits. A longer format needs a larger buffer, or snprintf
  // cuts the end off.
  char rec[320];
  // The casts make the three timers match %lld whatever integer type the record gives them.
  std::snprintf(rec, sizeof rec,
                "record: %s; dstHeight %d, cropRate %d, send_state %d, serverWaitTime %d ms, "
                "compareTimer %lld ms, lastTimer %lld, lastMdTimer %lld",
                o.initialise ? "initialised (initMotionDetection)" : "static values", md.dstHeight,
                md.cropRate, md.send_state, md.serverWaitTime,
                static_cast<long long>(md.compareTimer), static_cast<long long>(md.lastTimer),
                static_cast<long long>(md.lastMdTimer));
  return rec;
}

// Two choices lead to four entry points: a recording goes through the Frame variants and other
// input through the plain ones, while explicit thresholds select the Threshold variant, whose text
// lists the two limits in place of fingerFlag.
std::string call_line(const DetectorFlags& o, const FrameSource& src) {
  if (!src.recording.empty()) {
    // The closing bracket belongs to this text because both returns below leave their argument
    // list open.
    const std::string on = src.analysis.empty() ? ") on the decoded frame in place"
                                                : ") on the analysis stream's frame";
    if (o.explicit_thresholds)
      return "each frame: getMotionResultFrameThreshold(min_thr " +
             std::to_string(o.thresholds_min) + ", max_thr " + std::to_string(o.thresholds_max) +
             ", ocrFlag " + std::to_string(o.ocr) + on;
    return "each frame: getMotionResultFrame(ocrFlag " + std::to_string(o.ocr) + ", fingerFlag " +
           std::to_string(o.finger) + on;
  }
  if (o.explicit_thresholds)
    return "each frame: getMotionResultThreshold(min_thr " + std::to_string(o.thresholds_min) +
           ", max_thr " + std::to_string(o.thresholds_max) + ", ocrFlag " + std::to_string(o.ocr) +
           ")";
  return "each frame: getMotionResult(ocrFlag " + std::to_string(o.ocr) + ", fingerFlag " +
         std::to_string(o.finger) + ")";
}

}  // namespace

// Walks the field table once and fills two lists, one of every setting and one of those whose
// value differs from the shipped one. The result has four lines whatever the settings are; with no
// differences the third says "none".
std::vector<std::string> describe_steady(const SteadySettingsQM& s) {
  std::string all, changed;
  for (const SteadyField& f : steady_fields()) {
    const std::string item =
        std::string(steady_sweep_name(f)) + " " + std::to_string(steady_value(s, f));
    all += (all.empty() ? "" : ", ") + item;
    // This list can begin at a later field than the full one, so it tests its own emptiness to
    // decide on the comma.
    if (steady_value(s, f) != f.shipped) changed += (changed.empty() ? "" : ", ") + item;
  }
  return {"detector: the steady detector (steady_detect_c.h), one steadyDetectorCreate a replay",
          "steady settings: " + all,
          changed.empty() ? "steady settings changed from the shipped: none"
                          : "steady settings changed from the shipped: " + changed,
          "each frame: steadyDetectorFrame on the decoded frame in place"};
}

// Both detectors' descriptions begin with the input, the timing and, if the source has one, the
// rotation. The steady branch then adds describe_steady's lines and does not use initial; the
// other adds the record and the call.
std::vector<std::string> describe_run(const ReplayInput& input, const DetectorFlags& flags,
                                      const MotionDetection& initial) {
  const FrameSource& source = input.source;
  if (flags.steady) {
    std::vector<std::string> lines = {input_line(input.name, source), timing_line(input)};
    if (!source.rotation.empty()) lines.push_back(source.rotation);
    SteadySettingsQM s = flags.steady_settings;
    // The value shown for sendWhole comes from the ocr flag, not from the stored settings. It is
    // set on a copy, so the caller's flags stay as they were.
    s.sendWhole = flags.ocr;
    for (const std::string& line : describe_steady(s)) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> lines = {input_line(input.name, source), timing_line(input)};
  if (!source.rotation.empty()) lines.push_back(source.rotation);
  lines.push_back(record_line(flags, initial));
  lines.push_back(call_line(flags, source));
  // Both entry points set the thresholds before every comparison, so the
  // initial ones are never used; say so rather than let a tuner wonder.
  if (flags.min_thr != kStaticThresholds.min_thr || flags.max_thr != kStaticThresholds.max_thr)
    lines.push_back(
        "note: --min-thr and --max-thr are replaced on every accepted frame "
        "(mode table or --thresholds) and so have no effect");
  return lines;
}

}  // namespace qm_tools
