// The victory lane: who is shown, which scenes play, the actors' resource
// sets, the car on the stage, the lights and locators, and the stages of
// the ceremony's flow group.
#include "game/render/victorylane.h"

#include <cmath>
#include <cstring>

#include "Source/Common/Resource/res.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/audio/nsndstream.h"
#include "game/audio/nsound.h"
#include "game/camera/camgame.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/charity.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/trophymgr.h"
#include "game/race/input.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/render/anim.h"
#include "game/render/dmsdw.h"
#include "game/render/effects.h"
#include "game/render/env.h"
#include "game/render/optics.h"
#include "game/render/pacelights.h"
#include "game/render/particles.h"
#include "game/render/raceloop.h"
#include "game/render/tracklights.h"
#include "game/render/trackobj.h"
#include "game/render/vlanedevice.h"
#include "game/render/vlanim.h"
#include "game/render/vlcrew.h"
#include "game/render/vllight.h"
#include "game/render/vlprop.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/careffects.h"
#include "ui/screens/createadriver.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrackloc.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"
#include "ui/screens/msgcredits.h"
#include "game/world/track.h"

// ---- tables ----------------------------------------------------------------------------
const VLSceneParm_t _VL_aSceneParameters[VL_NUM_SCENES] = {
    {685, 51200, 0, 1, -0.2f, 2.7f},   {687, 51200, 0, 1, -0.2f, 2.7f},   {689, 133120, 1, 0, -0.2f, 0.0f},
    {691, 133120, 0, 1, -0.2f, 2.7f},  {693, 133120, 1, 0, -0.2f, 0.0f},  {695, 133120, 1, 0, -0.2f, 0.0f},
    {697, 133120, 1, 0, -0.2f, 0.0f},  {699, 133120, 1, 0, -0.2f, 0.0f},  {701, 133120, 1, 0, -0.2f, 0.0f},
    {703, 133120, 1, 0, -0.2f, 0.0f},  {705, 133120, 1, 0, -0.2f, 0.0f},  {707, 133120, 1, 0, -0.2f, 0.05f},
    {709, 133120, 1, 0, -0.2f, 0.05f}, {711, 133120, 1, 0, -0.2f, 0.05f}, {713, 133120, 1, 0, -0.2f, 0.05f},
    {727, 307200, 1, 1, -0.5f, -0.3f}, {729, 307200, 1, 1, -0.5f, -0.3f}, {731, 307200, 1, 1, -0.5f, -0.3f},
    {715, 83968, 1, 0, -0.2f, 0.0f},   {717, 83968, 1, 0, -0.2f, 0.0f},   {719, 83968, 1, 0, -0.2f, 0.0f},
    {721, 83968, 1, 0, -0.2f, 0.0f},   {723, 83968, 1, 0, -0.2f, 0.0f},   {725, 83968, 1, 0, -0.2f, 0.0f},
};

// Each list holds a count and then indices into _VL_aSceneParameters. VLChooseSegments draws one
// entry per matching trigger, so the count must agree with the filled entries.
const VLAnimDefs_t _VL_WinAnimDefs = {2, {0, 1}};
const VLAnimDefs_t _VL_LossHeroAnimDefs = {3, {2, 3, 4}};
const VLAnimDefs_t _VL_LossNeutralAnimDefs = {3, {5, 6, 7}};
const VLAnimDefs_t _VL_LossVillainAnimDefs = {4, {8, 9, 10, 11}};
// Scene 4 is shared with the hero-loss list. As VLMusicEffect goes by scene number, it plays
// effect 22 here too, while 12 to 14 play 24.
const VLAnimDefs_t _VL_CloseLossAnimDefs = {4, {12, 13, 14, 4}};
const VLAnimDefs_t _VL_ConfrontAnimDefs = {6, {18, 19, 20, 21, 22, 23}};
// VictoryLaneForceScene and VLMusicEffect have the range 15 to 17 written in as numbers, so
// renumbering the championship scenes means changing them as well.
const VLAnimDefs_t _VL_ChampAnimDefs = {3, {15, 16, 17}};

namespace {
constexpr s32 kQuick = GAMEMODE_QUICK_RACE, kSeason = GAMEMODE_SEASON, kCareer = GAMEMODE_CAREER,
              kPlayoff = GAMEMODE_PLAYOFF;
}  // namespace

// lo and hi bound the finishing position. The percentile range is fixed at 0 to 100, and a row
// with the rival test gets threshold 20, the others 0.
#define VLT(on, mode, series, kind, lo, hi, hv, hvlo, hvhi, rival, chance, list) \
  {on, mode, series, kind, lo, hi, 0, 100, hv, hvlo, hvhi, rival, u8(rival ? 20 : 0), chance, list}
// Rows are tried from the top and more than one may match, so their order is the playing order: a
// win or loss scene comes before a confrontation. Positions count from 0, so the close-loss range
// 1 to 9 means second to tenth place. The closing row lies past VL_NUM_TRIGGERS and the loop does
// not reach it.
const VLTrigger_t _VL_Triggers[VL_NUM_TRIGGERS + 1] = {
    VLT(1, kQuick, 0, VL_KIND_WIN, 0, 100, 0, 0, 0, 0, 100, &_VL_WinAnimDefs),
    VLT(1, kCareer, -1, VL_KIND_WIN, 0, 100, 0, 0, 0, 0, 100, &_VL_WinAnimDefs),
    VLT(1, kSeason, 0, VL_KIND_WIN, 0, 100, 0, 0, 0, 0, 100, &_VL_WinAnimDefs),
    VLT(1, kPlayoff, 0, VL_KIND_WIN, 0, 100, 0, 0, 0, 0, 100, &_VL_WinAnimDefs),
    VLT(1, kCareer, -1, VL_KIND_CHAMPIONSHIP, 0, 100, 0, 0, 0, 0, 100, &_VL_ChampAnimDefs),
    VLT(1, kSeason, -1, VL_KIND_CHAMPIONSHIP, 0, 100, 0, 0, 0, 0, 100, &_VL_ChampAnimDefs),
    VLT(1, kPlayoff, -1, VL_KIND_CHAMPIONSHIP, 0, 100, 0, 0, 0, 0, 100, &_VL_ChampAnimDefs),
    VLT(1, kCareer, -1, VL_KIND_LOSS, 1, 9, 0, 0, 0, 0, 100, &_VL_CloseLossAnimDefs),
    VLT(1, kCareer, -1, VL_KIND_LOSS, 10, 100, 1, 101, 3000, 0, 100, &_VL_LossHeroAnimDefs),
    VLT(1, kCareer, -1, VL_KIND_LOSS, 10, 100, 1, -200, 100, 0, 100, &_VL_LossNeutralAnimDefs),
    VLT(1, kCareer, -1, VL_KIND_LOSS, 10, 100, 1, -3000, -201, 0, 100, &_VL_LossVillainAnimDefs),
    VLT(0, kQuick, -1, VL_KIND_CONFRONT, 0, 100, 0, 0, 0, 1, 100, &_VL_ConfrontAnimDefs),
    VLT(1, kCareer, 0, VL_KIND_CONFRONT, 0, 100, 0, 0, 0, 1, 85, &_VL_ConfrontAnimDefs),
    VLT(1, kCareer, 1, VL_KIND_CONFRONT, 0, 100, 0, 0, 0, 1, 45, &_VL_ConfrontAnimDefs),
    VLT(1, kCareer, 2, VL_KIND_CONFRONT, 0, 100, 0, 0, 0, 1, 35, &_VL_ConfrontAnimDefs),
    VLT(1, kCareer, 3, VL_KIND_CONFRONT, 0, 100, 0, 0, 0, 1, 25, &_VL_ConfrontAnimDefs),
    VLT(0, kSeason, -1, VL_KIND_CONFRONT, 0, 100, 0, 0, 0, 1, 100, &_VL_ConfrontAnimDefs),
    VLT(0, kPlayoff, -1, VL_KIND_CONFRONT, 0, 100, 0, 0, 0, 1, 100, &_VL_ConfrontAnimDefs),
    VLT(0, -1, -1, VL_KIND_WIN, 0, 0, 0, 0, 0, 0, 0, nullptr),
};
#undef VLT

// ---- choosing the segments ---------------------------------------------------------------
u8 VLRivalThreshold(u8 value) { return u8((100 - value) / 2); }

// Walks the trigger table once and appends one randomly drawn scene for each row that passes its
// tests, up to VL_MAX_SEGMENTS. The random source and the rival search come in through env, so the
// rules run without a race. A result of zero segments means that no ceremony plays.
void VLChooseSegments(const VLChoiceIn_t& in, const VLChoiceEnv_t& env, VLChoiceOut_t* out) {
  *out = {};
  // Zero is a possible driver id, so the cleared record needs -1 to say that there is no rival.
  out->iRival = -1;
  for (u32 t = 0; t < VL_NUM_TRIGGERS; ++t) {
    const VLTrigger_t& tr = _VL_Triggers[t];
    if (!tr.bEnabled || tr.iGameMode != in.iGameMode) continue;
    if (tr.iSeries != -1 && tr.iSeries != in.iSeries) continue;
    if (tr.iKind == VL_KIND_WIN && !in.bPlayerWon) continue;
    if (tr.iKind == VL_KIND_LOSS && (!in.bPlayerLost || in.bChampionship)) continue;
    if (tr.iKind == VL_KIND_CHAMPIONSHIP && !in.bChampionship) continue;
    if (in.uFinish < tr.uPosLow || in.uFinish > tr.uPosHigh) continue;
    if (in.uPercentile < tr.uPctLow || in.uPercentile > tr.uPctHigh) continue;
    // The draw comes after the cheap filters but before the hero/villain and rival tests, so a row
    // refused by those two has already used up a number. Moving this line would shift the later
    // draws.
    if (env.Rand(100) > tr.iChance) continue;
    // The three loss rows that use this test meet without overlap: -3000 to -201, -200 to 100, and
    // 101 to 3000. A rating within those limits therefore fits exactly one of them.
    if (tr.bHeroVillainTest && (in.iHeroVillain < tr.iHvVLow || in.iHeroVillain > tr.iHvVHigh)) continue;
    if (tr.bRivalTest && !in.bOnline) {
      // Threshold 20 becomes (100 - 20) / 2 = 40 for the search. A missing search function counts
      // as no rival, which drops the row.
      const s32 rival = env.FindRival ? env.FindRival(VLRivalThreshold(tr.uRivalThreshold)) : -1;
      if (rival < 0) continue;
      out->iRival = rival;
      out->bConfront = 1;
    }
    // The remainder keeps the index inside the list whatever the random source returns, and the
    // count test before it rules out a division by zero.
    if (out->uNumSegments < VL_MAX_SEGMENTS && tr.pList && tr.pList->uCount)
      out->aScenes[out->uNumSegments++] = tr.pList->aScenes[u32(env.Rand(s32(tr.pList->uCount))) % tr.pList->uCount];
  }
}

