/*
 * Makes any bytes fit to be written into SVG or HTML, and formats the numbers that go with them.
 * Both text functions walk the input once and ask utf8_length about every byte from 0x80 up,
 * copying a valid sequence whole and putting '?' for a byte that starts none.
 */
#include "report/xml_text.h"

#include <cstdio>

namespace qm_tools {
namespace {

// Length of the valid UTF-8 sequence at s[i], or 0.
size_t utf8_length(const std::string& s, size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  // The middle test also lets 0xF5 and above through as 3, which the next line sets back to 0.
  // Continuation bytes and the overlong leads 0xC0 and 0xC1 give 0 here.
  size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
  if (c >= 0xF5) n = 0;
  // Rejecting a sequence cut off by the end of the string also makes the reads of the following
  // bytes below stay inside it.
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  // No overlong forms, no surrogates, nothing beyond U+10FFFF.
  const unsigned char d = static_cast<unsigned char>(s[i + 1]);
  // For example E0 80 80 is overlong, ED A0 80 would be the surrogate U+D800, and F4 90 80 80
  // would be U+110000.
  if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0) || (c == 0xF0 && d < 0x90) ||
      (c == 0xF4 && d >= 0x90))
    return 0;
  return n;
}

}  // namespace

std::string valid_utf8(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size();) {
    const size_t n = static_cast<unsigned char>(raw[i]) < 0x80 ? 1 : utf8_length(raw, i);
    out += n ? raw.substr(i, n) : "?";
    // Steps over just one bad byte, so a good character after it survives: C3 41 becomes "?A".
    i += n ? n : 1;
  }
  return out;
}

std::string xml_text(const std::string& raw) {
  std::string out;
  for (size_t i = 0; i < raw.size();) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c >= 0x80) {
      const size_t n = utf8_length(raw, i);
      out += n ? raw.substr(i, n) : "?";
      i += n ? n : 1;
      continue;
    }
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // Tabs and line breaks are below 0x20 too and become '?', so the result stays on one line.
        out += c < 0x20 ? '?' : char(c);
    }
    ++i;
  }
  return out;
}

std::string svg_number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

}  // namespace qm_tools
