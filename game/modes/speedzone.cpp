// The speed-zone mode: the manager (set-up, start, restart, end, unlocks,
// the mode's playlist) and the speed-zone scenario with its score, medals,
// stored bests and the services race logic, the AI and the cameras ask of it.
#include <cstdio>

#include "game/flow/gsflow.h"
#include "game/audio/nsound.h"
#include "game/audio/playlistmgr.h"
#include "game/camera/camneeds.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/modes/career.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/racemodes.h"
#include "game/modes/scenario.h"
#include "game/modes/scenariorules.h"
#include "game/modes/speedzone.h"
#include "game/modes/stylepoints.h"
#include "game/modes/szscenario.h"
#include "game/race/gauges.h"
#include "game/race/gauges.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/sharedraft.h"
#include "game/time/gametime.h"
#include "game/world/car.h"

// Runs one speed-zone scenario at a time and turns its score into a medal. The manager functions
// create the object, load it by id, restart it and unload it; while it is active, Update advances
// the clock and judges the medal, and SetFinished settles the result, stores it outside career
// mode and plays the closing sound. Two global pointers lead to the same object, one for the
// functions particular to speed zones and one for those shared by scenarios. The free functions at
// the end give fixed answers while no object exists. SpeedZoneMgrInit must run before a scenario
// can load.
SZScenarioC* SZScenario_pObj = nullptr;

namespace {
using modesdb::Tokenise;
// Kept apart from the scenario object, so a choice can be stored before the object exists;
// SpeedZoneMgrSetupGameInfo reads it.
s32 g_cachedId = -1;

constexpr auto kSqlRow1 = Tokenise(
    "select 'DINS' into \x82 and 'YTPS' into \x82 and 'LKSS' into \x82 and 'TLGS' into \x82 and 'LVGS' into \x86 "
    "and 'LVSS' into \x86 and 'LVBS' into \x86 from 'CSZS' where 'ISZS' = \x82");
constexpr auto kSqlRow2 = Tokenise(
    "select 'LVIS' into \x86 and 'VMZS' into \x86 and 'SMZS' into \x86 and 'SNZS' into \x86 and 'UGNE' into \x86 "
    "and 'TRDS' into \x86 and 'TDDS' into \x86 from 'CSZS' where 'ISZS' = \x82");
constexpr auto kSqlFramework = Tokenise("select 'DINS' into \x82 from 'CSZS' where 'ISZS' = \x82");
constexpr auto kSqlRace = Tokenise("select 'DIAR' into \x82 from 'CSZS' where 'ISZS' = \x82");
constexpr auto kSqlLevelRow = Tokenise(
    "select 'YTPS' into \x82 and 'LKSS' into \x82 and 'LUPS' into \x82 from 'CSZS' where 'ISZS' = \x82");
constexpr auto kSqlNext =
    Tokenise("select 'ISZS' into \x82 from 'CSZS' where 'YTPS' = \x82 and 'LKSS' = \x82");
constexpr auto kSqlLower = Tokenise("declare \x8A cursor for select * from 'CSZS' where 'YTPS' = \x82 and 'LKSS' = \x82");
constexpr auto kSqlFetchId = Tokenise("fetch next \x8A 'ISZS' into \x82");
constexpr auto kSqlMedal = Tokenise("select 'DEMS' into \x82 from 'SRZS' where 'ISZS' = \x82");
constexpr auto kSqlBest =
    Tokenise("select 'SBRS' into \x86 and 'DEMS' into \x82 from 'SRZS' where 'ISZS' = \x82");
constexpr auto kSqlInsert =
    Tokenise("insert into 'SRZS' set 'ISZS' = \x82 and 'SBRS' = \x86 and 'DEMS' = \x83");
constexpr auto kSqlReplace = Tokenise("update 'SRZS' set 'SBRS' = \x86 and 'DEMS' = \x83 where 'ISZS' = \x82");
constexpr auto kSqlLevels =
    Tokenise("select count(*) into \x85 from 'CSZS' where 'YTPS' = \x82 and 'LKSS' != 10");
constexpr auto kSqlAllIn = Tokenise("update 'PMRC' set 'DILP' = -1");
constexpr auto kSqlGameInfo = Tokenise("update 'FNIG' set 'PYTR' = 7 and 'LPMN' = 1 and 'LLPN' = 1");
constexpr auto kSqlClearPlaylist = Tokenise("delete from 'PSMM'");
constexpr auto kSqlSongs = Tokenise("declare \x8A cursor for select * from 'GSMM' where 'IKSM' = 0");
constexpr auto kSqlFetchSong = Tokenise("fetch next \x8A 'DISM' into \x82");
constexpr auto kSqlAddSong = Tokenise("insert into 'PSMM' set 'DISM' = \x82 and 'IKSM' = 0 and 'PSGM' = 1");

bool CareerMode() { return GameGetGameMode() == 2; }

void CreatePlaylist() {
  // The table is emptied first, so running SpeedZoneMgrInit again does not add the songs twice.
  modesdb::Run(kSqlClearPlaylist);
  modesdb::Cursor songs(kSqlSongs);
  s32 song = 0;
  while (songs.Fetch(kSqlFetchSong, &song))
    if (modesdb::Run(kSqlAddSong, song) != QDB_ERROR_NONE) break;
}
}  // namespace

