// Draft sharing: per local player a share meter and an intimidate meter that
// fill while the player drafts, partnerships started by the buttons, and the
// respect the partner gains or loses for the player meanwhile.
#include "game/race/sharedraft.h"

#include "Source/Common/Memory/mem.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/ai/aicore.h"
#include "game/ai/aiservices.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/career.h"
#include "game/modes/speedzone.h"
#include "game/race/blackflag_local.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/sharedraft_local.h"
#include "game/race/stylepointsig.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/carphys.h"

namespace {
// select 'LDMS' into :f32 and 'PMDS' into :u8 and 'RCDS' into :f32 from 'RPDS' where 'NLRS' = :u32
constexpr char kSqlBonus[] =
    "\x91"" 'LDMS' \x97"" \x86"" \xB8"" 'PMDS' \x97"" \x83"" \xB8"" 'RCDS' \x97"" \x86"" \x96"" 'RPDS' \x94"" 'NLRS' = \x85""";
// select 'PMDS' into :u8 and 'RCDS' into :f32 and 'PDDS' into :f32 from 'LPDS' where 'FIDS' = :i32
constexpr char kSqlPenalty[] =
    "\x91"" 'PMDS' \x97"" \x83"" \xB8"" 'RCDS' \x97"" \x86"" \xB8"" 'PDDS' \x97"" \x86"" \x96"" 'LPDS' \x94"" 'FIDS' = \x82""";

// Loss per update, so a full meter takes about 180 updates to empty.
constexpr f32 _ShareDraft_fDecreaseRate = 1.0f / 180.0f;
// Indexed by the partner's rating, 0 to 100 scaled to 0 to 9. The higher the rating already is,
// the larger the share of the points that counts.
constexpr f32 _ShareDraft_RespectCurve[10] = {0.2f, 0.4f, 0.5f, 0.6f, 0.6f, 0.7f, 0.8f, 0.8f, 0.9f, 1.0f};
constexpr f32 _ShareDraft_CareerRespectCurve[10] = {0.1f, 0.3f, 0.5f, 0.5f, 0.5f, 0.7f, 0.7f, 0.8f, 0.8f, 1.0f};
constexpr f32 _ShareDraft_afDraftVsRespectCurve_Cooperation[10] = {0.1f, 0.2f, 0.2f, 0.2f, 0.3f,
                                                                   0.4f, 0.5f, 0.8f, 0.9f, 1.0f};
// Negative, as intimidation lowers the rating. The first entries are so small that the result
// truncates to 0, so a weak draft costs no respect.
constexpr f32 _ShareDraft_afDraftVsRespectCurve_Intimidation[10] = {-1e-8f, -1e-7f, -1e-6f, -1e-5f, -0.001f,
                                                                    -0.01f, -0.1f,  -0.4f,  -0.7f,  -1.0f};
// This and the four tables below are indexed by HV, 0 to 6. The middle entry 3 is neutral, and it
// is the one used outside a career.
constexpr f32 _ShareDraft_aCareerRespectModifier[7] = {1.09f, 1.06f, 1.03f, 1.0f, 1.03f, 1.06f, 1.09f};
// A higher index makes sharing easier, down to no minimum at 6; the intimidate table is its mirror
// image.
constexpr f32 _ShareDraft_aMinDraftToShareDraftInCareer[7] = {0.5f, 0.5f, 0.5f, 0.5f, 0.35f, 0.2f, 0.0f};
constexpr f32 _ShareDraft_aMinDraftToIntimidateInCareer[7] = {0.0f, 0.2f, 0.35f, 0.5f, 0.5f, 0.5f, 0.5f};
// Gain per update: index 6 fills the share meter in about 90 updates, index 3 in about 180. The
// intimidate rates run the other way.
constexpr f32 _ShareDraft_aCareerShareDraftMeterRates[7] = {1.0f / 180, 1.0f / 180, 1.0f / 180, 1.0f / 180,
                                                            1.0f / 150, 1.0f / 120, 1.0f / 90};
constexpr f32 _ShareDraft_aCareerIntimidateMeterRates[7] = {1.0f / 90,  1.0f / 120, 1.0f / 150, 1.0f / 180,
                                                            1.0f / 180, 1.0f / 180, 1.0f / 180};

ShareDraftModuleData_t& M = _ShareDraft_ModuleData;

// Set when a scenario supplied its own values, so that _ShareDraftInitConstants does not overwrite
// them. ShareDraftShutdown clears them.
u8 _ShareDraft_bUseExternalBonusParams = 0, _ShareDraft_bUseExternalPenaltyParams = 0,
   _ShareDraft_bUseExternalTweakParams = 0;
// One timer and one mode serve all local players; -1 means no time is being taken.
f32 _ShareDraft__fDraftTimer = -1.0f;
s32 _ShareDraft__eDraftMode = 0;

f32 Now() { return f32(gameData.uTime) * 0.001f; }
// 0.0 stands for a timer that is not running, so a start at exactly time 0 is stored as 1.0.
f32 _TimerBegin() {
  const f32 now = Now();
  return now == 0.0f ? 1.0f : now;
}
bool _TimerExpired(f32 start, f32 interval) { return Now() - start > interval; }

bool InCareer() { return flowManager.IsGroupStarted(FG_CAREER) != 0; }
bool Computer(const Car_t* car) { return car->cPlayerIndex == -1 || car->cPlayerIndex == -2; }

// The public calls get their player through this. Null covers a race without draft sharing as well
// as a player number out of range.
ShareDraftPlayerStatus_t* Status(s32 player) {
  if (!M.initialised || !_ShareDraft_pPlayerStatus || player < 0 || player >= M.localPlayers) return nullptr;
  return &_ShareDraft_pPlayerStatus[player];
}

// The part of the draft that comes from pushing is taken out: strength 0.8 with a push share of
// 0.25 gives 0.6.
f32 DraftLevel(const Car_t* car) {
  const CarPhysics_t* p = car->pPhysics;
  return p ? p->fDraftStrength * (1.0f - p->fDraftPushShare) : 0.0f;
}
u8 DraftLeader(const Car_t* car) { return car->pPhysics ? car->pPhysics->uDraftLeader : 255; }

// Shifts a career level centred on 0 to a table index centred on 3. HV clamps the stored value
// before it is used as an index.
s8 _ShareDraftGetHeroVillianIndex() { return s8(InCareer() ? CareerPlayerLevelGetHvsV() + 3 : 3); }
s32 HV(const ShareDraftPlayerStatus_t& s) { return s.heroVillain < 0 ? 0 : s.heroVillain > 6 ? 6 : s.heroVillain; }
f32 _ShareDraftMinDraftToShareDraft(const ShareDraftPlayerStatus_t& s) {
  return InCareer() ? _ShareDraft_aMinDraftToShareDraftInCareer[HV(s)] : 0.0f;
}
f32 _ShareDraftMinDraftToIntimidate(const ShareDraftPlayerStatus_t& s) {
  return InCareer() ? _ShareDraft_aMinDraftToIntimidateInCareer[HV(s)] : 0.0f;
}

// Reports the elapsed time under the current mode and stops the timer, so it has to run before
// either is overwritten. A second call does nothing.
void CloseDraftingTime() {
  if (_ShareDraft__fDraftTimer > 0.0f) {
    if (StylePointsManagerC* bank = StylePointsManagerC::Instance())
      bank->SetDraftingTime(_ShareDraft__eDraftMode == SHAREDRAFT_INTIMIDATE, Now() - _ShareDraft__fDraftTimer);
    _ShareDraft__fDraftTimer = -1.0f;
  }
}

void _ShareDraftResetPlayerStatus(s32 p, u8 setHeroVillain) {
  ShareDraftPlayerStatus_t& s = _ShareDraft_pPlayerStatus[p];
  // Saved because the next line wipes the whole record; a reset during the race keeps the index
  // read at the start.
  const s8 hv = s.heroVillain;
  s = ShareDraftPlayerStatus_t{};
  s.heroVillain = setHeroVillain ? _ShareDraftGetHeroVillianIndex() : hv;
  GaugesMgr_EndShareDraft(p);
  CloseDraftingTime();
}

bool _ShareDraftShouldInit() {
  switch (RSGetRaceType()) {
    case 0:
    case 2:
    case 3:
    case 5: return true;
    case 7: return SZScenarioGetScenarioType() == 1;
    default: return false;
  }
}

void _ShareDraftInitConstants() {
  // A season shares the career respect curve, but the meter rates and minimum drafts look at the
  // career group alone.
  const bool career = InCareer() || flowManager.IsGroupStarted(FG_SEASON);
  M.respectCurve = career ? _ShareDraft_CareerRespectCurve : _ShareDraft_RespectCurve;
  M.respectCurveLength = 10;
  if (!_ShareDraft_bUseExternalBonusParams)
    QDbCompilePerformOp(nullptr, kSqlBonus, &M.bonusMinDraft, &M.bonusPoints, &M.bonusInterval,
                        u32(GameGetRaceLength()));
  if (!_ShareDraft_bUseExternalPenaltyParams)
    QDbCompilePerformOp(nullptr, kSqlPenalty, &M.penaltyPoints, &M.penaltyInterval, &M.penaltyFactor,
                        s32(GameGetDifficultySetting() & 255));
  if (!_ShareDraft_bUseExternalTweakParams) M.respectTweak = M.draftTweak = 1.0f;
}

s8 _ShareDraftApplyRatingChange(Car_t* partner, Car_t* car, s8 change) {
  return AIRPUpdateRating(partner, car, change, 2);
}

// Follows the car whose draft the player is in. A change of leader costs each meter one step
// instead of emptying it, so a player can move from one car to another and keep nearly all of the
// charge.
void _ShareDraftUpdateDraftPartners() {
  for (s32 p = 0; p < M.localPlayers; ++p) {
    ShareDraftPlayerStatus_t& s = _ShareDraft_pPlayerStatus[p];
    const u8 leader = DraftLeader(&cars[p]);
    // 255 means no leader, which matches having no partner.
    const bool same = s.draftPartner ? CarGetIndex(s.draftPartner) == leader : leader == 255;
    if (same) continue;
    s.draftPartner = leader == 255 || leader >= CAR_MAX ? nullptr : &cars[leader];
    s.shareMeter = s.shareMeter - _ShareDraft_fDecreaseRate < 0.0f ? 0.0f : s.shareMeter - _ShareDraft_fDecreaseRate;
    s.intimidateMeter =
        s.intimidateMeter - _ShareDraft_fDecreaseRate < 0.0f ? 0.0f : s.intimidateMeter - _ShareDraft_fDecreaseRate;
  }
}

void Drain(f32* meter) {
  *meter = *meter - _ShareDraft_fDecreaseRate < 0.0f ? 0.0f : *meter - _ShareDraft_fDecreaseRate;
}

void _ShareDraftUpdateMeters() {
  const bool career = InCareer();
  for (s32 p = 0; p < M.localPlayers; ++p) {
    ShareDraftPlayerStatus_t& s = _ShareDraft_pPlayerStatus[p];
    const f32 d = DraftLevel(&cars[p]);
    // While a partnership runs its meter is held full and the other empty, whatever the draft
    // does.
    if (s.activePartner) {
      const bool share = s.mode == SHAREDRAFT_SHARE;
      s.shareMeter = share ? 1.0f : 0.0f;
      s.intimidateMeter = share ? 0.0f : 1.0f;
    } else if (s.draftPartner) {
      // Both meters can fill in the same update, as each has its own minimum. Outside a career any
      // draft above 0 counts, and the share meter needs about 120 updates, the intimidate meter
      // about 180.
      if (d > _ShareDraftMinDraftToShareDraft(s))
        s.shareMeter += career ? _ShareDraft_aCareerShareDraftMeterRates[HV(s)] : 1.0f / 120.0f;
      else Drain(&s.shareMeter);
      if (d > _ShareDraftMinDraftToIntimidate(s))
        s.intimidateMeter += career ? _ShareDraft_aCareerIntimidateMeterRates[HV(s)] : 1.0f / 180.0f;
      else Drain(&s.intimidateMeter);
      // The clamp must land on exactly 1.0, because ShareDraftBtnPressed tests for equality.
      if (s.shareMeter > 1.0f) s.shareMeter = 1.0f;
      if (s.intimidateMeter > 1.0f) s.intimidateMeter = 1.0f;
    } else {
      Drain(&s.shareMeter);
      Drain(&s.intimidateMeter);
    }
  }
}

void _ShareDraftUpdateInsideDraftRespectChange(ShareDraftPlayerStatus_t& s, Car_t* car, Car_t* partner) {
  const f32 d = DraftLevel(car);
  // Too weak a draft restarts the interval and drops the average, so only an unbroken stretch
  // above the minimum earns a change. -1 marks an average with no sample yet.
  if (d < M.bonusMinDraft) {
    s.bonusTimer = Now();
    s.averagedDraft = -1.0f;
    return;
  }
  if (s.bonusTimer == 0.0f) s.bonusTimer = _TimerBegin();
  if (!_TimerExpired(s.bonusTimer, M.bonusInterval)) {
    // Each sample moves the average halfway: 0.6 followed by 0.8 gives 0.7, so recent updates
    // weigh most.
    s.averagedDraft = s.averagedDraft == -1.0f ? d : s.averagedDraft + (d - s.averagedDraft) * 0.5f;
    return;
  }
  if (Computer(partner)) {
    const f32 lo = M.bonusMinDraft;
    s32 draftIndex = 9;
    // A minimum of 1.0 or more leaves no range to divide: only a full draft
    // gets here, and it counts as full.
    if (1.0f - lo > 0.0f) {
      f32 a = s.averagedDraft < lo ? lo : s.averagedDraft > 1.0f ? 1.0f : s.averagedDraft;
      // Spreads the range from the minimum to 1.0 over the ten curve entries, rounded to the
      // nearest. A minimum of 0.4 and an average of 0.8 give 6 + 0.5, so index 6.
      draftIndex = s32((a - lo) * 9.0f / (1.0f - lo) + 0.5f);
      if (draftIndex < 0) draftIndex = 0;
      if (draftIndex > 9) draftIndex = 9;
    }
    // Truncates where the draft index rounds: a rating of 50 gives 4.5 and index 4.
    s32 respectIndex = s32(f32(AIRPGetRating(partner, car)) / 100.0f * f32(M.respectCurveLength - 1));
    if (respectIndex < 0) respectIndex = 0;
    if (respectIndex > 9) respectIndex = 9;
    const f32* curve = s.mode == SHAREDRAFT_SHARE ? _ShareDraft_afDraftVsRespectCurve_Cooperation
                                                  : _ShareDraft_afDraftVsRespectCurve_Intimidation;
    // With 20 points, draft index 6 in share mode, a rating of 100 and the other factors at 1.0,
    // the change is 20 * 0.5 = 10.
    f32 value = f32(M.bonusPoints) * curve[draftIndex];
    value *= M.draftTweak;
    value *= M.respectCurve[respectIndex];
    value *= M.respectTweak;
    value *= _ShareDraft_aCareerRespectModifier[HV(s)];
    // Sharing earns at least one point per completed interval. The limits of 127 either way keep
    // the cast to s8 in range.
    if (s.mode == SHAREDRAFT_SHARE) value = value < 1.0f ? 1.0f : value;
    else value = value < -127.0f ? -127.0f : value;
    if (value > 127.0f) value = 127.0f;
    const s8 applied = _ShareDraftApplyRatingChange(partner, car, s8(s32(value)));
    // Counts what the rating call returned, not what was asked for, so that penalties take back
    // only respect really gained. The total stays within 0 to 100.
    s32 gain = s.accumulatedGain + applied;
    s.accumulatedGain = gain < 0 ? 0 : gain > 100 ? 100 : gain;
  }
  // The current draft becomes the first sample of the next interval. This also happens for a
  // partner that is not computer-driven, whose rating is left alone.
  s.averagedDraft = d;
  s.bonusTimer = _TimerBegin();
}

void _ShareDraftUpdateOutsideDraftRespectChange(ShareDraftPlayerStatus_t& s, Car_t* car, Car_t* partner) {
  if (s.accumulatedGain <= 0 || !_TimerExpired(s.penaltyTimer, M.penaltyInterval) || s.mode != SHAREDRAFT_SHARE) return;
  const s32 step = M.penaltyPoints;
  // Never takes more than was gained: with a gain of 3 and a step of 5 the change is -3.
  const s32 change = -(s.accumulatedGain < step ? s.accumulatedGain : step);
  const s8 applied = _ShareDraftApplyRatingChange(partner, car, s8(change));
  // The applied change is negative, so this lowers the gain; at 0 the penalties end.
  s.accumulatedGain += applied;
  s.penaltyTimer = _TimerBegin();
}

void _ShareDraftUpdateMsgState(Car_t* car, s32 p) {
  const ShareDraftPlayerStatus_t& s = _ShareDraft_pPlayerStatus[p];
  // With no mode running the threshold is 1.0, so the message needs a draft above that.
  const f32 threshold = s.mode == SHAREDRAFT_SHARE        ? _ShareDraftMinDraftToShareDraft(s)
                        : s.mode == SHAREDRAFT_INTIMIDATE ? _ShareDraftMinDraftToIntimidate(s)
                                                          : 1.0f;
  const s32 state = RMOGetCarState(p) == AI_STATE_PLAYERCONTROL && DraftLeader(car) != 255 && DraftLevel(car) > threshold;
  GaugesMgr_SetDraftingMsgState(p, state);
}

void ProcessDraft(u8 drafting) {
  if (StylePointsIGMgrC* sp = StylePointsIGMgrC::Instance()) sp->ProcessDraft(drafting);
}
}  // namespace

