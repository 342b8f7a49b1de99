// Race results, gathered from the race events as they are posted.
//
// A lap is led by the car that completes it first; the finishing order sorts
// by laps completed, then by when each car completed its last lap (cars that
// never completed one keep their starting order).
#include "game/race/raceresults.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "Source/Common/absent/absent.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/ai/ai.h"
#include "game/race/eventobserver.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/world/car.h"
#include "platform/hostalloc.h"

namespace {

// Running counts for one car, held in an array by car index and turned into a RaceResultCarT only
// when RaceResultsEnd classifies the race.
struct CarTallyT {
  s32 laps = 0;
  // Cars with no completed lap all keep this same largest value, so the sort finds them equal here
  // and falls through to starting position.
  u64 lastCross = ~u64(0);  // sequence number of the crossing that completed `laps`
  s32 lapsLed = 0;
  f32 fastest = 0.0f;
  s32 fastestLap = 0;
  s32 pits = 0;
  s32 pitsYellow = 0;
  bool retired = false;
  s32 retireCause = -1;
  s32 eliminatedIn = 0;  // the all-star segment that eliminated the car; 0 none
};

// Everything gathered about the race under way, cleared by assigning a fresh StateT. Call
// StopWatching first: the assignment also clears registered, and the observer would stay
// registered with nothing left to say so.
struct StateT {
  bool active = false;
  bool registered = false;
  bool over = false;  // the race reached its post-race stage
  u64 seq = 0;
  CarTallyT cars[CAR_MAX];
  // Index 0 holds lap 1. Each inner list has the car indexes in the order they completed that lap,
  // with a car at most once.
  std::vector<std::vector<s32>> crossings;
  std::vector<RaceResultCautionT> cautions;
};

StateT g_state;
// Kept apart from g_state so that the last classified race survives the resets done by a new start
// or a restart.
RaceResultsT g_last;
std::string g_file;
bool g_noRendererTold = false;

const char* ExpungeCauseName(s32 cause) {
  switch (cause) {
    case 0: return "wrecked";
    case 1: return "blown engine";
    case 2: return "out of fuel";
    case 3: return "blown fuel cell";
    default: return "out of the race";
  }
}

// Causes 0, 2, 3 and 4 match the values the yellow-flag check puts in its flag event, where 0 also
// covers a crawling car. An unlisted value keeps its number, so 7 gives "cause 7".
std::string CautionCauseName(s32 cause) {
  switch (cause) {
    case 0: return "car backwards";
    case 2: return "disabled car";
    case 3: return "spun car";
    case 4: return "debris";
    case 14: return "race control";
    default: return "cause " + std::to_string(cause);
  }
}

s32 LeaderLaps() {
  s32 best = 0;
  for (const CarTallyT& c : g_state.cars) best = std::max(best, c.laps);
  return best;
}

// The leader's laps completed as the race counts them: a caution's line-ups
// credit the laps run behind the pace car without a crossing, which the
// tally sees only at the car's next crossing (after the green).
s32 LeaderLapsCredited() {
  // RMOGetLapNum gives the lap a car is on, so one less is the laps it has completed. With a tally
  // best of 11 and a car on lap 14, the result is 13.
  s32 best = LeaderLaps();
  const s32 racers = std::min<s32>(GameGetNumRacers(), CAR_MAX);
  for (s32 i = 0; i < racers; ++i)
    if (CarGetByIndex(i)) best = std::max(best, s32(RMOGetLapNum(i)) - 1);
  return best;
}

// Events name a car by slot while the tallies are indexed by car index. Callers must test for -1
// before using the result as an index.
s32 IndexOfSlot(u32 slot) {
  Car_t* car = EQCarFromSlot(slot);
  if (!car) return -1;
  const s32 i = CarGetIndex(car);
  return i >= 0 && i < CAR_MAX ? i : -1;
}

// Copies the front of the payload into T, which must therefore match the event's field order and
// sizes. A payload shorter than T is refused and out stays untouched; a longer one is accepted.
template <class T>
bool Read(_VeltraEvent_t* e, T* out) {
  if (e->payloadBytes < sizeof(T)) return false;
  std::memcpy(out, EQPayload(e), sizeof(T));
  return true;
}

// Feeds g_state from the three event types in kTypes. Registration and removal go through
// RaceResultsBegin and StopWatching, which keep g_state.registered in step.
class ResultsObserverC : public CEventObserver {
 public:
  ResultsObserverC() : CEventObserver(kTypes, u32(std::size(kTypes))) {}
  void Notify(_VeltraEvent_t* e) override {
    // The lists below can grow during an event, and their memory has to outlast the game heaps.
    plat::HostAllocScope host;
    // Replayed records are not the race's.
    if (!g_state.active || RSRaceStageIsReplay()) return;
    switch (e->type) {
      case EQ_CrossLine: {
        struct {
          u32 car;
          s32 lap;
          f32 lapTime;
          f32 time;
        } p;
        if (!Read(e, &p)) return;
        const s32 i = IndexOfSlot(p.car);
        // Lap 0 is the crossing that starts the first lap.
        if (i < 0 || p.lap < 1) return;
        CarTallyT& c = g_state.cars[i];
        // A repeated or older lap number is dropped, which keeps a car from entering the same
        // lap's list twice.
        if (p.lap <= c.laps) return;
        if (g_state.crossings.size() < size_t(p.lap)) g_state.crossings.resize(size_t(p.lap));
        // Laps the race credited without a crossing (a lap given back under
        // caution, a line-up a lap on) count as completed here, in the order
        // they were credited, so every lap a car has is in its list.
        for (s32 lap = c.laps + 1; lap < p.lap; ++lap) {
          std::vector<s32>& credited = g_state.crossings[size_t(lap - 1)];
          // An empty list means nobody has completed that lap yet, so this car led it. For a car
          // with 5 laps whose crossing says 8, this loop fills in laps 6 and 7, and lap 8 is added
          // below.
          if (credited.empty()) ++c.lapsLed;
          credited.push_back(i);
        }
        // Must come after the loop, which starts from the old count. Credited laps take no
        // sequence number; only the real crossing does.
        c.laps = p.lap;
        c.lastCross = g_state.seq++;
        std::vector<s32>& order = g_state.crossings[size_t(p.lap - 1)];
        if (order.empty()) ++c.lapsLed;
        order.push_back(i);
        // fastestLap 0 marks that no time is held yet, so the first positive time is taken
        // whatever its size. An equal time later keeps the earlier lap.
        if (p.lapTime > 0.0f && (c.fastestLap == 0 || p.lapTime < c.fastest)) {
          c.fastest = p.lapTime;
          c.fastestLap = p.lap;
        }
        break;
      }
      case EQ_PitStart: {
        u32 slot = 0;
        if (!Read(e, &slot)) return;
        const s32 i = IndexOfSlot(slot);
        if (i < 0) return;
        ++g_state.cars[i].pits;
        // The flag is read when the stop starts, so a stop begun under green stays a green stop
        // even if the caution comes out during it.
        if (RSGetRaceFlag() == RS_FLAG_YELLOW) ++g_state.cars[i].pitsYellow;
        break;
      }
      case EQ_DriverExpunged: {
        struct {
          u32 car;
          s32 type;
          s32 cause;
          u32 tick;
        } p;
        if (!Read(e, &p)) return;
        const s32 i = IndexOfSlot(p.car);
        // The first retirement stands; a later event for the same car does not change its cause.
        if (i < 0 || g_state.cars[i].retired) return;
        g_state.cars[i].retired = true;
        g_state.cars[i].retireCause = p.cause;
        break;
      }
      default: break;
    }
  }

