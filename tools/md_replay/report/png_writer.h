// PNG files through libpng.
#ifndef QM_TOOLS_REPORT_PNG_WRITER_H_
#define QM_TOOLS_REPORT_PNG_WRITER_H_

#include <cstdint>
#include <string>

namespace qm_tools {

// Writes width x height pixels of 1 (grey) or 3 (RGB) bytes, rows packed.
// false with *error set when the file cannot be written.
bool write_png(const std::string& path, int width, int height, int channels, const uint8_t* pixels,
               std::string* error);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_PNG_WRITER_H_
