// md-replay end to end: the tool is run as a user runs it, and its outputs
// are read back with real decoders (libpng, expat).
#include <expat.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "input/analysis_view.h"
#include "input/frame_source.h"
#include "input/recording.h"
#include "input/recording_end.h"
#include "input/sample_clip.h"
#include "tool_run.h"

namespace fs = std::filesystem;
using qm_tools::kSampleMovements;

namespace {

using namespace tool_run;

bool have_ffmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

// A scratch directory per test, removed afterwards.
using ReplayTest = ToolTest;

// Frame indices whose "sent" column is 1.
std::vector<int> sent_frames(const std::vector<std::vector<std::string>>& csv) {
  std::vector<int> sent;
  for (size_t i = 1; i < csv.size(); ++i)
    if (csv[i].at(7) == "1") sent.push_back(std::stoi(csv[i][0]));
  return sent;
}

struct Png {
  int width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;
  uint8_t at(int x, int y, int c) const { return pixels[(size_t(y) * width + x) * channels + c]; }
};

// Decodes a PNG with libpng as it is stored (grey or RGB).
Png read_png(const std::string& path) {
  Png p;
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return p;
  const bool grey = !(img.format & PNG_FORMAT_FLAG_COLOR);
  img.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  p.pixels.resize(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, p.pixels.data(), 0, nullptr)) return Png{};
  p.width = int(img.width);
  p.height = int(img.height);
  p.channels = grey ? 1 : 3;
  return p;
}

// Mean of channel c over a rectangle.
double mean(const Png& p, int x0, int y0, int x1, int y1, int c) {
  double sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) sum += p.at(x, y, c);
  return sum / ((x1 - x0) * (y1 - y0));
}

std::vector<int> sends_with_static_values() {
  return {kSampleMovements[0].last + 2, kSampleMovements[1].last + 2};
}

// ---- The bundled clip under several settings ----------------------------

struct SettingsCase {
  const char* name;
  const char* flags;
  std::vector<int> sends;
  int accepted;  // frames that passed the compare gate
  int sent_width, sent_height;
  const char* thresholds;  // min_thr,max_thr in the log after the first frame
};

class SampleClipSettings : public ReplayTest, public testing::WithParamInterface<SettingsCase> {};

