#include "support/quickrace_route.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "dbbuild/dbbuild.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "platform/memmap.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgracesetup.h"

namespace {

constexpr int kSeriesInMenus = 5;
// Its races need a car model chosen first, which the route does not do.
constexpr int kProductionSeries = 4;
constexpr int kSetupStartRaceRow = 10;
// From Start Race on the car set-up to the weekend hub, as the quick-race tour
// waits: every track of the sample disc has loaded by then.
constexpr int kLoadFrames = 545;
// Up presses that bring the driver list's focus to its first row.
constexpr int kDriverRowsAtMost = 64;

// What the child finds: a place, or an error text.
struct Answer {
  QuickRacePlaceT place;
  char error[200];
};

struct Screens {
  FenraMessage in, out;
  template <typename Id>
  u8 Send(u8 (*handler)(Id, const FenraMessage&, FenraMessage*), Id message, std::initializer_list<int> ints = {}) {
    in.Clear();
    out.Clear();
    for (int v : ints) in.AddInt(v);
    return handler(message, in, &out);
  }
  int Int(u32 i) const { return out.GetIntField(i); }
  std::string Text(u32 i) const {
    const char* t = out.GetText(i);
    return t ? t : "";
  }
};

// The memory manager, the database engine and the sample database as the
// game has them; false with *error naming the step that failed.
bool EngineUp(std::string* error) {
  std::vector<u8> image;
  if (!dbbuild::WithEngine([&] { return dbbuild::BuildImage(dbbuild::kVeltraSource, &image, error); })) return false;
  MemInitParms_t mp{};
  MemInit(&mp);
  static MemHeapDef_t mainHeap;
  mainHeap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x1000000, 128, 10};
  MemHeapDef_t db = {"DB", MEM_HEAP_DB, plat::kDbHeapAddr, plat::kDbHeapSize, 0, 0};
  if (MemInitHeap(&mainHeap) || MemInitHeap(&db)) {
    *error = "the heaps did not come up";
    return false;
  }
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  // As the game's start-up: the database itself on the main heap, the
  // statements' working memory on the database heap.
  QDbExtInit(&db);
  QDbExtMemSetOverrideHeapID(MEM_HEAP_MAIN);
  QDbInitParms_t p;
  QDbSetDefaultInitParms(&p);
  p.uMaxMem = plat::kDbHeapSize;
  const bool up = QDbInit(&p) == QDB_ERROR_NONE && QDbSQLInit(5, 1270, 400, 30, 150) == QDB_ERROR_NONE &&
                  QDbCreate(DB_VRDB, plat::kDbHeapSize) == QDB_ERROR_NONE;
  QDbExtMemSetOverrideHeapID(0);
  if (!up || QDbExtLoadFromMemory(DB_VRDB, image.data(), u32(image.size()), QDB_LOADTYPE_REPLACE) != QDB_ERROR_NONE ||
      QDbTblDefaultDbPush(DB_VRDB, nullptr, nullptr) != QDB_ERROR_NONE) {
    *error = "the sample database did not load";
    return false;
  }
  flowManager.Init();
  return true;
}

// In the child: the screens' answers as the menus ask them.
Answer Look(const QuickRaceT& q) {
  Answer a{};
  std::string up;
  if (!EngineUp(&up)) {
    std::snprintf(a.error, sizeof a.error, "quick-race route: %s", up.c_str());
    return a;
  }
  Screens s;
  GameSetGameMode(GAMEMODE_QUICK_RACE);
  // The players as the quick race's start records them (starting its group
  // here would bring up more of the game than the menus need).
  QDbCompilePerformOp(nullptr, "update 'FNIG' set 'LPMN' = \x82 and 'LLPN' = \x82", q.players, q.players);
  bool offered = false;
  for (int series = 0; series < kSeriesInMenus && a.place.series < 0; ++series) {
    s.Send(MsgDifficultySelect, u16(1), {0, series});
    s.Send(MsgTrackSelect, u16(0));
    const int rows = s.Int(0);
    std::vector<int> tracks;
    for (int r = 0; r < rows; ++r) {
      s.Send(MsgTrackSelect, u16(4), {r});
      tracks.push_back(s.Int(1));
    }
    for (int r = 0; r < rows && a.place.series < 0; ++r) {
      s.Send(MsgTrackSelect, u16(5), {tracks[size_t(r)]});
      const int events = s.Int(0);
      for (int e = 0; e < events; ++e) {
        s.Send(MsgTrackSelect, u16(6), {tracks[size_t(r)], e});
        if (s.Int(1) != q.race) continue;
        offered = true;
        if (s.Int(2)) continue;  // locked here; it may be open elsewhere
        a.place = {series, r, rows, e, events, -1};
        break;
      }
    }
    MsgTrackSelectRelease();
  }
  if (a.place.series == kProductionSeries) {
    std::snprintf(a.error, sizeof a.error, "race %d is a production-series race, which the route does not take",
                  q.race);
    return a;
  }
  if (a.place.series < 0) {
    std::snprintf(a.error, sizeof a.error, offered ? "race %d is locked in the quick-race menus"
                                                   : "race %d is in no quick-race menu",
                  q.race);
    return a;
  }
  // The weekend hub of the race: its sessions come with the race id.
  s.Send(MsgDifficultySelect, u16(1), {0, a.place.series});
  s.Send(MsgTrackSelect, u16(2), {q.race});
  s.Send(MsgRaceWeekend, u16(3));
  for (u32 i = 0; i < 7; ++i)
    if (s.Text(i) == "Start Race") {
      a.place.startRaceRow = int(i);
      break;
    }
  if (a.place.startRaceRow < 0)
    std::snprintf(a.error, sizeof a.error, "race %d: the weekend hub offers no \"Start Race\"", q.race);
  return a;
}

}  // namespace

