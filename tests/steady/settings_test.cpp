// The steady detector's settings as callers meet them: the refusal texts, the
// check in field order, each setting as steadySettingInfo tells it (against
// the check, the record and the header's comments), and settings and result
// records of an earlier, shorter layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "steady_detect_c.h"

namespace {

SteadySettingsQM shipped() {
  SteadySettingsQM s;
  steadySettingsDefaults(&s);
  return s;
}

// Setting i of s.
int& value_of(SteadySettingsQM& s, int setting) {
  return *reinterpret_cast<int*>(reinterpret_cast<char*>(&s) + steadySettingInfo(setting)->offset);
}

// ---- The refusal texts ------------------------------------------------------

TEST(SteadySettingsTexts, EachRefusalReadsAsCallersHaveAlwaysSeenIt) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {QM_STEADY_E_DETECTOR, "no steady detector, or no result record"},
      {QM_STEADY_E_SIZE, "no settings or result record, or its size is not one this library knows"},
      {QM_STEADY_E_CELLS, "cells: from 8 to 128"},
      {QM_STEADY_E_CELL_ROWS, "cellRows: from 1 to 32"},
      {QM_STEADY_E_AVERAGE, "average: 0 or 1"},
      {QM_STEADY_E_LIGHT, "light: 0 or 1"},
      {QM_STEADY_E_ADAPTIVE, "adaptive: 0 or 1"},
      {QM_STEADY_E_THRESHOLD, "threshold: from 1 to 2550 tenths of a grey level"},
      {QM_STEADY_E_THRESHOLD_MIN, "thresholdMin: from 1 to 2550 tenths of a grey level"},
      {QM_STEADY_E_THRESHOLD_MAX, "thresholdMax: from thresholdMin to 2550 tenths of a grey level"},
      {QM_STEADY_E_NOISE_FACTOR, "noiseFactor: from 10 to 200 tenths"},
      {QM_STEADY_E_SHAKE, "shake: from 0 to 100 hundredths of a cell"},
      {QM_STEADY_E_DESPECKLE, "despeckle: 0 or 1"},
      {QM_STEADY_E_STILL_SHARE, "stillShare: from 0 to 1000 per mille"},
      {QM_STEADY_E_MOVE_SHARE, "moveShare: from stillShare to 1000 per mille"},
      {QM_STEADY_E_SETTLE_MS, "settleMs: from 0 to 60000 ms"},
      {QM_STEADY_E_SEND_WAIT_MS, "sendWaitMs: from 0 to 3600000 ms"},
      {QM_STEADY_E_GUARD, "guard: 0 or 1"},
      {QM_STEADY_E_GUARD_LEVEL, "guardLevel: from 1 to 2550 tenths of a grey level"},
      {QM_STEADY_E_HAND, "hand: 0 or 1"},
      {QM_STEADY_E_HAND_SHARE, "handShare: from 1 to 1000 per mille"},
      {QM_STEADY_E_SEND_WHOLE, "sendWhole: 0 or 1"},
      {QM_STEADY_E_NO_MEMORY, "no memory for the steady detector"},
      {QM_STEADY_E_GUARD_SEARCH, "guardSearch: 0 or 1"},
      {QM_STEADY_E_HAND_FOLLOW, "handFollow: 0 or 1"},
      {QM_STEADY_E_CREEP_LEVEL, "creepLevel: from 0 to 1000 hundredths of a grey level"},
      {QM_STEADY_E_HAND_WATCH, "handWatch: 0 or 1"},
      {QM_STEADY_E_QUICK_LEARN, "quickLearn: 0 or 1"},
      {QM_STEADY_E_CREEP_PACE, "creepPace: from 0 to 1000 tenths"},
      {QM_FRAME_E_RECORD, getFrameErrorText(QM_FRAME_E_RECORD)},
      {1, ""},
      {INT32_MIN, ""},
  };
  for (const auto& c : cases) EXPECT_STREQ(steadyErrorText(c.code), c.text) << c.code;
}

// ---- The check ----------------------------------------------------------------

