#include "sweep/sweep_summary.h"

#include <cstdint>

#include "motion_detect_c.h"
#include "replay/steady_fields.h"

namespace qm_tools {
namespace {

// A CSV field: quoted when it holds a comma or a quote.
std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
  return q + "\"";
}

std::string axis_text(const SweepAxis& a) {
  const std::string name = sweep_name_text(a.name);
  if (a.values.size() == 1) return name + " " + std::to_string(a.values[0]);
  const int step = a.values[1] - a.values[0];
  return name + " " + std::to_string(a.values.front()) + " to " + std::to_string(a.values.back()) +
         " step " + std::to_string(step) + " (" + std::to_string(a.values.size()) + " values)";
}

}  // namespace

std::string results_csv(const DetectorFlags& base, const SweepGrid& grid,
                        const std::vector<TruthScore>& scores) {
  std::string csv = "setting";
  for (const SweepAxis& a : grid.axes) csv += std::string(",") + sweep_name_text(a.name);
  csv += ",sends,caught,missed,duplicates,false_sends,median_delay_ms,worst_delay_ms,flags\n";
  for (size_t k = 0; k < scores.size(); ++k) {
    const TruthScore& s = scores[k];
    csv += std::to_string(k + 1);
    for (int v : setting_values(grid, k)) csv += "," + std::to_string(v);
    csv += "," + std::to_string(s.sends) + "," + std::to_string(s.caught) + "," +
           std::to_string(s.missed) + "," + std::to_string(s.duplicates) + "," +
           std::to_string(s.false_sends) + ",";
    if (s.has_delay)
      csv += delay_text(s.median_delay_ms) + "," + std::to_string(s.worst_delay_ms);
    else
      csv += ",";
    csv += "," + csv_field(setting_flags(base, grid, k)) + "\n";
  }
  return csv;
}

std::string grid_text(const SweepGrid& grid) {
  std::string text;
  for (const SweepAxis& a : grid.axes) text += (text.empty() ? "" : " x ") + axis_text(a);
  const size_t n = grid.size();
  return text + ": " + std::to_string(n) + (n == 1 ? " setting" : " settings");
}

namespace {

// The least threshold that initialisation keeps as stored at the crop rate
// (it keeps (x * (100 - cropRate)) / 100), or -1 when none does: at crop
// rate 100 it keeps 0 whatever is passed.
int64_t threshold_passed_for(int stored, int crop_rate) {
  if (crop_rate >= 100) return stored == 0 ? 0 : -1;
  const int64_t share = 100 - crop_rate;
  return (int64_t(stored) * 100 + share - 1) / share;
}

// The exact detector's initialisation as an app calls it. A threshold given
// as a flag is what an app passes, and the replay passed it so too; one not
// given stands for the static record's, which is already scaled by the crop
// rate, so the call passes what initialisation scales back to it.
std::vector<std::string> init_lines(const DetectorFlags& o) {
  static const MotionDetection kStatic = QM_MOTION_STATIC_DEFAULTS;
  const int64_t min_thr =
      o.min_thr_given ? o.min_thr : threshold_passed_for(kStatic.min_thr, o.crop_rate);
  const int64_t max_thr =
      o.max_thr_given ? o.max_thr : threshold_passed_for(kStatic.max_thr, o.crop_rate);
  const bool reached = min_thr >= 0 && max_thr >= 0;
  std::vector<std::string> lines = {
      "jniMoveDetectInit(" + std::to_string(reached ? min_thr : o.min_thr) + ", " +
      std::to_string(reached ? max_thr : o.max_thr) + ", " + std::to_string(o.min_thr_wait) + ", " +
      std::to_string(o.dst_height) + ", " + std::to_string(o.crop_rate) + ", " +
      std::to_string(o.send_wait) + ", " + std::to_string(o.compare_interval) + ", nowTime)"};
  if (!reached)
    lines.push_back("  (at crop rate " + std::to_string(o.crop_rate) +
                    " initialisation keeps 0 for both thresholds whatever is passed, not the "
                    "static " +
                    std::to_string(kStatic.min_thr) + " and " + std::to_string(kStatic.max_thr) +
                    "; every accepted frame replaces both, so no send depends on them)");
  return lines;
}

// The fields of settings that differ from steadySettingsDefaults as an app
// assigns them ("s.cells = 48;"), in field order; none for the shipped ones.
std::vector<std::string> steady_assignments(const SteadySettingsQM& s) {
  std::vector<std::string> lines;
  for (const SteadyField& f : steady_fields())
    if (steady_value(s, f) != f.shipped)
      lines.push_back("s." + f.c_name + " = " + std::to_string(steady_value(s, f)) + ";");
  return lines;
}

// The fields of settings that differ from the shipped ones as an Android app
// assigns them on SteadyDetector.Settings ("settings.guard = false;"): the
// same names, the switches (the fields that take 0 or 1) as booleans.
std::vector<std::string> java_assignments(const SteadySettingsQM& s) {
  std::vector<std::string> lines;
  const std::vector<SteadyField>& fields = steady_fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    const SteadyField& f = fields[i];
    const int value = steady_value(s, f);
    if (value == f.shipped) continue;
    const SteadySettingInfoQM& info = *steadySettingInfo(int(i));
    const bool is_switch = info.lowest == 0 && info.highest == 1;
    lines.push_back("settings." + f.c_name + " = " +
                    (is_switch ? std::string(value ? "true" : "false") : std::to_string(value)) +
                    ";");
  }
  return lines;
}