ShareDraftModuleData_t _ShareDraft_ModuleData = {0, -1, 0.0f, 0, 0.0f, nullptr, 10, 1.0f, 1.0f, 0, 0.0f, 0.0f};
ShareDraftPlayerStatus_t* _ShareDraft_pPlayerStatus = nullptr;

void ShareDraftInit() {
  M.initialised = _ShareDraftShouldInit() ? 1 : 0;
  if (!M.initialised) return;
  M.localPlayers = s8(GameGetNumPlayersLocal() < 0 ? 0 : GameGetNumPlayersLocal() > 4 ? 4 : GameGetNumPlayersLocal());
  // Room for at least one record, so that no local players does not lead to a request for zero
  // bytes.
  const u32 bytes = u32(sizeof(ShareDraftPlayerStatus_t) * (M.localPlayers ? M.localPlayers : 1));
  _ShareDraft_pPlayerStatus = static_cast<ShareDraftPlayerStatus_t*>(MemAllocMem(bytes, 0, 0));
  if (!_ShareDraft_pPlayerStatus) {
    M.initialised = 0;
    return;
  }
  for (s32 p = 0; p < M.localPlayers; ++p) {
    // The memory comes raw from the allocator, and the reset below reads heroVillain before
    // replacing it, so the record needs valid values first.
    _ShareDraft_pPlayerStatus[p] = ShareDraftPlayerStatus_t{};
    _ShareDraftResetPlayerStatus(p, 1);
  }
  _ShareDraftInitConstants();
  _ShareDraft__fDraftTimer = -1.0f;
}

