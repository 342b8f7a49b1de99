// Race speech: the gate every line passes (voices, split screen, series,
// race type, race stage, interval, chance), the speech library's start and
// stop with its database and banks from nsound.dat, and the routing of its
// phrase requests onto the speech streams.
#include "game/audio/voice.h"

#include <cstdio>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/sound/snd.h"
#include "Source/Common/speech/Speech.h"
#include "Source/Common/speech/spchdata.h"
#include "game/audio/nsnd_local.h"
#include "game/audio/nsndgame.h"
#include "game/audio/nsndstream.h"
#include "game/audio/nsound.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "game/world/track.h"

namespace {
// Decides which race speech lines may play, passes their events to the speech library and sends
// the phrases it asks for to sound streams. _NSpeechCanPlay checks an event against its row in
// _speechValid; _NSpeechPlay queues the event without repeating that check. SPCH_Play, reached
// from NSpeechUpdate or _NSpeechFlush, sets the library to work, and its requests arrive in
// _NSpeechSampleRequestCallback, which finds the resource and stream. NSpeechInit has to load the
// banks first, since the callback depends on the base it records for each. The voice flags, the
// pause flag and the last play times are shared by these steps.
constexpr u32 kUnused = NSPEECH_NUM_EVENTS;
// Resource numbers inside nsound.dat: the event database, then the nested resource file that holds
// the banks.
constexpr u32 kDatabaseRes = 42;
constexpr u32 kBanksRes = 43;
// Sizes _NSpeechBankBase and is also the limit given to the library; bank handles index that
// array, so the two have to stay equal.
constexpr s32 kMaxBanks = 2200;
// Equal to the next constant by value alone: this one is a stage of the interface flow group, the
// other a game mode.
constexpr s32 kFrontEndStage = 5;
constexpr s32 kMarketingReel = 5;

// One line of the gate table. event is the index into _speechValid, interval is in seconds with 0
// for no wait, and the last three are bit masks. The raceTypes of "Contact", 0x8E, are 0x80, 0x08,
// 0x04 and 0x02: lightning, race, qualifying, and practice with happy hour.
struct Row {
  u16 event;
  const char* name;
  f32 interval;
  u16 raceTypes, stages;
  u32 voices;
};
// The used rows; every other row names nothing and never passes.
constexpr Row kUsed[] = {
    {0, "Contact", 15, 0x8E, 0x0004, 5},           {1, "RaceIntro", 0, 0x98, 0x0005, 2},
    {2, "GainedPlace", 0, 0x88, 0x0004, 5},        {4, "SeasonStandings", 0, 0x10, 0xFFFF, 2},
    {8, "StartingLineup2", 0, 0x88, 0x0001, 2},    {9, "PointsLeader", 0, 0x88, 0x0001, 2},
    {11, "BonusPoints", 0, 0x08, 0x0006, 5},       {13, "OutofRace", 30, 0x88, 0x000C, 5},
    {15, "PitEntry", 15, 0x02, 0x0006, 5},         {20, "Finish", 0, 0x08, 0x000C, 5},
    {23, "LapTimeCommentary", 0, 0x0E, 0x000C, 8}, {24, "Encouragement", 5, 0x88, 0x0004, 5},
    {26, "LapCount", 10, 0x0C, 0x0004, 5},         {27, "CarStatus", 0, 0x8E, 0x0004, 5},
    {28, "PitService", 10, 0x0A, 0x0004, 5},       {29, "StallExit", 0, 0x02, 0x0004, 5},
    {30, "OffPace", 20, 0x88, 0x0004, 5},          {31, "BadDriving", 30, 0x8E, 0x0004, 5},
    {32, "QualifyPos", 0, 0x04, 0x000C, 5},        {33, "Crashes", 20, 0x02, 0x0004, 5},
    {34, "FlagEvent", 0, 0x08, 0xFFEF, 5},         {35, "PaceCar", 60, 0x88, 0x0006, 5},
    {36, "PitMerge", 0, 0x88, 0x0004, 5},          {37, "RaceNeighbors", 5, 0x88, 0x0004, 5},
    {38, "RacePosition", 5, 0x88, 0x0004, 5},      {39, "RaceWarnings", 20, 0x88, 0x0004, 5},
    {40, "RaceGainers", 60, 0x88, 0x0004, 5},      {44, "TrackConditions", 0, 0x00, 0x0000, 5},
    {45, "Qualifying", 0, 0x04, 0x000C, 5},        {49, "StartingLineup", 0, 0x88, 0x0001, 2},
    {51, "Championship", 0, 0x10, 0xFFFF, 2},      {53, "CarStatusTires", 10, 0x8A, 0x0004, 5},
    {54, "RaceStart", 0, 0xFFFF, 0xFFEF, 2},       {58, "LicenseIntro", 0, 0x30, 0xFFEF, 2},
    {59, "LicenseSpeed", 10, 0x28, 0xFFEF, 5},     {60, "LicenseLine", 10, 0x28, 0xFFEF, 5},
    {61, "LicenseTurn", 3, 0x28, 0xFFEF, 5},       {62, "LicenseMarks", 3, 0x28, 0xFFEF, 5},
    {63, "LicenseOpinion", 10, 0x28, 0xFFEF, 5},   {64, "Breakdown", 0, 0x88, 0xFFED, 5},
    {65, "Interval", 0, 0x08, 0x0004, 5},          {66, "Leaders", 60, 0x88, 0x0004, 5},
    {67, "PitCrewFumble", 0, 0x02, 0xFFEF, 5},     {69, "PitSpeeding", 0, 0x88, 0xFFEF, 5},
    {70, "SpotterBreakdown", 0, 0x88, 0xFFEF, 5},  {71, "SpotterLapTime", 0, 0x0E, 0xFFED, 8},
    {74, "DriverQualifying", 0, 0x08, 0xFFEF, 2},  {75, "PointStandings", 0, 0x08, 0xFFEF, 2},
    {76, "PriorPerformance", 0, 0x08, 0xFFEF, 2},  {77, "CareerR_D", 0, 0x08, 0xFFEF, 2},
    {78, "CareerSponsorship", 0, 0x08, 0xFFEF, 2}, {79, "DriverInfo", 0, 0x08, 0xFFEF, 2},
    {85, "CareerTeamRatings", 0, 0x08, 0xFFEF, 2}, {86, "LightningMode", 0, 0x80, 0x000C, 5},
    {88, "SpecialRaceIntro", 0, 0x98, 0x0005, 2},  {89, "LicenseTutorial", 0, 0x28, 0xFFEF, 2},
    {90, "LightningStart", 0, 0x80, 0x0004, 5},    {91, "LightningFinish", 0, 0x80, 0x000C, 5},
    {92, "LightningDQ", 0, 0x80, 0x000C, 5},       {93, "LightningEvent", 0, 0x80, 0x000C, 5},
    {94, "RivalLocation", 30, 0x08, 0x0004, 5},    {95, "RivalLocReplay", 30, 0x08, 0x0004, 5},
    {96, "RivalLevel", 10, 0x08, 0x0004, 5},       {97, "RivalAction", 20, 0x08, 0x0004, 5},
    {98, "CautionReorder", 0, 0x08, 0x0002, 5},    {99, "BlackFlag", 0, 0x08, 0x0004, 5},
    {100, "PointsRacing", 0, 0x08, 0x0004, 5},     {101, "RivalPreRace", 0, 0x08, 0x0001, 2},
    {119, "PracticeCrashes", 20, 0x02, 0x0004, 5}, {120, "PhoneSpeech", 20, 0x02, 0x0004, 2},
    {121, "Orlan_Intro", 20, 0x08, 0x0010, 2},     {122, "Orlan_Outro", 20, 0x08, 0x0010, 2},
};
// Rows kept by name although no event uses them.
constexpr Row kNamedUnused[] = {
    {22, "CautionFiller", 0, 0x88, 0x0006, 5}, {46, "Career", 0, 0, 0, 5},
    {47, "TeamInteraction", 0, 0, 0, 5},       {52, "Jackpot5", 0, 0x10, 0xFFFF, 2},
    {72, "SpotterLeader", 0, 0x88, 0xFFED, 5}, {73, "Torvale", 0, 0x08, 0xFFEF, 2},
};

ResFileT* _NSpeechSoundFile = nullptr;
ResFileT* _NSpeechBankFile = nullptr;
// 1 when nsound.dat was not open before NSpeechInit opened it; shutdown closes the file in that
// case alone, so it stays open for whoever had it first.
u8 _NSpeechSoundFileOurs = 0;
s32 _NSpeechNumBanks = 0;
// Counts calls of _NSpeechGetTick, not time: the library sees a larger number on each call.
u32 _speechTick = 0;
// Per bank handle: the first phrase resource of the bank in nspchdat.dat.
s32 _NSpeechBankBase[kMaxBanks];

s32 _NSpeechGetTick() { return s32(++_speechTick); }
void _NSpeechAbortMessage(const char*, ...) {}
// Answers 1 whatever rule is tested, and the setter below stores nothing, so no sentence rule
// carries state from one line to the next.
s32 _NSpeechTestSentenceRuleCallback(EventSpec, s32, s32, s32) { return 1; }
void _NSpeechSetSentenceRuleCallback(EventSpec, s32, s32, s32) {}

const SpchInitParms_t _NSpeechInitParms = {
    _NSpeechSampleRequestCallback, 0, 24000, 16, kSPCH_Compression_XA, kMaxBanks, 0, 0, nullptr, nullptr};

// Game time in seconds, the unit of the row intervals: a uTime of 12500 gives 12.5.
f32 Now() { return f32(gameData.uTime) * 0.001f; }

// Practice and happy hour share a bit. An unlisted type gives 0, which fails even against a mask
// of 0xFFFF. Bit 0x10 is not returned here: the gate tests it itself for race weekends.
u16 RaceTypeBit(s32 type) {
  switch (type) {
    case RS_RACETYPE_DEMO: return 0x01;
    case RS_RACETYPE_PRACTICE:
    case RS_RACETYPE_HAPPYHOUR: return 0x02;
    case RS_RACETYPE_QUALIFY: return 0x04;
    case RS_RACETYPE_RACE: return 0x08;
    case RS_RACETYPE_SPECIAL: return 0x20;
    case RS_RACETYPE_LIGHTNING: return 0x80;
    default: return 0;
  }
}

// Groups the race stages onto five mask bits. 0x0006 passes stages 2, 3 and 19 through 0x04 and 4
// to 11 through 0x02. Stage -1 needs the full 0xFFFF, so 0xFFEF fails there as well as at 12 and
// 16. Stages without a case, such as 15 or 17, fail whatever the mask.
bool StagePasses(s32 stage, u16 mask) {
  switch (stage) {
    case -1: return mask == 0xFFFF;
    case 0:
    case 1:
    case 20: return mask & 0x01;
    case 2:
    case 3:
    case 19: return mask & 0x04;
    case 12:
    case 16: return mask & 0x10;
    case 13:
    case 14: return mask & 0x08;
    default: return stage >= 4 && stage <= 11 && (mask & 0x02);
  }
}

// Guards the accesses to _speechValid by event number; test it before indexing with a number from
// outside.
bool Valid(s32 event) { return event >= 0 && event < s32(NSPEECH_NUM_EVENTS); }

// Zero counts as played at time 0, not as never played: with the clock at 10, a row with interval
// 15 still waits, as 10 - 0 is below 15.
void ResetTimes() {
  for (NSpeechValid_t& v : _speechValid) v.lastPlay = v.lastPlaySlot1 = 0.0f;
}
}  // namespace