// The same setting through the Java bridge (SteadyDetector.java): a new
// Settings holds the shipped values, the fields that differ, the detector
// and its per-frame call on the camera's planes.
std::vector<std::string> steady_java_lines(const SteadySettingsQM& s) {
  std::vector<std::string> lines = {"in Java (SteadyDetector):",
                                    "  SteadyDetector.Settings settings = new "
                                    "SteadyDetector.Settings();"};
  for (const std::string& line : java_assignments(s)) lines.push_back("  " + line);
  lines.push_back("  SteadyDetector detector = new SteadyDetector(settings);");
  lines.push_back(
      "  each frame: detector.detectPlanes(y, yRowStride, u, v, uvRowStride, uvPixelStride, "
      "width, height, frameTimeMs)");
  return lines;
}

// The steady detector as an app sets it up: the shipped settings, the fields
// that differ, the detector and its per-frame call, in C and then in Java.
std::vector<std::string> steady_shipping_lines(const DetectorFlags& o) {
  SteadySettingsQM s = o.steady_settings;
  s.sendWhole = o.ocr;
  std::vector<std::string> lines = {"SteadySettingsQM s; steadySettingsDefaults(&s);"};
  const std::vector<std::string> set = steady_assignments(s);
  if (set.empty()) lines.back() += "  (the shipped settings, nothing to change)";
  for (const std::string& line : set) lines.push_back(line);
  lines.push_back("SteadyDetectorQM* d = steadyDetectorCreate(&s, &err);");
  lines.push_back("each frame: steadyDetectorFrame(d, &frame, frameTimeMs, out, outCapacity)");
  for (const std::string& line : steady_java_lines(s)) lines.push_back(line);
  return lines;
}

}  // namespace

std::vector<std::string> shipping_lines(const DetectorFlags& o, const FrameSource& source) {
  if (o.steady) return steady_shipping_lines(o);
  const PixelFormatInfo& f = format_info(source.format);
  std::vector<std::string> lines;
  if (o.initialise) {
    lines = init_lines(o);
  } else {
    lines.push_back("no jniMoveDetectInit: the detector's static values");
  }
  const std::string frame = "image, " + std::to_string(source.width) + ", " +
                            std::to_string(source.height) + ", " + std::to_string(f.channels) +
                            ", " + std::to_string(f.code) + ", frameTimeMs, ";
  if (o.explicit_thresholds) {
    lines.push_back(
        "each frame: jniMoveDetectThreshold(" + frame + std::to_string(o.thresholds_min) + ", " +
        std::to_string(o.thresholds_max) + ", " + std::to_string(o.ocr) + ", 0): min_thr " +
        std::to_string(o.thresholds_min) + ", max_thr " + std::to_string(o.thresholds_max));
  } else {
    lines.push_back("each frame: jniMoveDetect(" + frame + std::to_string(o.ocr) + ", " +
                    std::to_string(o.finger) + ", 0)");
  }
  return lines;
}

std::string steady_sweep_line(const DetectorFlags& o, const SweepGrid& grid) {
  SteadySettingsQM s = o.steady_settings;
  s.sendWhole = o.ocr;
  std::string line =
      "each setting: its own steady detector (steadyDetectorCreate), each frame through "
      "steadyDetectorFrame on the one decoded frame; the settings not swept: ";
  std::string others;
  for (const std::string& a : steady_assignments(s)) {
    bool swept = false;
    for (const SweepAxis& axis : grid.axes) {
      const int f = steady_field_index(axis.name);
      swept = swept || (f >= 0 && a.rfind("s." + steady_fields()[f].c_name + " ", 0) == 0);
    }
    if (!swept) others += (others.empty() ? "" : " ") + a;
  }
  return line + (others.empty() ? "shipped" : others);
}

std::vector<std::string> best_lines(const DetectorFlags& base, const SweepGrid& grid,
                                    const FrameSource& source,
                                    const std::vector<TruthScore>& scores,
                                    const std::vector<size_t>& best, size_t max_listed) {
  std::vector<std::string> lines;
  if (best.empty()) return lines;
  const size_t n = scores.size();
  lines.push_back("best " + std::string(best.size() == 1 ? "setting" : "settings") + " of " +
                  std::to_string(n) +
                  (best.size() > 1 ? " (" + std::to_string(best.size()) + " tie)" : "") + ": " +
                  score_text(scores[best[0]]));
  for (size_t i = 0; i < best.size() && i < max_listed; ++i) {
    const size_t k = best[i];
    lines.push_back("  setting " + std::to_string(k + 1) + ": " + setting_text(grid, k) +
                    " (md-replay ... " + setting_flags(base, grid, k) + ")");
    for (const std::string& s : shipping_lines(setting_options(base, grid, k), source))
      lines.push_back("    " + s);
  }
  if (best.size() > max_listed)
    lines.push_back("  and " + std::to_string(best.size() - max_listed) +
                    " more that tie (see the results CSV)");
  return lines;
}

}  // namespace qm_tools