 private:
  static inline EQEventType_e kTypes[] = {EQ_CrossLine, EQ_PitStart, EQ_DriverExpunged};
};

ResultsObserverC g_observer;

// Leaves the tallies in place, because RaceResultsEnd still reads them after the observer is gone.
void StopWatching() {
  if (g_state.registered) EQObserverUnRegister(&g_observer);
  g_state.registered = false;
  g_state.active = false;
}

std::string DriverName(Car_t* car) {
  char first[256] = {}, last[256] = {};
  DriverGetName(CarGetDriverId(car), first, last);
  std::string name = first;
  if (*last) {
    if (!name.empty()) name += ' ';
    name += last;
  }
  return name.empty() ? "?" : name;
}

std::string Seconds(f32 s) {
  char b[32];
  std::snprintf(b, sizeof b, "%.3f", double(s));
  return b;
}

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    if (ch == '"' || ch == '\\') out += '\\';
    if (u8(ch) < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", unsigned(u8(ch)));
      out += b;
      continue;
    }
    out += ch;
  }
  return out + "\"";
}

// Turns a car index into the painted number for output; 0 when the index is not among the
// classified cars.
u32 NumberOf(const RaceResultsT& r, s32 carIndex) {
  for (const RaceResultCarT& c : r.cars)
    if (c.carIndex == carIndex) return c.number;
  return 0;
}

