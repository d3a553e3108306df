// Recordings through md-replay: fixtures encoded here from the bundled clip
// with FFmpeg's command-line tool, losslessly so that their frames are the
// clip's, then replayed against the clip's Y4M. Without ffmpeg (the program)
// the whole test skips (exit 77), except under CI.
#include "input/recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "input/sample_clip.h"
#include "tool_run.h"

namespace {

using namespace tool_run;

bool have_program(const char* check) { return std::system(check) == 0; }
bool have_ffmpeg() { return have_program("ffmpeg -version >/dev/null 2>&1"); }
bool have_x264() {
  return have_program("ffmpeg -hide_banner -encoders 2>/dev/null | grep -q libx264");
}

class RecordingTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    if (!qm_tools::recording_support() && test.rfind("NoFfmpeg", 0) != 0)
      GTEST_SKIP() << "this md-replay has no FFmpeg support";
    clip_ = path("clip.y4m");
    ASSERT_EQ(run("--write-sample " + quote(clip_)).exit, 0);
  }

  // ffmpeg on the clip: "ffmpeg -i clip.y4m ARGS OUT"; false when it failed.
  bool encode(const std::string& args, const std::string& out) {
    const std::string cmd = "ffmpeg -nostdin -loglevel error -y -i " + quote(clip_) + " " + args +
                            " " + quote(path(out));
    return std::system(cmd.c_str()) == 0;
  }

  // A replay with its log and report (the stages too): FLAGS INPUT, the
  // report in DIR.
  Result replay(const std::string& input, const std::string& dir, const std::string& flags = "") {
    return run(flags + " --log " + quote(path(dir + ".csv")) + " --out " + quote(path(dir)) +
               " --stages " + quote(input));
  }

  // The same frames give the same records, the same sends and the same sent
  // pictures and working images, whichever entry point the frames went
  // through.
  // A conversion's chroma differs, so its pictures do not compare.
  void expect_same_replay(const std::string& ref, const std::string& got, bool pictures) {
    EXPECT_EQ(slurp(path(got + ".csv")), slurp(path(ref + ".csv")));
    for (const char* png : {"sends/frame-000021.png", "sends/frame-000051.png",
                            "stages/work-000042.png", "stages/mask-000042.png"}) {
      ASSERT_TRUE(fs::exists(path(got + "/" + png))) << png;
      if (pictures) {
        EXPECT_TRUE(slurp(path(got + "/" + png)) == slurp(path(ref + "/" + png))) << png;
      }
    }
  }

  std::string clip_;
};

struct Lossless {
  const char* name;
  const char* args;  // ffmpeg's output flags
  const char* out;
  const char* says;  // how the frames reach the detector
};

// Lossless recordings of every kind the detector reads in place, and one
// converted: each replays exactly as the clip's Y4M, its sent pictures too.
// The clip is full range (C420jpeg), which the semi-planar formats keep only
// when asked to
// (the detector reads the luma only, which a 4:2:2 conversion keeps; its
// chroma is resampled).
TEST_F(RecordingTest, LosslessRecordingsReplayAsTheY4m) {
  const Result ref = replay(clip_, "ref", "--truth " + quote(path("clip.truth")));
  ASSERT_EQ(ref.exit, 0) << ref.err;
  std::vector<Lossless> cases = {
      {"ffv1", "-c:v ffv1 -pix_fmt yuv420p", "ffv1.mkv",
       "ffv1 in matroska,webm (stream 0), yuv420p planes read in place (YUV_420_888, pixel "
       "stride 1)"},
      {"nv12", "-vf scale=out_range=full -c:v rawvideo -pix_fmt nv12", "nv12.nut",
       "nv12 planes read in place (YUV_420_888, pixel stride 2)"},
      {"nv21", "-vf scale=out_range=full -c:v rawvideo -pix_fmt nv21", "nv21.nut",
       "nv21 planes read in place (YUV_420_888, pixel stride 2)"},
      {"yuv422p", "-vf scale=out_range=full -c:v ffv1 -pix_fmt yuv422p", "422.mkv",
       "yuv422p converted to NV21 with libswscale once per frame"},
  };
  if (have_x264())
    cases.push_back({"x264", "-c:v libx264 -qp 0 -pix_fmt yuv420p", "x264.mp4", "h264 in mov"});
  for (const Lossless& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(encode(c.args, c.out));
    const Result r = replay(path(c.out), c.name, "--truth " + quote(path("clip.truth")));
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    expect_same_replay("ref", c.name, std::string(c.name) != "yuv422p");
    // The scores too: every line from the summary on, bar the intervals.
    const std::string scores = ref.out.substr(ref.out.find("80 frames"));
    std::string got = r.out.substr(r.out.find("80 frames"));
    const size_t at = got.find("frame intervals: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    EXPECT_EQ(got.substr(at, got.find('\n', at) - at),
              "frame intervals: min 100 ms, median 100 ms, max 100 ms, 0 of 79 irregular (off "
              "the median by more than a quarter)");
    got.erase(at, got.find('\n', at) + 1 - at);
    EXPECT_EQ(got.substr(0, got.find("report: ")), scores.substr(0, scores.find("report: ")));
    const std::string page = slurp(path(std::string(c.name) + "/index.html"));
    EXPECT_NE(page.find("frame intervals: min 100 ms"), std::string::npos);
  }
}