// Turns a phrase request into a resource number and a stream, then queues it. Each of the two
// starts at -1 and stays there when it cannot be worked out, which drops the phrase at the end.
void _NSpeechSampleRequestCallback(SPCHType_SampleRequestData* r) {
  if (!r) return;
  const s32 event = SPCH_SpecEventID(r->eventSpec);
  // The event comes from the disc's database: an id past the table is not ours.
  if (!Valid(event)) {
    std::fprintf(stderr, "speech: phrase of event %d has no gate row; dropped\n", int(event));
    return;
  }
  s32 resource = -1;
  // The range test has to come before the array read, and a base of -1 marks a handle for which no
  // bank was loaded.
  if (r->bankNum >= 0 && r->bankNum < kMaxBanks && _NSpeechBankBase[r->bankNum] >= 0) {
    const s32 index = iSPCH_FindBankIndexFromHandle(r->bankNum);
    SPCHBankView v;
    if (const u8* h = index >= 0 ? iSPCH_BankHeader(index) : nullptr) {
      SPCH_BankView(h, v);
      // The offset divided by the unit size counts phrases within the bank: base 120, offset 6 and
      // unit size 2 give resource 123. A unit size of 0 is skipped, as it would divide by zero.
      if (v.unitSize) resource = _NSpeechBankBase[r->bankNum] + s32(r->sampleOffset / v.unitSize);
    }
  }
  s32 logical = -1;
  // In the front end each phrase goes to the phone stream, and the pause flag is not consulted
  // there.
  if (GSStageOf(FG_INTERFACE) == kFrontEndStage) {
    logical = NSND_STREAM_PHONE;
  } else if (!_bSpeechPaused) {
    // The event's row picks the stream, and the announcer wins if a row names several voices.
    // While paused, logical keeps its -1 and the phrase is lost, not held for later.
    const u32 voices = _speechValid[event].voices;
    const bool reel = GameGetGameMode() == kMarketingReel;
    if (voices & NSPEECH_VOICE_ANNOUNCER)
      logical = reel ? NSND_STREAM_ANNOUNCER_REEL : NSND_STREAM_ANNOUNCER;
    else if (voices & 0xD)
      logical = reel ? NSND_STREAM_SPOTTER_REEL : NSND_STREAM_SPOTTER;
  }
  // Traced before the drop below, so a request that found no stream or resource still shows, with
  // -1 in its place.
  NSndTracef("NSpeechSample", "%d %d %d", int(event), int(logical), int(resource));
  if (logical < 0 || resource < 0) return;
  NSndStreamQueueFile(logical, resource, 0);
}