// Makes one log call per line, and a final newline adds no empty call. The text goes in as an
// argument, so a percent sign in a name is not read as a format.
void LogText(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    GSLog("%s", text.substr(at, end - at).c_str());
    at = end + 1;
  }
}

}  // namespace

// Null is taken as no file. This also lets the no-renderer notice be logged once more at the next
// race start.
void RaceResultsSetFile(const char* path) {
  plat::HostAllocScope host;
  g_file = path ? path : "";
  g_noRendererTold = false;
}

void RaceResultsBegin() {
  // Results outlive the game heaps: host memory.
  plat::HostAllocScope host;
  // Removes a registration left by a race that never ended, before the reset forgets it and the
  // observer is registered a second time.
  StopWatching();
  g_state = StateT{};
  g_state.active = true;
  // Zero means success. On failure the race stays active and cautions are still gathered, but no
  // crossings arrive, so RaceResultsEnd finds no lap and drops the race.
  g_state.registered = EQObserverRegister(&g_observer, 250) == 0;
  if (!g_state.registered) GSLog("results: the race event observers are full; this race has no results");
  // The race frame is drawn, but without its track and cars it shows nothing.
  if (!g_noRendererTold && (AbsentServes("LLTrackObjRenderSurface") || AbsentServes("CarObjRenderAll"))) {
    GSLog("race: no renderer; the race runs without pictures");
    g_noRendererTold = true;
  }
}

void RaceResultsAbandon() {
  plat::HostAllocScope host;
  StopWatching();
  g_state = StateT{};
}

void RaceResultsCautionOut(s32 cause, s32 carIndex) {
  plat::HostAllocScope host;
  if (!g_state.active) return;
  RaceResultCautionT c;
  // Stored as completed laps and shown one higher: 12 completed means the caution came out on lap
  // 13. endLap stays -1 until RaceResultsGreen closes it.
  c.lap = LeaderLapsCredited();
  c.cause = cause;
  c.causeName = CautionCauseName(cause);
  c.carIndex = carIndex;
  g_state.cautions.push_back(c);
  Car_t* car = carIndex >= 0 ? CarGetByIndex(carIndex) : nullptr;
  const unsigned number = car && car->pInfo ? unsigned(car->pInfo->uNumberId) : 0u;
  if (car)
    GSLog("race: caution on lap %d: %s (car #%u)", int(c.lap + 1), c.causeName.c_str(), number);
  else
    GSLog("race: caution on lap %d: %s", int(c.lap + 1), c.causeName.c_str());
}

void RaceResultsCautionStop(s32 carIndex) {
  if (!g_state.active || carIndex < 0 || carIndex >= CAR_MAX) return;
  // Both counts go up together, so the stops under caution can't exceed the total.
  ++g_state.cars[carIndex].pits;
  ++g_state.cars[carIndex].pitsYellow;
}

void RaceResultsEliminated(s32 carIndex, s32 segment) {
  // Segment 0 is the mark for a car not eliminated, so anything below 1 is refused. The first
  // elimination recorded is the one kept.
  if (!g_state.active || carIndex < 0 || carIndex >= CAR_MAX || segment < 1) return;
  CarTallyT& c = g_state.cars[carIndex];
  if (c.eliminatedIn == 0) c.eliminatedIn = segment;
}

void RaceResultsGreen() {
  plat::HostAllocScope host;
  // Only the newest caution can be closed, and only once, so a second green does not move its end.
  if (!g_state.active || g_state.cautions.empty() || g_state.cautions.back().endLap >= 0) return;
  g_state.cautions.back().endLap = LeaderLapsCredited();
}

void RaceResultsOver() {
  if (g_state.active) g_state.over = true;
}