// Picks one driver at random and keeps the pick if that driver is in the race. Otherwise it takes
// the first one in list order who is, so the result is -1 only when the list is empty or none of
// them races.
s32 VLPickRival(const s32* drivers, u32 n, s32 (*rand)(s32), u8 (*races)(s32)) {
  // An empty list draws nothing: Rand32(0) would answer 0 and pick past it.
  if (!drivers || n == 0) return -1;
  const s32 pick = drivers[u32(rand(s32(n))) % n];
  if (races(pick)) return pick;
  // For drivers {7, 12, 30} with only 30 in the race, a draw of 7 fails above and this scan passes
  // 7 and 12 before it returns 30.
  for (u32 i = 0; i < n; ++i)
    if (races(drivers[i])) return drivers[i];
  return -1;
}

// ---- resource sets ------------------------------------------------------------------------
VLCharSet_t VLSetOf(u32 v) {
  // Sets lie five ids apart and use the first four: skeleton, model, head, uniform. Set 2 thus
  // starts at VL_SET_FIRST + 10 and has its model at + 11. VLChooseResources inverts this formula
  // to get a set number back from a model id.
  const u32 b = VL_SET_FIRST + 5 * v;
  return {b, b + 1, b + 2, b + 3};
}

namespace {
// Without a disc test the resources count as present, so callers then keep their first choice.
u8 AllOnDisc(u8 (*onDisc)(u32), const VLCharSet_t& s) {
  return !onDisc || (onDisc(s.uSkel) && onDisc(s.uModel) && onDisc(s.uHead) && onDisc(s.uUniform));
}
// Wraps the driver id into the generic heads; a negative id is treated as driver 0.
u32 GenericHead(s32 driver) { return VL_FIRST_GENERIC_HEAD + u32(driver < 0 ? 0 : driver) % VL_GENERIC_HEADS; }
// Skeleton and head are left out on purpose of the comparison: two figures with the same model and
// uniform count as a clash even when their faces differ.
bool SameSet(const VLCharSet_t& a, const VLCharSet_t& b) { return a.uModel == b.uModel && a.uUniform == b.uUniform; }
}  // namespace

// Picks skeleton, model, head and uniform for the three figures. The order matters: the crew comes
// first, then the rival, then the race winner, whose choice avoids the rival's set and head. Only
// after that are clashes among the three resolved and absent heads replaced.
void VLChooseResources(const VLResIn_t& in, VLResOut_t* out) {
  // Crew (the shown driver's team).
  // The created driver's own model (759 + head) when the disc has it, else
  // the one created-driver model (758) the front end wears too.
  u32 cadModel = in.uCadModel;
  if (in.OnDisc && !in.OnDisc(cadModel)) cadModel = VL_CAD_MODEL;
  // The skeleton and the model are both needed. If either is absent, bCreated stays 0 and the
  // later steps treat the figure as an ordinary crew.
  const bool cadOnDisc = !in.OnDisc || (in.OnDisc(VL_CAD_SKELETON) && in.OnDisc(cadModel));
  out->bCreated = in.bCreateADriver && cadOnDisc;
  if (in.bCreateADriver) {
    // Its face and suit come from the texture file, not the character file;
    // without its skeleton or model the generic set stands in.
    out->Crew = cadOnDisc ? VLCharSet_t{VL_CAD_SKELETON, cadModel, in.uCadFaceId + VL_CAD_FIRST_FACE,
                                        in.uCadUniformId + VL_CAD_FIRST_UNIFORM}
                          : VLSetOf(0);
  } else if (in.iCrewCarType == 3 || in.iCrewCarType == 4 || in.iCrewTeamSet < 0) {
    // Set 0 is the generic crew. It serves car types 3 and 4, a driver with no team set, and a
    // team set that is not complete on the disc.
    out->Crew = VLSetOf(0);
  } else {
    out->Crew = VLSetOf(u32(in.iCrewTeamSet));
    if (!AllOnDisc(in.OnDisc, out->Crew)) out->Crew = VLSetOf(0);
  }
  const bool cad = out->bCreated;
  // A created driver keeps the chosen face, so the special head is applied to the other crews
  // only.
  if (!cad && in.iCrewDriver == VL_SPECIAL_HEAD_DRIVER) out->Crew.uHead = VL_SPECIAL_HEAD;

  // Rival.
  u32 rv = (in.iRivalTeamSet >= 0 && in.iRivalTeamSet < 50) ? u32(in.iRivalTeamSet) : VL_GENERIC_RIVAL_SET;
  // One absent piece rejects the whole team set, so a figure is not put together from half a team
  // set and half a generic one.
  if (rv != VL_GENERIC_RIVAL_SET && !AllOnDisc(in.OnDisc, VLSetOf(rv))) rv = VL_GENERIC_RIVAL_SET;
  out->Rival = VLSetOf(rv);
  // A known rival without a usable team set still gets some variety from the id. Driver 23 takes
  // set VL_GENERIC_RIVAL_SET + 3 and a head chosen by 23 modulo VL_GENERIC_HEADS. With no rival
  // (-1) the plain generic set stays.
  if (in.iRival >= 0 && rv == VL_GENERIC_RIVAL_SET) {
    const u32 v = VL_GENERIC_RIVAL_SET + u32(in.iRival) % 10;
    out->Rival = VLSetOf(v);
    out->Rival.uHead = GenericHead(in.iRival);
    // Sets past the sample's fall back to the generic rival, keeping the head.
    if (!AllOnDisc(in.OnDisc, out->Rival)) {
      // The head must be saved first, because assigning the whole set below overwrites it.
      const u32 head = out->Rival.uHead;
      out->Rival = VLSetOf(VL_GENERIC_RIVAL_SET);
      out->Rival.uHead = head;
    }
  }
  if (in.iRival == VL_SPECIAL_HEAD_DRIVER) out->Rival.uHead = VL_SPECIAL_HEAD;

  // Other driver (the race winner).
  if (in.bWinnerIsShown) {
    // The winner already stands on the stage as the shown driver, so the third figure gets a fixed
    // set instead of a second copy of the winner.
    out->Other = {972, 973, 974, 975};
  } else {
    u32 ov = (in.iOtherTeamSet >= 0 && in.iOtherTeamSet < 50) ? u32(in.iOtherTeamSet) : VL_GENERIC_OTHER_SET;
    if (ov != VL_GENERIC_OTHER_SET && !AllOnDisc(in.OnDisc, VLSetOf(ov))) ov = VL_GENERIC_OTHER_SET;
    out->Other = VLSetOf(ov);
    if (in.iOther >= 0 && ov == VL_GENERIC_OTHER_SET) {
      u32 v = VL_GENERIC_OTHER_SET + u32(in.iOther) % 10;
      // Turns the rival's model id back into its set number. Set 3 has model VL_SET_FIRST + 16;
      // taking off VL_SET_FIRST + 1 leaves 15, and 15 / 5 = 3. Ids below the first set give 0.
      const u32 riv = out->Rival.uModel >= VL_SET_FIRST ? (out->Rival.uModel - VL_SET_FIRST - 1) / 5 : 0;
      // The varied set is dropped if the rival already wears it or if the disc does not hold it
      // completely.
      if (v == riv || !AllOnDisc(in.OnDisc, VLSetOf(v))) v = VL_GENERIC_OTHER_SET;
      out->Other = VLSetOf(v);
      u32 head = GenericHead(in.iOther);
      // Moves on to the next driver's generic head so that the rival and the race winner do not
      // share a face.
      if (head == out->Rival.uHead) head = GenericHead(in.iOther + 1);
      out->Other.uHead = head;
    }
    if (in.iOther == VL_SPECIAL_HEAD_DRIVER) out->Other.uHead = VL_SPECIAL_HEAD;
  }

  // One matching pair is enough to replace the three sets together with fixed ones. Replacing a
  // single figure could make it clash with the remaining one.
  if (SameSet(out->Crew, out->Rival) || SameSet(out->Crew, out->Other) || SameSet(out->Rival, out->Other)) {
    // The crew is then the generic set: no longer dressed as the created driver.
    out->Crew = VLSetOf(0);
    out->bCreated = 0;
    out->Rival = {977, 978, 979, 980};
    out->Other = {972, 973, 974, 975};
  }
  // Heads that the disc lacks fall back to their set's own.
  auto head = [&](VLCharSet_t& s, const VLCharSet_t& own) {
    // The replacement head is the one of the generic set passed in. This runs last because the
    // steps above may still change the heads.
    if (in.OnDisc && !in.OnDisc(s.uHead)) s.uHead = own.uHead;
  };
  // The created driver is left out: its face id belongs to the texture file, so a look-up in the
  // character file would wrongly report it absent.
  if (!out->bCreated) head(out->Crew, VLSetOf(0));
  head(out->Rival, VLSetOf(VL_GENERIC_RIVAL_SET));
  head(out->Other, VLSetOf(VL_GENERIC_OTHER_SET));
}