NSpeechValid_t _speechValid[NSPEECH_NUM_EVENTS] = {};
// Starts with the four voice bits set, so no voice is muted until NSpeechSetVoices replaces the
// value.
u32 _NSpeechVoiceFlags = 0xF;
u8 _bSpeechPaused = 0;

namespace {
// The table as the game starts with it.
struct TableInit {
  // Fills each row with zero masks first and then lays the named rows over them by event number;
  // in the other order the blank fill would wipe them. Zero voices make a blank row fail the
  // gate's first mask test.
  TableInit() {
    for (u32 i = 0; i < NSPEECH_NUM_EVENTS; ++i) _speechValid[i] = {kUnused, 0, 0, 0, 1.0f, 0, 0, 0, nullptr};
    for (const Row& r : kNamedUnused) _speechValid[r.event] = {kUnused, r.interval, 0, 0, 1.0f, r.raceTypes, r.stages, r.voices, r.name};
    for (const Row& r : kUsed) _speechValid[r.event] = {r.event, r.interval, 0, 0, 1.0f, r.raceTypes, r.stages, r.voices, r.name};
  }
} g_tableInit;
}  // namespace

// Without a random stream this returns 0, which lets a row with a chance of 0 or more through.
f32 _NSpeechRandF() {
  void* s = NSndGetRandomStream();
  return s ? MathGetRandom(s) : 0.0f;
}