namespace scn {
// Truncation that saturates: data values may be anything a float holds.
s32 ToInt(f32 v) {
  // NaN is the one value that differs from itself; it becomes 0, because converting it to an
  // integer is undefined.
  if (!(v == v)) return 0;
  // 2147483520 is the largest float below 2 to the power of 31, and 0x7FFFFF80 is the same number
  // as an integer. Larger values stop there.
  if (v >= 2147483520.0f) return 0x7FFFFF80;
  if (v <= -2147483648.0f) return s32(-2147483647 - 1);
  return s32(v);
}
// Gives 3 for gold, 2 for silver, 1 for bronze and 0 for none; meeting a goal exactly is enough.
// Times win by being low and points by being high. Points goals are truncated first, so a gold
// goal of 1500.7 is met by 1500 points.
s32 MedalFor(u8 timeBased, f32 score, f32 gold, f32 silver, f32 bronze) {
  if (timeBased) return score <= gold ? 3 : score <= silver ? 2 : score <= bronze ? 1 : 0;
  const s32 p = ToInt(score);
  return p >= ToInt(gold) ? 3 : p >= ToInt(silver) ? 2 : p >= ToInt(bronze) ? 1 : 0;
}
// The sum is made in 64 bits, so a large amount cannot wrap around before the limits apply: 90
// points plus 20 with a maximum of 100 gives 100.
s32 ClampPoints(s32 points, f32 amount, f32 maximum, f32 minimum) {
  const s64 v = s64(points) + s64(ToInt(amount));
  const s64 lo = ToInt(minimum), hi = ToInt(maximum);
  return s32(v < lo ? lo : v > hi ? hi : v);
}
// The maximum is applied last and wins if the limits cross. A NaN sum fails the first comparison
// and falls back to the minimum.
f32 ClampTime(f32 time, f32 amount, f32 maximum, f32 minimum) {
  const f32 v = time + amount;
  const f32 lo = v > minimum ? v : minimum;
  return maximum < lo ? maximum : lo;
}
// The medal counts before the score: a silver replaces a bronze whatever the scores. With equal
// medals the score must be strictly better, so a tie keeps the stored result.
u8 ResultReplaces(u8 timeBased, s32 medal, f32 score, s32 storedMedal, f32 storedScore) {
  if (medal > storedMedal) return 1;
  if (medal < storedMedal) return 0;
  return timeBased ? (score < storedScore ? 1 : 0) : (score > storedScore ? 1 : 0);
}
// Keeps the low byte of the start value and maps 50 to 0 points: 75 gives 50 points, and 0 gives
// -100.
s32 DraftStartPoints(f32 startValue) { return (s32(ToInt(startValue) & 0xFF) - 50) * 2; }
}  // namespace scn

// ---- the manager --------------------------------------------------------------------------
void SpeedZoneMgrInit() {
  if (!SZScenario_pObj) SZScenario_pObj = new SZScenarioC();
  SZScn_pObj = SZScenario_pObj;
  CreatePlaylist();
}

void SpeedZoneMgrShutdown() {
  // The destructor clears the global pointers that lead to this object. Deleting null is allowed,
  // so a second shutdown does no harm.
  delete SZScenario_pObj;
  SZScenario_pObj = nullptr;
  SZScn_pObj = nullptr;
}