// A range that starts at another field is checked in its field's place:
// after the fields before it, before the ones after it.
TEST(SteadySettingsCheck, NamesTheFirstFieldOutOfRangeInFieldOrder) {
  const struct {
    const char* what;
    std::function<void(SteadySettingsQM&)> change;
    int code;
  } cases[] = {
      {"thresholdMax below thresholdMin, then noiseFactor out",
       [](SteadySettingsQM& s) { s.thresholdMin = 100, s.thresholdMax = 50, s.noiseFactor = 5; },
       QM_STEADY_E_THRESHOLD_MAX},
      {"moveShare below stillShare, then settleMs out",
       [](SteadySettingsQM& s) { s.stillShare = 20, s.moveShare = 10, s.settleMs = -1; },
       QM_STEADY_E_MOVE_SHARE},
      {"threshold out, then thresholdMax below thresholdMin",
       [](SteadySettingsQM& s) { s.threshold = 0, s.thresholdMin = 100, s.thresholdMax = 50; },
       QM_STEADY_E_THRESHOLD},
      {"thresholdMax at thresholdMin, moveShare at stillShare",
       [](SteadySettingsQM& s) {
         s.thresholdMin = s.thresholdMax = 100, s.moveShare = s.stillShare;
       },
       0},
  };
  for (const auto& c : cases) {
    SteadySettingsQM s = shipped();
    c.change(s);
    EXPECT_EQ(steadySettingsCheck(&s), c.code) << c.what;
  }
}

// The ranges that md-replay, the bridge and apps read from steadySettingInfo
// are the ones the check takes: each end taken, a step past either refused
// with the setting's code, and below the setting it starts at refused too.
TEST(SteadySettingsCheck, TakesEachRangeAsSteadySettingInfoTellsIt) {
  for (int i = 0; i < steadySettingCount(); ++i) {
    const SteadySettingInfoQM& info = *steadySettingInfo(i);
    SCOPED_TRACE(info.name);
    // The settings whose range starts at this one out of its way, and the
    // one this starts at at its lowest.
    SteadySettingsQM base = shipped();
    for (int j = 0; j < steadySettingCount(); ++j)
      if (steadySettingInfo(j)->lowestSetting == i)
        value_of(base, j) = steadySettingInfo(j)->highest;
    if (info.lowestSetting >= 0)
      value_of(base, info.lowestSetting) = steadySettingInfo(info.lowestSetting)->lowest;
    for (const int v : {info.lowest, info.highest, info.lowest - 1, info.highest + 1}) {
      SteadySettingsQM s = base;
      value_of(s, i) = v;
      const bool inRange = v >= info.lowest && v <= info.highest;
      EXPECT_EQ(steadySettingsCheck(&s), inRange ? 0 : info.code) << v;
    }
    if (info.lowestSetting >= 0) {
      SteadySettingsQM s = shipped();
      value_of(s, i) = value_of(s, info.lowestSetting) - 1;
      EXPECT_EQ(steadySettingsCheck(&s), info.code);
    }
  }
}

// ---- Each setting as steadySettingInfo tells it -------------------------------

TEST(SteadySettingInfo, TellsOfEachFieldOfTheRecordInOrder) {
  SteadySettingsQM s = shipped();
  const int count = steadySettingCount();
  ASSERT_EQ(size_t(count), (sizeof(SteadySettingsQM) - offsetof(SteadySettingsQM, cells)) / 4);
  std::set<std::string> names;
  for (int i = 0; i < count; ++i) {
    const SteadySettingInfoQM& info = *steadySettingInfo(i);
    SCOPED_TRACE(info.name);
    EXPECT_EQ(info.offset, offsetof(SteadySettingsQM, cells) + sizeof(int) * size_t(i));
    // Down from QM_STEADY_E_CELLS, the settings added later past the
    // code that follows them.
    EXPECT_EQ(info.code, QM_STEADY_E_CELLS - i - (QM_STEADY_E_CELLS - i <= QM_STEADY_E_NO_MEMORY));
    EXPECT_EQ(info.shipped, value_of(s, i));
    EXPECT_TRUE(info.lowest <= info.shipped && info.shipped <= info.highest);
    EXPECT_TRUE(info.lowestSetting >= -1 && info.lowestSetting < i);
    EXPECT_NE(std::string(info.help), "");
    EXPECT_EQ(std::string(steadyErrorText(info.code)).rfind(std::string(info.name) + ": ", 0), 0u);
    EXPECT_TRUE(names.insert(info.name).second);
  }
  EXPECT_EQ(steadySettingInfo(-1), nullptr);
  EXPECT_EQ(steadySettingInfo(count), nullptr);
}

// The header's comment on each settings field, whitespace collapsed: what
// it sets, its unit, [shipped]; LOWEST..HIGHEST (none for a switch).
std::string expected_comment(const SteadySettingInfoQM& info) {
  std::string text = info.help;
  if (*info.unit) text += std::string(", ") + info.unit;
  text += " [" + std::to_string(info.shipped) + "]";
  if (info.lowest == 0 && info.highest == 1) return text;
  const std::string lowest = info.lowestSetting >= 0 ? steadySettingInfo(info.lowestSetting)->name
                                                     : std::to_string(info.lowest);
  return text + "; " + lowest + ".." + std::to_string(info.highest);
}

