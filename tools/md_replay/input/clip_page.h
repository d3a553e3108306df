// A page that a bundled clip shows at rest, which an app should send once:
// the frames it lies still in, first to last, and what the clip shows then.
#ifndef QM_TOOLS_INPUT_CLIP_PAGE_H_
#define QM_TOOLS_INPUT_CLIP_PAGE_H_

namespace qm_tools {

struct ClipPage {
  int first;
  int last;
  const char* what;
};

}  // namespace qm_tools

#endif  // QM_TOOLS_INPUT_CLIP_PAGE_H_