void SpeedZoneMgrCacheId(s32 id) { g_cachedId = id; }
s32 SpeedZoneMgrGetCachedId() { return g_cachedId; }

void SpeedZoneMgrSetupGameInfo() {
  modesdb::Run(kSqlAllIn);
  modesdb::Run(kSqlGameInfo);
  // Uses the id stored by SpeedZoneMgrCacheId, which must be set first. If the query fails or the
  // race is negative, the race id set earlier stays.
  s32 race = -1;
  if (modesdb::Run(kSqlRace, &race, g_cachedId) == QDB_ERROR_NONE && race >= 0) GameSetRaceId(u16(race));
}

void SpeedZoneMgrStartScenario(s32 id) {
  // Loading comes before the race type is set, so the scenario's data is in place when the race
  // type starts.
  if (SZScenario_pObj) SZScenario_pObj->LoadScenario(id);
  RSStartRaceType(RS_RACETYPE_SPEEDZONE);
  if (GameGetAllStarRaceType() != 6) PlaylistMgrSetModeSpecific("SSMM", "GSMM", "PSMM");
  NSndRefreshSettings();
  GSLog("speedzone: scenario %d started (framework %d)", int(id),
               int(SZScenario_pObj ? SZScenario_pObj->GetScenarioID() : -1));
}

void SpeedZoneMgrRestartScenario() {
  RSStartRaceType(RS_RACETYPE_SPEEDZONE);
  if (SZScenario_pObj) SZScenario_pObj->Reset();
}

void SpeedZoneMgrEndScenario() {
  if (SZScenario_pObj) SZScenario_pObj->UnloadScenario();
  PlaylistMgrResetTables();
  NSndRefreshSettings();
}

u8 SpeedZoneMgrIsUnlocked(s32 id) {
  s32 type = -1, level = 0, open = 0;
  if (modesdb::Run(kSqlLevelRow, &type, &level, &open, id) != QDB_ERROR_NONE) return 0;
  // A row marked open needs no medal. Any other needs a medal from 1 to 3 in at least one scenario
  // of the same type one level lower: a level 2 scenario opens through any level 1 scenario of its
  // type.
  if (open == 1) return 1;
  modesdb::Cursor lower(kSqlLower, type, level - 1);
  s32 other = -1;
  while (lower.Fetch(kSqlFetchId, &other)) {
    s32 medal = 0;
    if (modesdb::Run(kSqlMedal, &medal, other) == QDB_ERROR_NONE && medal > 0 && medal < 4) return 1;
  }
  return 0;
}

s32 SpeedZoneMgrGetTotalLevels(s32 type) {
  u32 n = 0;
  modesdb::Run(kSqlLevels, &n, type);
  return s32(n);
}

// ---- the scenario -------------------------------------------------------------------------
SZScenarioC::SZScenarioC() { InitDataToDefaults(); }

SZScenarioC::~SZScenarioC() {
  if (m_sTicking >= 0) NSndFXLoopStop(m_sTicking);
  if (SZScenario_pObj == this) SZScenario_pObj = nullptr;
  if (SZScn_pObj == this) SZScn_pObj = nullptr;
}

// Only forgets the handle of the ticking sound and does not stop it. UnloadScenario therefore
// stops the loop before it calls this.
void SZScenarioC::InitDataToDefaults() {
  ScenarioC::InitDataToDefaults();
  m_iSpeedZoneId = -1;
  m_iType = 6;
  m_uLevel = 0;
  m_fGold = m_fSilver = m_fBronze = 0.0f;
  m_fStartValue = 0.0f;
  m_iGoalType = -1;
  m_iMedal = 0;
  m_bNextUnlocked = 0;
  m_iPoints = 0;
  m_fTime = 0.0f;
  m_fLastTimeUpdate = 0.0f;
  m_bHintShown = m_bShareDraftUsed = 0;
  m_fFourth = m_fScoreMax = m_fScoreMin = 0.0f;
  m_fEngineUpgrade = 0.0f;
  m_fTweakDraft = m_fTweakRespect = 1.0f;
  m_sTicking = -1;
}