// The header is the manual: its settings record names the fields in the
// table's order and says of each what steadySettingInfo says.
TEST(SteadySettingInfo, TheHeaderDescribesEachFieldAsTheLibraryDoes) {
  std::ifstream file(QM_STEADY_HEADER);
  ASSERT_TRUE(file) << QM_STEADY_HEADER;
  std::stringstream text;
  text << file.rdbuf();
  const std::string header = text.str();
  const size_t begin = header.find("typedef struct _SteadySettingsQM {");
  const size_t end = header.find("} SteadySettingsQM;");
  ASSERT_TRUE(begin != std::string::npos && end != std::string::npos);
  const std::string record = header.substr(begin, end - begin);
  const std::regex field(R"(\bint (\w+);\s*/\*([^*]*)\*/)");
  int i = 0;
  for (auto m = std::sregex_iterator(record.begin(), record.end(), field);
       m != std::sregex_iterator(); ++m, ++i) {
    ASSERT_LT(i, steadySettingCount()) << (*m)[1];
    const SteadySettingInfoQM& info = *steadySettingInfo(i);
    EXPECT_EQ((*m)[1].str(), info.name);
    const std::string comment = std::regex_replace((*m)[2].str(), std::regex(R"(\s+)"), " ");
    EXPECT_EQ(comment, " " + expected_comment(info) + " ") << info.name;
  }
  EXPECT_EQ(i, steadySettingCount());
}

// ---- Records of an earlier, shorter layout ------------------------------------

constexpr unsigned char kGuard = 0xA5;
constexpr size_t kGuardBytes = 16;

// A caller's record of size bytes, then guard bytes that no call may write;
// read as a setting they are out of every range (0xA5A5A5A5 is negative), so
// a call that reads past the record refuses it.
template <typename Record>
class CallersRecord {
 public:
  explicit CallersRecord(uint32_t size) : bytes_(size + kGuardBytes, kGuard) {
    std::memcpy(bytes_.data(), &size, sizeof size);
  }
  // With whole's fields, as many as size bytes hold.
  CallersRecord(uint32_t size, const Record& whole) : CallersRecord(size) {
    const size_t fields = std::min<size_t>(size, sizeof whole);
    if (fields > 4)
      std::memcpy(bytes_.data() + 4, reinterpret_cast<const char*>(&whole) + 4, fields - 4);
  }
  Record* get() { return reinterpret_cast<Record*>(bytes_.data()); }
  // The record's bytes: whole's first size bytes (its size this one's)?
  bool holds(const Record& whole) const {
    return std::memcmp(bytes_.data() + 4, reinterpret_cast<const char*>(&whole) + 4, size() - 4) ==
           0;
  }
  bool guard_intact() const {
    for (size_t i = size(); i < bytes_.size(); ++i)
      if (bytes_[i] != kGuard) return false;
    return true;
  }
  bool untouched() const {
    for (size_t i = 4; i < bytes_.size(); ++i)
      if (bytes_[i] != kGuard) return false;
    return true;
  }

 private:
  uint32_t size() const { return uint32_t(bytes_.size() - kGuardBytes); }
  std::vector<unsigned char> bytes_;
};

using CallersSettings = CallersRecord<SteadySettingsQM>;
using CallersResult = CallersRecord<SteadyResultQM>;

// The detector's settings as a whole record.
SteadySettingsQM settings_of(const SteadyDetectorQM* d) {
  SteadySettingsQM s{};
  s.size = sizeof s;
  EXPECT_EQ(steadyDetectorSettings(d, &s), 0);
  return s;
}

TEST(SteadyEarlierLayout, SettingsWithoutTheirLastFieldsAreTakenTheRestShipped) {
  SteadySettingsQM given = shipped();
  given.cells = 32;
  given.handShare = 40;
  given.creepLevel = 20;
  for (const uint32_t size :
       {uint32_t(offsetof(SteadySettingsQM, creepPace)),    // one field short
        uint32_t(offsetof(SteadySettingsQM, creepLevel)),   // up to sendWhole, as callers built
                                                            // before the settle's watches
        uint32_t(offsetof(SteadySettingsQM, cellRows))}) {  // cells alone
    SCOPED_TRACE(size);
    CallersSettings caller(size, given);
    EXPECT_EQ(steadySettingsCheck(caller.get()), 0);
    int error = 1;
    SteadyDetectorQM* d = steadyDetectorCreate(caller.get(), &error);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(error, 0);
    SteadySettingsQM expected = shipped();
    std::memcpy(&expected, &given, size);
    expected.size = sizeof expected;
    const SteadySettingsQM taken = settings_of(d);
    EXPECT_EQ(std::memcmp(&taken, &expected, sizeof taken), 0);

    CallersSettings back(size);
    EXPECT_EQ(steadyDetectorSettings(d, back.get()), 0);
    EXPECT_TRUE(back.holds(given));
    EXPECT_TRUE(back.guard_intact());
    steadyDetectorFree(d);

    CallersSettings filled(size);
    EXPECT_EQ(steadySettingsDefaultsSized(filled.get(), size), 0);
    EXPECT_EQ(filled.get()->size, size);
    EXPECT_TRUE(filled.holds(shipped()));
    EXPECT_TRUE(filled.guard_intact());
  }
}