// At an odd width or height the camera-frame entry point takes no 4:2:0: a
// 4:2:0 picture goes as its luma plane in place, another format converted
// to grey, and both replay as the same frames in a grey Y4M.
TEST_F(RecordingTest, OddSizesGoAsTheLumaPlane) {
  ASSERT_TRUE(
      encode("-vf scale=out_range=full,format=yuv444p,crop=317:237:0:0 -c:v ffv1", "odd444.mkv"));
  const auto from_odd = [&](const std::string& args, const std::string& out) {
    const std::string cmd = "ffmpeg -nostdin -loglevel error -y -i " + quote(path("odd444.mkv")) +
                            " " + args + " " + quote(path(out));
    return std::system(cmd.c_str()) == 0;
  };
  ASSERT_TRUE(from_odd("-vf format=gray -strict -1 -f yuv4mpegpipe", "odd.y4m"));
  ASSERT_TRUE(from_odd("-c:v rawvideo -pix_fmt yuvj420p", "odd420.nut"));
  const Result ref = run("--log " + quote(path("ref.csv")) + " " + quote(path("odd.y4m")));
  ASSERT_EQ(ref.exit, 0) << ref.err;
  ASSERT_NE(ref.out.find("317x237 gray"), std::string::npos) << ref.out;
  const std::pair<const char*, const char*> cases[] = {
      {"odd444.mkv", "yuv444p converted to NV21 with libswscale once per frame"},
      {"odd420.nut", "luma plane read in place (grey: 4:2:0 at an odd size)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const Result r = run("--log " + quote(path("got.csv")) + " " + quote(path(c.first)));
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find(c.second), std::string::npos) << r.out;
    EXPECT_EQ(slurp(path("got.csv")), slurp(path("ref.csv")));
  }
}

// Timestamps muxed irregularly (a stretch of 130 ms steps, a 500 ms gap) come
// back as muxed, and replay as the Y4M given the same times does.
TEST_F(RecordingTest, IrregularTimestampsComeBackAsMuxed) {
  std::vector<int64_t> times;
  std::string text;
  for (int n = 0; n < qm_tools::kSampleFrames; ++n) {
    times.push_back(n * 100 + 30 * (n % 4) + 500 * (n >= 60));
    text += std::to_string(times.back()) + "\n";
  }
  spill(path("times.txt"), text);
  ASSERT_TRUE(
      encode("-vf 'settb=1/1000,setpts=N*100+30*mod(N\\,4)+500*gte(N\\,60)' -fps_mode passthrough "
             "-enc_time_base 1:1000 -c:v ffv1",
             "vfr.mkv"));
  const Result ref = replay(clip_, "ref", "--timestamps " + quote(path("times.txt")));
  ASSERT_EQ(ref.exit, 0) << ref.err;
  const Result r = replay(path("vfr.mkv"), "vfr");
  ASSERT_EQ(r.exit, 0) << r.err;
  const auto csv = csv_lines(path("vfr.csv"));
  ASSERT_EQ(csv.size(), times.size() + 1);
  for (size_t i = 0; i < times.size(); ++i) EXPECT_EQ(csv[i + 1][1], std::to_string(times[i]));
  EXPECT_EQ(slurp(path("vfr.csv")), slurp(path("ref.csv")));
  EXPECT_NE(r.out.find("frame intervals: min 10 ms, median 130 ms, max 510 ms, 19 of 79 "
                       "irregular"),
            std::string::npos)
      << r.out;
  // --fps replaces the recording's own times.
  const Result fixed =
      run("--fps 10 --log " + quote(path("fixed.csv")) + " " + quote(path("vfr.mkv")));
  ASSERT_EQ(fixed.exit, 0) << fixed.err;
  EXPECT_EQ(csv_lines(path("fixed.csv")).back()[1], "7900");
}