TEST_P(SampleClipSettings, SendsAtTheFramesTheScriptImplies) {
  const SettingsCase& c = GetParam();
  // With the stages, so that each setting's road through the working image
  // and its change mask runs too.
  const Result r = run(std::string(c.flags) + " --stages --out " + quote(path("out")) + " --log " +
                       quote(path("log.csv")));
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto csv = csv_lines(path("log.csv"));
  ASSERT_EQ(csv.size(), size_t(qm_tools::kSampleFrames) + 1);
  EXPECT_EQ(sent_frames(csv), c.sends);
  int accepted = 0;
  for (size_t i = 1; i < csv.size(); ++i) accepted += csv[i][2] == "1";
  EXPECT_EQ(accepted, c.accepted);
  EXPECT_EQ(csv.back()[5] + "," + csv.back()[6], c.thresholds);
  // The summary names each send with its frame and size.
  for (int f : c.sends) {
    const std::string line = "sent frame " + std::to_string(f) + " at " + std::to_string(f * 100) +
                             " ms: " + std::to_string(c.sent_width) + "x" +
                             std::to_string(c.sent_height) + " nv21";
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
}

const int kEnd1 = kSampleMovements[0].last, kEnd2 = kSampleMovements[1].last;

INSTANTIATE_TEST_SUITE_P(
    Replay, SampleClipSettings,
    testing::Values(
        // No flags: the static record, thresholds from the mode table (20/60).
        SettingsCase{"static", "", sends_with_static_values(), 80, 160, 120, "20,60"},
        // Text-reading mode: thresholds 5/60, the frame comes back full size.
        SettingsCase{"ocr", "--ocr", sends_with_static_values(), 80, 320, 240, "5,60"},
        // Initialisation sets send_state 2: one still frame settles.
        SettingsCase{
            "initialised", "--crop-rate 33", {kEnd1 + 1, kEnd2 + 1}, 80, 160, 120, "20,60"},
        // The send wait is measured from 2500 ms: the first settle (2000 ms)
        // comes too early, the second (5000 ms) just in time.
        SettingsCase{"send_wait", "--send-wait 2500", {kEnd2 + 1}, 80, 160, 120, "20,60"},
        // A 200 ms compare interval: frames 4, 6, ... 78 are compared, each
        // against the one two frames earlier.
        SettingsCase{"compare_interval",
                     "--compare-interval 200",
                     {kEnd1 + 3, kEnd2 + 3},
                     38,
                     160,
                     120,
                     "20,60"},
        // Explicit thresholds: the hand (at most ~250 changed pixels) stays
        // below 400, the page turn goes above it.
        SettingsCase{"thresholds", "--thresholds 100,400", {kEnd2 + 2}, 80, 160, 120, "100,400"},
        // Every row cropped: nothing is left to compare, nothing moves.
        SettingsCase{"crop_all", "--crop-rate 100", {}, 80, 0, 0, "20,60"}),
    [](const testing::TestParamInfo<SettingsCase>& i) { return std::string(i.param.name); });

// ---- Outputs --------------------------------------------------------------

TEST_F(ReplayTest, OutputsAreWellFormedAndForeignFilesSurvive) {
  const std::string out = path("report");
  fs::create_directories(out + "/sends");
  spill(out + "/notes.txt", "mine");
  spill(out + "/sends/old.png", "not the tool's");
  const Result r = run("--stages --out " + quote(out) + " --log " + quote(path("log.csv")));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_EQ(slurp(out + "/notes.txt"), "mine");
  EXPECT_EQ(slurp(out + "/sends/old.png"), "not the tool's");

  const auto csv = csv_lines(path("log.csv"));
  ASSERT_FALSE(csv.empty());
  EXPECT_EQ(csv[0], (std::vector<std::string>{"index", "time_ms", "accepted", "changes", "state",
                                              "min_thr", "max_thr", "sent"}));
  for (size_t i = 1; i < csv.size(); ++i) ASSERT_EQ(csv[i].size(), 8u) << "row " << i;

  // Sent frames: halved NV21 viewed in colour; the desk at the left edge is
  // brown (red above blue), the page in the middle near white.
  for (int f : sends_with_static_values()) {
    const Png p = read_png(out + "/sends/frame-0000" + std::to_string(f) + ".png");
    ASSERT_EQ(p.width, 160);
    ASSERT_EQ(p.height, 120);
    ASSERT_EQ(p.channels, 3);
    EXPECT_GT(mean(p, 0, 40, 10, 80, 0), mean(p, 0, 40, 10, 80, 2) + 15);
    EXPECT_GT(mean(p, 14, 20, 18, 100, 1), 180);
  }

  // Stages: 320x240 at 50 rows is 66x50, less 16 cropped rows; the mask,
  // built from the working images, holds exactly the counted pixels.
  for (int f = 0; f < qm_tools::kSampleFrames; f += 7) {
    char name[32];
    std::snprintf(name, sizeof name, "%06d.png", f);
    const Png work = read_png(out + "/stages/work-" + name);
    const Png mask = read_png(out + "/stages/mask-" + name);
    ASSERT_EQ(work.width, 66);
    ASSERT_EQ(work.height, 34);
    ASSERT_EQ(mask.width, 66);
    ASSERT_EQ(mask.height, 34);
    int set = 0;
    for (uint8_t v : mask.pixels) {
      ASSERT_TRUE(v == 0 || v == 255);
      set += v == 255;
    }
    EXPECT_EQ(std::to_string(set), csv[size_t(f) + 1][3]) << "frame " << f;
  }

  // The timeline: one point per accepted frame, one marker per send.
  std::string error;
  const auto svg = parse_xml(slurp(out + "/timeline.svg"), &error);
  ASSERT_FALSE(svg.empty()) << error;
  EXPECT_EQ(svg[0].name, "svg");
  int sends = 0;
  size_t points = 0;
  for (const XmlElement& e : svg) {
    sends += e.attrs.count("class") && e.attrs.at("class") == "send";
    if (e.name == "polyline" && e.attrs.at("id") == "changes") {
      std::stringstream s(e.attrs.at("points"));
      for (std::string pt; s >> pt;) ++points;
    }
  }
  EXPECT_EQ(sends, 2);
  EXPECT_EQ(points, size_t(qm_tools::kSampleFrames));

  // The page: draws the plot itself from its data and shows every sent
  // frame, every picture and link there; the working images are the
  // script's to show (of the frames near the cursor), named in the data as
  // runs of frames. It carries the data and the script to mark pages on the
  // plot with (tests/tools/browser/mark_pages.mjs drives them).
  const std::string page = slurp(out + "/index.html");
  const auto html = parse_xml(page, &error);
  ASSERT_FALSE(html.empty()) << error;
  EXPECT_EQ(html[0].name, "html");
  std::set<std::string> images, links, ids;
  for (const XmlElement& e : html) {
    if (e.name == "img") images.insert(e.attrs.at("src"));
    if (e.name == "a") links.insert(e.attrs.at("href"));
    if (e.attrs.count("id")) ids.insert(e.attrs.at("id"));
  }
  for (const char* id :
       {"timeline", "marks", "mark-data", "save-marks", "truth-text", "stage-gallery"})
    EXPECT_TRUE(ids.count(id)) << id;
  EXPECT_NE(page.find("\"file\":\"sample.truth\""), std::string::npos);
  // The axis reaches to the end of the last frame's stretch, 100 ms on.
  EXPECT_NE(page.find("\"timeline\":{\"width\":900,\"height\":360,\"left\":70,\"top\":48,"
                      "\"plotWidth\":810,\"plotHeight\":266,\"t0\":0,\"t1\":8000}"),
            std::string::npos);
  EXPECT_NE(page.find("\"stages\":{\"work\":\"stages/work-\",\"mask\":\"stages/mask-\","
                      "\"frames\":[[0,79]]}"),
            std::string::npos);
  EXPECT_TRUE(links.count("timeline.svg"));
  EXPECT_EQ(images, (std::set<std::string>{"sends/frame-000021.png", "sends/frame-000051.png"}));
  for (const std::string& src : images) EXPECT_TRUE(fs::exists(out + "/" + src)) << src;
  for (const std::string& href : links) EXPECT_TRUE(fs::exists(out + "/" + href)) << href;
}

// ---- Bad input ------------------------------------------------------------

struct BadCase {
  const char* name;
  std::string bytes;  // the input file
  const char* flags;  // before the input file
  int exit;
  const char* message;
};

const std::string kHeader4x4 = "YUV4MPEG2 W4 H4 F10:1 C420jpeg\n";

class BadInput : public ReplayTest, public testing::WithParamInterface<BadCase> {};

TEST_P(BadInput, OneLineNamingTheProblemAndExitCode) {
  const BadCase& c = GetParam();
  spill(path("in"), c.bytes);
  spill(path("times.txt"), "0\n100\n");
  spill(path("bad-times.txt"), "0\n1x0\n");
  std::string flags = c.flags;  // "@name" is a file in the scratch directory
  for (size_t at; (at = flags.find('@')) != std::string::npos;) flags.replace(at, 1, path(""));
  const std::string input =
      std::string(c.name) == "missing_file" ? path("nothing-here") : path("in");
  const Result r = run(flags + " " + quote(input));
  EXPECT_EQ(r.exit, c.exit) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  if (c.exit == 1 && r.err.find("timestamps") == std::string::npos &&
      r.err.find("times.txt") == std::string::npos) {
    EXPECT_NE(r.err.find(input), std::string::npos) << "names the file: " << r.err;
  }
}

std::string y4m_frames(int whole, size_t partial) {
  std::string s = kHeader4x4;
  for (int i = 0; i < whole; ++i) s += "FRAME\n" + std::string(24, '\x80');
  if (partial) s += "FRAME\n" + std::string(partial, '\x80');
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Replay, BadInput,
    testing::Values(
        BadCase{"missing_file", "", "", 1, "cannot open: No such file"},
        BadCase{"not_y4m", "hello\n", "", 1, "not a Y4M stream"},
        BadCase{"header_cut", "YUV4MPEG2 W4 H4", "", 1, "ends before its newline"},
        BadCase{"bad_width", "YUV4MPEG2 W0 H4 F1:1\n", "", 1, "bad width W0"},
        BadCase{"no_height", "YUV4MPEG2 W4 F1:1\n", "", 1, "no W or H"},
        BadCase{"bad_rate", "YUV4MPEG2 W4 H4 F10:0\n", "", 1, "bad frame rate F10:0"},
        BadCase{"no_rate", "YUV4MPEG2 W4 H4\n", "", 1, "no frame rate"},
        BadCase{"colour_422", "YUV4MPEG2 W4 H4 F1:1 C422\n", "", 1,
                "unsupported colour space C422 (supported: C420, C420jpeg, C420paldv, "
                "C420mpeg2, Cmono)"},
        BadCase{"too_large", "YUV4MPEG2 W100000 H100000 F1:1\n", "", 1, "larger than 256 MiB"},
        BadCase{"bad_marker", kHeader4x4 + "FRAMES\n" + std::string(24, 0), "", 1,
                "bad frame marker before frame 0"},
        BadCase{"truncated_last", y4m_frames(2, 10), "", 1, "truncated frame 2: 10 of 24 bytes"},
        BadCase{"raw_not_whole", std::string(40, 0), "--format gray --size 4x4 --fps 10", 1,
                "not a whole number of frames: 8 bytes left after 2 frames of 16 bytes"},
        BadCase{"raw_empty", "", "--format gray --size 4x4 --fps 10", 1, "empty input"},
        BadCase{"few_timestamps", y4m_frames(3, 0), "--timestamps @times.txt", 1,
                "has 2 values, the input has more frames"},
        BadCase{"extra_timestamps", y4m_frames(1, 0), "--timestamps @times.txt", 1,
                "ends after 1 frame, and its timestamps ("},
        BadCase{"bad_timestamp", y4m_frames(1, 0), "--timestamps @bad-times.txt", 1,
                "line 2: not a millisecond value: \"1x0\""},
        BadCase{"crop_rate_101", "", "--crop-rate 101", 2,
                "bad value for --crop-rate: \"101\" (expected a percentage from 0 to 100)"},
        BadCase{"thresholds_one", "", "--thresholds 5", 2, "bad value for --thresholds"},
        BadCase{"format_unknown", "", "--format yuv444 --size 4x4 --fps 1", 2,
                "bad value for --format"},
        BadCase{"format_alone", "", "--format gray", 2, "--format needs --size"},
        BadCase{"fps_zero", "", "--format gray --size 4x4 --fps 0", 2, "bad value for --fps"},
        BadCase{"stages_alone", "", "--stages", 2, "--stages needs --out"},
        BadCase{"analysis_odd", "", "--analysis 641x480", 2, "bad value for --analysis"},
        BadCase{"analysis_bgr", "", "--format bgr --size 4x4 --fps 1 --analysis 2x2", 2,
                "--analysis takes 4:2:0 or grey frames"},
        BadCase{"unknown_flag", "", "--bogus", 2, "unknown flag --bogus"},
        BadCase{"flag_needs_value", "", "--send-wait", 2, "bad value for --send-wait"}),
    [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// ---- Real encoders and every raw format ------------------------------------

TEST_F(ReplayTest, Y4mFromFfmpegReplaysFromAPipeAndAFile) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  for (const char* pix : {"yuv420p", "gray"}) {
    SCOPED_TRACE(pix);
    const std::string ffmpeg =
        std::string("ffmpeg -loglevel error -f lavfi -i testsrc=size=160x120:rate=10 -t 3 ") +
        "-f yuv4mpegpipe -pix_fmt " + pix + " - | ";
    Result r = run("--log " + quote(path("pipe.csv")) + " -", ffmpeg);
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("160x120 ") + (pix[0] == 'g' ? "gray" : "nv21")),
              std::string::npos)
        << r.out;
    const auto csv = csv_lines(path("pipe.csv"));
    ASSERT_EQ(csv.size(), 31u);
    EXPECT_EQ(csv.back()[1], "2900");  // frame 29 at 10 fps
  }
}

