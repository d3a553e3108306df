// What each send of a replay was, against the marked pages: the send that
// caught a page, a further send inside a caught page, or a send outside
// every page; in words, for a page that shows the sends one by one.
#ifndef QM_TOOLS_TRUTH_SEND_VERDICT_H_
#define QM_TOOLS_TRUTH_SEND_VERDICT_H_

#include <string>
#include <vector>

#include "truth/truth.h"

namespace qm_tools {

enum class SendKind { kCaught, kDuplicate, kFalse };

struct SendVerdict {
  SendKind kind = SendKind::kFalse;
  int page = -1;         // into truth.pages; -1 for a false send
  int64_t delay_ms = 0;  // kCaught: from the page's start
};

// Each send (in frame order) as score_sends counted it under score.
std::vector<SendVerdict> send_verdicts(const Truth& truth, const TruthScore& score,
                                       const std::vector<SendTime>& sends);

// "page 2, 200 ms after its start", "a duplicate of page 2", "outside every
// marked page"; pages numbered from 1, as the score lines number them.
std::string verdict_text(const SendVerdict& verdict);

}  // namespace qm_tools

#endif  // QM_TOOLS_TRUTH_SEND_VERDICT_H_