// Chooses the trophy's model and texture as a pair. A championship in series 0 to 3 overrides the
// race's trophy, and 351 with 352 is the default.
void VLChooseTrophy(u8 championship, s32 series, u32 raceModel, u32 raceTexture, u32* model, u32* texture) {
  static const u32 kChamp[4][2] = {{413, 414}, {463, 464}, {461, 462}, {465, 466}};
  u32 m = raceModel, t = raceTexture;
  if (championship && series >= 0 && series < 4) m = kChamp[series][0], t = kChamp[series][1];
  // An id below 323 in either place replaces both, so a model is not shown with another trophy's
  // texture. Model 400 with texture 0, for example, ends up as 351 and 352.
  if (m < 323) m = 351, t = 352;
  if (t <= 322) t = 352, m = 351;
  *model = m;
  *texture = t;
}

// ---- locators ----------------------------------------------------------------------------------
namespace {
// The data is big-endian, so the word is put together byte by byte. This works on a host of either
// byte order and at an unaligned address.
u32 BE32(const u8* p) { return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]); }
f32 BEF(const u8* p) {
  const u32 w = BE32(p);
  f32 f;
  // Copying the bits avoids reading an integer through a float pointer, which the language does
  // not allow.
  std::memcpy(&f, &w, 4);
  return f;
}
// Radians to 24-bit angle units. An angle too large for the units' word is
// taken modulo a turn (2^24 units), which points the same way.
s32 LocatorAngle(f32 radians) {
  const f32 u = radians * VL_LOCATOR_ANGLE_SCALE;
  // The limit is the largest float below 2^31. Converting a value beyond the range of s32 is
  // undefined, so larger angles take the path below.
  if (std::fabs(u) < 2147483520.0f) return s32(u);
  // The product is formed again in double precision, and the remainder lies within one turn of
  // zero, so it fits the word easily.
  return s32(std::fmod(f64(radians) * f64(VL_LOCATOR_ANGLE_SCALE), 16777216.0));
}
}  // namespace

// Reads a count word and then 28-byte records of seven floats: position, three angles and a
// seventh value that is checked but not kept. It stops at the first record that is cut short or
// implausible and returns how many were stored, so a damaged tail does not lose the good records
// before it.
u32 VLParseLocators(const u8* data, u32 size, VLLocator_t* out, u32 cap) {
  if (!data || size < 4 || !out) return 0;
  const u32 count = BE32(data);
  u32 n = 0;
  for (u32 i = 0; i < count && n < cap; ++i) {
    // Worked out in 64 bits so that the offset cannot wrap past the size test. With 60 bytes,
    // records start at 4 and 32, and the second one ends exactly at 60.
    const u64 at = 4 + u64(i) * 28;
    if (at + 28 > size) break;
    f32 v[7];
    bool finite = true;
    for (u32 k = 0; k < 7; ++k) {
      v[k] = BEF(data + at + 4 * k);
      // Besides infinities and NaN, values of a million or more are refused, since they point to
      // data that is not a locator table.
      finite = finite && std::isfinite(v[k]) && std::fabs(v[k]) < 1.0e6f;
    }
    if (!finite) break;
    VLLocator_t& l = out[n++];
    l.Pos = {v[0] * VL_LOCATOR_POS_SCALE, v[1] * VL_LOCATOR_POS_SCALE, v[2] * VL_LOCATOR_POS_SCALE};
    for (u32 k = 0; k < 3; ++k) l.aRot[k] = LocatorAngle(v[3 + k]);
  }
  return n;
}

