/*
 * Labels each send of a replay by pairing the page that send_pages finds for it with that page's
 * entry in a finished score. The score must come from the same truth and the same sends, since
 * pages are matched by position and the catching send by its frame index.
 */
#include "truth/send_verdict.h"

namespace qm_tools {

std::vector<SendVerdict> send_verdicts(const Truth& truth, const TruthScore& score,
                                       const std::vector<SendTime>& sends) {
  const std::vector<int> pages = send_pages(truth, sends);
  std::vector<SendVerdict> verdicts;
  verdicts.reserve(sends.size());
  for (size_t i = 0; i < sends.size(); ++i) {
    SendVerdict v;
    v.page = pages[i];
    if (v.page >= 0) {
      const PageScore& page = score.pages[size_t(v.page)];
      // A page is caught by the first send inside it; the others are its
      // duplicates.
      const bool first = page.caught && page.first_send.index == sends[i].index;
      v.kind = first ? SendKind::kCaught : SendKind::kDuplicate;
      if (first) v.delay_ms = page.delay_ms;
    }
    verdicts.push_back(v);
  }
  return verdicts;
}

std::string verdict_text(const SendVerdict& v) {
  // A false send would read "page 0" here, but the default case never uses this text.
  const std::string page = "page " + std::to_string(v.page + 1);
  switch (v.kind) {
    case SendKind::kCaught:
      return page + ", " + std::to_string(v.delay_ms) + " ms after its start";
    case SendKind::kDuplicate:
      return "a duplicate of " + page;
    default:
      return "outside every marked page";
  }
}

}  // namespace qm_tools
