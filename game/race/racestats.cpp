// Race statistics kept while the race runs: fastest laps, laps led and lead
// changes, the laps run under caution and the caution flags.
#include "game/flow/gamemanager.h"
#include "game/race/quickcaution.h"
#include "game/race/racemon_local.h"
#include "game/race/racestate.h"

namespace {
// One byte per lap number; laps beyond it are not counted.
constexpr s32 kMaxCautionLaps = 512;
// A nonzero byte marks a lap run under caution. Marking a lap twice changes nothing, so
// overlapping cautions count it once.
u8 _RMOCautionLaps[kMaxCautionLaps] = {};
u32 _RMOCautionFlagsCount = 0;

// The last lap number that can be marked or counted.
s32 LastLap() {
  // The result is an index into the caution array: 600 laps give 511, and a negative lap count
  // gives -1, so loops up to it run zero times.
  const s32 laps = GameGetNumLaps();
  return laps < 0 ? -1 : (laps >= kMaxCautionLaps ? kMaxCautionLaps - 1 : laps);
}

constexpr u8 kNoLeader = 44;
// Laps above this are never counted.
constexpr s32 kMaxCountedLap = 501;

// Running laps-led tally. Besides the totals it keeps what is needed to take the latest lap back
// from one car and give it to another.
struct RMOLapsLead_t {
  u16 lapsLed[RMO_MAX_CARS];
  u16 lastLapCounted;
  // Crossing time of the car credited with the last counted lap; RMOLapComplete compares later
  // reports of the same lap against it.
  f32 leaderCrossTime;
  s16 leadChanges;
  u8 currentLeader;
  // Leader before the last counted lap was credited. A correction needs it to tell whether that
  // lap had added a lead change.
  u8 previousLeader;
};
RMOLapsLead_t _RMO_LapsLead = {};
}  // namespace

// ---- laps led -------------------------------------------------------------------

Car_t* RMOStatus = nullptr;


void RMOLapsLeadInit() {
  for (u16& n : _RMO_LapsLead.lapsLed) n = 0;
  _RMO_LapsLead.lastLapCounted = 0;
  // Starts at -1 because the first leader differs from kNoLeader and adds one, so a race led
  // throughout by one car ends with 0 changes.
  _RMO_LapsLead.leadChanges = -1;
  _RMO_LapsLead.currentLeader = kNoLeader;
}

// Credits one more lap to the car. previousLeader is saved on every call, also when the leader
// stays the same, so it always refers to the lap before the one being credited.
void RMOLapsLeadSetLeader(u8 car) {
  if (car >= RMO_MAX_CARS) return;
  RMOLapsLead_t& l = _RMO_LapsLead;
  l.previousLeader = l.currentLeader;
  if (car != l.currentLeader) {
    l.currentLeader = car;
    ++l.leadChanges;
  }
  ++l.lapsLed[car];
  ++l.lastLapCounted;
}

u16 RMOLapsLeadGetCount(u8 car) { return car < RMO_MAX_CARS ? _RMO_LapsLead.lapsLed[car] : 0; }
u8 RMOLapsLeadGetLeaderIndex() { return _RMO_LapsLead.currentLeader; }

// Ties go to the lowest car index, because only a strictly larger count replaces the best. With no
// laps led it returns 0.
u8 RMOLapsLeadGetTotalLeaderIndex() {
  u8 best = 0;
  for (u8 c = 1; c < RMO_MAX_CARS; ++c)
    if (_RMO_LapsLead.lapsLed[c] > _RMO_LapsLead.lapsLed[best]) best = c;
  return best;
}

// Leaves out the car that RMOLapsLeadGetTotalLeaderIndex picks; ties here go to the highest index.
// Counts of 5, 3, 3 and zeros after them give leader 0 and runner-up 2.
u8 RMOLapsLeadGetTotalRunnerUpIndex() {
  const u8 leader = RMOLapsLeadGetTotalLeaderIndex();
  s32 best = -1;
  for (u8 c = 0; c < RMO_MAX_CARS; ++c)
    if (c != leader && (best < 0 || _RMO_LapsLead.lapsLed[c] >= _RMO_LapsLead.lapsLed[best])) best = c;
  return u8(best);
}