void SZScenarioC::InitDataFromDB() {
  m_bShareDraftUsed = 0;
  m_fTime = 0.0f;
  m_bNextUnlocked = 0;
  m_bHintShown = 0;
  // The locals start from the present values, so a failed query leaves type, level and goal as
  // they were. The framework is read here only because it is part of the row; LoadScenario fetches
  // it again for its own use.
  s32 framework = -1, type = m_iType, level = s32(m_uLevel), goal = m_iGoalType;
  modesdb::Run(kSqlRow1, &framework, &type, &level, &goal, &m_fGold, &m_fSilver, &m_fBronze, m_iSpeedZoneId);
  m_iType = type, m_uLevel = u32(u8(level)), m_iGoalType = goal;
  modesdb::Run(kSqlRow2, &m_fStartValue, &m_fFourth, &m_fScoreMax, &m_fScoreMin, &m_fEngineUpgrade, &m_fTweakRespect,
               &m_fTweakDraft, m_iSpeedZoneId);
  // For type 1 the start value is not a score and goes through DraftStartPoints: 60 gives 20
  // points. A points scenario leaves the clock at the 0 set above.
  if (IsPointsBased()) m_iPoints = m_iType == 1 ? scn::DraftStartPoints(m_fStartValue) : scn::ToInt(m_fStartValue);
  else if (IsTimeBased()) m_fTime = m_fStartValue;
  ApplyShareDraftTweaks();
}

void SZScenarioC::ApplyShareDraftTweaks() {
  ShareDraftTweakParams_t t{m_fTweakRespect, m_fTweakDraft};
  ShareDraftSetTweakConstants(&t);
}

void SZScenarioC::LoadScenario(s32 speedZoneId) {
  // The id must be set first, because InitDataFromDB selects its rows by it.
  m_iSpeedZoneId = speedZoneId;
  InitDataFromDB();
  s32 framework = -1;
  if (modesdb::Run(kSqlFramework, &framework, speedZoneId) != QDB_ERROR_NONE) framework = -1;
  ScenarioC::LoadScenario(framework);
}

void SZScenarioC::UnloadScenario() {
  if (m_sTicking >= 0) NSndFXLoopStop(m_sTicking);
  m_sTicking = -1;
  ScenarioC::UnloadScenario();
  InitDataToDefaults();
}

void SZScenarioC::Reset() {
  InitDataFromDB();
  ScenarioC::Reset();
  // SetActive starts the loop again when the restarted scenario goes active.
  if (IsTimeBased() && m_sTicking >= 0) {
    NSndFXLoopStop(m_sTicking);
    m_sTicking = -1;
  }
}

void SZScenarioC::SetActive() {
  // The base class goes first because it may refuse to start; in that case no clock or sound
  // begins.
  ScenarioC::SetActive();
  if (Refused()) return;  // over already: no clock to tick
  // The clock counts from this moment. Without it, the first Update would add all the time since
  // the last stored value.
  m_fLastTimeUpdate = scn::Now();
  if (IsTimeBased()) m_sTicking = s16(NSndFXLoopStart(18));
  GSLog("speedzone: scenario %d active at %.3f s", int(m_iSpeedZoneId), double(m_fStartTime));
}

void SZScenarioC::Update() {
  if (m_bFinished || !m_bActive) return;
  ScenarioC::Update();
  UpdateMedalLevel();
  UpdateTime();
  UpdateHacks();
}

void SZScenarioC::UpdateTime() {
  const f32 now = scn::Now();
  // Adds the time since the last call, then applies the score limits. It runs for points scenarios
  // too, where UpdateHacks needs the clock for its hint.
  m_fTime = scn::ClampTime(m_fTime, now - m_fLastTimeUpdate, m_fScoreMax, m_fScoreMin);
  m_fLastTimeUpdate = now;
}

void SZScenarioC::UpdateMedalLevel() {
  // A scenario that was ended early earns no medal, however good its score.
  if (m_bEndImmediately) {
    m_iMedal = 0;
    return;
  }
  if (IsPointsBased()) {
    m_iMedal = scn::MedalFor(0, f32(m_iPoints), m_fGold, m_fSilver, m_fBronze);
  } else if (IsTimeBased()) {
    f32 judged = m_fTime;
    // Type 4 is judged by the player's fastest lap instead of the running clock.
    if (m_iType == 4 && gPlayerCars[0]) judged = RMOGetFastestLapTime(gPlayerCars[0]->iCarIndex);
    m_iMedal = scn::MedalFor(1, judged, m_fGold, m_fSilver, m_fBronze);
  }
}