void RaceResultsEnd() {
  plat::HostAllocScope host;
  // A second call finds the race inactive and returns, so results are not logged or written twice.
  if (!g_state.active) return;
  const bool anyLap = !g_state.crossings.empty();
  StopWatching();
  if (!g_state.over) GSLog("results: the race was left before its end; no results");
  // A dropped race leaves g_last as it was, still holding the previous classified race.
  if (!anyLap || !g_state.over) {
    g_state = StateT{};
    return;
  }
  RaceResultsT r;
  r.raceId = GameGetRaceId();
  r.raceType = RSGetRaceType();
  r.laps = GameGetNumLaps();
  r.crossings = g_state.crossings;
  r.cautions = g_state.cautions;
  const s32 racers = std::min<s32>(GameGetNumRacers(), CAR_MAX);
  std::vector<s32> order;
  for (s32 i = 0; i < racers; ++i)
    if (CarGetByIndex(i)) order.push_back(i);
  // The keys in order are elimination, laps, last crossing and starting position. Being stable,
  // the sort leaves cars equal on all four in car index order.
  std::stable_sort(order.begin(), order.end(), [](s32 a, s32 b) {
    const CarTallyT& x = g_state.cars[a];
    const CarTallyT& y = g_state.cars[b];
    // A car the format eliminated never raced the segments after; those
    // out later rank ahead of those out earlier.
    if (x.eliminatedIn != y.eliminatedIn) {
      // When just one of the two was eliminated, the one with 0 goes ahead. When both were,
      // segment 2 ranks before segment 1.
      if (x.eliminatedIn == 0 || y.eliminatedIn == 0) return x.eliminatedIn == 0;
      return x.eliminatedIn > y.eliminatedIn;
    }
    if (x.laps != y.laps) return x.laps > y.laps;
    if (x.lastCross != y.lastCross) return x.lastCross < y.lastCross;
    return RMOGetRaceStartPosition(a) < RMOGetRaceStartPosition(b);
  });
  for (size_t k = 0; k < order.size(); ++k) {
    const s32 i = order[k];
    const CarTallyT& t = g_state.cars[i];
    // Number and driver name are read from the live car, so the race must be ended while its cars
    // still exist.
    Car_t* car = CarGetByIndex(i);
    RaceResultCarT c;
    c.position = s32(k + 1);
    c.carIndex = i;
    c.number = car->pInfo ? car->pInfo->uNumberId : 0;
    c.driver = DriverName(car);
    c.laps = t.laps;
    c.lapsLed = t.lapsLed;
    c.running = !t.retired && t.eliminatedIn == 0;
    // Retirement is tested first, so a car both retired and eliminated is shown as retired, though
    // its elimination still decides its place.
    c.status = t.retired ? std::string("retired (") + ExpungeCauseName(t.retireCause) + ")"
               : t.eliminatedIn != 0 ? "eliminated (segment " + std::to_string(t.eliminatedIn) + ")"
                                     : "running";
    c.fastestLap = t.fastest;
    c.fastestLapNum = t.fastestLap;
    c.pitStops = t.pits;
    c.pitStopsUnderCaution = t.pitsYellow;
    r.cars.push_back(c);
  }
  // The result r holds its own copies, so the tallies can go before the log and file are written.
  // A failed write still leaves the results in g_last.
  g_state = StateT{};
  g_last = r;
  LogText(RaceResultsText(r));
  if (!g_file.empty()) {
    const std::string json = RaceResultsJson(r);
    std::FILE* f = std::fopen(g_file.c_str(), "wb");
    const bool ok = f && std::fwrite(json.data(), 1, json.size(), f) == json.size();
    // Buffered data may only reach the disk at the close, so a failed close counts as a failed
    // write. The call in this condition also closes the file on every path where it was opened.
    if (f && std::fclose(f) != 0) GSLog("results: could not write %s", g_file.c_str());
    else if (!ok) GSLog("results: could not write %s", g_file.c_str());
    else GSLog("results: written to %s", g_file.c_str());
  }
}

const RaceResultsT& RaceResultsLast() { return g_last; }
// This refers to the live state, so it is empty once the race has ended; after that the cautions
// are in RaceResultsLast.
const std::vector<RaceResultCautionT>& RaceResultsCautions() { return g_state.cautions; }