// A number from 0 to n - 1, and 0 for an n of 0 or less. The clamp covers a product that reaches
// n: for n 4, 0.99 gives 3, while 1.0 would give 4 and is cut to 3.
s32 _NSpeechRand(s32 n) {
  if (n <= 0) return 0;
  const s32 r = s32(_NSpeechRandF() * f32(n));
  return r < n ? r : n - 1;
}

void NSpeechInit() {
  NSndTracef("NSpeechInit");
  if (!SndEnabled()) return;
  _bSpeechPaused = 0;
  _NSpeechNumBanks = 0;
  _speechTick = 0;
  // Has to run before the banks load: a handle left at -1 makes the callback drop its phrases.
  for (s32& b : _NSpeechBankBase) b = -1;
  SpchInit(&_NSpeechInitParms);
  SPCHType_ExtVecs* v = SPCH_GetExtVecs();
  v->spchAbortMessage = _NSpeechAbortMessage;
  v->spchGetTick = _NSpeechGetTick;
  SpchSetRuleCallbacks(_NSpeechTestSentenceRuleCallback, _NSpeechSetSentenceRuleCallback);
  // Asked before the open below, after which the answer would no longer tell who opened the file
  // first.
  _NSpeechSoundFileOurs = ResIsOpen("nsound.dat") ? 0 : 1;
  _NSpeechSoundFile = ResOpenDevice("nsound.dat", FILE_DEVICE_DEFAULT);
  if (!_NSpeechSoundFile) {
    std::fprintf(stderr, "speech: nsound.dat does not open; speech is silent\n");
    return;
  }
  if (SpchLoadEventDB(_NSpeechSoundFile, kDatabaseRes, 0) != 1) std::fprintf(stderr, "speech: event database not bound\n");
  // If this fails the bases stay at -1, so the library runs but its requests find no resource.
  _NSpeechBankFile = ResOpenRam(_NSpeechSoundFile, kBanksRes, MEM_HEAP_MAIN, 1);
  if (!_NSpeechBankFile) return;
  // Phrases lie in nspchdat.dat bank after bank, one resource each, every
  // sub-bank of an array bank in turn.
  s32 base = 0;
  for (u32 k = 0, n = ResGetNumResources(_NSpeechBankFile); k < n; ++k) {
    const s32 h = SpchLoadBank(_NSpeechBankFile, k);
    const s32 index = h >= 0 ? iSPCH_FindBankIndexFromHandle(h) : -1;
    const u8* header = index >= 0 ? iSPCH_BankHeader(index) : nullptr;
    if (!header) continue;
    ++_NSpeechNumBanks;
    SPCHBankView bv;
    SPCH_BankView(header, bv);
    // A handle beyond the array gets no base, yet the running total below still moves on, so later
    // banks keep their right place.
    if (h < kMaxBanks) _NSpeechBankBase[h] = base;
    // A bank takes end phrases for each sub-bank, and an arrayCount of 0xFFFF marks a bank without
    // any: end 10 with 3 sub-banks moves the base by 30, with 0xFFFF by 10.
    base += s32(bv.end) * (bv.arrayCount == 0xFFFF ? 1 : s32(bv.arrayCount));
  }
}