// ---- the scene's state -----------------------------------------------------------------------
namespace {
// The ceremony's working state. The choice is made and the car's condition saved when the race
// ends; VictoryLaneInit uses them later to build the stage. Outside readers get the copy in
// g_state.
struct VLData_t {
  u16 uRaceId;
  s32 iTrackId;
  // One record per segment; its Buffer number equals the segment index.
  AnmsPlayInfo_t aPlay[VL_MAX_SEGMENTS];
  ObjListHdr_t* pObjList;
  Mat_t LocalToWorld;
  // In seconds. Together with LastPos it is the previous sample from which UpdateCarSpeed
  // measures.
  f32 fLastTime;
  Vec3_t LastPos;
  s32 iCar;  // the car shown, by index (-1 none)
  VLCrewInitParm_t Crew;
  f32 aColors[3][2][4];
  LLPropInitParm_t Props;
  u32 uLocatorModel, uFurtherModel;
  // The car's damage and grime as the race ended, valid only while bSaved is set. They are copies,
  // so later changes to the car do not touch them.
  CarDamage_t SavedDamage;
  CarBodyDamage_t SavedBodyDamage;
  f32 afGrime[2];
  u8 bSaved;
  s32 iMusic;
  Vec3_t aShadowLights[4];
  u32 uNumShadowLights;
  u32 aScenes[VL_MAX_SEGMENTS];
  u32 uCurSegment;
  u32 uNumSegments;
  u8 bPlayerWon, bPlayerLost, bConfront, bChampionship;
  u8 bCanPlay, bActive;
};
// Zero is a possible car index and music slot, so both have to start at -1 to mean none.
VLData_t _VL_Data = [] {
  VLData_t d{};
  d.iCar = -1;
  d.iMusic = -1;
  return d;
}();
// The copy that VictoryLaneGetState hands out. Most of its fields change only in PublishState, so
// code that alters the working state calls that afterwards.
VLState_t g_state{};
s32 _VL_iFirstPlaceDriverID = -1;
s32 _VL_iFirstPlaceCar = -1;
s32 _VL_iGrudgeDriverID = -1;
s32 _VL_iGrudgeCar = -1;
// Set by the input handler and cleared by VictoryLaneProcess when it ends a segment, so one press
// skips one segment and not the whole ceremony.
u8 _VL_bUserButtonThrough = 0;
// The first two skeletons are fixed. GetInitDataFromDB fills the other three with those of the
// crew, the rival and the race winner, in that order.
u32 _VL_SkelResources[5] = {241, 242, 0, 0, 0};
// 255 means nobody. It lies outside the player range 0 to 3, so the input handler then ignores the
// skip commands.
s32 g_shownPlayer = 255;
s32 g_shownDriver = -1;
f32 g_shownSpeed = 0.0f;
constexpr u32 kMaxLocators = 32;
OpticalEffect_T* g_locatorEffects[kMaxLocators] = {};
u32 g_numLocatorEffects = 0;

// Cars are kept by index and looked up when used: the records go away with
// the race, and a ceremony that never plays must not keep a stale car.
s32 IndexOf(const Car_t* c) { return c ? c->iCarIndex : -1; }
Car_t* CarAt(s32 i) { return i >= 0 ? CarGetByIndex(i) : nullptr; }
Car_t* ShownCar() { return CarAt(_VL_Data.iCar); }

// The values bind in the order of the markers, and the C types have to match: SelectAnimSegments
// passes a u16 for the first and an s32 for the second.
constexpr auto kSqlRaceTrack = modesdb::Tokenise("select 'DIAR' into \x84 and 'DIRT' into \x82 from 'FNIG'");
constexpr auto kSqlGender = modesdb::Tokenise("select 'RDNG' into \x82 from 'DNEG' where 'DIRD' = \x82");
constexpr auto kSqlTeamSet =
    modesdb::Tokenise("select 'TESV' into \x82 from 'STLV' where 'SRES' = \x82 and 'DIRD' = \x82");
constexpr auto kSqlTrackTexture = modesdb::Tokenise("select 'XETV' into \x82 from 'XTLV' where 'DIRT' = \x82");
constexpr auto kSqlChampion =
    modesdb::Tokenise("select 'DIRD' into \x82 from 'NIWC' where 'RAEY' = \x82 and 'SRES' = \x82");
constexpr auto kSqlRivals = modesdb::Tokenise(
    "declare \x8A fastcursor for select 'DIRD' into \x82 from 'PRPA' where 'DILP' = 0 and 'PSER' <= \x82 and "
    "'VERP' <= \x82");

// Gives the fallback when the statement fails, and also when it succeeds without writing a value,
// as v starts out with it.
s32 QueryInt(const char* sql, s32 fallback, s32 a) {
  s32 v = fallback;
  if (QDbCompilePerformOp(nullptr, sql, &v, a) != QDB_ERROR_NONE) return fallback;
  return v;
}
// A negative driver is answered with -1 without asking the database, so callers may pass a missing
// rival or winner straight in.
s32 TeamSet(s32 series, s32 driver) {
  s32 v = -1;
  if (driver < 0 || QDbCompilePerformOp(nullptr, kSqlTeamSet.text, &v, series, driver) != QDB_ERROR_NONE) return -1;
  return v;
}

// Finds the car a driver is racing in, passing over the pace car and cars without a player index.
// Null means that the driver is not in this race.
Car_t* CarOfDriver(s32 driver) {
  for (s32 i = 0; i < _NumCars; ++i) {
    Car_t* c = CarGetByIndex(i);
    if (c && c != CarPace && c->cPlayerIndex != CAR_PLAYER_NONE && CarGetDriverId(c) == driver) return c;
  }
  return nullptr;
}
u8 DriverRaces(s32 driver) { return CarOfDriver(driver) != nullptr; }

// The search that the trigger table calls. It collects up to 64 candidates, lets VLPickRival
// choose one who races, and records driver and car in the grudge variables. GetInitDataFromDB
// reads those later to dress the rival and pick the colours.
s32 FindRival(u8 threshold) {
  s32 drivers[64];
  u32 n = 0;
  s32 id = -1;
  s32 t = threshold;
  // The cursor writes each row's driver into id, and the one threshold serves as the limit for
  // both conditions.
  modesdb::FastCursor c(kSqlRivals.text, &id, t, t);
  while (n < 64 && c.Next()) drivers[n++] = id;
  const s32 rival = VLPickRival(drivers, n, Rand32, DriverRaces);
  _VL_iGrudgeDriverID = rival;
  _VL_iGrudgeCar = rival >= 0 ? IndexOf(CarOfDriver(rival)) : -1;
  return rival;
}

// Players 0 to 3 on this machine; a remote player's car does not count as local.
bool LocalPlayerCar(const Car_t* c) { return c && c->cPlayerIndex >= 0 && c->cPlayerIndex <= 3 && !c->iRemote; }
// The car's controller kind that never shows (kind 3).
constexpr s32 kHiddenKind = 3;

// Who is shown; null when nobody.
Car_t* DecideShown() {
  // Only an ordinary race in quick race, season, career or playoff mode goes on from here.
  const s32 mode = GameGetGameMode();
  if (RSGetRaceType() != RS_RACETYPE_RACE || GameGetAllStarRaceType() == 5 || mode == GAMEMODE_PROLOGUE) return nullptr;
  if (mode != kQuick && mode != kSeason && mode != kCareer && mode != kPlayoff) return nullptr;
  Car_t* shown = CarGetPlayerCar(0);
  const s32 allStar = GameGetAllStarRaceType();
  if (allStar == 5 || allStar == 4) return nullptr;
  Car_t* winner = RMOGetCarByPosition(0);
  if (winner && winner->iControllerKind == kHiddenKind) return nullptr;
  // A championship is looked for only once the season is fully complete. The champion must be one
  // of the four players, otherwise the flag stays clear and the normal win or loss rules apply.
  if ((flowManager.IsGroupStarted(FG_CAREER) || flowManager.IsGroupStarted(FG_SEASON)) &&
      SeasonMgrGetPctComplete() == 100) {
    s32 champ = -1;
    if (QDbCompilePerformOp(nullptr, kSqlChampion.text, &champ, s32(SeasonDateC::GetCurYear()),
                            GameGetActiveSeries()) == QDB_ERROR_NONE) {
      for (s32 p = 0; p < 4; ++p) {
        Car_t* c = CarGetPlayerCar(p);
        if (c && CarGetDriverId(c) == champ && c->iControllerKind != kHiddenKind) {
          shown = c;
          _VL_Data.bChampionship = 1;
          break;
        }
      }
    }
  }
  // A local winner is shown ahead of a champion. bChampionship stays set beside bPlayerWon, so win
  // and championship rows can both match and give two segments.
  if (LocalPlayerCar(winner)) {
    _VL_Data.bPlayerWon = 1;
    return winner;
  }
  // With no local winner and no champion, player 0 is shown as the loser.
  if (!_VL_Data.bChampionship) {
    _VL_Data.bPlayerLost = 1;
    return CarGetPlayerCar(0);
  }
  // Reached by a champion who did not win this race: neither the won nor the lost flag is set, so
  // only the championship and confrontation rows can match.
  return shown;
}

// Gathers the race result, decides who is shown and runs the trigger table, leaving the outcome in
// _VL_Data. It does not set bCanPlay; the caller does that from the number of segments.
void SelectAnimSegments() {
  Car_t* mine = CarGetPlayerCar(0);
  // Counted from 0, so the winner has finish 0.
  u32 finish = 0;
  const s32 racers = GameGetNumRacers();
  for (s32 i = 0; i < CAR_MAX; ++i)
    if (mine && RMOGetCarByPosition(i) == mine) finish = u32(i);
  VLChoiceIn_t in{};
  in.iGameMode = GameGetGameMode();
  in.iSeries = GameGetActiveSeries();
  in.uFinish = finish;
  // Index 10 among 43 racers gives 1000 / 43 = 23. The test on racers prevents a division by zero.
  in.uPercentile = racers > 0 ? finish * 100 / u32(racers) : 0;
  in.iHeroVillain = in.iGameMode == kCareer ? CareerPlayerRatingsGetHvsV() : 0;
  u16 race = 0;
  s32 track = -1;
  if (QDbCompilePerformOp(nullptr, kSqlRaceTrack.text, &race, &track) == QDB_ERROR_NONE) {
    _VL_Data.uRaceId = race;
    _VL_Data.iTrackId = track;
  }
  _VL_Data.uNumSegments = 0;
  // DecideShown only sets these flags and does not clear them, so what the last race left has to
  // go first.
  _VL_Data.bPlayerWon = _VL_Data.bPlayerLost = _VL_Data.bConfront = _VL_Data.bChampionship = 0;
  _VL_Data.iCar = -1;
  Car_t* first = RMOGetCarByPosition(0);
  _VL_iFirstPlaceCar = IndexOf(first);
  _VL_iFirstPlaceDriverID = first ? CarGetDriverId(first) : -1;
  _VL_iGrudgeDriverID = -1;
  _VL_iGrudgeCar = -1;
  Car_t* shown = DecideShown();
  // With nobody shown, the segment count cleared above stays at 0 and the ceremony will not play.
  if (!shown) return;
  _VL_Data.iCar = IndexOf(shown);
  in.bPlayerWon = _VL_Data.bPlayerWon;
  in.bPlayerLost = _VL_Data.bPlayerLost;
  in.bChampionship = _VL_Data.bChampionship;
  in.bOnline = GameIsOnline();
  VLChoiceOut_t out;
  // FindRival also writes the grudge variables while this runs, which is why they are reset before
  // it and checked again after it.
  VLChooseSegments(in, {Rand32, FindRival}, &out);
  std::memcpy(_VL_Data.aScenes, out.aScenes, sizeof out.aScenes);
  _VL_Data.uNumSegments = out.uNumSegments;
  _VL_Data.bConfront = out.bConfront;
  // Without a confrontation no rival may remain, or the figures and colours would be chosen for
  // one.
  if (!out.bConfront) {
    _VL_iGrudgeDriverID = -1;
    _VL_iGrudgeCar = -1;
  }
}

// Keeps the car's damage and grime as they are at the end of the race. InitCarData puts them back
// when the stage is built, whatever has happened to the car in between.
void SaveCarState(Car_t* car) {
  _VL_Data.bSaved = 0;
  if (!car) return;
  if (car->pDamage) _VL_Data.SavedDamage = *car->pDamage;
  if (car->pBodyDamage) _VL_Data.SavedBodyDamage = *car->pBodyDamage;
  const s32 i = car->iCarIndex;
  // The grime tables are indexed by car, and indices outside 0 to 43 are left alone here and when
  // restoring.
  if (i >= 0 && i < 44) _VL_Data.afGrime[0] = _Car_GrimeDef.afGrime[i], _VL_Data.afGrime[1] = _Car_GrimeDef.afEventGrime[i];
  _VL_Data.bSaved = 1;
}

// Copies the working state into g_state. A change to _VL_Data or the shown player is not seen by
// outside readers until this has run.
void PublishState() {
  std::memcpy(g_state.aScenes, _VL_Data.aScenes, sizeof g_state.aScenes);
  g_state.uNumSegments = _VL_Data.uNumSegments;
  g_state.uCurSegment = _VL_Data.uCurSegment;
  g_state.bPlayerWon = _VL_Data.bPlayerWon;
  g_state.bPlayerLost = _VL_Data.bPlayerLost;
  g_state.bConfront = _VL_Data.bConfront;
  g_state.bChampionship = _VL_Data.bChampionship;
  g_state.bCanPlay = _VL_Data.bCanPlay;
  g_state.bActive = _VL_Data.bActive;
  g_state.iRival = _VL_iGrudgeDriverID;
  g_state.iFirstPlaceDriver = _VL_iFirstPlaceDriverID;
  g_state.iShownPlayer = g_shownPlayer;
  g_state.iShownDriver = g_shownDriver;
  g_state.iMusicSlot = _VL_Data.iMusic;
  g_state.bSkip = _VL_bUserButtonThrough;
  g_state.uTrophyModel = _VL_Data.Props.uTrophyModel;
  g_state.uTrophyTexture = _VL_Data.Props.uTrophyTexture;
  g_state.uNumLocators = g_numLocatorEffects;
}

// A segment or scene number out of range falls back to entry 0, so callers get a valid record even
// before a ceremony has been chosen.
const VLSceneParm_t& CurScene() {
  const u32 seg = _VL_Data.uCurSegment < VL_MAX_SEGMENTS ? _VL_Data.uCurSegment : 0;
  const u32 s = _VL_Data.aScenes[seg];
  return _VL_aSceneParameters[s < VL_NUM_SCENES ? s : 0];
}
}  // namespace

// The ranges follow the scene lists: 0 and 1 wins, 2 to 11 losses, 12 to 14 close losses, 15 to 17
// championships, and the rest confrontations.
s32 VLMusicEffect(u32 scene) {
  if (scene <= 1) return 21;
  if (scene <= 11) return 22;
  if (scene <= 14) return 24;
  if (scene <= 17) return 20;
  return 23;
}

// Applied to a column vector, the matrix turns (x, y, z) into (z, x, y): the point (1, 2, 3) goes
// to (3, 1, 2).
void VLSceneMatrix(Mat_t* out) {
  // A quarter turn about Z, then about X: the scenes' Y (up) becomes Z.
  *out = Mat_t{{0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}};
}

// ---- race end -------------------------------------------------------------------------------
namespace {
// The ceremony was asked for by the script word, not chosen from a menu.
bool g_scripted = false;
}  // namespace

