/*
 * Builds the fixed list of test clips once and hands out selections of it, by group word or by
 * name. Entries start from a few common settings over the defaults in ClipSetup and then switch on
 * their effects, the everyday ones first and the phone ones appended after them. Selections are
 * copies, so a caller can change them or pass them through drawn_clip without touching the shared
 * list. Redrawing is deterministic: the same clip and set seed give the same new clip.
 */
#include "clip_table.h"

#include <algorithm>

#include "camera.h"
#include "clip_math.h"

namespace qm_clips {

// This is the key that select_clips matches in full. Entries that share a condition are told apart
// by size and rate alone, as noise10-640x480-24 and noise10-640x480-15 are, so a new entry must
// differ in one of the three; of two equal names the lookup would find just the first.
std::string ClipSetup::name() const {
  return condition + "-" + std::to_string(width) + "x" + std::to_string(height) + "-" +
         std::to_string(fps);
}

namespace {

// Starts from a fresh ClipSetup, so assigning the result to a reused variable drops every effect
// the previous entry set. The text in what is only a description: its figures are not read back,
// and must be kept in step with the fields by hand.
ClipSetup base(const char* condition, const char* what, int fps, int turns, Desk desk, int skin,
               int first_page, uint32_t seed) {
  ClipSetup c;
  c.condition = condition;
  c.what = what;
  c.fps = fps;
  c.turns = turns;
  c.desk = desk;
  c.skin = skin;
  c.first_page = first_page;
  c.seed = seed;
  return c;
}

// The conditions a phone adds, each alone and some combined.
void add_phone_clips(std::vector<ClipSetup>* t) {
  ClipSetup c;
  c = base("settle", "leaves landing with the free edge lifted 4-14 px, creeping flat in 1.0-1.7 s",
           30, 7, Desk::kGrey, 1, 7, 131);
  c.slow_leaves = true;
  c.ci = true;
  t->push_back(c);
  c = base("move", "the phone moved during rests: zoom up to 6 %, 4-20 px aside over 0.5-1 s, held",
           30, 6, Desk::kWood, 2, 11, 132);
  c.phone_moves = true;
  // Replaces the default rests of 1.5 to 4 s, since the move takes up to 1 s and has to fit within
  // a rest.
  c.rest_min = 2.5;
  c.rest_max = 4;
  c.ci = true;
  t->push_back(c);
  c = base("slide", "the book knocked during rests: it slides 10-40 px on the desk", 24, 6,
           Desk::kCloth, 3, 15, 133);
  c.book_slides = true;
  c.rest_min = 2.5;
  c.rest_max = 4;
  c.ci = true;
  t->push_back(c);
  c = base("handheld", "heavy handheld shake: 2.5 px RMS, 0.2 degrees RMS rotation, tremor", 30, 7,
           Desk::kWood, 4, 19, 134);
  // The shake field is an amplitude of which kShakeRms is the RMS share, so dividing by it makes
  // the result 2.5 px RMS. A plain 2.5, as in firstpage below, is a different strength.
  c.shake = 2.5 / kShakeRms;
  c.rotation = 0.2;
  c.ci = true;
  t->push_back(c);
  c = base("focus", "autofocus hunting after each turn and at the start, re-lock pulses in rests",
           30, 7, Desk::kGrey, 0, 23, 135);
  c.focus = true;
  c.ci = true;
  t->push_back(c);
  c = base("firstpage", "opens on a spread in view from the start, under 2.5 px shake", 30, 5,
           Desk::kCloth, 2, 27, 136);
  // The five turns make six pages here, the opening spread being one that no turn brings in.
  c.open_on_page = true;
  c.shake = 2.5;
  c.ci = true;
  t->push_back(c);
  c = base("whitebal", "white balance steps after each turn and drift: chroma casts, luma held", 30,
           7, Desk::kWood, 1, 31, 137);
  c.cast = 0.07;
  c.cast_drift = 0.02;
  c.ci = true;
  t->push_back(c);
  c = base("glare", "glossy paper: a soft highlight washing out print, moving with a 0.7 px shake",
           30, 7, Desk::kGrey, 3, 3, 138);
  c.glare = 0.75;
  c.shake = 0.7;
  c.ci = true;
  t->push_back(c);
  c = base("combined4", "slow leaves, autofocus hunting, white balance, noise 3", 30, 7,
           Desk::kCloth, 0, 9, 139);
  c.slow_leaves = true;
  c.focus = true;
  c.cast = 0.05;
  c.cast_drift = 0.015;
  c.noise = 3;
  t->push_back(c);
  c = base("combined5", "heavy shake, phone moves, a book slide, glare, exposure steps", 24, 6,
           Desk::kWood, 2, 13, 140);
  c.shake = 2.5 / kShakeRms;
  c.rotation = 0.2;
  c.phone_moves = true;
  c.book_slides = true;
  c.glare = 0.6;
  c.ae = 0.3;
  c.rest_min = 2.5;
  c.rest_max = 4;
  t->push_back(c);
  c = base("combined6",
           "opens on a page; heavy shake, focus, resting hands, white balance, noise 3", 30, 5,
           Desk::kGrey, 4, 17, 141);
  c.width = 1280;
  c.height = 720;
  c.open_on_page = true;
  c.shake = 2.5 / kShakeRms;
  c.rotation = 0.2;
  c.focus = true;
  c.hand_rest = true;
  c.cast_drift = 0.03;
  c.noise = 3;
  c.rest_max = 3;
  t->push_back(c);
}

// Group membership follows from the settings, so a new entry joins "phone" without being listed
// anywhere. Shake alone does not count: shake25 has no rotation and stays out, while handheld
// comes in through its 0.2 degrees.
bool phone_condition(const ClipSetup& c) {
  return c.slow_leaves || c.phone_moves || c.book_slides || c.focus || c.open_on_page ||
         c.rotation > 0 || c.cast > 0 || c.cast_drift > 0 || c.glare > 0;
}

std::vector<ClipSetup> make_table() {
  // The short set (ci) holds every condition once, alone, at 640x480, so that
  // its scores are those of the whole mix; the combined clips and the larger
  // frames are left to the full set, for time.
  std::vector<ClipSetup> t;
  ClipSetup c;
  // The book opens in the reference chapter: consecutive pages of the same
  // layout, as real books have them.
  c = base("clean", "no camera effects; consecutive pages that look alike", 30, 9, Desk::kWood, 0,
           13, 101);
  c.ci = true;
  t.push_back(c);
  c = base("noise3", "sensor noise, sigma 3 at mid grey", 30, 8, Desk::kGrey, 2, 2, 102);
  c.noise = 3;
  c.ci = true;
  t.push_back(c);
  c = base("noise10", "sensor noise, sigma 10 at mid grey (night, analog gain)", 24, 8,
           Desk::kCloth, 3, 6, 103);
  c.noise = 10;
  t.push_back(c);
  c = base("noise10", "sensor noise, sigma 10, short", 15, 4, Desk::kWood, 1, 20, 104);
  c.noise = 10;
  // At 15 fps a turn of 0.6 s spans 9 frames, where the default 0.5 s would leave 7 or 8.
  c.turn_min = 0.6;
  c.rest_min = 1.5;
  c.rest_max = 3;
  c.length = 15;
  c.ci = true;
  t.push_back(c);
  c = base("blotch", "denoised sensor: noise in blotches of a few pixels, sigma 6", 30, 7,
           Desk::kGrey, 4, 9, 105);
  c.noise = 6;
  c.blotch = true;
  c.ci = true;
  t.push_back(c);
  c = base("aestep", "auto-exposure steps of 10-40 % over 200-500 ms after each turn", 30, 8,
           Desk::kWood, 4, 16, 106);
  c.ae = 0.4;
  t.push_back(c);
  c = base("aestep", "auto-exposure steps after each turn, short", 15, 4, Desk::kCloth, 0, 24, 107);
  c.ae = 0.4;
  c.turn_min = 0.6;
  c.rest_min = 1.5;
  c.rest_max = 3;
  c.length = 15;
  c.ci = true;
  t.push_back(c);
  c = base("drift", "slow exposure drift, 15 %, period of seconds", 24, 7, Desk::kGrey, 1, 3, 108);
  c.drift = 0.15;
  c.ci = true;
  t.push_back(c);
  c = base("flicker", "100 Hz lamp flicker rolling through the rows, 8 %", 30, 7, Desk::kWood, 2,
           11, 109);
  // Effect strengths are fractions, so 0.08 is the 8 % of the description.
  c.flicker = 0.08;
  c.ci = true;
  t.push_back(c);
  c = base("shake07", "handheld: tremor and drift of 0.7 px", 30, 7, Desk::kCloth, 3, 7, 110);
  c.shake = 0.7;
  c.ci = true;
  t.push_back(c);
  c = base("shake25", "handheld: tremor and drift of 2.5 px", 30, 7, Desk::kWood, 0, 14, 111);
  c.shake = 2.5;
  c.ci = true;
  t.push_back(c);
  c = base("bump", "0.7 px shake and a bump of the phone (5-15 px, stays) during rests", 24, 4,
           Desk::kGrey, 2, 18, 112);
  c.shake = 0.7;
  c.bump = true;
  c.turn_min = 0.6;
  c.rest_min = 2.5;
  c.rest_max = 3.2;
  c.length = 15;
  c.ci = true;
  t.push_back(c);
  c = base("shadow", "a shadow passing over the desk and the left page during rests", 24, 7,
           Desk::kWood, 1, 5, 113);
  c.shadow = true;
  c.rest_min = 3;
  c.rest_max = 5;
  c.ci = true;
  t.push_back(c);
  c = base("curl", "leaves landing curled near the gutter, settling over 1-2 s", 24, 7, Desk::kGrey,
           3, 12, 114);
  c.curl = true;
  c.ci = true;
  t.push_back(c);
  c = base("handrest", "a hand resting on the new page for seconds, fidgeting", 24, 7, Desk::kCloth,
           4, 1, 115);
  c.hand_rest = true;
  c.rest_max = 3.5;
  t.push_back(c);
  c = base("handrest", "a hand resting on the new page, short", 15, 4, Desk::kWood, 2, 22, 116);
  c.hand_rest = true;
  c.turn_min = 0.6;
  c.rest_min = 1.2;
  c.rest_max = 1.8;
  // A hand's stay is drawn from 2 s up to this, so the range here is 2 to 2.6 s instead of the
  // default 2 to 4 s.
  c.hand_rest_max = 2.6;
  c.length = 15;
  c.ci = true;
  t.push_back(c);
  c = base("quick", "quick turns (0.4-0.7 s) with 1 s rests", 30, 10, Desk::kWood, 1, 4, 117);
  c.turn_min = 0.4;
  c.turn_max = 0.7;
  // Both ends have to be set: with the default minimum of 1.5 s the range would start above its
  // 1.2 s maximum.
  c.rest_min = 1.0;
  c.rest_max = 1.2;
  c.ci = true;
  t.push_back(c);
  c = base("screen", "a tablet beside the book playing a video", 15, 6, Desk::kWood, 0, 8, 118);
  c.width = 1280;
  c.height = 720;
  c.screen = true;
  c.turn_min = 0.6;
  c.rest_max = 3;
  t.push_back(c);
  c = base("combined1", "noise 3, exposure steps, 0.7 px shake, 4 % flicker", 30, 8, Desk::kGrey, 2,
           10, 119);
  c.noise = 3;
  c.ae = 0.3;
  c.shake = 0.7;
  c.flicker = 0.04;
  t.push_back(c);
  c = base("combined1", "noise 3, exposure steps, 0.7 px shake, 4 % flicker", 24, 4, Desk::kCloth,
           3, 15, 120);
  c.width = 1280;
  c.height = 720;
  c.noise = 3;
  c.ae = 0.3;
  c.shake = 0.7;
  c.flicker = 0.04;
  c.rest_max = 2.5;
  c.length = 16;
  t.push_back(c);
  c = base("combined2", "noise 10, 8 % drift, curled leaves, resting hands", 24, 7, Desk::kWood, 4,
           17, 121);
  c.noise = 10;
  c.drift = 0.08;
  c.curl = true;
  c.hand_rest = true;
  c.rest_max = 3;
  t.push_back(c);
  c = base("combined3", "blotch noise, 2.5 px shake, a passing shadow, a bump; 10 % flicker", 15, 6,
           Desk::kCloth, 1, 19, 122);
  c.noise = 5;
  c.blotch = true;
  c.shake = 2.5;
  c.shadow = true;
  c.bump = true;
  c.flicker = 0.1;
  c.turn_min = 0.6;
  c.rest_min = 2.5;
  c.rest_max = 4.5;
  t.push_back(c);
  add_phone_clips(&t);
  return t;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references into it
// stay valid.
const std::vector<ClipSetup>& clip_table() {
  static const std::vector<ClipSetup> table = make_table();
  return table;
}

// The output is cleared first. When a name is unknown, the clips found before it remain in the
// list, so the return value has to be checked before using them.
bool select_clips(const std::string& set, std::vector<ClipSetup>* clips, std::string* error) {
  clips->clear();
  const std::vector<ClipSetup>& table = clip_table();
  // The group words count only as the whole argument; in "ci,clean-640x480-30" the "ci" is looked
  // up as a clip name and fails.
  if (set == "all" || set == "ci" || set == "phone") {
    for (const ClipSetup& c : table)
      if (set == "all" || (set == "ci" && c.ci) || (set == "phone" && phone_condition(c)))
        clips->push_back(c);
    return true;
  }
  size_t i = 0;
  // The <= lets an empty last name through to the lookup, where it fails: an empty list and a
  // trailing comma are both errors. For "a,b", of size 3, i goes 0, 2, 4 and the loop ends.
  while (i <= set.size()) {
    size_t end = set.find(',', i);
    if (end == std::string::npos) end = set.size();
    const std::string name = set.substr(i, end - i);
    i = end + 1;
    // The match is exact, with no trimming, so a space after a comma makes the name unknown. A
    // name given twice adds its clip twice.
    auto it = std::find_if(table.begin(), table.end(),
                           [&](const ClipSetup& c) { return c.name() == name; });
    if (it == table.end()) {
      *error = "no clip named \"" + name + "\" (see --list)";
      return false;
    }
    clips->push_back(*it);
  }
  return true;
}

ClipSetup drawn_clip(const ClipSetup& clip, uint32_t set_seed) {
  ClipSetup c = clip;
  // Mixing in the clip's own seed keeps clips of one set from sharing a script. This must come
  // before the draws below, which use the new seed with a different number each.
  c.seed = mix(set_seed, clip.seed, 0x5E7);
  // May exceed the number of source pages, which the renderer goes round again when they run out.
  c.first_page = int(mix(c.seed, 1) % 1000);
  c.desk = Desk(mix(c.seed, 2) % 3);
  // The 5 matches the number of skin tones in hand_leaf.cpp.
  c.skin = int(mix(c.seed, 3) % 5);
  // No table entry sets this, so only drawn clips have their print moved.
  c.place_print = true;
  return c;
}

}  // namespace qm_clips