struct RawFormat {
  const char* format;  // md-replay --format
  const char* ffmpeg;  // ffmpeg -pix_fmt
  bool colour;
};

TEST_F(ReplayTest, RawFramesInEveryFormatReplayLikeTheClip) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg not installed";
  const std::string clip = path("clip.y4m");
  ASSERT_EQ(run("--write-sample " + quote(clip)).exit, 0);
  // The written clip replays exactly as the bundled one.
  const Result ref =
      run("--out " + quote(path("ref")) + " --log " + quote(path("ref.csv")) + " " + quote(clip));
  ASSERT_EQ(ref.exit, 0) << ref.err;
  ASSERT_EQ(sent_frames(csv_lines(path("ref.csv"))), sends_with_static_values());
  const Png ref_png = read_png(path("ref/sends/frame-000021.png"));

  std::string times;
  for (int i = 0; i < qm_tools::kSampleFrames; ++i) times += std::to_string(i * 100) + "\n";
  spill(path("times.txt"), times);

  const RawFormat kFormats[] = {{"nv21", "nv21", true},    {"gray", "gray", false},
                                {"bgr", "bgr24", true},    {"rgb", "rgb24", true},
                                {"uyvy", "uyvy422", true}, {"yuyv", "yuyv422", true}};
  for (const RawFormat& f : kFormats) {
    SCOPED_TRACE(f.format);
    const std::string raw = path(std::string("clip.") + f.format);
    const std::string convert = "ffmpeg -loglevel error -y -i " + quote(clip) +
                                " -f rawvideo -pix_fmt " + f.ffmpeg + " " + quote(raw);
    ASSERT_EQ(std::system(convert.c_str()), 0);
    const std::string out = path(std::string("out-") + f.format);
    // Grey frames take their times from a file, the others from a rate.
    const std::string timing = f.colour ? "--fps 10" : "--timestamps " + quote(path("times.txt"));
    const Result r =
        run(std::string("--format ") + f.format + " --size 320x240 " + timing + " --out " +
            quote(out) + " --log " + quote(out + ".csv") + " " + quote(raw));
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(sent_frames(csv_lines(out + ".csv")), sends_with_static_values());

    // The sent frame, halved in its own format, looks like the reference:
    // same brightness, and in colour the same brown desk (red above blue).
    const Png p = read_png(out + "/sends/frame-000021.png");
    ASSERT_EQ(p.width, 160);
    ASSERT_EQ(p.height, 120);
    ASSERT_EQ(p.channels, f.colour ? 3 : 1);
    const int c = f.colour ? 1 : 0;  // green, or the grey itself
    EXPECT_NEAR(mean(p, 20, 20, 140, 100, c), mean(ref_png, 20, 20, 140, 100, 1), 25);
    if (f.colour) {
      EXPECT_GT(mean(p, 0, 40, 10, 80, 0), mean(p, 0, 40, 10, 80, 2) + 15);
    }
  }
}