// Makes the ceremony's choice at the end of the race; nothing is loaded or drawn yet. A scene
// asked for by script replaces the normal choice and starts the transition itself, while otherwise
// bCanPlay tells the rest of the game whether a ceremony may be offered.
void VictoryLaneCalcWinningDriver() {
  ++g_state.uChoices;
  _VL_Data.bCanPlay = 0;
  g_scripted = false;
  const s32 scripted = VictoryLaneTakeScriptScene();
  if (scripted >= 0 && CarGetPlayerCar(0)) {
    SelectAnimSegments();  // the race's draws happen as in any race
    VictoryLaneForceScene(u32(scripted));
    GSLog("victory lane: scene %d by script", int(scripted));
    g_scripted = true;
    // A scripted ceremony starts once the post-race stage is over, with no
    // menu to answer.
    flowManager.QueueTransition(FG_RACE, FS_RACE_TRANSITIONTOVICTORYLANE);
    return;
  }
  SelectAnimSegments();
  if (_VL_Data.uNumSegments > 0) _VL_Data.bCanPlay = 1;
  Car_t* car = ShownCar();
  g_shownPlayer = car ? car->cPlayerIndex : 255;
  g_shownDriver = car ? CarGetDriverId(car) : -1;
  // A shown driver for whom this query gives a value other than 0 gets no ceremony. A failed query
  // gives 0 and lets it go ahead.
  if (_VL_Data.bCanPlay && car && QueryInt(kSqlGender.text, 0, CarGetDriverId(car)) != 0) {
    _VL_Data.bCanPlay = 0;
    _VL_Data.uNumSegments = 0;
  }
  // Saved only when the ceremony can play, and after the last test that may cancel it.
  if (_VL_Data.bCanPlay) SaveCarState(car);
  GSLog("victory lane: %u segment(s), scenes %u %u %u%s", unsigned(_VL_Data.uNumSegments),
        unsigned(_VL_Data.aScenes[0]), unsigned(_VL_Data.aScenes[1]), unsigned(_VL_Data.aScenes[2]),
        _VL_Data.bCanPlay ? "" : " (none plays)");
  PublishState();
}

u8 VictoryLaneCanPlay() { return _VL_Data.bCanPlay; }
void VictoryLaneResetCanPlay() {
  _VL_Data.bCanPlay = 0;
  PublishState();
}

// Replaces the whole choice with one scene for player 0 and derives the outcome flags from the
// scene's number. Scene 16 sets championship and won; scene 20 sets confrontation and lost. A
// number out of range changes nothing.
void VictoryLaneForceScene(u32 scene) {
  if (scene >= VL_NUM_SCENES) return;
  _VL_Data.aScenes[0] = scene;
  // The unused entries are set to scene 0 so that they stay valid indices; VictoryLaneInit fills a
  // play record for them as well.
  _VL_Data.aScenes[1] = _VL_Data.aScenes[2] = 0;
  _VL_Data.uNumSegments = 1;
  _VL_Data.uCurSegment = 0;
  _VL_Data.iCar = IndexOf(CarGetPlayerCar(0));
  _VL_Data.bChampionship = scene >= 15 && scene <= 17;
  _VL_Data.bConfront = scene >= 18;
  _VL_Data.bPlayerWon = scene <= 1 || _VL_Data.bChampionship;
  _VL_Data.bPlayerLost = !_VL_Data.bPlayerWon;
  _VL_Data.bCanPlay = 1;
  Car_t* shown = ShownCar();
  g_shownPlayer = shown ? shown->cPlayerIndex : 255;
  g_shownDriver = shown ? CarGetDriverId(shown) : -1;
  SaveCarState(shown);
  PublishState();
}


// ---- the actors ----------------------------------------------------------------------------
namespace {
// Slots follow the crew and prop indices, and a slot stays null when its object could not be
// created. Code that walks these arrays has to allow for that.
VLCrewObj_t* g_crewObjs[VLCREW_NUM] = {};
VLPropObj_t* g_propObjs[VLPROP_NUM] = {};
VLCrewObj_t* _VL_pDriverObj = nullptr;

// More than one light means night and a single one means day, as InitShadowLightInfo sets them up.
// SetShadowHeight must make the same choice, because it updates what was set here.
void ShadowParams(MotObj_t* m, f32 height, const Vec3_t* lights, u32 n) {
  if (!m->Def.pShadow) return;
  if (n > 1)
    DMSdwSetNightShadowParams(m, lights, height);
  else
    DMSdwSetDayShadowParams(m, lights, height);
}

// Every crew and prop record becomes an object of the actor list.
void InitSeqObjs(ObjListHdr_t* list, const Vec3_t* lights, u32 nLights) {
  // The types have to be registered before their objects can be made. If a type is not owned
  // afterwards, its slots stay null and the ceremony goes on without those figures.
  VLCrewAddObjType(list, &_VL_Data.Crew);
  VLPropAddObjType(list, &_VL_Data.Props);
  const f32 h = CurScene().fShadowHeight;
  for (u32 i = 0; i < VLCREW_NUM; ++i) {
    // ObjNew gets the address of this copy, which tells the new object which crew slot it fills.
    u32 index = i;
    ObjHdr_t* o = VLCrewOwnsType() ? ObjNew(VLCREW_OBJTYPE, 0, &index) : nullptr;
    g_crewObjs[i] = reinterpret_cast<VLCrewObj_t*>(o);
    if (!o) continue;
    if (list) ObjAddToList(list, o);
    ShadowParams(&g_crewObjs[i]->Mot, h, lights, nLights);
  }
  _VL_pDriverObj = g_crewObjs[0];
  for (u32 i = 0; i < VLPROP_NUM; ++i) {
    u32 index = i;
    ObjHdr_t* o = VLPropOwnsType() ? ObjNew(VLPROP_OBJTYPE, 0, &index) : nullptr;
    g_propObjs[i] = reinterpret_cast<VLPropObj_t*>(o);
    if (!o) continue;
    if (list) ObjAddToList(list, o);
    ShadowParams(&g_propObjs[i]->Mot, h, lights, nLights);
  }
}

// Goes in the reverse order of InitSeqObjs: the list is cleared before its objects are deleted,
// and the types go last, once no object uses them.
void ShutdownSeqObjs() {
  if (_VL_Data.pObjList) ObjClearList(_VL_Data.pObjList);
  for (auto*& o : g_crewObjs)
    if (o) ObjDel(&o->Mot.Hdr), o = nullptr;
  for (auto*& o : g_propObjs)
    if (o) ObjDel(&o->Mot.Hdr), o = nullptr;
  _VL_pDriverObj = nullptr;
  VLCrewDelObjType();
  VLPropDelObjType();
}

void SetShadowHeight(MotObj_t* m, f32 h, u32 nLights) {
  if (!m->Def.pShadow) return;
  if (nLights > 1)
    DMSdwUpdateNightShadowHeight(m, h);
  else
    DMSdwUpdateDayShadowHeight(m, h);
}
}  // namespace

namespace {
// The actor's place in the scene: the sequence's record of it (feet, a turn
// about the scene's up axis) on top of the scene's matrix.
void PlaceInScene(Mat_t* out, const Mat_t* m, f32 x, f32 y, f32 z, f32 rot) {
  // One bad number discards the whole placement, so the actor stands at the scene's origin instead
  // of carrying NaN into its matrix.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(rot)) x = y = z = rot = 0.0f;
  const f32 c = std::cos(rot), sn = std::sin(rot);
  // local = m x [Ry(rot) | (x, y, z)]
  const f32 l[12] = {c, 0, sn, x, 0, 1, 0, y, -sn, 0, c, z};
  // Starting from a copy keeps the bottom row, which the loop below does not compute.
  Mat_t r = *m;
  for (u32 row = 0; row < 3; ++row)
    for (u32 col = 0; col < 4; ++col) {
      // The scene's own translation enters the last column only. With rot 0 and x = 2, the result
      // is that translation plus twice the matrix's first column.
      f32 v = col == 3 ? m->m[row * 4 + 3] : 0.0f;
      for (u32 k = 0; k < 3; ++k) v += m->m[row * 4 + k] * l[k * 4 + col];
      r.m[row * 4 + col] = v;
    }
  *out = r;
}
// Null when there is no play record, no file in its buffer or no sequence in the file. The actors
// then keep the plain scene matrix.
SeqncrSequence_t* PlayingSequence(const AnmsPlayInfo_t* p) {
  SeqFileFormat_t* f = p ? AnmsGetSeqFile(p->Buffer) : nullptr;
  return f ? AnimSeqGetSequencePtr(0, f) : nullptr;
}
}  // namespace

// Ties each prop and crew object to its track in the loaded sequence and sets its start place and
// shadow height. The sequence must be in its buffer by now, as the places are read from it.
void VLInitSeqObjsAnimInfo(const AnmsPlayInfo_t* p, const Mat_t* m, f32 shadowHeight) {
  SeqncrSequence_t* seq = PlayingSequence(p);
  for (VLPropObj_t* o : g_propObjs) {
    if (!o) continue;
    const s32 idx = AnmsGetStaticIndex(p, o->uTag);
    o->Mot.iSeqPlayer = idx;
    // Keys[1] is 1 for props and 0 for crew, and Keys[2] is the index within that kind, so a prop
    // and a figure with the same index stay apart.
    o->Mot.Char.Keys[1] = 1;
    o->Mot.Char.Keys[2] = idx;
    // The scene matrix is set first, so an object that the sequence has no record of still has a
    // valid place.
    o->Mot.Def.LocalMat = *m;
    if (const SeqStatic_t* st = seq && idx >= 0 ? AnimSeqncrGetStaticPtr(seq, u32(idx)) : nullptr)
      PlaceInScene(&o->Mot.Def.LocalMat, m, st->PosX, st->PosY, st->PosZ, st->RotY);
    o->fShadowHeight = shadowHeight;
    SetShadowHeight(&o->Mot, shadowHeight, _VL_Data.uNumShadowLights);
  }
  for (VLCrewObj_t* o : g_crewObjs) {
    if (!o) continue;
    const s32 idx = AnmsGetPlayerIndex(p, o->uTag);
    o->Mot.iSeqPlayer = idx;
    o->Mot.Char.Keys[1] = 0;
    o->Mot.Char.Keys[2] = idx;
    o->Mot.Def.LocalMat = *m;
    if (const auto* pl = seq && idx >= 0 ? static_cast<const SeqPlayer_t*>(AnimSeqncrGetPlayerPtr(seq, u32(idx))) : nullptr)
      PlaceInScene(&o->Mot.Def.LocalMat, m, pl->PosX, pl->PosY, pl->PosZ, pl->RotDir);
    o->fShadowHeight = shadowHeight;
    SetShadowHeight(&o->Mot, shadowHeight, _VL_Data.uNumShadowLights);
  }
  VLPropSetCarModelOffset(0, 0, 0);
}

