// The shape of the frame the detector hands back, from the library's own
// size of it.
#include "replay/sent_shape.h"

#include "motion_detect_c.h"

namespace qm_tools {
namespace {

bool is_422(PixelFormat f) { return f == PixelFormat::kUyvy || f == PixelFormat::kYuyv; }

// Whether the sent frame is a whole frame of its own format.
bool whole_frame(PixelFormat f, int w, int h, bool halved) {
  if (f == PixelFormat::kNv21) return halved ? w % 4 == 0 && h % 4 == 0 : w % 2 == 0 && h % 2 == 0;
  if (is_422(f)) return halved ? w % 4 == 0 && h % 2 == 0 : w % 2 == 0;
  return true;
}

}  // namespace

SentShape sent_shape(PixelFormat f, int w, int h, bool halved) {
  SentShape s;
  s.luma_only = !whole_frame(f, w, h, halved);
  const PixelFormatInfo& info = format_info(f);
  s.bytes = getOutImgSize(w, h, info.channels, QM_IMAGE_TYPE(info.code), halved ? 0 : 1);
  if (!halved) {
    s.width = w;
    s.height = h;
    return s;
  }
  switch (f) {
    case PixelFormat::kGray:
    case PixelFormat::kBgr:
    case PixelFormat::kRgb:
      s.width = w / 2;
      s.height = h / 2;
      break;
    case PixelFormat::kNv21:
      s.width = s.luma_only ? (w + 1) / 2 : w / 2;
      s.height = s.luma_only ? (h + 1) / 2 : h / 2;
      break;
    case PixelFormat::kUyvy:
    case PixelFormat::kYuyv:
      s.width = s.luma_only ? 2 * ((w + 3) / 4) : w / 2;
      s.height = s.luma_only ? (h + 1) / 2 : h / 2;
      break;
  }
  return s;
}

}  // namespace qm_tools
