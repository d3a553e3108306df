// Diagnostic dump: the exact standard output, the log file it appends to, the
// counts of bytes equal to 255, and the append primitive.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "test_util.h"

using namespace qmtest;

namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh temporary directory, where "ttt.log" lands.
class Dump : public testing::Test {
 protected:
  // The log goes to a relative path, so the working directory is switched for the test. It belongs
  // to the whole process, hence the saved home_.
  void SetUp() override {
    home_ = fs::current_path();
    std::string name = (fs::temp_directory_path() / "qm_dump_XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs the string's own writable
    // buffer.
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    dir_ = name;
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leaves the directory before removing it, so the process is never left in a deleted one.
    fs::current_path(home_);
    fs::remove_all(dir_);
  }

  // Gives an empty string for a file that does not exist, so tests that expect no log check
  // fs::exists instead.
  static std::string read(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path home_, dir_;
};

const char kHeader6x2[] =
    "printfQM_1\nprintfQM_2\nprintfQM_->height:2\tprintfQM_->width:6\n"
    "printfQM_->widthStep:6\nprintfQM_->nChannels:1\n";
// In a row of six bytes, positions 1 to 5 carry a j label and position 0 has none. Each row ends
// with its own count of 255s, and the last line adds them up: 2 + 0 = 2.
const char kRows6x2[] =
    "255\t\nj=1\n0\t\nj=2\n1\t\nj=3\n2\t\nj=4\n3\t\nj=5\n255\tcount=2\t"
    "9\t\nj=1\n9\t\nj=2\n9\t\nj=3\n9\t\nj=4\n9\t\nj=5\n9\tcount=0\t"
    "printf_mat_sum_all : 2\n";

Image six_by_two() { return grey_image(6, 2, {255, 0, 1, 2, 3, 255, 9, 9, 9, 9, 9, 9}); }

TEST_F(Dump, PrintsHeaderRowsAndCounts) {
  Image img = six_by_two();
  EXPECT_EQ(stdout_of([&] { printfQM(img.get(), 0); }), std::string(kHeader6x2) + kRows6x2);
  EXPECT_FALSE(fs::exists("ttt.log"));
}

TEST_F(Dump, TypeOneAppendsEveryValueToTheLog) {
  Image img = six_by_two();
  EXPECT_EQ(stdout_of([&] { printfQM(img.get(), 1); }), std::string(kHeader6x2) + kRows6x2);
  // The log holds bare decimal values, one to a line, without the labels and counts of the
  // standard output.
  const std::string lines = "255\n0\n1\n2\n3\n255\n9\n9\n9\n9\n9\n9\n";
  EXPECT_EQ(read("ttt.log"), lines);
  // Appended to, never truncated.
  stdout_of([&] { printfQM(img.get(), 1); });
  EXPECT_EQ(read("ttt.log"), lines + lines);
  // Only type 1 logs.
  for (int type : {0, 2, -1}) stdout_of([&] { printfQM(img.get(), type); });
  EXPECT_EQ(read("ttt.log"), lines + lines);
}

TEST_F(Dump, CountsEveryByteEqualTo255UpToTheStride) {
  // Two pixels of three bytes, then two bytes beyond the last pixel.
  Image img = make_image(16, 2, 1, QM_CV_GRAY2GRAY);
  // Only the header fields change. The two rows of 8 bytes they now describe fit well inside the
  // buffer made for 16x2.
  img->width = 2;
  img->nChannels = 3;
  img->widthStep = 8;
  // Row one has 255 at positions 0, 2, 4 and 7, and row two at 6 and 7. Counting only the six
  // pixel bytes of each row would give 3 and 0 instead of 4 and 2.
  const unsigned char rows[16] = {255, 0, 255, 1, 255, 254, 0, 255, 7, 7, 7, 7, 7, 7, 255, 255};
  std::copy(rows, rows + 16, img->imageData);
  const std::string out = stdout_of([&] { printfQM(img.get(), 0); });
  std::vector<std::string> counts;
  const std::regex count("count=(\\d+)\t");
  for (std::sregex_iterator it(out.begin(), out.end(), count), end; it != end; ++it)
    counts.push_back((*it)[1]);
  EXPECT_EQ(counts, (std::vector<std::string>{"4", "2"}));
  EXPECT_NE(out.find("printfQM_->widthStep:8\nprintfQM_->nChannels:3\n"), std::string::npos);
  const std::string tail = "count=2\tprintf_mat_sum_all : 6\n";
  // The min keeps the start from wrapping below zero when the output is shorter than the tail. The
  // test then fails with a readable difference, where substr would throw.
  EXPECT_EQ(out.substr(out.size() - std::min(out.size(), tail.size())), tail);
}

TEST_F(Dump, ShortAndEmptyRows) {
  const std::string header =
      "printfQM_1\nprintfQM_2\nprintfQM_->height:%H\tprintfQM_->width:%W\n"
      "printfQM_->widthStep:%S\nprintfQM_->nChannels:1\n";
  // Fills the placeholders with height, width and row step, in that order of arguments.
  auto head = [&](int h, int w, int s) {
    std::string t = header;
    t.replace(t.find("%H"), 2, std::to_string(h));
    t.replace(t.find("%W"), 2, std::to_string(w));
    t.replace(t.find("%S"), 2, std::to_string(s));
    return t;
  };
  // A row of fewer than six bytes names every position.
  Image three = grey_image(3, 1, {5, 255, 6});
  EXPECT_EQ(stdout_of([&] { printfQM(three.get(), 0); }),
            head(1, 3, 3) + "\nj=0\n5\t\nj=1\n255\t\nj=2\n6\tcount=1\tprintf_mat_sum_all : 1\n");

  // No rows: the header and a total of 0 are still printed.
  Image flat = make_image(4, 0, 1, QM_CV_GRAY2GRAY);
  EXPECT_EQ(stdout_of([&] { printfQM(flat.get(), 1); }),
            head(0, 4, 4) + "printf_mat_sum_all : 0\n");

  // Two rows of no bytes: each still prints its count.
  Image narrow = make_image(0, 2, 1, QM_CV_GRAY2GRAY);
  EXPECT_EQ(stdout_of([&] { printfQM(narrow.get(), 1); }),
            head(2, 0, 0) + "count=0\tcount=0\tprintf_mat_sum_all : 0\n");
  // Both empty images were dumped with type 1, yet without a value to log the file is not even
  // created.
  EXPECT_FALSE(fs::exists("ttt.log"));
}

TEST_F(Dump, PrintsNothingForRecordsItCannotRead) {
  EXPECT_EQ(stdout_of([] { printfQM(nullptr, 1); }), "");
  Image img = six_by_two();
  // A copy of the record that shares img's pixels, so each fault is set on the copy alone and img
  // stays intact. Two rows of 6 need 12 bytes, and 11 is one short.
  IplImageQM tooShort = *img;
  tooShort.imageSize = 11;
  EXPECT_EQ(stdout_of([&] { printfQM(&tooShort, 1); }), "");
  IplImageQM wideStride = *img;
  // Two rows of 7 would need 14 bytes, more than the 12 in the buffer.
  wideStride.widthStep = 7;
  EXPECT_EQ(stdout_of([&] { printfQM(&wideStride, 1); }), "");
  IplImageQM noBuffer = *img;
  noBuffer.imageData = nullptr;
  EXPECT_EQ(stdout_of([&] { printfQM(&noBuffer, 1); }), "");
  EXPECT_FALSE(fs::exists("ttt.log"));
}

// The length argument decides, not a terminator: the zero byte inside the first text is written,
// only two bytes of the second are, and a length of 0 adds nothing.
TEST_F(Dump, WriteLogFileAppendsExactlyTheBytesGiven) {
  write_log_file("a.log", "ab\0c", 4);
  write_log_file("a.log", "xyz", 2);
  write_log_file("a.log", "xyz", 0);
  EXPECT_EQ(read("a.log"), std::string("ab\0cxy", 6));

  write_log_file(nullptr, "abc", 3);
  write_log_file("b.log", nullptr, 3);
  EXPECT_FALSE(fs::exists("b.log"));
  // A file that cannot be opened ends silently.
  write_log_file("no/such/dir/c.log", "abc", 3);
  // The missing directories are not created on the way.
  EXPECT_FALSE(fs::exists("no"));
}

}  // namespace