void ShareDraftShutdown() {
  if (M.initialised && _ShareDraft_pPlayerStatus) {
    MemFree(_ShareDraft_pPlayerStatus);
    _ShareDraft_pPlayerStatus = nullptr;
  }
  M.localPlayers = -1;
  // Scenario values last for one race; the next start reads the database again unless they are set
  // anew.
  _ShareDraft_bUseExternalBonusParams = _ShareDraft_bUseExternalPenaltyParams = _ShareDraft_bUseExternalTweakParams = 0;
  _ShareDraft__fDraftTimer = -1.0f;
  M.initialised = 0;
}

// Partners are updated before the meters, which depend on them. Each player with a partnership is
// then either in the partner's draft and earning a change, or out of it and on a three second
// limit, with penalties on the way. A return to the draft in time stops the countdown and keeps
// the partnership.
void ShareDraftUpdate() {
  if (!M.initialised || !cars) return;
  _ShareDraftUpdateDraftPartners();
  _ShareDraftUpdateMeters();
  for (s32 p = 0; p < M.localPlayers; ++p) {
    ShareDraftPlayerStatus_t& s = _ShareDraft_pPlayerStatus[p];
    Car_t* car = &cars[p];
    Car_t* partner = s.activePartner;
    if (!partner) {
      ProcessDraft(0);
    } else if (DraftLeader(car) == CarGetIndex(partner)) {
      s.outOfDraftTimer = 0.0f;
      _ShareDraftUpdateInsideDraftRespectChange(s, car, partner);
      ProcessDraft(1);
    } else {
      // Both timers start together on leaving the draft. The penalty timer restarts after each
      // penalty, while this one runs on to the limit.
      if (s.outOfDraftTimer == 0.0f) s.outOfDraftTimer = s.penaltyTimer = _TimerBegin();
      if (_TimerExpired(s.outOfDraftTimer, 3.0f)) {
        // Breaking off a share costs a part of the gain: 20 with a factor of 0.5 takes 10 off the
        // rating. It must come before the reset, which clears the gain.
        if (Computer(partner) && s.mode == SHAREDRAFT_SHARE)
          _ShareDraftApplyRatingChange(partner, car, s8(-s32(f32(s.accumulatedGain) * M.penaltyFactor)));
        _ShareDraftResetPlayerStatus(p, 0);
      } else {
        _ShareDraftUpdateOutsideDraftRespectChange(s, car, partner);
      }
      ProcessDraft(0);
    }
    _ShareDraftUpdateMsgState(car, p);
  }
}