// Undoes NSpeechInit in reverse: streams are emptied, the library stops, then the bank file closes
// before the nsound.dat it was opened from.
void NSpeechShutdown() {
  NSndTracef("NSpeechShutdown");
  if (!SndEnabled()) return;
  // Walks the stream numbers as one unbroken run, as NSpeechIsPlaying and NSpeechStopPlaying do; a
  // stream inserted between the two ends is purged too.
  for (s32 l = NSND_STREAM_SPOTTER; l <= NSND_STREAM_ANNOUNCER_REEL; ++l) NSndStreamPurge(l);
  SpchShutdown();
  if (_NSpeechBankFile) ResClose(_NSpeechBankFile);
  _NSpeechBankFile = nullptr;
  if (_NSpeechSoundFile && _NSpeechSoundFileOurs) ResClose(_NSpeechSoundFile);
  _NSpeechSoundFile = nullptr;
  _NSpeechNumBanks = 0;
}

void NSpeechRaceInit() {
  NSndTracef("NSpeechRaceInit");
  if (!SndEnabled()) return;
  ResetTimes();
  _bSpeechPaused = 0;
  _NSpeechResetPlayers();
  // "BadDriving" stays quiet for the race's first five seconds.
  const f32 now = Now();
  // The row's interval is 30, so a last play 25 seconds ago leaves 5 to wait. This has to follow
  // ResetTimes, which would overwrite it.
  _speechValid[31].lastPlay = _speechValid[31].lastPlaySlot1 = now - 25.0f;
  NSpeechStopPlaying();
  _bSpeechPaused = 0;
}

