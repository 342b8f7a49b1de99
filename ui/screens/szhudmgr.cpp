// The speed-zone medal bar: the score placed on a scale with bronze, silver
// and gold marks, computed once when the HUD starts.
#include <cmath>
#include <cstdio>

#include "game/modes/stylepoints.h"
#include "game/modes/szscenario.h"
#include "game/race/gauges.h"
#include "ui/host/fenramessage.h"
#include "ui/runtime/ivox.h"

namespace {
// The marks and sizes are fixed by Init and sent by Update; -1 is the state after Reset, before
// any Init.
s32 _SZHudMgr_iMode = -1;
s32 _SZHudMgr_eGoalType = -1;
f32 _SZHudMgr_fBronze = -1.0f, _SZHudMgr_fSilver = -1.0f, _SZHudMgr_fGold = -1.0f, _SZHudMgr_fMax = -1.0f;
f32 _SZHudMgr_fGoldPerc = -1.0f, _SZHudMgr_fGoldSize = -1.0f, _SZHudMgr_fBronzeSize = -1.0f;
f32 _SZHudMgr_fBronzePerc = -1.0f, _SZHudMgr_fSilverPerc = -1.0f;

// HUD mode by scenario type 0..4.
constexpr s32 kModes[] = {11, 10, 13, 12, 14};

// A bar that cannot be computed (a zero span or a zero bronze time) puts
// every value at 0.
f32 Finite(f32 v) { return std::isfinite(v) ? v : 0.0f; }
// Places points on a line where bronze is 0 and the fourth goal is 100. With bronze 1000 and the
// fourth goal 5000, 4000 points lie at 75. Scores outside that range are not clamped.
f32 ValuePerc(f32 points) {
  const f32 span = _SZHudMgr_fMax - _SZHudMgr_fBronze;
  if (span == 0.0f) return 0.0f;
  return Finite((points - _SZHudMgr_fBronze) / span * 100.0f);
}
// Less time is better here, so the scale runs backwards and by the cube: bronze is 0 and no time
// at all is 100. With bronze 60 and a time of 30 it gives 100 - 100 * 27000 / 216000 = 87.5.
f32 TimePerc(f32 t) {
  const f32 b3 = _SZHudMgr_fBronze * _SZHudMgr_fBronze * _SZHudMgr_fBronze;
  if (b3 == 0.0f) return 0.0f;
  return Finite(100.0f - 100.0f * (t * t * t) / b3);
}
f32 Perc(f32 v) { return _SZHudMgr_eGoalType == 1 ? TimePerc(v) : ValuePerc(v); }
}  // namespace

void SZHudMgr_Reset() {
  _SZHudMgr_iMode = -1;
  _SZHudMgr_eGoalType = -1;
  _SZHudMgr_fBronze = _SZHudMgr_fSilver = _SZHudMgr_fGold = _SZHudMgr_fMax = -1.0f;
  _SZHudMgr_fGoldPerc = _SZHudMgr_fGoldSize = _SZHudMgr_fBronzeSize = -1.0f;
  _SZHudMgr_fBronzePerc = _SZHudMgr_fSilverPerc = -1.0f;
}

SZHudState_t SZHudMgr_GetState() {
  return {_SZHudMgr_iMode,   _SZHudMgr_eGoalType, _SZHudMgr_fBronze,   _SZHudMgr_fSilver,    _SZHudMgr_fGold,
          _SZHudMgr_fMax,    _SZHudMgr_fGoldPerc, _SZHudMgr_fGoldSize, _SZHudMgr_fBronzeSize};
}

