// Diagnostic dump: an image's header and every byte of its rows on standard
// output, with per-row and total counts of bytes equal to 255 (the set pixels
// of a thresholded image), and optionally each value appended to "ttt.log".
#include <cstdio>
#include <cstring>

#include "imgproc/size_rules.h"

namespace {

constexpr const char* kLogName = "ttt.log";

// One byte value as a line of the log: the decimal text, then the line end,
// each appended by a separate open, write and close.
void log_value(unsigned value) {
  char log_info[8];
  std::memset(log_info, 0, sizeof log_info);
  std::snprintf(log_info, sizeof log_info, "%d", int(value));
  write_log_file(kLogName, log_info, unsigned(std::strlen(log_info)));
  write_log_file(kLogName, "\n", 1);
}

// Prints one row of step bytes and returns how many of them equal 255. Each
// of the row's last five positions is preceded by a line naming it.
int dump_row(const unsigned char* row, int step, bool toLog) {
  int count = 0;
  for (int j = 0; j < step; ++j) {
    const unsigned x_p = row[j];
    if (x_p == 255) ++count;
    if (toLog) log_value(x_p);
    if (j >= step - 5) std::printf("\nj=%d\n", j);
    std::printf("%d\t", int(x_p));
  }
  return count;
}

}  // namespace

extern "C" {

QM_API void printfQM(const IplImageQM* src, int type) {
  if (!src) return;
  const int H = src->height, S = src->widthStep;
  // Rows are read only when there are bytes in them; those must lie in the
  // buffer.
  if (H > 0 && S > 0 && (!src->imageData || int64_t(H) * S > src->imageSize)) return;
  std::printf("printfQM_1\n");
  std::printf("printfQM_2\n");
  std::printf("printfQM_->height:%d\t", H);
  std::printf("printfQM_->width:%d\n", src->width);
  std::printf("printfQM_->widthStep:%d\n", S);
  std::printf("printfQM_->nChannels:%d\n", src->nChannels);
  int sum_all = 0;
  for (int i = 0; i < H; ++i) {
    const int count = S > 0 ? dump_row(src->imageData + int64_t(i) * S, S, type == 1) : 0;
    std::printf("count=%d\t", count);
    sum_all += count;
  }
  std::printf("printf_mat_sum_all : %d\n", sum_all);
}

QM_API void write_log_file(const char* filename, const char* buffer, unsigned int buf_size) {
  if (!filename || !buffer) return;
  FILE* file = std::fopen(filename, "at+");
  if (!file) return;
  std::fwrite(buffer, 1, buf_size, file);
  std::fclose(file);
}

}  // extern "C"