const VLCrewObj_t* VLGetCrewObj(u32 i) { return i < VLCREW_NUM ? g_crewObjs[i] : nullptr; }
const VLPropObj_t* VLGetPropObj(u32 i) { return i < VLPROP_NUM ? g_propObjs[i] : nullptr; }

// ---- the animation module of the group ------------------------------------------------------
namespace {
AnimFileDynBufferDef_t _VLAnim_DynBufferDef[3];
}  // namespace

// Sizes the dynamic buffers for the chosen scenes, so the segments must be settled before this
// runs. Buffers without a segment keep the default size.
void VictoryLaneAnimInit() {
  for (AnimFileDynBufferDef_t& d : _VLAnim_DynBufferDef) d = {VLANIM_DYN_BUF_SIZE, 0, 0, nullptr};
  for (u32 i = 0; i < _VL_Data.uNumSegments && i < VL_MAX_SEGMENTS; ++i)
    _VLAnim_DynBufferDef[i].ByteSize = _VL_aSceneParameters[_VL_Data.aScenes[i] % VL_NUM_SCENES].uSeqBufSize;
  // Static, so the set-up record remains valid after this function returns.
  static AnimFileSetup_t setup;
  setup = {nullptr, 1, 4, 3, 75, 0, 2, _VLAnim_DynBufferDef};
  AnimIntfSetupForGame("chardat.dat", &setup, VictoryLaneOpcodeProcess, VictoryLaneOpcodeSkip, AnimExtnRelocateFile);
  AnmsInit(3, _VLAnim_iSeqBufSizes);
}

// Consumes an opcode without acting on it; 1 means that the opcode is known here. Opcode 0xC001
// carries three parameters, which must be read even when skipped, or the next opcode would be read
// from the wrong place.
u32 VictoryLaneOpcodeSkip(void*, u32 opcode, u32) {
  if (opcode == 0xC001)
    for (u32 i = 0; i < 3; ++i) AnimSeqGetOpcodeParameter();
  if (opcode >= 0xC000 && opcode <= 0xC003) return 1;
  if (opcode >= 0xC012 && opcode <= 0xC014) return 1;
  return opcode >= 0xC034 && opcode <= 0xC03D ? 1 : 0;
}

// Turns sequence opcodes into event bits on the character. Bits 0x1, 0x2 and 0x4 stand for the
// plain events, and 0x10 to 0x40 for the three argument slots.
u32 VictoryLaneOpcodeProcess(void* object, u32 opcode, u32 state) {
  Character_t* c = static_cast<Character_t*>(object);
  // An opcode meant for another state is skipped with its parameters; 0xFFFF applies in whatever
  // state the character is.
  if (c && state != 0xFFFF && AnimStGetCurrentState(&c->StInfo) != state)
    return VictoryLaneOpcodeSkip(object, opcode, state);
  switch (opcode) {
    case 0xC000:
      if (c) c->EventBits |= 0x1;
      return 1;
    case 0xC001: {
      // Read before the character is tested, so the stream moves on even without one. The three
      // declarations are evaluated from left to right, which keeps the parameters in file order.
      const u32 a = AnimSeqGetOpcodeParameter(), b = AnimSeqGetOpcodeParameter(), d = AnimSeqGetOpcodeParameter();
      if (c && b >= 1 && b <= 3) {
        c->Args[b - 1][0] = a, c->Args[b - 1][1] = b, c->Args[b - 1][2] = d;
        // The slot b picks the bit: 1 gives 0x10, 2 gives 0x20 and 3 gives 0x40. The range test
        // above also keeps Args within its three rows.
        c->EventBits |= 0x10u << (b - 1);
      }
      return 1;
    }
    case 0xC002:
      if (c) c->EventBits |= 0x2;
      return 1;
    case 0xC003:
      if (c) c->EventBits |= 0x4;
      return 1;
    default:
      if (opcode >= 0xC012 && opcode <= 0xC014) return 1;
      if (opcode >= 0xC036 && opcode <= 0xC03B) return 1;
      return 0;
  }
}