// A halved frame is viewed in colour only when it is a whole frame of its
// format; otherwise as the luma the halving kept. For packed 4:2:2 one pixel
// wide that luma runs past the frame's end, where nothing may be read.
TEST_F(ReplayTest, HalvedFramesOfAnySizeAreViewed) {
  struct Case {
    const char* format;
    int w, h, frame_bytes;
    int png_w, png_h, png_channels;
  };
  const Case kCases[] = {
      {"nv21", 8, 8, 96, 4, 4, 3},  // multiples of 4: a true NV21 frame
      {"nv21", 6, 6, 54, 3, 3, 1},  // not: its 3x3 luma
      {"yuyv", 8, 4, 64, 4, 2, 3},  // width a multiple of 4, height even
      {"uyvy", 5, 3, 30, 4, 2, 1},  // two 4-byte groups a kept row
      {"uyvy", 1, 3, 6, 2, 2, 1},   // the last kept group lies past the end
      {"gray", 5, 5, 25, 2, 2, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
    // Still, a change, then still: with the thresholds at 1000000 and 0 the
    // state goes 0, 1, 2, 3 and the fourth frame (3000 ms) is sent.
    std::string raw(size_t(c.frame_bytes), '\0');
    raw += std::string(size_t(c.frame_bytes) * 3, '\xc8');
    spill(path("in.raw"), raw);
    const std::string out = path(std::string("out-") + c.format + std::to_string(c.w));
    const Result r = run(std::string("--format ") + c.format + " --size " + std::to_string(c.w) +
                         "x" + std::to_string(c.h) + " --fps 1 --thresholds 1000000,0 --out " +
                         quote(out) + " " + quote(path("in.raw")));
    ASSERT_EQ(r.exit, 0) << r.err;
    const Png p = read_png(out + "/sends/frame-000003.png");
    EXPECT_EQ(p.width, c.png_w);
    EXPECT_EQ(p.height, c.png_h);
    EXPECT_EQ(p.channels, c.png_channels);
  }
}

// ---- The reader on its own -------------------------------------------------

// A header may promise a frame of 200 MB; the reader must not allocate it
// before the bytes are there (fuzzers feed exactly such headers).
TEST(FrameSource, AllocatesOnlyWhatArrives) {
  const std::string bytes = "YUV4MPEG2 W16384 H8192 F1:1\nFRAME\n" + std::string(100, 'x');
  for (bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "stream" : "memory");
    FILE* f = stream ? fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb") : nullptr;
    const qm_tools::ByteInput in =
        stream ? qm_tools::stream_input(f) : qm_tools::memory_input(bytes.data(), bytes.size());
    qm_tools::FrameSource src;
    std::string error;
    ASSERT_TRUE(qm_tools::open_y4m(in, &src, &error)) << error;
    std::vector<uint8_t> frame;
    EXPECT_EQ(qm_tools::read_frame(&src, &frame, &error), qm_tools::ReadStatus::kError);
    EXPECT_EQ(error, "truncated frame 0: 100 of 201326592 bytes");
    EXPECT_LE(src.planes.capacity() + frame.capacity(), size_t(8) << 20);
    if (f) std::fclose(f);
  }
}