void ShareDraftBtnPressed(s32 player, s32 mode) {
  ShareDraftPlayerStatus_t* s = Status(player);
  if (!s || RMOGetCarState(player) != AI_STATE_PLAYERCONTROL) return;
  // Either button ends a running partnership, whatever mode was asked for.
  if (s->mode != SHAREDRAFT_NONE) {
    ShareDraftEnd(s8(player));
    NSndPlayMenuFX(44);
  } else if (s->draftPartner && (mode == SHAREDRAFT_SHARE ? s->shareMeter : s->intimidateMeter) == 1.0f) {
    s->mode = mode;
    // Fixed for the whole partnership, whereas draftPartner goes on following whichever car leads
    // the draft.
    s->activePartner = s->draftPartner;
    GaugesMgr_BeginShareDraft(player, s->activePartner);
    NSndPlayMenuFX(mode == SHAREDRAFT_SHARE ? 43 : 45);
    if (RSGetRaceType() == 7 && SZScenarioGetScenarioType() == 1 && mode == SHAREDRAFT_SHARE) SZScenarioClearHack();
  }
  // Closes the time under the old mode before the next two lines replace mode and start. If the
  // press ended a partnership, the reset has already done so and this does nothing.
  CloseDraftingTime();
  _ShareDraft__eDraftMode = mode;
  _ShareDraft__fDraftTimer = Now();
}