void SZScenarioC::UpdateHacks() {
  // Only the first level of type 1 gives the hint. It appears once the clock passes 4 seconds
  // without a share draft, and the first share draft after that clears it. The flag for the used
  // draft then keeps it from coming back.
  if (m_iType != 1 || m_uLevel != 0) return;
  if (!m_bHintShown && !m_bShareDraftUsed && m_fTime > 4.0f) {
    GaugesMgr_PrimaryText(0, "Activate Share Draft!", 2000);
    m_bHintShown = 1;
  } else if (m_bHintShown && m_bShareDraftUsed) {
    GaugesMgr_PrimaryText(0, "", 0);
    m_bHintShown = 0;
  }
}

void SZScenarioC::SetFinished() {
  ScenarioC::SetFinished();
  if (IsTimeBased()) {
    NSndFXLoopStop(m_sTicking);
    m_sTicking = -1;
  }
  // Time before medal, the reverse of Update, so the final medal is judged on the final time.
  UpdateTime();
  UpdateMedalLevel();
  // In career mode the result goes to the contract's testing session, and the stored bests are
  // left alone.
  if (CareerMode()) ContractManagerC::ReportTestingResults(m_iSpeedZoneId, m_iMedal >= 1 && m_iMedal <= 3 ? m_iMedal : 0);
  if (m_bEndImmediately) {
    if (!modesdb::GroupStarted(FG_CAREER)) NSndFXPlayOneShot(17);
  } else {
    if (!CareerMode()) UpdateDBResults();
    NSndFXPlayOneShot(m_iMedal == 0 ? 17 : m_iMedal == 3 ? 15 : 14);
  }
  // Comes after UpdateDBResults, so the stored medals already include this run when the tasks are
  // checked.
  if (StylePointsManagerC* sp = StylePointsManagerC::Instance()) sp->CheckForSpeedZoneTasks();
  GSLog("speedzone: scenario %d %s: medal %d, points %d, time %.3f", int(m_iSpeedZoneId),
               m_bEndImmediately ? "failed" : "completed", int(m_iMedal), int(m_iPoints), double(m_fTime));
}

void SZScenarioC::SetEndImmediately() {
  ScenarioC::SetEndImmediately();
  m_iMedal = 0;
}

// The medal is also kept up to date while the race runs, so a good standing counts as a win only
// after the finish.
u8 SZScenarioC::DidPlayerWin() { return m_bFinished && !m_bEndImmediately && m_iMedal >= 1 && m_iMedal <= 3; }

// Returns the goal in whatever unit the scenario uses; GetGoalPoints truncates the same fields for
// points scenarios.
f32 SZScenarioC::GetGoalTime(SpeedZone_MedalE medal) const {
  switch (medal) {
    case SZ_MEDAL_BRONZE: return m_fBronze;
    case SZ_MEDAL_SILVER: return m_fSilver;
    case SZ_MEDAL_GOLD: return m_fGold;
    case SZ_MEDAL_FOURTH: return m_fFourth;
    default: return -1.0f;
  }
}
s32 SZScenarioC::GetGoalPoints(SpeedZone_MedalE medal) const {
  const f32 v = GetGoalTime(medal);
  return v == -1.0f && (medal < SZ_MEDAL_BRONZE || medal > SZ_MEDAL_FOURTH) ? -1 : scn::ToInt(v);
}

// Adds the amount with its sign, exactly as ApplyPenalty does; the two differ only in their sound.
// The caller picks the sign, and for a time scenario a negative amount is the gain.
void SZScenarioC::ApplyBonus(f32 amount) {
  if (IsPointsBased()) m_iPoints = scn::ClampPoints(m_iPoints, amount, m_fScoreMax, m_fScoreMin);
  else m_fTime = scn::ClampTime(m_fTime, amount, m_fScoreMax, m_fScoreMin);
  NSndFXPlayOneShot(13);
}
void SZScenarioC::ApplyPenalty(f32 amount) {
  if (IsPointsBased()) m_iPoints = scn::ClampPoints(m_iPoints, amount, m_fScoreMax, m_fScoreMin);
  else m_fTime = scn::ClampTime(m_fTime, amount, m_fScoreMax, m_fScoreMin);
  NSndFXPlayOneShot(16);
}