// ---- the scene's start --------------------------------------------------------------------------
namespace {
VLCreatedLooks_t g_cadLooks{};

// A size of 0 counts as absent, and so does a character file that is not open.
u8 OnCharDisc(u32 id) { return AnimIntf_Resource && ResGetSize(AnimIntf_Resource, id) > 0; }

// Collects what is known of the shown driver, the rival and the race winner, lets
// VLChooseResources and VLChooseTrophy decide, and fills the Crew and Props records. InitSeqObjs
// registers the object types from these, so this has to run first.
void GetInitDataFromDB() {
  Car_t* car = ShownCar();
  const s32 series = GameGetActiveSeries();
  VLResIn_t in{};
  // With no character file open there is nothing to test against, so the null makes the chooser
  // take its first choices.
  in.OnDisc = AnimIntf_Resource ? OnCharDisc : nullptr;
  in.bCreateADriver = VictoryLaneIsCreateADriver();
  if (in.bCreateADriver) {
    g_cadLooks = VLCreatedDriverAsk();
    in.uCadModel = g_cadLooks.uModel;
    in.uCadFaceId = g_cadLooks.uFace;
    in.uCadUniformId = g_cadLooks.uUniform;
  }
  in.iCrewCarType = car && car->pInfo ? car->pInfo->iCarType : 0;
  in.iCrewDriver = car ? CarGetDriverId(car) : -1;
  in.iCrewTeamSet = TeamSet(series, in.iCrewDriver);
  in.iRival = _VL_iGrudgeDriverID;
  in.iRivalTeamSet = TeamSet(series, _VL_iGrudgeDriverID);
  in.iOther = _VL_iFirstPlaceDriverID;
  in.iOtherTeamSet = TeamSet(series, _VL_iFirstPlaceDriverID);
  // The index test comes first because two missing cars would both be -1 and would compare as
  // equal.
  in.bWinnerIsShown = _VL_iFirstPlaceCar >= 0 && _VL_iFirstPlaceCar == IndexOf(car);
  VLResOut_t out;
  VLChooseResources(in, &out);
  g_state.Res = out;
  _VL_SkelResources[2] = out.Crew.uSkel;
  _VL_SkelResources[3] = out.Rival.uSkel;
  _VL_SkelResources[4] = out.Other.uSkel;
  VLCrewInitParm_t& c = _VL_Data.Crew;
  c = {};
  c.uCrewUniform = out.Crew.uUniform, c.uDriverHead = out.Crew.uHead, c.uDriverModel = out.Crew.uModel;
  c.uRivalUniform = out.Rival.uUniform, c.uRivalHead = out.Rival.uHead, c.uRivalModel = out.Rival.uModel;
  c.uOtherUniform = out.Other.uUniform, c.uOtherHead = out.Other.uHead, c.uOtherModel = out.Other.uModel;
  c.bCreated = out.bCreated;
  if (out.bCreated) c.Created = g_cadLooks;
  // Colours: the winning car's two, the rival's and the race winner's.
  const Car_t* colourCars[3] = {car, CarAt(_VL_iGrudgeCar), CarAt(_VL_iFirstPlaceCar)};
  MotObjColorInfo_t* infos[3] = {&c.CrewColors, &c.RivalColors, &c.OtherColors};
  // A missing car or missing car data gives white. The same order of shown car, rival and winner
  // must hold in both arrays above.
  for (u32 k = 0; k < 3; ++k) {
    const Car_t* cc = colourCars[k];
    for (u32 j = 0; j < 2; ++j)
      for (u32 ch = 0; ch < 3; ++ch)
        _VL_Data.aColors[k][j][ch] = cc && cc->pInfo ? f32(cc->pInfo->aColors[j * 3 + ch]) / 255.0f : 1.0f;
    // The figures take the colours by value, 0-255 as the pit crew's.
    const f32* a = _VL_Data.aColors[k][0];
    const f32* b = _VL_Data.aColors[k][1];
    *infos[k] = {1, {a[0] * 255.0f, a[1] * 255.0f, a[2] * 255.0f, 255.0f}, {b[0] * 255.0f, b[1] * 255.0f, b[2] * 255.0f, 255.0f}};
  }
  LLPropInitParm_t& p = _VL_Data.Props;
  p = {};
  p.uStageModel = 481, p.uStageTexture = 483;
  p.uStageTrackTexture = 485 + u32(QueryInt(kSqlTrackTexture.text, 0, _VL_Data.iTrackId));
  p.uGarageModel = 482, p.uGarageTexture = 484, p.uGarageTrackTexture = 0;
  _VL_Data.uLocatorModel = 733;
  _VL_Data.uFurtherModel = 740;
  u32 rm = 0, rt = 0;
  s32 third = 0;
  // A championship does not ask for the race's trophy. The ids then stay 0, and VLChooseTrophy
  // supplies the series cup, or its default outside series 0 to 3.
  if (!_VL_Data.bChampionship) TrophyMgrGetVicLaneInfo(_VL_Data.uRaceId, &rm, &rt, &third);
  VLChooseTrophy(_VL_Data.bChampionship, series, rm, rt, &p.uTrophyModel, &p.uTrophyTexture);
}

// The number of lights doubles as the day or night switch for the shadow code: four at night, one
// by day.
void InitShadowLightInfo() {
  if (TrackIsNight()) {
    const Vec3_t l[4] = {{1, 1, 3}, {-1, 1, 3}, {-1, -1, 3}, {1, -1, 3}};
    std::memcpy(_VL_Data.aShadowLights, l, sizeof l);
    _VL_Data.uNumShadowLights = 4;
  } else {
    _VL_Data.aShadowLights[0] = {1, 1, 3};
    _VL_Data.uNumShadowLights = 1;
  }
}

// Moves the race car to the origin of the stage, at rest and unrotated, and gives it back the
// looks it had when the race ended.
void InitCarData() {
  Car_t* car = ShownCar();
  if (!car) return;
  if (PhysObj_t* o = car->pPhysObj) {
    // The matrix, the three axes and the angles describe the same orientation, so they are reset
    // together.
    MatMakeUnitMatrix(&o->mOrientation);
    o->vXAxis = {1, 0, 0, 0}, o->vYAxis = {0, 1, 0, 0}, o->vZAxis = {0, 0, 1, 0};
    o->vPosition = {0, 0, 0, 0};
    o->vCenterOfMass = {0, 0, 0, 0};
    o->vMomentum = o->vAngMomentum = o->vVelocity = o->vAngVelocity = {0, 0, 0, 0};
    o->oAngles = {0, 0, 0};
  }
  if (car->pPhysObj && car->pPhysics) CARZeroSpeed(car);
  // The right-hand wheels face outwards again, as at a race's start.
  if (car->pTires) car->pTires[1].iRenderYaw = car->pTires[3].iRenderYaw = VL_RIGHT_WHEEL_YAW;
  // The stage floor, not the track, lies under the car.
  if (car->pTrackLoc) car->pTrackLoc->vGroundPlane = {0.0f, 0.0f, 1.0f, -CurScene().fGroundOffset};
  if (_VL_Data.bSaved) {
    // Hanging parts are dropped before the saved damage brings back its own.
    CarAnimClearOneCar(car);
    if (car->pDamage) *car->pDamage = _VL_Data.SavedDamage;
    if (car->pBodyDamage) *car->pBodyDamage = _VL_Data.SavedBodyDamage;
    const s32 i = car->iCarIndex;
    if (i >= 0 && i < 44) _Car_GrimeDef.afGrime[i] = _VL_Data.afGrime[0], _Car_GrimeDef.afEventGrime[i] = _VL_Data.afGrime[1];
  }
  // Equal to the car's new position, so the first speed sample does not see the jump from the
  // track to the stage as movement.
  _VL_Data.LastPos = {0, 0, 0};
  _VL_Data.fLastTime = f32(gameData.uTime) * 0.001f;
  g_shownSpeed = 0.0f;
}

// Gets the speed from how far the animation has moved the car since the last sample. Half a foot
// in 0.02 s makes 25 ft/s, which then drives the gauges and the wheel spin.
void UpdateCarSpeed() {
  Car_t* car = ShownCar();
  if (!car || !car->pPhysObj) return;
  const f32 now = f32(gameData.uTime) * 0.001f;
  const f32 dt = now - _VL_Data.fLastTime;
  // If the clock has not advanced, the last speed and sample are kept; this also avoids a division
  // by zero.
  if (dt <= 0.0f) return;
  const Vec4_t& p = car->pPhysObj->vPosition;
  const f32 dx = p.vx - _VL_Data.LastPos.vx, dy = p.vy - _VL_Data.LastPos.vy, dz = p.vz - _VL_Data.LastPos.vz;
  const f32 speed = std::sqrt(dx * dx + dy * dy + dz * dz) / dt;
  _VL_Data.LastPos = {p.vx, p.vy, p.vz};
  _VL_Data.fLastTime = now;
  g_shownSpeed = speed * VL_MPH_PER_FTS;
  // The gauges show the physics speed (ft/s) in mph: the same figure.
  if (car->pPhysics) car->pPhysics->fSpeed = speed;
  for (f32& w : car->render.afWheelSpin) w = speed * VL_WHEELSPIN_PER_FTS;
}

// Removes the effects and resets the count. The old pointers stay in the array but are not read
// again, since the count limits access.
void UnloadLocators() {
  for (u32 i = 0; i < g_numLocatorEffects; ++i)
    if (g_locatorEffects[i]) OpticsRemoveEffect(g_locatorEffects[i]);
  g_numLocatorEffects = 0;
}

// The pace car's and track's lights go first, which leaves more of the shared effect pool for the
// stage's locators. Scenes without a stage end up with no locators.
void InitOptiEffects() {
  PaceLightsUnloadOptics();
  TrackLightsUnloadOptics();
  UnloadLocators();
  if (!CurScene().bStageVisible || !AnimIntf_Resource) return;
  const u32 size = ResGetSize(AnimIntf_Resource, _VL_Data.uLocatorModel);
  if (size == 0) return;
  void* image = ResLoad(AnimIntf_Resource, _VL_Data.uLocatorModel, 1);
  if (!image) return;
  // The image holds offsets until it is relocated, so this must come before the chunk is looked
  // up.
  TMModelResRelocate(static_cast<TMHeader_t*>(image), size);
  TMModelResChunkHdr_t* chunk = nullptr;
  const u8* data = static_cast<const u8*>(
      TMModelResGetChunk(static_cast<TMHeader_t*>(image), ('L' << 24) | ('o' << 16) | ('c' << 8) | 'a', &chunk));
  VLAddLocatorEffects(data && chunk ? data : nullptr, data && chunk ? chunk->Length : 0);
  // The image can go at once, because VLAddLocatorEffects has parsed the records into its own
  // array and data is not used after it.
  ResUnLoad(AnimIntf_Resource, _VL_Data.uLocatorModel);
}

// One slot holds the music, so the previous piece is stopped before its handle is overwritten.
void StartMusic(u32 scene) {
  NSndStreamPurge(VL_MUSIC_STREAM);
  if (_VL_Data.iMusic >= 0) NSndFXStreamStop(_VL_Data.iMusic);
  _VL_Data.iMusic = NSndFXStreamStart(VLMusicEffect(scene));
}

void StopMusic() {
  if (_VL_Data.iMusic >= 0) NSndFXStreamStop(_VL_Data.iMusic);
  _VL_Data.iMusic = -1;
}

// Places the segment's actors and starts it.
void StartSegment() {
  AnmsPlayInfo_t* p = &_VL_Data.aPlay[_VL_Data.uCurSegment];
  const u32 scene = _VL_Data.aScenes[_VL_Data.uCurSegment];
  VLAnimCameraSelect(scene);
  // Camera and actors are set before the sequence starts to play below. VictoryLaneProcess calls
  // this only when the sequence has loaded, as the places come out of it.
  VLInitSeqObjsAnimInfo(p, &_VL_Data.LocalToWorld, _VL_aSceneParameters[scene].fShadowHeight);
  VLAnimCameraSetLocalToWorld(&_VL_Data.LocalToWorld);
  VLAnimPlaySequence(p);
  StartMusic(scene);
}
}  // namespace

// Builds the stage from the choice made at the end of the race. The segment index and scene matrix
// come first because later steps read them; the resource choice and lights precede the actors, and
// the actor list precedes the play records that point to it.
void VictoryLaneInit() {
  TrackObjShutdown();
  _VL_Data.uCurSegment = 0;
  _VL_Data.iMusic = -1;
  VLSceneMatrix(&_VL_Data.LocalToWorld);
  GetInitDataFromDB();
  InitShadowLightInfo();
  _VL_Data.pObjList = ObjNewList(1, 32, 0, nullptr, nullptr, 4, OBJ_PROCMODE_OBJSFIRST, -1);
  InitSeqObjs(_VL_Data.pObjList, _VL_Data.aShadowLights, _VL_Data.uNumShadowLights);
  for (u32 i = 0; i < VL_MAX_SEGMENTS; ++i) {
    AnmsPlayInfo_t& p = _VL_Data.aPlay[i];
    p = {};
    p.Speed = 60.0f;
    p.pObjList = _VL_Data.pObjList;
    p.pCar = ShownCar();
    // Segment i loads into buffer i, the one VictoryLaneAnimInit sized for its scene.
    p.Buffer = u16(i);
    p.SeqId = u16(_VL_aSceneParameters[_VL_Data.aScenes[i] < VL_NUM_SCENES ? _VL_Data.aScenes[i] : 0].uSeqId);
  }
  VLAnimCameraInit(_VL_Data.aScenes[0]);
  // Only the first sequence is loaded here; VictoryLaneProcess loads the next one when a segment
  // ends.
  if (_VL_Data.uNumSegments > 0) VLAnimLoadSequence(&_VL_Data.aPlay[0]);
  InitCarData();
  VLLightInit();
  static const VLLightBBox_t kBoxes[2] = {{{50, -15, 24}, {55, -10, 25}}, {{55, -5, 29}, {65, 5, 31}}};
  for (const VLLightBBox_t& b : kBoxes) VLLightAddNewBBox(&b);
  const Vec3_t target = {23.0f, -5.69f, 5.0f};
  VLLightSetTargetPos(&target);
  VLLightSetGenerateState(0);
  InitOptiEffects();
  _VL_bUserButtonThrough = 0;
  // Until this is set, VictoryLaneProcess and VictoryLaneDraw return at once.
  _VL_Data.bActive = 1;
  // A scripted ceremony starts with no menu answered: the race's results
  // screen, opened as the race ended, is put away as the player's choice
  // from it would have.
  if (g_scripted && VuiIsStarted()) IvoxCallFunction("_global.IGMenuHide", nullptr, nullptr, 0);
  g_scripted = false;
  ResTrackLabel("VictoryLaneEnd");
  TransitionBegin(2);
  PublishState();
}