std::string RaceResultsText(const RaceResultsT& r) {
  plat::HostAllocScope host;
  std::string t;
  char b[512];
  std::snprintf(b, sizeof b, "results: race %u (race type %d), %d laps, %zu cars\n", unsigned(r.raceId),
                int(r.raceType), int(r.laps), r.cars.size());
  t += b;
  for (size_t lap = 0; lap < r.crossings.size(); ++lap) {
    std::snprintf(b, sizeof b, "results: lap %zu crossing order:", lap + 1);
    t += b;
    // Appended straight to the string rather than through b, since the line grows with the number
    // of cars.
    for (s32 i : r.crossings[lap]) t += " #" + std::to_string(NumberOf(r, i));
    t += "\n";
  }
  t += "results: pos  car  driver                    laps  led  pits  fastest lap      status\n";
  for (const RaceResultCarT& c : r.cars) {
    const std::string fastest =
        c.fastestLapNum > 0 ? Seconds(c.fastestLap) + " (lap " + std::to_string(c.fastestLapNum) + ")" : "-";
    std::snprintf(b, sizeof b, "results: %3d  #%-3u %-25s %4d %4d  %4d  %-16s %s\n", int(c.position),
                  unsigned(c.number), c.driver.c_str(), int(c.laps), int(c.lapsLed), int(c.pitStops),
                  fastest.c_str(), c.status.c_str());
    t += b;
  }
  std::snprintf(b, sizeof b, "results: %zu caution(s)\n", r.cautions.size());
  t += b;
  for (size_t k = 0; k < r.cautions.size(); ++k) {
    const RaceResultCautionT& c = r.cautions[k];
    // With lap 12 and endLap 15 this reads "laps 13-15"; with no green it reads "from lap 13 to
    // the end".
    std::string laps = c.endLap >= 0 ? "laps " + std::to_string(c.lap + 1) + "-" + std::to_string(c.endLap)
                                     : "from lap " + std::to_string(c.lap + 1) + " to the end";
    // When the green came before the leader completed another lap, the range would run backwards,
    // so lap 12 and endLap 12 give just "lap 13".
    if (c.endLap >= 0 && c.endLap <= c.lap) laps = "lap " + std::to_string(c.lap + 1);
    // The temporary string behind c_str lives until the end of this full statement, long enough
    // for snprintf to copy it.
    std::snprintf(b, sizeof b, "results: caution %zu: %s, %s%s\n", k + 1, laps.c_str(), c.causeName.c_str(),
                  c.carIndex >= 0 ? (" (car #" + std::to_string(NumberOf(r, c.carIndex)) + ")").c_str() : "");
    t += b;
  }
  for (const RaceResultCarT& c : r.cars) {
    if (c.pitStops == 0) continue;
    std::snprintf(b, sizeof b, "results: pit stops of #%u: %d (%d under caution)\n", unsigned(c.number),
                  int(c.pitStops), int(c.pitStopsUnderCaution));
    t += b;
  }
  return t;
}

// Builds the JSON by hand. Each list puts a comma after an entry only when another follows,
// because JSON allows no trailing comma, and text fields go through JsonString.
std::string RaceResultsJson(const RaceResultsT& r) {
  plat::HostAllocScope host;
  std::string j = "{\n";
  j += "  \"race\": " + std::to_string(r.raceId) + ",\n";
  j += "  \"raceType\": " + std::to_string(r.raceType) + ",\n";
  j += "  \"laps\": " + std::to_string(r.laps) + ",\n";
  j += "  \"cars\": [\n";
  for (size_t k = 0; k < r.cars.size(); ++k) {
    const RaceResultCarT& c = r.cars[k];
    j += "    {\"position\": " + std::to_string(c.position) + ", \"car\": " + std::to_string(c.number) +
         ", \"driver\": " + JsonString(c.driver) + ", \"laps\": " + std::to_string(c.laps) +
         ", \"lapsLed\": " + std::to_string(c.lapsLed) + ", \"status\": " + JsonString(c.status) +
         ", \"fastestLap\": " + (c.fastestLapNum > 0 ? Seconds(c.fastestLap) : std::string("null")) +
         ", \"fastestLapNumber\": " + std::to_string(c.fastestLapNum) +
         ", \"pitStops\": " + std::to_string(c.pitStops) +
         ", \"pitStopsUnderCaution\": " + std::to_string(c.pitStopsUnderCaution) + "}" +
         (k + 1 < r.cars.size() ? ",\n" : "\n");
  }
  j += "  ],\n  \"cautions\": [\n";
  for (size_t k = 0; k < r.cautions.size(); ++k) {
    const RaceResultCautionT& c = r.cautions[k];
    // lap is the lap being run when the caution came out, while endLap is the completed count at
    // the green. A caution cleared within lap 13 is therefore written as lap 13, endLap 12.
    j += "    {\"lap\": " + std::to_string(c.lap + 1) + ", \"endLap\": " +
         (c.endLap >= 0 ? std::to_string(c.endLap) : std::string("null")) + ", \"cause\": " +
         JsonString(c.causeName) + ", \"car\": " +
         (c.carIndex >= 0 ? std::to_string(NumberOf(r, c.carIndex)) : std::string("null")) + "}" +
         (k + 1 < r.cautions.size() ? ",\n" : "\n");
  }
  j += "  ],\n  \"crossings\": [\n";
  for (size_t lap = 0; lap < r.crossings.size(); ++lap) {
    j += "    [";
    for (size_t k = 0; k < r.crossings[lap].size(); ++k) {
      if (k) j += ", ";
      j += std::to_string(NumberOf(r, r.crossings[lap][k]));
    }
    j += lap + 1 < r.crossings.size() ? "],\n" : "]\n";
  }
  j += "  ]\n}\n";
  return j;
}
