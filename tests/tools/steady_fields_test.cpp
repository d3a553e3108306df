// md-replay's table of the steady detector's settings against the library's:
// every setting in field order with its name, field, code and shipped value,
// a flag each, and help lines whose range text is the library's range.
#include "replay/steady_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "steady_detect_c.h"

namespace {

using qm_tools::kSteadyHelp;
using qm_tools::kSteadyHelpCount;
using qm_tools::steady_fields;
using qm_tools::SteadyField;

const SteadyField& field_named(const char* c_name) {
  for (const SteadyField& f : steady_fields())
    if (f.c_name == c_name) return f;
  ADD_FAILURE() << c_name;
  return steady_fields()[0];
}

TEST(SteadyFields, AreTheLibrarysSettingsInFieldOrder) {
  ASSERT_EQ(steady_fields().size(), size_t(steadySettingCount()));
  std::set<std::string> flags;
  for (int i = 0; i < steadySettingCount(); ++i) {
    const SteadySettingInfoQM& info = *steadySettingInfo(i);
    const SteadyField& f = steady_fields()[size_t(i)];
    SCOPED_TRACE(info.name);
    EXPECT_EQ(f.c_name, info.name);
    EXPECT_EQ(f.offset, info.offset);
    EXPECT_EQ(f.code, info.code);
    EXPECT_EQ(f.shipped, info.shipped);
    EXPECT_EQ(qm_tools::steady_field_of_code(info.code), &f);
    EXPECT_TRUE(flags.insert(f.flag).second) << f.flag;
    EXPECT_EQ(f.takes_value, f.c_name != "sendWhole");
  }
  EXPECT_EQ(field_named("cellRows").flag, "--cell-rows");
  EXPECT_EQ(field_named("sendWaitMs").flag, "--send-wait-ms");
  EXPECT_EQ(field_named("sendWhole").flag, "--ocr");
}

TEST(SteadyFields, ReadAndWriteTheirOwnField) {
  SteadySettingsQM s{};
  for (size_t i = 0; i < steady_fields().size(); ++i)
    qm_tools::set_steady_value(&s, steady_fields()[i], 1000 + int(i));
  EXPECT_EQ(s.cells, 1000);
  EXPECT_EQ(s.thresholdMax, 1007);
  EXPECT_EQ(s.sendWhole, 1019);
  for (size_t i = 0; i < steady_fields().size(); ++i)
    EXPECT_EQ(qm_tools::steady_value(s, steady_fields()[i]), 1000 + int(i));
}

// The help reads as the tool has always worded it, with the library's range
// after the tool's words: a number, the flag of the setting it starts at, or
// the lowest that turns a part off; none for a switch.
TEST(SteadyFields, HelpIsTheToolsWordsThenTheLibrarysRange) {
  const struct {
    const char* c_name;
    const char* help;
  } cases[] = {
      {"cells", "cells across the frame's longer side, 8..128"},
      {"thresholdMax", "highest adaptive threshold, threshold-min..2550"},
      {"moveShare", "more than this off the rest scene moved, still-share..1000"},
      {"shake", "shift forgiven, hundredths of a cell, 0 (off)..100"},
      {"sendWaitMs", "least time between two sends, 0..3600000"},
      {"average", "1: a cell is its pixels' mean, 0: its centre pixel"},
  };
  for (const auto& c : cases) EXPECT_EQ(field_named(c.c_name).help, c.help);
  // The tool's words name the library's settings and carry no range of
  // their own.
  for (size_t i = 0; i < kSteadyHelpCount; ++i) {
    EXPECT_EQ(field_named(kSteadyHelp[i].c_name).c_name, kSteadyHelp[i].c_name);
    EXPECT_EQ(std::strstr(kSteadyHelp[i].text, ".."), nullptr) << kSteadyHelp[i].text;
  }
}

}  // namespace