// Sequences are shut down before the actors and list they refer to, and the list goes after its
// objects. Clearing bActive at the end stops further processing and drawing.
void VictoryLaneShutdown() {
  VLLightSetGenerateState(2);
  VLLightShutdown();
  UnloadLocators();
  StopMusic();
  for (AnmsPlayInfo_t& p : _VL_Data.aPlay) VLAnimShutdownSequence(&p);
  VLAnimCameraShutdown();
  ShutdownSeqObjs();
  if (_VL_Data.pObjList) ObjDelList(_VL_Data.pObjList);
  _VL_Data.pObjList = nullptr;
  // The ceremony's own record of the shown driver, never the car's player
  // slot, which the post-race stage still reads.
  g_shownPlayer = 255;
  g_shownDriver = -1;
  _VL_Data.iCar = -1;
  _VL_Data.bCanPlay = 0;
  _VL_Data.bActive = 0;
  PublishState();
}

// Runs one frame and then moves the flow on. A segment starts when its sequence has loaded and
// ends when it is done, skipped or unable to load. After the last segment the group goes to its
// shutdown stage, which hands control back to the race group.
void VictoryLaneProcess(s32 stage) {
  if (!_VL_Data.bActive) return;
  RaceLoopVicLaneRender();
  RaceManagerVictoryLaneProcess();
  EnvProcess(0, RaceManagerGetProcessedTicks(1));
  CamGameProcess();
  if (NSndGameIsActive()) NSndGameUpdate(f32(RaceManagerGetProcessedTicks(0)));
  InputMgrDeviceScan();
  InputMgrInputScan();
  UpdateCarSpeed();
  RaceLoopVicLaneRenderEnd();
  if (stage >= FS_VICTORYLANE_ANIM_SEG_1 && stage <= FS_VICTORYLANE_ANIM_SEG_3) {
    AnmsPlayInfo_t* p = &_VL_Data.aPlay[_VL_Data.uCurSegment];
    bool failed = false;
    if (p->State == ANMS_LOADING) {
      if (AnmsIsCurSeqLoaded(p))
        StartSegment();
      else if (!AnmsIsLoading(p))
        failed = true;  // a sequence that cannot load ends its segment at once
    }
    if (_VL_bUserButtonThrough) {
      NSndStreamPurge(VL_MUSIC_STREAM);
      StopMusic();
    }
    // The three endings share one path, so a skip or a failed load still advances to the next
    // segment or to the shutdown.
    if (p->State == VLANIM_STATE_DONE || _VL_bUserButtonThrough || failed) {
      if (failed) GSLog("victory lane: scene %u cannot load, its segment ends", unsigned(_VL_Data.aScenes[_VL_Data.uCurSegment]));
      _VL_bUserButtonThrough = 0;
      if (_VL_Data.uCurSegment + 1 >= _VL_Data.uNumSegments) {
        ParticlesSetFrozen(0);
        flowManager.QueueTransition(FG_VICTORY_LANE, FS_VICTORYLANE_SHUTDOWN_STATE);
      } else {
        // The finished sequence is shut down before the index moves on, while p and the index
        // still mean the same segment.
        VLAnimShutdownSequence(p);
        ++_VL_Data.uCurSegment;
        VLAnimLoadSequence(&_VL_Data.aPlay[_VL_Data.uCurSegment]);
        // This relies on the segment stages having consecutive numbers. With two segments, the
        // first queues stage 2 and the second queues the shutdown.
        flowManager.QueueTransition(FG_VICTORY_LANE, stage + 1);
      }
    }
  } else if (stage == FS_VICTORYLANE_SHUTDOWN_STATE) {
    flowManager.QueueTransition(FG_RACE, FS_RACE_VICTORYLANE_QUIT);
  }
  PublishState();
}

// The credits variant of the frame: it keeps drawing, sound and input going without segments or
// car movement. The init stage opens the credits screen and moves on by itself, while the process
// stage waits for a transition from elsewhere.
void VictoryLaneEndCreditsProcess(s32 stage) {
  RaceLoopVicLaneRender();
  if (NSndGameIsActive()) NSndGameUpdate(1.0f);
  InputMgrDeviceScan();
  InputMgrInputScan();
  RaceLoopVicLaneRenderEnd();
  if (stage == FS_VICTORYLANE_END_GAME_INIT) {
    MsgCreditsToEnterFromEndGame();
    if (VuiIsStarted()) {
      IvoxCallFunction("_global.CutSceneHideComponents", nullptr, nullptr, 0);
      VuiLoad("screens/temp/Credits", "_level9");
    }
    flowManager.QueueTransition(FG_VICTORY_LANE, FS_VICTORYLANE_END_GAME_PROCESS);
  } else if (stage == FS_VICTORYLANE_END_GAME_SHUTDOWN) {
    flowManager.QueueTransition(FG_VICTORY_LANE, FS_VICTORYLANE_SHUTDOWN_STATE);
  }
}

// Stops the music but leaves the actors and bActive as they are; VictoryLaneShutdown releases
// them.
void VictoryLaneCleanup() {
  VLLightSetGenerateState(1);
  StopMusic();
  PublishState();
}

void VictoryLaneDraw() {
  if (!_VL_Data.bActive || !_VL_Data.pObjList) return;
  ObjProcessListFunc(_VL_Data.pObjList, 0, 3);
  LLVLStageRender();
}

// Accepts the two skip commands from the shown player's controller only. It just sets the flag,
// and VictoryLaneProcess acts on it in its segment stages.
void VictoryLaneInputHandler(u32 channel, u32 command, f32) {
  if (command != VL_SKIP_COMMAND_A && command != VL_SKIP_COMMAND_B) return;
  if (!ShownCar() || g_shownPlayer < 0 || g_shownPlayer > 3) return;
  if (InputMgrGetPlayerFromChannel(s32(channel)) != g_shownPlayer) return;
  _VL_bUserButtonThrough = 1;
  PublishState();
}

Car_t* VictoryLaneGetWinningCar() { return ShownCar(); }
void VictoryLaneGetDriverData(s32* player, s32* driverId) {
  if (player) *player = g_shownPlayer;
  if (driverId) *driverId = g_shownDriver;
}
u32 VictoryLaneGetCurrentScene() { return _VL_Data.aScenes[_VL_Data.uCurSegment < VL_MAX_SEGMENTS ? _VL_Data.uCurSegment : 0]; }
u8 VictoryLaneIsCarVisible() { return CurScene().bCarVisible; }
u8 VictoryLaneIsStageVisible() { return CurScene().bStageVisible; }
// Either sign is enough: the reserved driver id or car type 3. With nobody shown the answer is 0.
u8 VictoryLaneIsCreateADriver() {
  const Car_t* car = ShownCar();
  return car && (CarGetDriverId(car) == VL_CAD_DRIVER_ID || (car->pInfo && car->pInfo->iCarType == 3));
}
VLCreatedLooks_t VLCreatedDriverAsk() {
  VLCreatedLooks_t l{};
  l.uModel = CreateADriverGetBackendModelResID();
  l.uFace = CreateADriverGetFaceID();
  l.uHead = CreateADriverGetHead();
  l.uBody = CreateADriverGetBodySize();
  l.uHat = CreateADriverGetBackendHat();
  l.uShades = CreateADriverGetShades();
  l.uUniform = CreateADriverGetUniformID();
  return l;
}
u16 VictoryLaneGetRaceId() { return _VL_Data.uRaceId; }
u8 VictoryLaneIsRaceGirlInScenes() { return 0; }
u32 VictoryLaneSkeleton(u32 slot) { return slot < 5 ? _VL_SkelResources[slot] : 0; }
const VLState_t* VictoryLaneGetState() { return &g_state; }
// Replaces the stage's locator lights with those in the data; null data just removes the old ones.
// It returns the number of records parsed, which is higher than g_numLocatorEffects if an effect
// could not be added.
u32 VLAddLocatorEffects(const u8* data, u32 length) {
  UnloadLocators();  // one set at a time: the record holds kMaxLocators
  VLLocator_t locs[kMaxLocators];
  // The locators share the effect pool with the rest of the race: bounded by
  // what is left of it.
  const u32 free = kOpticsMaxEffects > OpticsGetNumInUse() ? kOpticsMaxEffects - OpticsGetNumInUse() : 0;
  const u32 cap = free < kMaxLocators ? free : kMaxLocators;
  const u32 n = data ? VLParseLocators(data, length, locs, cap) : 0;
  Mat_t m;
  VLSceneMatrix(&m);
  for (u32 i = 0; i < n; ++i) {
    OpticalEffectParmBlock block;
    OpticsCopyEffectParmBlock(&block, &OPTICS_PARM_EFFECT_LIGHT);
    const Vec3_t fwd = {0, 0, 1};
    Vec3_t dir;
    // A light faces along +Z at zero angles. The locator's rotation is applied in the scene's
    // axes, and the matrix below then turns the result into the world's.
    Vec3RotateZYX(&dir, &fwd, locs[i].aRot[2], locs[i].aRot[1], locs[i].aRot[0]);
    const Vec3_t& p = locs[i].Pos;
    block.vPos = {m.m[0] * p.vx + m.m[1] * p.vy + m.m[2] * p.vz, m.m[4] * p.vx + m.m[5] * p.vy + m.m[6] * p.vz,
                  m.m[8] * p.vx + m.m[9] * p.vy + m.m[10] * p.vz};
    block.vDir = {m.m[0] * dir.vx + m.m[1] * dir.vy + m.m[2] * dir.vz, m.m[4] * dir.vx + m.m[5] * dir.vy + m.m[6] * dir.vz,
                  m.m[8] * dir.vx + m.m[9] * dir.vy + m.m[10] * dir.vz};
    // Effects that fail are left out, so the stored ones stay packed from 0. The cap on n keeps
    // the index below kMaxLocators.
    if (OpticalEffect_T* e = OpticsAddEffect(&block)) g_locatorEffects[g_numLocatorEffects++] = e;
  }
  return n;
}
void VLRemoveLocatorEffects() { UnloadLocators(); }
f32 VictoryLaneGetShownSpeed() { return g_shownSpeed; }
void VictoryLaneInitCarData() { InitCarData(); }
void VictoryLaneUpdateCarSpeed() { UpdateCarSpeed(); }