// The analysis stream's part of a frame: its centre in the stream's shape,
// at even offsets and sizes for 4:2:0.
TEST(AnalysisView, TheCentreInTheStreamsShape) {
  struct Case {
    int from_w, from_h, to_w, to_h;
    bool grey;
    qm_tools::FrameCrop crop;
  };
  const Case kCases[] = {
      {1280, 720, 640, 480, false, {160, 0, 960, 720}},  // 16:9 to 4:3: the sides cut
      {640, 480, 1280, 720, false, {0, 60, 640, 360}},   // 4:3 to 16:9: top and bottom
      {852, 480, 320, 240, false, {106, 0, 640, 480}},
      {1920, 1080, 1280, 720, false, {0, 0, 1920, 1080}},  // the same shape: all of it
      {1000, 480, 640, 480, false, {180, 0, 640, 480}},
      {998, 480, 640, 480, false, {178, 0, 640, 480}},  // an odd offset made even
      {317, 237, 4, 3, true, {0, 0, 316, 237}},         // grey: any offset and size
      {2, 480, 640, 480, false, {0, 238, 2, 2}},        // at least a chroma sample
  };
  for (const Case& c : kCases) {
    const qm_tools::FrameCrop got =
        qm_tools::centre_crop(c.from_w, c.from_h, c.to_w, c.to_h, c.grey);
    EXPECT_EQ(std::vector<int>({got.x, got.y, got.width, got.height}),
              std::vector<int>({c.crop.x, c.crop.y, c.crop.width, c.crop.height}))
        << c.from_w << "x" << c.from_h << " to " << c.to_w << "x" << c.to_h;
  }
}