// Needs the scenario to exist already. Without one, or with one based on neither points nor time,
// the sizes stay 0 and the goal type is left as it was.
void SZHudMgr_Init() {
  _SZHudMgr_fGold = _SZHudMgr_fSilver = _SZHudMgr_fBronze = 0.0f;
  _SZHudMgr_fGoldSize = _SZHudMgr_fBronzeSize = 0.0f;
  _SZHudMgr_fGoldPerc = _SZHudMgr_fBronzePerc = _SZHudMgr_fSilverPerc = 0.0f;
  SZScenarioC* sz = SZScenario_pObj;
  if (!sz) return;
  const s32 type = sz->GetScenarioType();
  if (type >= 0 && type < 5) _SZHudMgr_iMode = kModes[type];
  if (sz->IsPointsBased()) {
    _SZHudMgr_eGoalType = 0;
    _SZHudMgr_fGold = f32(sz->GetGoalPoints(SZ_MEDAL_GOLD));
    _SZHudMgr_fSilver = f32(sz->GetGoalPoints(SZ_MEDAL_SILVER));
    _SZHudMgr_fBronze = f32(sz->GetGoalPoints(SZ_MEDAL_BRONZE));
    _SZHudMgr_fMax = f32(sz->GetGoalPoints(SZ_MEDAL_FOURTH));
  } else if (sz->IsTimeBased()) {
    _SZHudMgr_eGoalType = 1;
    _SZHudMgr_fGold = sz->GetGoalTime(SZ_MEDAL_GOLD);
    _SZHudMgr_fSilver = sz->GetGoalTime(SZ_MEDAL_SILVER);
    _SZHudMgr_fBronze = sz->GetGoalTime(SZ_MEDAL_BRONZE);
    _SZHudMgr_fMax = sz->GetGoalTime(SZ_MEDAL_FOURTH);
  } else {
    return;
  }
  // Perc reads the goal type, bronze and the fourth goal, so those must be set before this.
  _SZHudMgr_fGoldPerc = Perc(_SZHudMgr_fGold);
  // The gold part runs from its mark to the right end: a mark at 75 leaves 25.
  _SZHudMgr_fGoldSize = 100.0f - _SZHudMgr_fGoldPerc;
  // Bronze sits at 0, so silver's position is also the width of the bronze part.
  _SZHudMgr_fBronzeSize = Perc(_SZHudMgr_fSilver);
}

void SZHudMgr_Update(const FenraMessage&, FenraMessage* out) {
  if (!out) return;
  SZScenarioC* sz = SZScenario_pObj;
  out->AddInt(_SZHudMgr_iMode);
  // Sent cut to four decimals, and kept so.
  const f32 scaled = Finite(_SZHudMgr_fGoldSize * 10000.0f);
  // Converting a float outside the s32 range is undefined, so the ends are pinned first;
  // 2147483520 is the largest float below 2^31.
  const s32 cut = scaled >= 2147483520.0f ? 2147483647 : scaled <= -2147483648.0f ? s32(-2147483647 - 1) : s32(scaled);
  _SZHudMgr_fGoldSize = f32(cut) * 0.0001f;
  out->AddFloat(_SZHudMgr_fGoldSize);
  out->AddFloat(_SZHudMgr_fBronzeSize);
  char value[32] = "0";
  f32 pos = 0.0f;
  if (sz && sz->IsPointsBased()) {
    pos = ValuePerc(f32(sz->GetPoints()));
    std::snprintf(value, sizeof value, "%i", int(sz->GetPoints()));
  } else if (sz && sz->IsTimeBased()) {
    const f32 t = sz->GetTime();
    pos = TimePerc(t);
    char text[kUISTimeTextSize];
    UISUtils_FormatTimeString(t, text);
    // The time formatter drops the sign, so it is put back here.
    std::snprintf(value, sizeof value, t < 0.0f ? "-%s" : "%s", text);
  }
  out->AddFloat(pos);
  out->AddStringCopy(value);
  // Holds six characters and the terminator; a longer text is cut.
  char length[7] = {};
  if (sz) std::snprintf(length, sizeof length, "%s", sz->LengthText());
  out->AddStringCopy(length);
  const s32 medal = sz ? sz->GetMedalLevel() : 0;
  out->AddStringCopy(medal == 1 ? "Bronze" : medal == 2 ? "Silver" : medal == 3 ? "Gold" : "None");
}

void SZHudMgr_HintPenalty() { IvoxCallFunction("_global/SZPenalty", nullptr, nullptr, 0); }