bool QuickRaceFind(const QuickRaceT& q, QuickRacePlaceT* place, std::string* error) {
  int fds[2];
  if (pipe(fds) != 0) {
    *error = "quick-race route: no pipe";
    return false;
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    const Answer a = Look(q);
    _exit(write(fds[1], &a, sizeof a) == ssize_t(sizeof a) ? 0 : 1);
  }
  close(fds[1]);
  Answer a{};
  const bool got = child > 0 && read(fds[0], &a, sizeof a) == ssize_t(sizeof a);
  close(fds[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  if (!got) {
    *error = "quick-race route: the menus could not be read for race " + std::to_string(q.race);
    return false;
  }
  if (a.error[0]) {
    *error = a.error;
    return false;
  }
  *place = a.place;
  return true;
}

bool QuickRaceRoute(const QuickRaceT& q, PadRouteT* route, std::string* error) {
  if (q.players < 1 || q.players > 4) {
    *error = "quick-race route: 1 to 4 players, not " + std::to_string(q.players);
    return false;
  }
  if (q.length < 0 || q.length > 5) {
    *error = "quick-race route: a length row 0-5, not " + std::to_string(q.length);
    return false;
  }
  if (q.difficulty < 0 || q.difficulty > 4) {
    *error = "quick-race route: a difficulty row 0-4, not " + std::to_string(q.difficulty);
    return false;
  }
  QuickRacePlaceT at;
  if (!QuickRaceFind(q, &at, error)) return false;

  PadRouteT r(1);
  r.Line("plug 0 pad");
  for (int p = 1; p < q.players; ++p) r.Line("plug " + std::to_string(p) + " pad");
  r.At(100);
  std::string rest = q.before;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    if (nl != 0) r.Line(rest.substr(0, nl));
    rest = nl == std::string::npos ? "" : rest.substr(nl + 1);
  }
  // The autosave question's "Yes", the start screen, Quick Race.
  r.At(260).Press("a").At(500).Expect(0, "screens/temp/loader").Press("start").Press("a");
  r.PressN("down", at.series).Press("a");
  r.PressN("down", q.difficulty).Press("a");
  r.PressN("down", q.length).Press("a");
  // The track and event screens open on the remembered race: to the top first.
  r.PressN("up", at.trackRows).PressN("down", at.trackRow).Press("a");
  r.PressN("up", at.eventRows).PressN("down", at.eventRow).Press("a", 15);
  r.PressN("down", q.players - 1).Press("a", 15);
  // One player takes the focused driver; more take the first rows, one each.
  if (q.players == 1) r.Press("a", 15);
  for (int p = 0; p < q.players && q.players > 1; ++p)
    r.PressN("up", kDriverRowsAtMost, 3).PressN("down", p).Press("a", 15);
  r.PressN("down", kSetupStartRaceRow).Press("a");
  r.Wait(kLoadFrames).Expect(8, "screens/ig/menus").Wait(10);
  r.PressN("down", at.startRaceRow, 10).Press("a");
  *route = r;
  return true;
}

std::string QuickRaceScriptOrDie(const QuickRaceT& q) {
  PadRouteT r;
  std::string error;
  if (!QuickRaceRoute(q, &r, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(1);
  }
  return r.Text();
}