s32 RMOCalculateNumLeadChanges() { return _RMO_LapsLead.leadChanges; }

void RMOLapComplete(Car_t* car, s32 lap, f32 lapTime, f32 crossTime) {
  if (!car || lap == 0 || lap > kMaxCountedLap) return;
  const s32 c = CarGetIndex(car);
  if (!RMOValidCar(c)) return;
  const s32 type = RSGetRaceType();
  const bool practice = type == RS_RACETYPE_PRACTICE || type == RS_RACETYPE_HAPPYHOUR;
  // Practice and happy hour keep taking fastest laps after the session's lap count is passed;
  // other types stop there.
  if (lap <= GameGetNumLaps() || practice) {
    // The comparison is strict, so an equal time keeps the lap number that set it first.
    if (lapTime < RMOGetFastestLapTime(c)) {
      RMOSetFastestLapNum(c, s16(lap));
      RMOSetFastestLapTime(c, lapTime);
    }
    if (type == RS_RACETYPE_HAPPYHOUR && lapTime < RMOGetFastestLapTimeForHappyHour(c))
      RMOSetFastestLapTimeForHappyHour(c, lapTime);
  }
  if (lap > GameGetNumLaps()) return;
  RMOLapsLead_t& l = _RMO_LapsLead;
  // The first car reported with a lap beyond the last counted one gets the lap. Reports may arrive
  // out of crossing order, so the branch below can still move it to another car.
  if (lap > l.lastLapCounted) {
    RMOLapsLeadSetLeader(u8(c));
    l.leaderCrossTime = crossTime;
  } else if (lap == l.lastLapCounted && crossTime < l.leaderCrossTime && l.currentLeader < RMO_MAX_CARS) {
    // This car crossed before the one counted: the lap is its.
    const u8 replaced = l.currentLeader;
    --l.lapsLed[replaced];
    l.currentLeader = u8(c);
    ++l.lapsLed[c];
    // Undo the lead change the replaced car caused, then add one if the new car also differs from
    // the earlier leader. If 5 led lap 1 and 7 was credited with lap 2, the count is 1; handing
    // lap 2 to 5 gives 0, while handing it to 9 gives 1 again.
    if (l.previousLeader != replaced) --l.leadChanges;
    if (l.previousLeader != u8(c)) ++l.leadChanges;
    l.leaderCrossTime = crossTime;
  }
}

// ---- caution laps and flags ---------------------------------------------------------

void RMORaceStatsInit() {
  RMOLapsLeadInit();
  RMOStatus = nullptr;
  for (u8& lap : _RMOCautionLaps) lap = 0;
  _RMOCautionFlagsCount = 0;
  RMOSetTotalNumCautionLaps(0);
  RMOSetNumCautions(0);
}

// Marks the scaled caution length starting at lap, cut off at the last lap. From lap 10 with
// length 3 it marks 10, 11 and 12; in a 5-lap race, starting at lap 4 marks only 4 and 5.
void RMOSetCautionLaps(s16 lap) {
  const s32 length = QCGetScaledCautionLaps();
  const s32 last = LastLap();
  for (s32 l = lap < 0 ? 0 : lap; l < s32(lap) + length && l <= last; ++l) _RMOCautionLaps[l] = 1;
}

void RMOIncCautionFlagsCount() { ++_RMOCautionFlagsCount; }
// Only the low 16 bits of the counter are returned.
s32 RMOCalculateNumCautionFlags() { return u16(_RMOCautionFlagsCount); }

s32 RMOCalculateNumCautionLaps() {
  const s32 last = LastLap();
  u16 n = 0;
  for (s32 l = 0; l <= last; ++l) n = u16(n + _RMOCautionLaps[l]);
  return n;
}