void ShareDraftEnd(s8 player) {
  ShareDraftPlayerStatus_t* s = Status(player);
  // Without a partnership nothing is reset, so meters that are still filling keep their charge.
  if (s && s->activePartner) _ShareDraftResetPlayerStatus(player, 0);
}

s32 ShareDraftMode(s8 player) {
  const ShareDraftPlayerStatus_t* s = Status(player);
  return s ? s->mode : 0;
}

Car_t* ShareDraftGetActiveCar(s32 player) {
  const ShareDraftPlayerStatus_t* s = Status(player);
  return s ? s->activePartner : nullptr;
}

f32 ShareDraftReadMeter(s8 player, s32 mode) {
  const ShareDraftPlayerStatus_t* s = Status(player);
  if (!s) return 0.0f;
  return mode == SHAREDRAFT_SHARE ? s->shareMeter : mode == SHAREDRAFT_INTIMIDATE ? s->intimidateMeter : 0.0f;
}

u8 ShareDraftIsInit() { return M.initialised; }

// Writes straight into the module data, so a call during the race takes effect at once. The flag
// covers a call before the start, when ShareDraftInit would otherwise load the database values
// over these.
void ShareDraftSetBonusConstants(const ShareDraftBonusParams_t* p) {
  M.bonusMinDraft = p->fMinDraft;
  M.bonusPoints = p->uPoints;
  M.bonusInterval = p->fInterval;
  _ShareDraft_bUseExternalBonusParams = 1;
}

// A new interval applies to a penalty timer already running, since the interval is read at each
// test.
void ShareDraftSetPenaltyConstants(const ShareDraftPenaltyParams_t* p) {
  M.penaltyPoints = p->uPoints;
  M.penaltyInterval = p->fInterval;
  M.penaltyFactor = p->fFactor;
  _ShareDraft_bUseExternalPenaltyParams = 1;
}

// Both factors multiply the respect change while drafting, and 1.0 leaves it as it is. They do not
// touch the penalties.
void ShareDraftSetTweakConstants(const ShareDraftTweakParams_t* p) {
  M.respectTweak = p->fRespectTweak;
  M.draftTweak = p->fDraftTweak;
  _ShareDraft_bUseExternalTweakParams = 1;
}