void SZScenarioC::InvalidateScore() {
  m_iPoints = -999;
  m_fTime = -999.0f;
}

void SZScenarioC::DisplayHUDMessage(const char* text, u32 time, s32 amount) {
  GaugesMgr_SpeedZonePoints(0, text, time, amount);
}

s32 SZScenarioC::GetNextSpeedZoneScenarioID() const {
  s32 id = -1;
  if (modesdb::Run(kSqlNext, &id, m_iType, s32(m_uLevel) + 1) != QDB_ERROR_NONE) return -1;
  return id;
}

void SZScenarioC::UpdateDBResults() {
  m_bNextUnlocked = 1;
  // The first look at the next scenario must come before the result is stored. The flag survives
  // only if that scenario exists, was locked here and is open at the second look below.
  const s32 next = GetNextSpeedZoneScenarioID();
  if (next == -1 || SpeedZoneMgrIsUnlocked(next)) m_bNextUnlocked = 0;
  const f32 score = IsPointsBased() ? f32(m_iPoints) : m_fTime;
  f32 best = 0.0f;
  s32 medal = 0;
  // A first result is inserted even without a medal; later ones go through ResultReplaces.
  if (modesdb::Run(kSqlBest, &best, &medal, m_iSpeedZoneId) != QDB_ERROR_NONE) {
    modesdb::Run(kSqlInsert, m_iSpeedZoneId, score, u8(m_iMedal));
  } else if (scn::ResultReplaces(IsTimeBased(), m_iMedal, score, medal, best)) {
    modesdb::Run(kSqlReplace, score, u8(m_iMedal), m_iSpeedZoneId);
  }
  if (m_bNextUnlocked && !SpeedZoneMgrIsUnlocked(next)) m_bNextUnlocked = 0;
  if (m_iMedal != 0)
    if (StylePointsManagerC* sp = StylePointsManagerC::Instance())
      sp->AwardSpeedZoneComplete(u8(m_uLevel), SpeedZone_MedalE(m_iMedal));
}

// ---- what race logic, the AI, the black flag and the cameras ask -----------------------------------
void SpeedZonePreGreenStart() {
  ScenarioC* s = SZScn_pObj;
  ScenarioCarMgrC* mgr = s ? s->GetCarMgr() : nullptr;
  // Without a car manager nothing below happens, the rules' reset included.
  if (!mgr) return;
  mgr->AssociateCars();
  mgr->SetInitialPositions();
  mgr->AdvanceToStartLap();
  s->ActivateAIModifiers();
  if (SZScenario_pObj) SZScenario_pObj->ApplyShareDraftTweaks();
  if (ScenarioRuleMgrC* rules = s->GetRuleMgr()) rules->Reset();
}
s32 SpeedZoneScenarioType() { return SZScenario_pObj ? SZScenario_pObj->GetScenarioType() : 6; }
u8 SpeedZoneScenarioDidPlayerWin() { return SZScn_pObj ? SZScn_pObj->DidPlayerWin() : 0; }
u8 SpeedZoneScenarioEndImmediately() { return SZScn_pObj ? SZScn_pObj->EndImmediately() : 0; }
void SpeedZoneScenarioSetActive() {
  if (SZScn_pObj) SZScn_pObj->SetActive();
}
void SpeedZoneScenarioExpungePlayer(s32 cause) {
  if (SZScn_pObj) SZScn_pObj->ExpungePlayer(cause);
}
s32 SZScenarioGetScenarioType() { return SpeedZoneScenarioType(); }
void SZScenarioClearHack() {
  if (SZScenario_pObj) SZScenario_pObj->ClearHack();
}
// Without a scenario the answer is 50, the value DraftStartPoints maps to 0 points.
f32 SZScenarioGetRespectValue() { return SZScenario_pObj ? SZScenario_pObj->m_fStartValue : 50.0f; }
s32 ScenarioGetCameraType() { return SZScn_pObj ? SZScn_pObj->m_iDefaultCamera : -1; }