// A frame at twice a picture's size, every pixel and chroma sample doubled
// both ways, comes back as the picture, in each layout a camera frame has:
// planar, U before V or V before U in one interleaved plane, packed NV21;
// grey too. A frame of another size or format is refused.
TEST(AnalysisView, EveryLayoutAveragedBackExactly) {
  const int w = 8, h = 6, W = 2 * w, H = 2 * h;
  std::vector<uint8_t> nv21(size_t(w * h * 3 / 2));  // the picture, as the view gives it
  for (size_t i = 0; i < nv21.size(); ++i) nv21[i] = uint8_t(i * 37 + 11);
  const auto sample = [&](int plane, int x, int y) {  // 0 Y, 1 U, 2 V of the picture
    if (plane == 0) return nv21[size_t(y * w + x)];
    return nv21[size_t(w * h + y * w + 2 * x + (plane == 1 ? 1 : 0))];
  };
  // The doubled frame's planes: Y with padded rows, U and V planar, and
  // interleaved both ways.
  const int ys = W + 3, cs = W + 5;
  std::vector<uint8_t> y(size_t(ys * H)), u(size_t(cs * h)), v(size_t(cs * h)), uv(size_t(cs * h)),
      vu(size_t(cs * h)), packed(size_t(W * H * 3 / 2));
  for (int r = 0; r < H; ++r)
    for (int x = 0; x < W; ++x)
      y[size_t(r * ys + x)] = packed[size_t(r * W + x)] = sample(0, x / 2, r / 2);
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x) {
      const uint8_t cu = sample(1, x / 2, r / 2), cv = sample(2, x / 2, r / 2);
      u[size_t(r * cs + x)] = cu;
      v[size_t(r * cs + x)] = cv;
      uv[size_t(r * cs + 2 * x)] = vu[size_t(r * cs + 2 * x + 1)] = cu;
      uv[size_t(r * cs + 2 * x + 1)] = vu[size_t(r * cs + 2 * x)] = cv;
      packed[size_t(W * H + r * W + 2 * x)] = cv;
      packed[size_t(W * H + r * W + 2 * x + 1)] = cu;
    }
  const auto frame = [&](const uint8_t* pu, const uint8_t* pv, int step) {
    CameraFrameQM f{};
    f.width = W;
    f.height = H;
    f.format = QM_FRAME_YUV_420_888;
    f.planes[0] = {y.data(), y.size(), ys, 1};
    f.planes[1] = {pu, size_t(cs * h), cs, step};
    f.planes[2] = {pv, size_t(cs * h), cs, step};
    return f;
  };
  CameraFrameQM nv21_packed{};
  nv21_packed.width = W;
  nv21_packed.height = H;
  nv21_packed.format = 106;
  nv21_packed.planes[0] = {packed.data(), packed.size(), W, 1};
  const std::pair<const char*, CameraFrameQM> layouts[] = {
      {"planar", frame(u.data(), v.data(), 1)},
      {"U before V", frame(uv.data(), uv.data() + 1, 2)},
      {"V before U", frame(vu.data() + 1, vu.data(), 2)},
      {"packed NV21", nv21_packed},
  };
  qm_tools::AnalysisView view(W, H, false, w, h);
  std::vector<uint8_t> out;
  for (const auto& l : layouts) {
    ASSERT_TRUE(view.convert(l.second, &out)) << l.first;
    EXPECT_EQ(out, nv21) << l.first;
  }
  CameraFrameQM grey = frame(u.data(), v.data(), 1);
  grey.format = QM_CV_GRAY2GRAY;
  qm_tools::AnalysisView grey_view(W, H, true, w, h);
  ASSERT_TRUE(grey_view.convert(grey, &out));
  EXPECT_EQ(out, std::vector<uint8_t>(nv21.begin(), nv21.begin() + w * h));
  EXPECT_FALSE(grey_view.convert(layouts[0].second, &out));  // 4:2:0 to a grey view
  CameraFrameQM other = layouts[0].second;
  other.width = W - 2;
  EXPECT_FALSE(view.convert(other, &out));
}