// A sweep and a corpus decode a recording as they do a Y4M, with the same
// results.
TEST_F(RecordingTest, SweepAndCorpusTakeRecordings) {
  ASSERT_TRUE(encode("-c:v ffv1", "lamp-ffv1.mkv"));
  const std::string sweep = " --truth " + quote(path("clip.truth")) +
                            " --sweep send-wait=500:1500:500,compare-interval=0:200:100 --jobs 3";
  const Result y = run("--results " + quote(path("y.csv")) + sweep + " " + quote(clip_));
  ASSERT_EQ(y.exit, 0) << y.err;
  const Result m =
      run("--results " + quote(path("m.csv")) + sweep + " " + quote(path("lamp-ffv1.mkv")));
  ASSERT_EQ(m.exit, 0) << m.err;
  EXPECT_EQ(slurp(path("m.csv")), slurp(path("y.csv")));
  EXPECT_NE(m.out.find("frame intervals: min 100 ms"), std::string::npos) << m.out;

  spill(path("corpus.txt"), "lamp-ffv1.mkv clip.truth\nclip.y4m clip.truth\n");
  const Result c = run("--corpus " + quote(path("corpus.txt")));
  ASSERT_EQ(c.exit, 0) << c.err;
  EXPECT_NE(c.out.find("total: 2 clips, 160 frames, 4 sent; 4 of 4 pages caught"),
            std::string::npos)
      << c.out;
  EXPECT_NE(c.out.find("\nlamp-ffv1.mkv: frame intervals: min 100 ms"), std::string::npos);
  EXPECT_EQ(c.out.find("clip.y4m: frame intervals"), std::string::npos);
}

// The rotation tag is reported; the frames replay as stored.
TEST_F(RecordingTest, RotationTagIsReported) {
  ASSERT_TRUE(encode("-c:v ffv1", "plain.mkv"));
  Result r = run(quote(path("plain.mkv")));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("\nrotation: none tagged\n"), std::string::npos) << r.out;

  ASSERT_TRUE(encode("-c:v mjpeg -q:v 2", "plain.mp4"));
  const std::string cmd = "ffmpeg -nostdin -loglevel error -y -i " + quote(path("plain.mp4")) +
                          " -c copy -metadata:s:v:0 rotate=90 " + quote(path("rot.mp4"));
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  r = run("--log " + quote(path("rot.csv")) + " " + quote(path("rot.mp4")));
  ASSERT_EQ(r.exit, 0) << r.err;
  // FFmpeg's muxers have written the tag's matrix turning either way.
  const bool ninety = r.out.find("\nrotation: 90 degrees") != std::string::npos ||
                      r.out.find("\nrotation: 270 degrees") != std::string::npos;
  EXPECT_TRUE(ninety) << r.out;
  EXPECT_NE(r.out.find("the detector sees the frames as stored"), std::string::npos);
  EXPECT_NE(r.out.find("rot.mp4: 320x240 "), std::string::npos) << r.out;
}

// A chosen stream; a stream that is not video; a file with no video at all.
TEST_F(RecordingTest, StreamChoice) {
  const std::string mux = "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=d=8 -i " +
                          quote(clip_) + " -map 0:a -map 1:v -c:a aac -c:v ffv1 " +
                          quote(path("av.mkv"));
  ASSERT_EQ(std::system(mux.c_str()), 0);
  Result r = run(quote(path("av.mkv")));
  ASSERT_EQ(r.exit, 0) << r.err;
  EXPECT_NE(r.out.find("(stream 1)"), std::string::npos) << r.out;
  r = run("--stream 1 " + quote(path("av.mkv")));
  EXPECT_EQ(r.exit, 0) << r.err;
  r = run("--stream 0 " + quote(path("av.mkv")));
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("stream 0 is audio, not video"), std::string::npos) << r.err;
  r = run("--stream 0 --format gray --size 4x4 --fps 1 " + quote(path("av.mkv")));
  EXPECT_EQ(r.exit, 2);
  EXPECT_NE(run("--help").out.find("--stream N"), std::string::npos);
}

