// Every file of the fuzzers' seed corpora, and every crash they have found,
// run through the harness bodies: the inputs that once broke the library
// stay in the suite, under the sanitizers and on ARM too.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "motion_detect_c.h"
#include "qm_imgproc.h"

int qm_fuzz_frames(const uint8_t* data, size_t size);
int qm_fuzz_toolkit(const uint8_t* data, size_t size);
int qm_fuzz_camera_frames(const uint8_t* data, size_t size);
int qm_fuzz_steady(const uint8_t* data, size_t size);
int qm_fuzz_bridge_args(const uint8_t* data, size_t size);
int qm_fuzz_frame_source(const uint8_t* data, size_t size);
int qm_fuzz_tool_parsers(const uint8_t* data, size_t size);
int qm_fuzz_recording(const uint8_t* data, size_t size);

namespace {

struct Harness {
  const char* name;  // also its corpus directory
  int (*body)(const uint8_t*, size_t);
};

const Harness kHarnesses[] = {
    {"frames", qm_fuzz_frames},
    {"toolkit", qm_fuzz_toolkit},
    {"camera_frames", qm_fuzz_camera_frames},
    {"steady", qm_fuzz_steady},
    {"bridge_args", qm_fuzz_bridge_args},
#ifdef QM_FUZZ_REPLAY_TOOL
    {"frame_source", qm_fuzz_frame_source},
    {"tool_parsers", qm_fuzz_tool_parsers},
#endif
#ifdef QM_FUZZ_REPLAY_RECORDINGS
    {"recording", qm_fuzz_recording},
#endif
};

class CorpusTest : public testing::TestWithParam<Harness> {};

TEST_P(CorpusTest, EveryFileRunsClean) {
  const std::filesystem::path dir = std::filesystem::path(QM_FUZZ_CORPUS_DIR) / GetParam().name;
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(GetParam().body(bytes.data(), bytes.size()), 0);
    ++files;
  }
  EXPECT_GT(files, 0);
}

INSTANTIATE_TEST_SUITE_P(Harnesses, CorpusTest, testing::ValuesIn(kHarnesses),
                         [](const testing::TestParamInfo<Harness>& p) { return p.param.name; });

// What the frames fuzzer found, as plain cases: claims whose byte counts
// overflowed 64-bit arithmetic before they were compared with 32-bit limits.
void expect_refused(MotionDetection md, unsigned char* image, int w, int h, int ch, int code) {
  const MotionDetection before = md;
  EXPECT_EQ(getMotionResult(&md, image, w, h, ch, QM_IMAGE_TYPE(code), 5000, 0, 0), nullptr);
  EXPECT_EQ(md.lastTimer, before.lastTimer);
  EXPECT_EQ(md.frame1, nullptr);
}

TEST(FoundByFuzzing, FrameLengthOfHugeSizesAndChannelsIsRefused) {
  MotionDetection md;
  initMotionDetection(&md, 40, 200, 100, 50, 33, 1000, 0, 0);
  // w*h*channels would need about 93 bits; a frame without layout reads nothing,
  // so only the length check stands between it and the road.
  expect_refused(md, nullptr, INT_MAX, INT_MAX, INT_MAX, 42);
  expect_refused(md, nullptr, INT_MAX, INT_MAX, INT_MAX, QM_CV_GRAY2GRAY);
}

TEST(FoundByFuzzing, WorkingImageBeyond32BitsIsRefused) {
  MotionDetection md;
  initMotionDetection(&md, 40, 200, 100, INT_MAX, 0, 1000, 0, 0);
  // An 18x1 frame at INT_MAX working rows: the working width times the rows
  // passes 64 bits.
  std::vector<unsigned char> frame(18, 7);
  expect_refused(md, frame.data(), 18, 1, 1, QM_CV_GRAY2GRAY);
}

// What the toolkit fuzzer found. Products of 32-bit fields that passed 64
// bits before they were compared with a buffer: each call must refuse.
TEST(FoundByFuzzing, HugeFieldsAreRefusedWithoutOverflow) {
  EXPECT_EQ(cvCreateImageQM(INT_MAX, INT_MAX, 1, QM_CV_RGB2GRAY), nullptr);
  std::vector<unsigned char> frame(16, 9);
  EXPECT_EQ(cvCreateImageGRAYQMByUChar(frame.data(), INT_MAX, 6, INT_MIN, QM_CV_GRAY2GRAY),
            nullptr);

  std::vector<unsigned char> a(16, 9), b(16, 1);
  IplImageQM huge{};
  huge.width = huge.height = huge.nChannels = INT_MAX;
  huge.widthStep = 16;
  huge.imageSize = 16;
  huge.imageData = a.data();
  IplImageQM small = huge;
  small.width = small.height = small.nChannels = 1;
  small.imageData = b.data();

  EXPECT_EQ(cvImageQMToUChar(&huge, QM_CV_RGB2GRAY), nullptr);
  cvThresholdQM(&huge, &small, 3.0, 255.0, QM_CV_THRESH_BINARY);
  huge.height = 3;
  cvCutQM(&huge, &small, 1);
  EXPECT_EQ(b, std::vector<unsigned char>(16, 1));
}

// The raw grey workers know their buffers only from their arguments (height
// rows of each step); rows that would run before or past those are refused.
TEST(FoundByFuzzing, RawGreyWorkersStayInsideTheirRows) {
  std::vector<unsigned char> src(64, 200);
  struct Case {
    const char* what;
    void (*run)(const unsigned char*, unsigned char*);
  };
  const Case cases[] = {
      {"rgb, output rows shorter than the 4 pixels",
       [](const unsigned char* s, unsigned char* d) { cvRgbToGray(s, d, 12, 2, 3, 2); }},
      {"bgr, negative output step",
       [](const unsigned char* s, unsigned char* d) { cvBgrToGray(s, d, 12, 2, 3, -4); }},
      {"rgb, negative input step",
       [](const unsigned char* s, unsigned char* d) { cvRgbToGray(s, d, -12, 2, 3, 4); }},
      {"rgb, last pixel of a row short of 3 bytes",
       [](const unsigned char* s, unsigned char* d) { cvRgbToGray(s, d, 7, 2, 3, 4); }},
      {"uyvy, output rows shorter than the 4 pixels",
       [](const unsigned char* s, unsigned char* d) { cvYuvToGray_UYVY(s, d, 2, 4, 3); }},
      {"yuyv, negative output step",
       [](const unsigned char* s, unsigned char* d) { cvYuvToGray_YUYV(s, d, 2, 4, -4); }},
      {"420, two negative sizes",
       [](const unsigned char* s, unsigned char* d) { cvYuvToGray_420(s, d, -4, -4); }},
      {"grey, two negative sizes",
       [](const unsigned char* s, unsigned char* d) { cvGrayToGray(s, d, -4, -4); }},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> dst(64, 7);
    c.run(src.data(), dst.data() + 32);  // room on both sides: a stray write shows
    EXPECT_EQ(dst, std::vector<unsigned char>(64, 7)) << c.what;
  }
}

}  // namespace