namespace {
NSpeechGateFuncT g_gateOverride = nullptr;
}  // namespace
// A set function replaces the whole gate apart from the range check, so no play time is recorded;
// null brings the normal gate back.
void NSpeechSetGateOverride(NSpeechGateFuncT fn) { g_gateOverride = fn; }

// Returns 1 when the line may play. A call is not a mere query: once the masks and the interval
// pass, it stamps the play time, so asking twice in a row fails the second time for a row with an
// interval.
u8 _NSpeechCanPlay(s32 event, s8 slot) {
  if (g_gateOverride) return Valid(event) ? g_gateOverride(event, slot) : 0;
  if (!SndEnabled() || !Valid(event)) return 0;
  NSpeechValid_t& row = _speechValid[event];
  // Voices both wanted by the row and switched on by the player; one shared bit is enough to go
  // on.
  const u32 common = row.voices & _NSpeechVoiceFlags;
  if (!common) return 0;
  // The voices in 0xD need exactly one local player and a series other than 4. One such bit blocks
  // the whole line, even if the announcer bit is shared too.
  if ((common & 0xD) && (GameGetNumPlayersLocal() != 1 || GameGetActiveSeries() == 4)) return 0;
  if (GameGetAllStarType() == 5 || GameGetGameMode() == 7) return 0;
  // On a race weekend bit 0x10 alone decides; the race type's own bit is not looked at.
  if (RSRaceTypeIsRaceWeekend()) {
    if (!(row.raceTypes & 0x10)) return 0;
  } else if (!(row.raceTypes & RaceTypeBit(RSGetRaceType()))) {
    return 0;
  }
  if (!StagePasses(RSGetRaceStage(), row.stages)) return 0;
  const f32 now = Now();
  // Slot 1 keeps its own clock and all other slots share one, so a line played for slot 1 does not
  // hold back the rest.
  f32& last = slot == 1 ? row.lastPlaySlot1 : row.lastPlay;
  if (now - last < row.interval) return 0;
  // Stamped before the chance is rolled, so a line that loses the roll also waits its full
  // interval before the next try.
  last = now;
  return row.chance >= _NSpeechRandF() ? 1 : 0;
}

// Queues an event with its first count parameters; a count outside 0 to 9 or an unknown event is
// ignored. Sound starts later, when SPCH_Play runs.
void _NSpeechPlay(s32 event, s32 count, s32 p1, s32 p2, s32 p3, s32 p4, s32 p5, s32 p6, s32 p7, s32 p8, s32 p9) {
  if (!SndEnabled() || count < 0 || count > 9 || !Valid(event)) return;
  const s32 p[9] = {p1, p2, p3, p4, p5, p6, p7, p8, p9};
  if (NSndTraceOn()) {
    char text[160];
    s32 at = std::snprintf(text, sizeof text, "%d", int(event));
    // snprintf returns the length it wanted, which can exceed the space left; testing at against
    // the size stops the loop before the remaining space would wrap around.
    for (s32 i = 0; i < count && at > 0 && at < s32(sizeof text); ++i)
      at += std::snprintf(text + at, sizeof text - size_t(at), " %d", int(p[i]));
    NSndTracef("NSpeechQueue", "%s", text);
  }
  // Comes after the trace, so requests are logged even when the library is not running.
  if (!SpchIsActive()) return;
  gSPCH_AddEvent(SPCH_MakeEventSpec(0, 0, u16(event)), count, p1, p2, p3, p4, p5, p6, p7, p8, p9);
}