struct BadRecording {
  const char* name;
  const char* message;
  int frames;  // replayed before the fault (log rows)
};

// Bad recordings: one line naming the file and the frame, exit 1, the frames
// before the fault replayed and logged.
TEST_F(RecordingTest, BadRecordingsStopWithOneLine) {
  // Truncated: a Matroska file cut halfway, which announces its duration.
  ASSERT_TRUE(encode("-c:v ffv1", "whole.mkv"));
  std::string bytes = slurp(path("whole.mkv"));
  spill(path("cut.mkv"), bytes.substr(0, bytes.size() / 2));
  // Not a video; an audio file.
  spill(path("text.mp4"), "hello, this is not a video\n");
  const std::string audio = "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=d=1 -c:a aac " +
                            quote(path("audio.m4a"));
  ASSERT_EQ(std::system(audio.c_str()), 0);
  // A decoder error mid-stream: frame 30's JPEG zeroed in an MJPEG AVI.
  ASSERT_TRUE(encode("-c:v mjpeg -q:v 3", "mjpeg.avi"));
  const std::string probe =
      "ffprobe -v error -select_streams v -show_entries packet=pos,size -of "
      "default=nw=1 " +
      quote(path("mjpeg.avi")) + " >" + quote(path("packets.txt"));
  ASSERT_EQ(std::system(probe.c_str()), 0);
  std::vector<long> pos, size;
  {
    std::istringstream lines(slurp(path("packets.txt")));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("pos=", 0) == 0) pos.push_back(std::stol(line.substr(4)));
      if (line.rfind("size=", 0) == 0) size.push_back(std::stol(line.substr(5)));
    }
  }
  ASSERT_GT(pos.size(), 30u);
  bytes = slurp(path("mjpeg.avi"));
  bytes.replace(size_t(pos[30]), size_t(size[30]), size_t(size[30]), '\0');
  spill(path("broken.avi"), bytes);

  const BadRecording cases[] = {
      {"cut.mkv", "truncated after frame ", -1},
      {"text.mp4", "not a Y4M stream (no YUV4MPEG2 signature) nor a recording FFmpeg reads", 0},
      {"audio.m4a", "no video stream (1 stream: audio)", 0},
      {"broken.avi", "decoder error at frame 30", 30},
  };
  for (const BadRecording& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = run("--log " + quote(path("bad.csv")) + " " + quote(path(c.name)));
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_NE(r.err.find(path(c.name) + ": " + c.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    if (c.frames > 0) {
      EXPECT_EQ(csv_lines(path("bad.csv")).size(), size_t(c.frames) + 1);
      EXPECT_NE(r.out.find(std::to_string(c.frames) + " frames, "), std::string::npos) << r.out;
    }
    if (c.frames < 0) {  // cut: some frames, all before the cut replayed
      const size_t rows = csv_lines(path("bad.csv")).size();
      EXPECT_GT(rows, 2u);
      EXPECT_NE(r.err.find("truncated after frame " + std::to_string(rows - 2) + ":"),
                std::string::npos)
          << r.err;
    }
  }
}

// ---- Damaged recordings ------------------------------------------------------

// Damage done to a recording's bytes.
std::string cut_to(const std::string& b, double share) {
  return b.substr(0, size_t(double(b.size()) * share));
}

std::string with_range(std::string b, double at, size_t n, bool flip) {
  const size_t from = size_t(double(b.size()) * at);
  for (size_t i = from; i < from + n && i < b.size(); ++i) b[i] = flip ? char(~b[i]) : '\0';
  return b;
}

// The first sample delta of an MP4's time-to-sample box set to delta.
std::string stts_delta(std::string b, uint32_t delta) {
  const size_t at = b.find("stts");  // its type; then flags, entries, count, delta
  if (at == std::string::npos || at + 20 > b.size()) return b;
  for (int k = 0; k < 4; ++k) b[at + 16 + size_t(k)] = char(delta >> (24 - 8 * k));
  return b;
}

// A Matroska file's header (all before its first cluster) from one
// recording, its clusters from another.
std::string header_swapped(const std::string& header_of, const std::string& clusters_of) {
  const std::string cluster = "\x1f\x43\xb6\x75";
  return header_of.substr(0, header_of.find(cluster)) +
         clusters_of.substr(clusters_of.find(cluster));
}

enum class Outcome {
  kWhole,   // exit 0, every frame
  kSays,    // exit 1, one line holding `says`, the frames before the fault as they are
  kEither,  // exit 0 with every frame, or exit 1 with one line
};

struct Damaged {
  const char* name;
  const char* from;  // the whole recording it is made from
  std::function<std::string(const std::map<std::string, std::string>&)> bytes;
  Outcome outcome;
  const char* says;
};

// Recordings cut at several points, with a range zeroed or flipped, an MP4
// whose sample durations are broken, Matroska headers of another recording:
// each either replays every frame with nothing to say, or stops with one
// line saying what it lost, exit 1, after replaying the frames before the
// fault as the whole recording has them. None replays fewer frames in
// silence. A phone's recording with a variable frame rate, frames the camera
// dropped (gaps of 230 and 330 ms) and an audio track is not damaged.
TEST_F(RecordingTest, DamagedRecordingsReplayWholeOrSayWhatTheyLost) {
  const auto ffmpeg = [&](const std::string& args, const std::string& out) {
    const std::string cmd = "ffmpeg -nostdin -loglevel error -y " + args + " " + quote(path(out));
    return std::system(cmd.c_str()) == 0;
  };
  const std::string clip = "-r 30 -i " + quote(clip_);
  ASSERT_TRUE(ffmpeg(clip + " -frames:v 60 -c:v ffv1", "ffv1.mkv"));
  ASSERT_TRUE(ffmpeg(clip + " -frames:v 40 -c:v ffv1", "ffv1-40.mkv"));
  ASSERT_TRUE(ffmpeg(clip + " -frames:v 60 -c:v mpeg4 -q:v 4", "mpeg4.mp4"));
  // With B-frames, which its muxer gives an edit list: broken times make it
  // leave frames out.
  ASSERT_TRUE(ffmpeg(clip + " -frames:v 60 -c:v mpeg4 -bf 2 -q:v 4", "mpeg4-b.mp4"));
  ASSERT_TRUE(ffmpeg("-f lavfi -i sine=d=3 " + clip +
                         " -map 1:v -map 0:a -frames:v 60 -vf "
                         "'settb=1/1000,setpts=N*33+7*mod(N*7\\,5)+200*gte(N\\,30)+300*gte(N\\,"
                         "45)' -fps_mode passthrough -enc_time_base 1:1000 -c:v mpeg4 -c:a aac "
                         "-metadata:s:v:0 rotate=90",
                     "phone.mp4"));
  // Cut by its edit list as a phone's editor trims (frames before the cut
  // decoded, not shown): not damaged either.
  ASSERT_TRUE(ffmpeg("-ss 0.55 -i " + quote(path("mpeg4.mp4")) + " -c copy", "trimmed.mp4"));
  const bool vp8 = have_program("ffmpeg -hide_banner -encoders 2>/dev/null | grep -q libvpx ");
  if (vp8) {
    ASSERT_TRUE(ffmpeg(clip + " -frames:v 60 -c:v libvpx -b:v 1M", "vp8.webm"));
  }
  std::map<std::string, std::string> whole;
  for (const char* f : {"ffv1.mkv", "ffv1-40.mkv", "mpeg4.mp4", "mpeg4-b.mp4", "phone.mp4",
                        "trimmed.mp4", "vp8.webm"})
    whole[f] = slurp(path(f));

  using B = const std::map<std::string, std::string>&;
  std::vector<Damaged> cases = {
      {"cut-25.mkv", "ffv1.mkv", [](B w) { return cut_to(w.at("ffv1.mkv"), 0.25); }, Outcome::kSays,
       "truncated after frame "},
      {"cut-90.mkv", "ffv1.mkv", [](B w) { return cut_to(w.at("ffv1.mkv"), 0.90); }, Outcome::kSays,
       "frames short"},
      {"cut-99.mkv", "ffv1.mkv", [](B w) { return cut_to(w.at("ffv1.mkv"), 0.99); }, Outcome::kSays,
       "truncated after frame 58: it ends at 1966 ms of the 2000 ms it announces, "
       "about 1 frame short"},
      {"zero-30.mkv", "ffv1.mkv",
       [](B w) { return with_range(w.at("ffv1.mkv"), 0.3, 8192, false); }, Outcome::kSays,
       "damage before frame 18: the matroska,webm demuxer reports \""},
      {"zero-70.mkv", "ffv1.mkv",
       [](B w) { return with_range(w.at("ffv1.mkv"), 0.7, 32768, false); }, Outcome::kSays,
       "damage before frame "},
      {"flip-50.mkv", "ffv1.mkv", [](B w) { return with_range(w.at("ffv1.mkv"), 0.5, 8192, true); },
       Outcome::kEither, ""},
      {"zero-small.mkv", "ffv1.mkv",
       [](B w) { return with_range(w.at("ffv1.mkv"), 0.5, 64, false); }, Outcome::kEither, ""},
      {"short-header.mkv", "ffv1.mkv",
       [](B w) { return header_swapped(w.at("ffv1-40.mkv"), w.at("ffv1.mkv")); }, Outcome::kSays,
       "damage before frame "},
      {"long-header.mkv", "ffv1-40.mkv",
       [](B w) { return header_swapped(w.at("ffv1.mkv"), w.at("ffv1-40.mkv")); }, Outcome::kSays,
       "truncated after frame 39: it ends at 1333 ms of the 2000 ms it announces, about 20 frames "
       "short"},
      {"stts-max.mp4", "mpeg4.mp4", [](B w) { return stts_delta(w.at("mpeg4.mp4"), 0xFFFFFFFF); },
       Outcome::kSays, "the recording's timing is damaged"},
      {"stts-0.mp4", "mpeg4.mp4", [](B w) { return stts_delta(w.at("mpeg4.mp4"), 0); },
       Outcome::kSays, "the recording's timing is damaged"},
      {"stts-large.mp4", "mpeg4.mp4", [](B w) { return stts_delta(w.at("mpeg4.mp4"), 0x7FFFFFFF); },
       Outcome::kSays, "it has 1 of the 60 frames it announces"},
      {"stts-max-b.mp4", "mpeg4-b.mp4",
       [](B w) { return stts_delta(w.at("mpeg4-b.mp4"), 0xFFFFFFFF); }, Outcome::kSays,
       "the recording's timing is damaged"},
      {"stts-large-b.mp4", "mpeg4-b.mp4",
       [](B w) { return stts_delta(w.at("mpeg4-b.mp4"), 0x7FFFFFFF); }, Outcome::kSays,
       "frames its edit list leaves out"},
      {"cut-50.mp4", "mpeg4.mp4", [](B w) { return cut_to(w.at("mpeg4.mp4"), 0.5); },
       Outcome::kSays, ""},
      {"zero-50.mp4", "mpeg4.mp4",
       [](B w) { return with_range(w.at("mpeg4.mp4"), 0.5, 4096, false); }, Outcome::kEither, ""},
      {"phone.mp4", "phone.mp4", [](B w) { return w.at("phone.mp4"); }, Outcome::kWhole, ""},
      {"trimmed.mp4", "trimmed.mp4", [](B w) { return w.at("trimmed.mp4"); }, Outcome::kWhole, ""},
  };
  if (vp8)
    cases.push_back({"cut-99.webm", "vp8.webm", [](B w) { return cut_to(w.at("vp8.webm"), 0.99); },
                     Outcome::kSays, "about 1 frame short"});

  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rows = [&](const std::string& input) {
      fs::remove(path("log.csv"));
      const Result r = run("--log " + quote(path("log.csv")) + " " + quote(path(input)));
      return std::make_pair(r, csv_lines(path("log.csv")));
    };
    const auto ref = rows(c.from);
    ASSERT_EQ(ref.first.exit, 0) << ref.first.err;
    const size_t frames = ref.second.size() - 1;
    spill(path(c.name), c.bytes(whole));
    const auto [r, log] = rows(c.name);
    const size_t replayed = log.empty() ? 0 : log.size() - 1;
    if (r.exit == 0) {
      EXPECT_NE(c.outcome, Outcome::kSays) << r.out;
      EXPECT_EQ(replayed, frames) << "frames lost in silence";
      EXPECT_EQ(r.err, "");
      continue;
    }
    EXPECT_NE(c.outcome, Outcome::kWhole) << r.err;
    EXPECT_EQ(r.exit, 1) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.err.rfind("md-replay: " + path(c.name) + ": ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_LE(replayed, frames);
    if (replayed > 0) {
      EXPECT_NE(r.out.find("\n" + std::to_string(replayed) + " frames, "), std::string::npos);
    }
    // What was replayed before a cut or the damage the demuxer found is the
    // whole recording's own (but for the last frame, where the damaged bytes
    // may begin before the demuxer finds them).
    if (c.outcome == Outcome::kSays && r.err.find("timing") == std::string::npos) {
      for (size_t i = 1; i + 1 < log.size(); ++i) EXPECT_EQ(log[i], ref.second[i]) << "row " << i;
    }
  }
}

// The clip at twice its size in the middle of a wider frame (852x480, near
// 16:9), the sides moving; as a Y4M stream.
std::string widened(const std::string& clip_y4m) {
  const int w = qm_tools::kSampleWidth, h = qm_tools::kSampleHeight, W = 852, H = 2 * h;
  const int x0 = (W - 2 * w) / 2;  // 106: the centre 640x480
  std::string out = "YUV4MPEG2 W852 H480 F10:1 Ip A1:1 C420jpeg\n";
  size_t at = clip_y4m.find('\n') + 1;
  for (int n = 0; n < qm_tools::kSampleFrames; ++n) {
    at += 6;  // "FRAME\n"
    out += "FRAME\n";
    // Y, then U and V, each at twice the size, its sides a pattern that moves.
    for (int plane = 0; plane < 3; ++plane) {
      const int s = plane ? 2 : 1, pw = w / s, ph = h / s, PW = W / s, PH = H / s, px = x0 / s;
      for (int y = 0; y < PH; ++y)
        for (int x = 0; x < PW; ++x) {
          const bool inside = x >= px && x < px + 2 * pw;
          out += inside ? clip_y4m[at + size_t((y / 2) * pw + (x - px) / 2)]
                        : char((x * 7 + y * 3 + n * 40) & 255);
        }
      at += size_t(pw * ph);
    }
  }
  return out;
}

// --analysis: a wide recording whose centre is the clip at twice its size,
// its sides moving, replayed as an analysis stream of 320x240 is the clip
// (the centre cut out, each 2x2 block averaged back to its pixel): the same
// records, sends and sent pictures, from the Y4M stream and from a recording
// of it. The input line says so; without --analysis the recording, 852x480,
// is replayed at its own size with a warning, and the calls a sweep prints
// name the size replayed.
TEST_F(RecordingTest, AnAnalysisStreamOfAWideRecording) {
  const Result ref =
      run("--log " + quote(path("ref.csv")) + " --out " + quote(path("ref")) + " " + quote(clip_));
  ASSERT_EQ(ref.exit, 0) << ref.err;
  spill(path("wide.y4m"), widened(slurp(clip_)));
  const std::string mkv = "ffmpeg -nostdin -loglevel error -y -i " + quote(path("wide.y4m")) +
                          " -c:v ffv1 " + quote(path("wide.mkv"));
  ASSERT_EQ(std::system(mkv.c_str()), 0);
  for (const char* input : {"wide.y4m", "wide.mkv"}) {
    SCOPED_TRACE(input);
    const Result r = run("--analysis 320x240 --log " + quote(path("an.csv")) + " --out " +
                         quote(path("an")) + " " + quote(path(input)));
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.out.find(": 320x240 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("; as an analysis stream: the centre 640x480 of its 852x480 frames scaled "
                         "down to 320x240 by area averaging (libyuv's box filter), NV21, once per "
                         "frame\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("warning"), std::string::npos);
    EXPECT_EQ(slurp(path("an.csv")), slurp(path("ref.csv")));
    for (const char* png : {"sends/frame-000021.png", "sends/frame-000051.png"})
      EXPECT_TRUE(slurp(path(std::string("an/") + png)) == slurp(path(std::string("ref/") + png)))
          << png;
  }
  const Result wide = run(quote(path("wide.mkv")));
  ASSERT_EQ(wide.exit, 0) << wide.err;
  EXPECT_NE(wide.out.find("\nwarning: 852x480 is not 4:3, where an app's analysis stream is often "
                          "4:3 (640x480)"),
            std::string::npos)
      << wide.out;
  const std::string sweep = " --truth " + quote(path("clip.truth")) + " --sweep send-wait=0 ";
  for (const char* flags : {"", "--analysis 320x240 "}) {
    const Result s = run(flags + sweep + quote(path("wide.mkv")));
    ASSERT_EQ(s.exit, 0) << s.err;
    const char* call =
        *flags ? "jniMoveDetect(image, 320, 240, " : "jniMoveDetect(image, 852, 480, ";
    EXPECT_NE(s.out.find(call), std::string::npos) << s.out;
  }
}

// The camera frame describes the decoder's planes where they lie: the
// semi-planar formats with pixel stride 2, U and V one byte apart as the
// format orders them.
TEST_F(RecordingTest, PlanesAsTheyLie) {
  for (const char* fmt : {"yuv420p", "nv12", "nv21"}) {
    SCOPED_TRACE(fmt);
    const std::string out = std::string(fmt) + ".nut";
    ASSERT_TRUE(encode(std::string("-frames:v 2 -c:v rawvideo -pix_fmt ") + fmt, out));
    qm_tools::RecordingOpen how;
    how.path = path(out);
    std::string error;
    qm_tools::RecordingPtr rec = qm_tools::open_recording(how, &error);
    ASSERT_TRUE(rec) << error;
    qm_tools::RecordingFrame f;
    ASSERT_EQ(qm_tools::read_recording_frame(rec.get(), &f, &error), qm_tools::ReadStatus::kFrame)
        << error;
    const CameraFrameQM& c = f.camera;
    EXPECT_EQ(c.format, QM_FRAME_YUV_420_888);
    EXPECT_TRUE(f.converted.empty());
    const std::string name = fmt;
    const int stride = name == "yuv420p" ? 1 : 2;
    EXPECT_EQ(c.planes[1].pixelStride, stride);
    EXPECT_EQ(c.planes[2].pixelStride, stride);
    if (name == "nv12") {
      EXPECT_EQ(c.planes[2].data, c.planes[1].data + 1);
    } else if (name == "nv21") {
      EXPECT_EQ(c.planes[1].data, c.planes[2].data + 1);
    }
    EXPECT_GE(c.planes[0].rowStride, 320);
    EXPECT_EQ(c.planes[0].length, size_t(c.planes[0].rowStride) * 239 + 320);
    EXPECT_EQ(c.planes[1].length, size_t(c.planes[1].rowStride) * 119 + size_t(159 * stride + 1));
    ASSERT_EQ(qm_tools::read_recording_frame(rec.get(), &f, &error), qm_tools::ReadStatus::kFrame);
    EXPECT_EQ(f.time_ms, 100);
    EXPECT_EQ(qm_tools::read_recording_frame(rec.get(), &f, &error), qm_tools::ReadStatus::kEnd)
        << error;
  }
}

// A build without FFmpeg's libraries refuses a recording, saying why.
TEST_F(RecordingTest, NoFfmpegBuildRefusesRecordings) {
  if (qm_tools::recording_support()) GTEST_SKIP() << "this md-replay reads recordings";
  ASSERT_TRUE(encode("-c:v ffv1", "clip.mkv"));
  const Result r = run(quote(path("clip.mkv")));
  EXPECT_EQ(r.exit, 1);
  EXPECT_NE(r.err.find("this build has no FFmpeg support"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(run(quote(clip_)).exit, 0);  // Y4M as ever
}

}  // namespace

// Without ffmpeg the program nothing can be encoded: the test skips (77),
// or fails under CI.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* ci = std::getenv("CI");
  const bool under_ci = ci && std::string(ci) == "true";
  if (!have_ffmpeg()) {
    std::fprintf(stderr, "recording_test: ffmpeg (the program) is not installed%s\n",
                 under_ci ? ", which CI needs" : "; skipped");
    return under_ci ? 1 : 77;
  }
  return RUN_ALL_TESTS();
}