TEST(SteadyEarlierLayout, ASettingsSizeNoLayoutHasIsRefusedAndNothingWritten) {
  const SteadySettingsQM whole = shipped();
  SteadyDetectorQM* d = steadyDetectorCreate(&whole, nullptr);
  ASSERT_NE(d, nullptr);
  const uint32_t sizes[] = {
      0, 4, 6, 10, sizeof(SteadySettingsQM) - 2, sizeof(SteadySettingsQM) + 4};
  for (const uint32_t size : sizes) {
    SCOPED_TRACE(size);
    CallersSettings caller(size, whole);
    EXPECT_EQ(steadySettingsCheck(caller.get()), QM_STEADY_E_SIZE);
    int error = 0;
    EXPECT_EQ(steadyDetectorCreate(caller.get(), &error), nullptr);
    EXPECT_EQ(error, QM_STEADY_E_SIZE);
    CallersSettings back(size);
    EXPECT_EQ(steadyDetectorSettings(d, back.get()), QM_STEADY_E_SIZE);
    EXPECT_TRUE(back.untouched());
    CallersSettings filled(size);
    EXPECT_EQ(steadySettingsDefaultsSized(filled.get(), size), QM_STEADY_E_SIZE);
    EXPECT_TRUE(filled.untouched());
  }
  EXPECT_EQ(steadySettingsDefaultsSized(nullptr, sizeof(SteadySettingsQM)), QM_STEADY_E_SIZE);
  EXPECT_EQ(steadyDetectorSettings(d, nullptr), QM_STEADY_E_SIZE);
  steadyDetectorFree(d);
}

// A detector that has seen a few grey frames: a result with every field set.
class SteadyResults : public testing::Test {
 protected:
  void SetUp() override {
    SteadySettingsQM s = shipped();
    s.settleMs = 0;
    d = steadyDetectorCreate(&s, nullptr);
    ASSERT_NE(d, nullptr);
    std::vector<unsigned char> grey(64 * 48), out(64 * 48);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<unsigned char>(i * 7);
    const CameraFrameQM frame{64, 48, QM_CV_GRAY2GRAY, {{grey.data(), grey.size(), 64, 1}}};
    for (int64_t t = 1000; t < 1200; t += 33)
      ASSERT_GE(steadyDetectorFrame(d, &frame, t, out.data(), out.size()), 0);
    whole.size = sizeof whole;
    ASSERT_EQ(steadyDetectorResult(d, &whole), 0);
    ASSERT_EQ(whole.state, QM_STEADY_REST);
  }
  void TearDown() override { steadyDetectorFree(d); }

  SteadyDetectorQM* d = nullptr;
  SteadyResultQM whole{};
};

// Cut after lastSendMs the record is 56 bytes, after pageDifference (no
// int64_t yet) 40, after state 8. (Cut after gridWidth it would be 64, the
// whole record's size: its int64_t fields pad it to 8.)
TEST_F(SteadyResults, AResultRecordOfAnEarlierLayoutGetsTheFieldsItHolds) {
  for (const uint32_t size :
       {uint32_t(offsetof(SteadyResultQM, gridWidth)), uint32_t(offsetof(SteadyResultQM, stillMs)),
        uint32_t(offsetof(SteadyResultQM, held))}) {
    SCOPED_TRACE(size);
    CallersResult caller(size);
    EXPECT_EQ(steadyDetectorResult(d, caller.get()), 0);
    EXPECT_EQ(caller.get()->size, size);
    EXPECT_TRUE(caller.holds(whole));
    EXPECT_TRUE(caller.guard_intact());
  }
}

TEST_F(SteadyResults, AResultSizeNoLayoutHasIsRefusedAndNothingWritten) {
  const uint32_t sizes[] = {0,
                            4,
                            6,
                            uint32_t(offsetof(SteadyResultQM, stillMs)) + 4,
                            uint32_t(offsetof(SteadyResultQM, gridHeight)),
                            sizeof(SteadyResultQM) + 8};
  for (const uint32_t size : sizes) {
    SCOPED_TRACE(size);
    CallersResult caller(size);
    EXPECT_EQ(steadyDetectorResult(d, caller.get()), QM_STEADY_E_SIZE);
    EXPECT_TRUE(caller.untouched());
  }
}

}  // namespace
