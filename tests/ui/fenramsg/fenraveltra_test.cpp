// The game's interface object: extern variables, pools, sounds, the movie
// override, embedded viewports; and the screen dispatcher.
#include <set>
#include <cstring>
#include <string>

#include "Source/Common/absent/absent.h"
#include "Source/Common/viewport/viewport.h"
#include "fenramsg_fixture.h"
#include "game/race/racemanager.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "ui/host/fenramessage.h"
#include "ui/host/gmhandler.h"
#include "ui/host/uilistener.h"
#include "ui/host/uiservice.h"

namespace fenramsg {
namespace {

// Turns a null answer into visible text, so a refused name can be told from an empty answer and no
// string is built from null.
std::string Answer(FenraVeltra& v, const char* name) {
  const char* a = v.GetExternVariable(name);
  return a ? a : "(null)";
}

class FenraVeltraExterns : public MemoryOnly {
 protected:
  // The tests point the global car table at objects on their own stack, so the pointers are
  // cleared before another test can follow them.
  void TearDown() override {
    for (Car_t*& c : gPlayerCars) c = nullptr;
    RaceManagerSetPausePlayer(-1);
    MemoryOnly::TearDown();
  }
};

// The digit in a gauge name counts from 1 while the car table counts from 0: P3 reads slot 2.
TEST_F(FenraVeltraExterns, GaugesOfAPlayersCar) {
  FenraVeltra v(2);
  CarPhysics_t phys{};
  CarDamage_t damage{};
  Car_t car{};
  car.pPhysics = &phys;
  car.pDamage = &damage;
  gPlayerCars[2] = &car;
  const struct {
    s8 gear;
    const char* want;
  } kGears[] = {{0, "N"}, {5, "R"}, {4, "4"}, {1, "1"}};
  // Gears 1 to 4 print as their digit; 0 is neutral and 5 is reverse.
  for (const auto& g : kGears) {
    phys.cGear = g.gear;
    EXPECT_EQ(Answer(v, "GaugesGearP3"), g.want) << int(g.gear);
  }
  // The fraction is cut off, not rounded: 7999.9 gives 7999, not 8000.
  phys.fRpm = 7999.9f;
  EXPECT_EQ(Answer(v, "GaugesRPMP3"), "7999");
  // Converted to miles per hour and cut: 100 * 3600 / 5280 = 68.18, shown as 68.
  phys.fSpeed = 100.0f;  // ft/s
  EXPECT_EQ(Answer(v, "GaugesSpeedP3"), "68");
  phys.fSpeed = -20.0f;  // rolling backwards
  EXPECT_EQ(Answer(v, "GaugesSpeedP3"), "0");
  // The gauge shows what is left, 1 - 0.25, with five decimals.
  damage.fFuelUsed = 0.25f;
  EXPECT_EQ(Answer(v, "GaugesFuelP3"), "0.75000");
  // A player without a car reads neutral gauges instead of reaching null.
  EXPECT_EQ(Answer(v, "GaugesRPMP1"), "0");
  EXPECT_EQ(Answer(v, "GaugesGearP1"), "N");
  EXPECT_EQ(Answer(v, "GaugesSpeedP4"), "0");
  EXPECT_EQ(Answer(v, "GaugesFuelP2"), "0.00000");
  EXPECT_EQ(Answer(v, "GaugesLapTimeP2"), "");
}

// Some names match by prefix and others only whole: iPlatformAndMore still answers as iPlatform,
// while one extra letter after GaugesRPMP1 or iPauseInputControllerID gives null. A player digit
// past 4, or none, is refused too.
TEST_F(FenraVeltraExterns, WholeAndPrefixNames) {
  FenraVeltra v(1);
  const struct {
    const char* name;
    const char* want;
  } kCases[] = {
      {"iPlatform", "2"},          {"iPlatformAndMore", "2"},  // prefix of its own length
      {"sPlatform", "NGC"},        {"iDemoType", "0"},
      {"DebugBuild", "0"},         {"bSkipPrologue", "0"},
      {"GaugesRPMP1x", "(null)"},  // whole names
      {"GaugesRPMP5", "(null)"},   {"GaugesRPMP", "(null)"},
      {"iPauseInputControllerIDx", "(null)"},
      {"Unknown", "(null)"},       {"", "(null)"},
      {"PitNowUpP1", "0"},         {"PitOptionsUpP2", "0"},
  };
  for (const auto& c : kCases) EXPECT_EQ(Answer(v, c.name), c.want) << c.name;
  EXPECT_EQ(v.GetExternVariable(nullptr), nullptr);
}

// Nobody pausing answers one space, without asking the input manager for
// the channel of a player that does not exist.
TEST_F(FenraVeltraExterns, PauseChannelOfNobodyIsOneSpace) {
  FenraVeltra v(2);
  // Players are 0 to 3, so these are two values below the range and the first one above it.
  for (s32 player : {-2, -1, 4}) {
    RaceManagerSetPausePlayer(player);
    EXPECT_EQ(Answer(v, "iPauseInputControllerID"), " ") << player;
  }
}

// Pool counts depend on both the block size and the mode. Sizes with no pool answer 0 instead of
// being rounded up: 6 does not fall into a larger pool, and 0, negative sizes and 132 get nothing.
// Size 96 has a pool in two modes but none in boot mode.
TEST_F(FenraVeltraExterns, PoolsBySizeAndMode) {
  const struct {
    int size;
    int boot, frontEnd, inGame;
  } kCases[] = {{4, 510, 1390, 345},  {16, 10400, 16460, 5671}, {96, 0, 2, 2},   {108, 1340, 2300, 1075},
                {128, 60, 150, 38},   {130, 0, 0, 0},           {6, 0, 0, 0},    {0, 0, 0, 0},
                {-4, 0, 0, 0},        {132, 0, 0, 0}};
  for (const auto& c : kCases) {
    EXPECT_EQ(FenraVeltra(0).GetPoolSize(c.size), c.boot) << c.size;
    EXPECT_EQ(FenraVeltra(1).GetPoolSize(c.size), c.frontEnd) << c.size;
    EXPECT_EQ(FenraVeltra(2).GetPoolSize(c.size), c.inGame) << c.size;
  }
  // A mode beyond the three in the table has no pools.
  EXPECT_EQ(FenraVeltra::PoolSize(3, 4), 0);
}

// Only the library and swappable limits change with the mode, and boot mode allows none of either.
// The stage size, heap and container sizes must stay the same in all three.
TEST_F(FenraVeltraExterns, LimitsPerMode) {
  const struct {
    s32 mode;
    u32 libraries, swappables;
  } kCases[] = {{0, 0, 0}, {1, 17, 50}, {2, 12, 43}};
  for (const auto& c : kCases) {
    FenraVeltra v(c.mode);
    EXPECT_EQ(v.GetMaxLibraries(), c.libraries);
    EXPECT_EQ(v.GetMaxSwappables(), c.swappables);
    EXPECT_EQ(v.GetStageWidth(), 854.0f);
    EXPECT_EQ(v.GetStageHeight(), 480.0f);
    EXPECT_EQ(v.GetAuxResHeapID(), 4u);
    EXPECT_EQ(v.IsOnEnterFrameAllowed(), 0);
    EXPECT_EQ(v.m_sizes.iDeferedVectorSize, 1088);
    EXPECT_EQ(v.m_sizes.iListenerSetSize, 64);
  }
}

// Unknown and empty names are not errors: they fall back to effect 0, the same as Start. Two names
// may also share an effect, as PlatesNo and PitOptions do with 7.
TEST_F(FenraVeltraExterns, SoundNamesPickFrontEndEffects) {
  const struct {
    const char* name;
    u16 effect;
  } kCases[] = {{"Start", 0},        {"LeftRightFast", 1}, {"UpDown", 2},     {"Select", 3},  {"Cancel", 4},
                {"PlatesMove", 5},   {"PlatesPage", 6},    {"PlatesNo", 7},   {"PlatesBuy", 8}, {"Help", 9},
                {"ListUpDown", 10},  {"DraftLock", 43},    {"DraftUnlock", 44}, {"PitOptions", 7},
                {"Whistle", 0},      {"", 0}};
  FenraVeltra v(1);
  for (const auto& c : kCases) {
    EXPECT_EQ(FenraVeltra::SoundEffectIndex(c.name), c.effect) << c.name;
    void* handle = nullptr;
    EXPECT_TRUE(v.OnLoadSound(0, c.name, &handle));
    // The handle is the effect number plus one, so that effect 0 still gives a handle that is not
    // null.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(handle), uintptr_t(c.effect) + 1) << c.name;
  }
  EXPECT_TRUE(v.OnFreeSound(nullptr));
}

// The series picks the suffix of the replacement movie; 0, 1 and 4 share one. A series outside 0
// to 4 gives no override.
TEST_F(FenraVeltraExterns, CarDamageMoviePerSeries) {
  const struct {
    s32 series;
    const char* want;
  } kCases[] = {{0, "../../screens/temp/CarDamTS"}, {1, "../../screens/temp/CarDamTS"},
                {2, "../../screens/temp/CarDamTR"}, {3, "../../screens/temp/CarDamMO"},
                {4, "../../screens/temp/CarDamTS"}, {5, nullptr},
                {-1, nullptr}};
  for (const auto& c : kCases) {
    // The filler text shows that a refused override leaves the caller's buffer as it was.
    char out[64] = "unchanged";
    EXPECT_EQ(FenraVeltra::CarDamageMovie("../../screens/temp/CarDamage", c.series, out), c.want != nullptr);
    EXPECT_STREQ(out, c.want ? c.want : "unchanged") << c.series;
  }
  char out[64] = "unchanged";
  // Series 2 is valid, so this refusal comes from the movie name alone.
  EXPECT_FALSE(FenraVeltra::CarDamageMovie("../../screens/temp/Other", 2, out));
  EXPECT_STREQ(out, "unchanged");
}

// A viewport at stage x 0 on a 4:3 screen starts 107 units left of the
// reference frame: it is clipped to 0 and loses those 107 units.
TEST_F(FenraVeltraExterns, ViewportsAreCentredAndClipped) {
  // The margin is half the difference between the stage and the 640-wide frame: (854 - 640) / 2 =
  // 107, which leaves 300 - 107 = 193 of the width. Vertically 100 - 16 = 84, and nothing is
  // clipped.
  auto r = FenraVeltraCustom3DC::PlaceRect(0.0f, 100.0f, 300.0f, 200.0f, 0, 448.0f);
  EXPECT_EQ(r.x, 0.0f);
  EXPECT_EQ(r.width, 193.0f);
  EXPECT_EQ(r.y, 84.0f);  // 480 - 448 = 32, half above
  EXPECT_EQ(r.height, 200.0f);
  // With the wide flag set there is no side margin, so the full stage passes through unchanged.
  r = FenraVeltraCustom3DC::PlaceRect(0.0f, 0.0f, 854.0f, 480.0f, 1, 480.0f);
  EXPECT_EQ(r.x, 0.0f);
  EXPECT_EQ(r.width, 854.0f);
  EXPECT_EQ(r.height, 480.0f);
  // Clipping at the far edges: x becomes 700 - 107 = 593, leaving 640 - 593 = 47. At full height
  // there is no vertical shift, so 480 - 400 = 80 rows remain.
  r = FenraVeltraCustom3DC::PlaceRect(700.0f, 400.0f, 200.0f, 200.0f, 0, 480.0f);
  EXPECT_EQ(r.x, 593.0f);
  EXPECT_EQ(r.width, 47.0f);  // to the frame's right edge at 640
  EXPECT_EQ(r.height, 80.0f);
}

// ---------------------------------------------------------------------------
// Dispatcher
// ---------------------------------------------------------------------------
bool g_serviceCalled = false;
// Stands in for a real module: it records that it was reached and echoes the message number, so
// the test can see which message arrived.
bool Module2(u16 message, const FenraMessage*, FenraMessage* out) {
  g_serviceCalled = true;
  out->AddInt(message);
  return true;
}

// Walks the dispatcher by handler id: a built screen, the listener's channel, ids outside the
// table, then each listed id. The return value is 1 for an answered message and 0 otherwise.
TEST_F(FenraVeltraExterns, HandlerIdsReachTheirScreens) {
  AbsentResetAll();
  FenraMessage in, out;
  // Field 0 is a button index counted from 0, so 2 selects the third button, Cancel, in the
  // listener exchange below.
  in.AddInt(2);
  // Handler 4 (the HUD) is built: message 3 answers the frame-rate text.
  out.Clear();
  EXPECT_EQ(GMHandler(4, 3, in, &out), 1u);
  EXPECT_STREQ(out.GetText(0), " ");
  out.Clear();
  // The listener's channel: message 1 answers the button of field 0.
  UIListenerInit();
  UIListenerResetRecord();
  UIListenerQueueMessage("Card", "Overwrite?", "|Yes|No|^Cancel", 1, 0);
  // The queued message has to be processed before the reply is sent, so that there is a dialog for
  // the button to answer.
  UIListenerProcessQueue();
  EXPECT_EQ(GMHandler(16383, 1, in, &out), 1u);
  UIListenerReplyE reply = UILISTENER_REPLY_NONE;
  EXPECT_EQ(UIListenerGetUserInput(&reply), 1);
  EXPECT_EQ(reply, UILISTENER_REPLY_3RD);
  UIListenerResetRecord();
  FenraMessage state;
  // The state goes into a message of its own, which keeps the shared one empty for the check at
  // the end of the test.
  EXPECT_EQ(GMHandler(16383, 0, in, &state), 1u);
  EXPECT_GE(state.GetNumFields(), 1u) << "the listener answers its state";
  UIListenerShutdown();
  EXPECT_EQ(GMHandler(16383, 2, in, &out), 0u);
  // Ids outside the table.
  for (u32 id : {2u, 10u, 27u, 300u, 2501u, 16384u, 65535u}) EXPECT_EQ(GMHandler(id, 0, in, &out), 0u) << id;
  // The dispatcher's table: every screen is built, so no id is journaled
  // by an absent entry.
  const u32 kIds[] = {0,  1,  3,  4,  5,  6,  7,  8,  9,  12,  13,  14,  15,  16,  17,  18,  19,  20,  21,
                      22, 23, 24, 25, 26, 28, 29, 30, 31, 32,  33,  34,  35,  36,  37,  38,  39,  41,  48,
                      49, 50, 51, 52, 53, 54, 55, 56, 57, 58,  60,  61,  62,  63,  64,  65,  66,  67,  68,
                      69, 70, 71, 100, 101, 110, 120, 200, 201, 301, 302, 303, 304, 998, 999, 2500, 15564};
  // Catches an id dropped from or added to the list by accident.
  static_assert(sizeof kIds / sizeof kIds[0] == 74);
  // Clears what the earlier calls may have journaled, so that the entries read below come from
  // this loop.
  AbsentClearJournal();
  for (u32 id : kIds) {
    FenraMessage none;
    GMHandler(id, 60000, in, &none);
  }
  static AbsentJournalEntryT e[8];
  const u32 n = AbsentGetJournal(e, 8);
  // Only entries whose name starts with Msg count as a missing screen; other journaled calls are
  // tolerated.
  for (u32 i = 0; i < n; ++i) EXPECT_NE(std::strncmp(e[i].pCall, "Msg", 3), 0) << e[i].pCall;
  EXPECT_EQ(out.GetNumFields(), 0u);
}

// Handler 2 has no screen: the message goes on to module 2's UI-operation
// handler, once the service registry runs.
TEST_F(FenraVeltraExterns, UnhandledMessagesGoToTheServiceLayer) {
  FenraVeltra v(1);
  FenraMessage in, out;
  g_serviceCalled = false;
  // The id packs the handler into the high 16 bits and the message into the low 16: 2 << 16 | 9 is
  // 0x20009, handler 2 and message 9. Without a registry the message goes nowhere.
  v.SendMessage(2u << 16 | 9, in, &out);
  EXPECT_FALSE(g_serviceCalled);
  Service::ManagerConcreteC::CreateInstance(200);
  SCOpHandler::RegisterModule(2, Module2);
  v.SendMessage(2u << 16 | 9, in, &out);
  EXPECT_TRUE(g_serviceCalled);
  ASSERT_EQ(out.GetNumFields(), 1u);
  EXPECT_EQ(out.GetIntField(0), 9);
  SCOpHandler::UnregisterModule(2);
  // Unregistering must take the module's service out of the registry; the fixture's tear-down then
  // destroys the registry itself.
  EXPECT_EQ(Service::ManagerConcreteC::GetInstance()->NumServices(), 0u);
}

// ---------------------------------------------------------------------------
// Embedded viewports (with the UI layer's screen and matrices)
// ---------------------------------------------------------------------------
class Custom3D : public FenraMsg {};

// Five slots are filled in order, and a sixth request gets null. Slots are reused, so a slot
// number stays valid only until its viewport is destroyed.
TEST_F(Custom3D, ASixthViewportIsRefused) {
  // The viewport manager gets the matrix stack after the one the fixture has already taken.
  VptInitBlock_t vb{8, 4, 0, u8(MAT_NUM_RESERVED_STACKS + 1), 16, nullptr};
  ASSERT_EQ(VptInit(&vb), 0u);
  FenraVeltraCustom3DC::Create();
  FenraVeltraCustom3DC* c = FenraVeltraCustom3DC::GetInstance();
  ASSERT_NE(c, nullptr);
  for (u32 i = 0; i < 5; ++i) {
    // 99 is no valid slot, so a match with i proves that the call wrote the number.
    u32 slot = 99;
    c->CreateViewport(&slot, 100.0f, 100.0f, 200.0f, 100.0f);
    EXPECT_EQ(slot, i);
    EXPECT_NE(c->GetViewport(i), nullptr);
  }
  u32 slot = 99;
  EXPECT_EQ(c->CreateViewport(&slot, 0.0f, 0.0f, 10.0f, 10.0f), nullptr);
  // A refused request leaves the caller's slot number untouched.
  EXPECT_EQ(slot, 99u);
  EXPECT_EQ(c->GetViewport(5), nullptr);
  // Frees a slot in the middle, so the next request shows whether gaps are filled.
  c->DestroyViewport(2);
  EXPECT_EQ(c->GetViewport(2), nullptr);
  c->CreateViewport(&slot, 0.0f, 0.0f, 10.0f, 10.0f);
  EXPECT_EQ(slot, 2u) << "the first empty slot";
  // Goes before the viewport manager shuts down, since all five slots are in use again.
  FenraVeltraCustom3DC::Destroy();
  EXPECT_EQ(FenraVeltraCustom3DC::GetInstance(), nullptr);
  VptShutdown();
}

}  // namespace
}  // namespace fenramsg

namespace {
// 3D drawn inside the UI pass hands back the viewport manager's matrix slots
// and the current matrix as it found them.
using fenramsg::FenraMsg;
// The slot and the current matrix get different rotations, so a mix-up between the two would show
// as well as a loss.
TEST_F(FenraMsg, ViewingStateGivesBackTheViewportMatrices) {
  Mat_t slot, top, unit, got;
  MatMakeUnit();
  MatStore(&unit);
  MatRotX(1000);
  MatStore(&slot);
  MatSetSlot(3, &slot);
  MatMakeUnit();
  MatRotY(2000);
  MatStore(&top);
  FenraVeltraViewingStateC state;
  state.Capture();
  // Overwrites both with the unit matrix; without this the comparisons would pass even if the
  // release did nothing.
  MatSetSlot(3, &unit);
  MatMakeUnit();
  state.Release();
  MatGetSlot(3, &got);
  // Compared byte for byte: the matrices must come back as exact copies, not recomputed with
  // rounding.
  EXPECT_EQ(std::memcmp(&got, &slot, sizeof got), 0);
  MatStore(&got);
  EXPECT_EQ(std::memcmp(&got, &top, sizeof got), 0);
}
}  // namespace