// Starts the queued events at once instead of waiting for NSpeechUpdate, and does not check
// whether speech is already playing.
void _NSpeechFlush() {
  if (SndEnabled() && SpchIsActive()) SPCH_Play(0);
}

// Counts queued stream files, so a paused line still makes this 1 for as long as its file stays
// queued.
u8 NSpeechIsPlaying() {
  if (!SndEnabled()) return 0;
  for (s32 l = NSND_STREAM_SPOTTER; l <= NSND_STREAM_ANNOUNCER_REEL; ++l)
    if (NSndStreamGetNumQueued(l) > 0) return 1;
  return 0;
}

void NSpeechStopPlaying() {
  NSndTracef("NSpeechStopPlaying");
  // Drops events not yet turned into phrases; the purge below removes those already on the
  // streams.
  if (SpchIsActive()) SpchClearEventQueue();
  if (NSpeechIsPlaying())
    for (s32 l = NSND_STREAM_SPOTTER; l <= NSND_STREAM_ANNOUNCER_REEL; ++l) NSndStreamPurge(l);
}

// Announcer lines are held and continue on resume, while spotter lines are thrown away.
void NSpeechPause() {
  NSndTracef("NSpeechPause");
  if (NSpeechIsPlaying()) {
    NSndStreamPause(NSND_STREAM_ANNOUNCER);
    NSndStreamPause(NSND_STREAM_ANNOUNCER_REEL);
    NSndStreamPurge(NSND_STREAM_SPOTTER);
    NSndStreamPurge(NSND_STREAM_SPOTTER_REEL);
  }
  // Set even when nothing plays, so phrases requested from now on are dropped outside the front
  // end.
  _bSpeechPaused = 1;
}

void NSpeechResume() {
  NSndTracef("NSpeechResume");
  if (_bSpeechPaused && NSpeechIsPlaying()) {
    NSndStreamResume(NSND_STREAM_ANNOUNCER);
    NSndStreamResume(NSND_STREAM_ANNOUNCER_REEL);
  }
  _bSpeechPaused = 0;
}

// Asks for ducking only while speech plays, and then only in a demo race, a replay or a race
// weekend.
u8 NSpeechShouldDuck() {
  if (!SndEnabled() || !NSpeechIsPlaying()) return 0;
  return RSGetRaceType() == RS_RACETYPE_DEMO || RSRaceStageIsReplay() || RSRaceTypeIsRaceWeekend() ? 1 : 0;
}

void NSpeechSetVoices(u8 announcer, u8 spotter, u8 crew, u8 lapTime) {
  NSndTracef("NSpeechSetVoices", "%d %d %d %d", int(announcer), int(spotter), int(crew), int(lapTime));
  // Builds the whole set anew, so a voice passed as 0 goes off. The gate reads it, so events
  // already queued are not affected.
  _NSpeechVoiceFlags = (announcer ? u32(NSPEECH_VOICE_ANNOUNCER) : 0u) | (spotter ? u32(NSPEECH_VOICE_SPOTTER) : 0u) |
                       (crew ? u32(NSPEECH_VOICE_CREW) : 0u) | (lapTime ? u32(NSPEECH_VOICE_LAPTIME) : 0u);
}

void NSpeechUpdate() {
  if (!SndEnabled()) return;
  // Gained and lost places of the four players are not handled while paused; their flags are left
  // as they are for a later update.
  if (!_bSpeechPaused)
    for (s32 p = 0; p < 4; ++p)
      if (_NSpeechPlayerStatus[p].gained || _NSpeechPlayerStatus[p].lost) _NSpeechActuallyPlayChangedRacePos(p);
  // Asks for more speech only once the streams are empty, which keeps new phrases from piling up
  // behind a playing line.
  if (!NSpeechIsPlaying() && SpchIsActive()) SPCH_Play(0);
}

s32 _NSpeechGetTrackBroadcastType() { return TrackUsesVeskSpeech() ? 1 : 2; }