// Whether a recording's stream came out whole, from what its container
// announces: a count, less what an edit list leaves out, and a duration the
// frames shown reach within two frames; else a duration alone, reached
// within half a frame.
TEST(StreamEnd, ShortfallAgainstWhatTheContainerAnnounces) {
  struct Case {
    const char* what;
    // announced, announced_ms, decoded, left_out, start_ms, last_ms, its length, frame_ms
    qm_tools::StreamEnd end;
    const char* lacks;
  };
  const Case kCases[] = {
      {"Matroska, whole", {0, 2000, 60, 0, 0, 1966, 33, 33}, ""},
      {"Matroska, the last frame lost",
       {0, 2000, 59, 0, 0, 1933, 33, 33},
       "it ends at 1966 ms of the 2000 ms it announces, about 1 frame short"},
      {"Matroska, within half a frame", {0, 2000, 60, 0, 0, 1951, 33, 33}, ""},
      {"no length of its own: the median's", {0, 2000, 60, 0, 0, 1967, 0, 33}, ""},
      {"a long last frame, as the container says", {0, 2066, 60, 0, 0, 1967, 99, 33}, ""},
      {"a stream that starts late on its clock", {0, 2100, 60, 0, 100, 1967, 33, 33}, ""},
      {"MP4, whole", {60, 2000, 60, 0, 0, 1967, 0, 33}, ""},
      {"MP4, trimmed by its edit list", {50, 1450, 43, 7, 0, 1400, 33, 33}, ""},
      {"MP4, frames lost",
       {60, 2000, 31, 0, 0, 1000, 0, 33},
       "it has 31 of the 60 frames it announces"},
      {"MP4, its times broken, the rest left out, its one frame as long as they say",
       {60, 2000, 1, 59, 0, 0, 139810133, 33},
       "it ends at 33 ms of the 2000 ms it announces, about 60 frames short (and 59 frames its "
       "edit list leaves out)"},
      {"neither announced", {0, 0, 10, 0, 0, 300, 0, 33}, ""},
      {"no frame length known", {0, 2000, 1, 0, 0, 0, 0, 0}, ""},
      {"times at the end of 64 bits", {0, 2000, 2, 0, INT64_MAX, INT64_MAX, 33, 33}, ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(qm_tools::stream_shortfall(c.end), c.lacks) << c.what;
}

// Timestamps are any signed 64-bit values, as FrameRecorder writes them (19
// digits among them), and a replay over the farthest apart holds its
// differences to 64 bits: the intervals, and a page's delay.
TEST_F(ReplayTest, TimestampsTakeAnySigned64BitValue) {
  const char* text =
      "-9223372036854775808\n 9223372036854775807 \n\n+1700000000000000000\n-9223372036854775807\n";
  std::vector<int64_t> times;
  std::string error;
  ASSERT_TRUE(qm_tools::parse_timestamps(text, std::strlen(text), &times, &error)) << error;
  EXPECT_EQ(times,
            (std::vector<int64_t>{INT64_MIN, INT64_MAX, 1700000000000000000, INT64_MIN + 1}));
  const qm_tools::FrameIntervals f = qm_tools::frame_intervals(times);
  EXPECT_EQ(f.min_ms, INT64_MIN);  // the steps farthest apart, held to 64 bits
  EXPECT_EQ(f.median_ms, 1700000000000000000 - INT64_MAX);
  EXPECT_EQ(f.max_ms, INT64_MAX);
  for (const char* beyond : {"9223372036854775808\n", "-9223372036854775809\n", "1e3\n"}) {
    EXPECT_FALSE(qm_tools::parse_timestamps(beyond, std::strlen(beyond), &times, &error)) << beyond;
  }

  // A frame at the earliest time there is (dropped: it comes before the
  // record's clock), then still, a change and still (as above): the last is
  // sent, at the latest time there is, inside a page that starts at the first.
  std::string y4m = kHeader4x4;
  for (int i = 0; i < 5; ++i) y4m += "FRAME\n" + std::string(24, i < 2 ? '\0' : '\xc8');
  spill(path("in.y4m"), y4m);
  spill(path("times.txt"), "-9223372036854775808\n1000\n2000\n3000\n9223372036854775807\n");
  spill(path("pages.truth"), "0-4\n");
  const Result r = run("--thresholds 1000000,0 --truth " + quote(path("pages.truth")) + " --log " +
                       quote(path("log.csv")) + " --timestamps " + quote(path("times.txt")) + " " +
                       quote(path("in.y4m")));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("sent frame 4 at 9223372036854775807 ms"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 of 1 page caught"), std::string::npos) << r.out;
  EXPECT_EQ(csv_lines(path("log.csv"))[1][1], "-9223372036854775808");
}

}  // namespace
