// Text for SVG and HTML files: markup characters escaped, and anything that
// is not valid UTF-8 (a file name in another encoding) replaced by '?'; and
// numbers as the SVG files write them.
#ifndef QM_TOOLS_REPORT_XML_TEXT_H_
#define QM_TOOLS_REPORT_XML_TEXT_H_

#include <string>

namespace qm_tools {

std::string xml_text(const std::string& raw);

// raw with what is not valid UTF-8 replaced by '?', as xml_text does, and
// nothing else changed.
std::string valid_utf8(const std::string& raw);

// A coordinate or size as the SVG files write it: one decimal ("12.5").
std::string svg_number(double v);

}  // namespace qm_tools

#endif  // QM_TOOLS_REPORT_XML_TEXT_H_
