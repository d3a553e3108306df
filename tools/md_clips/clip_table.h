// The clips: what each shows (its conditions), its size and rate, and the
// ranges its script is drawn from; and a set of them, as the table writes it
// or drawn anew from a seed (new timings, pages, print placement and effect
// parameters within the same ranges), so that settings chosen on one set
// can be scored on another.
#ifndef QM_TOOLS_CLIPS_CLIP_TABLE_H_
#define QM_TOOLS_CLIPS_CLIP_TABLE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "book_scene.h"

namespace qm_clips {

// One clip of the set: its size and rate, its conditions, and the ranges its
// script is drawn from.
struct ClipSetup {
  std::string condition;  // the name's first part, what results group by
  std::string what;       // one line for --list
  int width = 640, height = 480, fps = 30;
  int turns = 6;                        // and so pages (one more when it opens on a page)
  double rest_min = 1.5, rest_max = 4;  // seconds a page lies still before the next turn
  double turn_min = 0.5, turn_max = 1.4;
  Desk desk = Desk::kWood;
  int skin = 0;
  double noise = 0;  // luma sigma at mid grey
  bool blotch = false;
  double ae = 0;  // the largest exposure step after a turn, 0 for none
  double drift = 0;
  double flicker = 0;
  double shake = 0;     // pixels at 640x480 (kShakeRms of it RMS)
  double rotation = 0;  // the shake's rotation, degrees RMS (0: a tenth of a degree at most)
  bool bump = false, shadow = false, curl = false, hand_rest = false, screen = false;
  double hand_rest_max = 4;   // seconds a resting hand stays, from 2
  bool slow_leaves = false;   // leaves landing with the free edge lifted, creeping flat
  bool phone_moves = false;   // the phone moved during rests (closer or further, aside)
  bool book_slides = false;   // the book knocked across the desk during rests
  bool focus = false;         // autofocus hunting after turns and at the start, re-lock pulses
  bool open_on_page = false;  // a spread in view from the first frame: a page before any turn
  double cast = 0;            // the largest white-balance cast after a turn (warm gain)
  double cast_drift = 0;      // slow white-balance drift (warm gain)
  double glare = 0;           // the largest strength of a highlight on glossy paper
  double drop_rate = 0.02, burst_rate = 0.003;
  double length = 0;         // seconds; when set, the last page's rest is fitted to it
  int first_page = 0;        // the first page image the book opens at
  bool place_print = false;  // the print placed on the page afresh (a drawn set)
  bool ci = false;           // in the short set the test command scores
  uint32_t seed = 1;

  std::string name() const;  // condition-WxH-fps
};

const std::vector<ClipSetup>& clip_table();

// "all", "ci", "phone" (the conditions a phone adds: moves, slides, slow
// leaves, focus, heavy shake, white balance, glare, and those combined), or
// names separated by commas, in the table's order for the first three and
// as given for names. False with a message for an unknown name or an empty
// list.
bool select_clips(const std::string& set, std::vector<ClipSetup>* clips, std::string* error);

// The clip drawn anew from a set's seed: its own seed (and with it every
// timing, turn, placement and effect parameter), the page it opens at, its
// desk and skin, and the print's place on the page. The conditions, size
// and rate stay.
ClipSetup drawn_clip(const ClipSetup& clip, uint32_t set_seed);

}  // namespace qm_clips

#endif  // QM_TOOLS_CLIPS_CLIP_TABLE_H_
