// The game's input path: race handlers and driving controls, layouts per game
// state, the input manager's scans and missing-controller pause, rumble and
// force feedback, over the real peripheral, remap and context modules.
#include <cmath>
#include <cstring>
#include <string>

#include "game/flow/gsflowstages.h"
#include "game/render/celebration.h"
#include "game/race/sharedraft.h"
#include "game/race/input.h"
#include "game/race/inputmgr_local.h"
#include "game/race/inputpad.h"
#include "game/race/quickcaution.h"
#include "game/race/racemanager.h"
#include "game/render/celebration.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate_local.h"
#include "game/time/gametime.h"
#include "game/time/gametime_local.h"
#include "platform/os.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "platform/input.h"
#include "race_fixture.h"
#include "ui/host/vui.h"

namespace {

// Answers the race state's flow stage query for the tests. Changing it does not change a channel's
// layout by itself; InputMgrRefreshModes has to run after it.
int g_flowStage = -1;
int FlowStage() { return g_flowStage; }
bool g_raceGroup = false;
u8 RaceGroupStarted() { return g_raceGroup ? 1 : 0; }
u32 Seq(u32) { return 0; }

// Backing store for four cars and the parts they point to. It is created with empty braces, so
// whatever a test does not set starts at zero.
struct CarSet {
  Car_t car[4];
  CarInput_t input[4];
  CarPhysics_t phys[4];
  CarInfo_t info[4];
  CarDamage_t damage[4];
  CarPlayerInfo_t player[4];
  CarTire_t tires[16];
  PhysObj_t body[4];
};

// Builds the whole input path over a simulated set of controller ports. Tests change a port's
// state, run Frame, and read the result from the cars' CarInput_t, the channel settings or the
// race manager.
class InputGameTest : public RaceHeapTest {
 protected:
  void SetUp() override {
    RaceHeapTest::SetUp();
    PlatInputReset();
    LGReset();
    LGInit();
    // The driver list ends with a null pointer.
    static const PerDriverStruct_t* const drivers[] = {&PerDriver_LGWheelDriver, &PerDriver_JoyDriver, nullptr};
    static PerInitParms_t parms;
    parms = {4, 16, 16, Seq, drivers, nullptr};
    ASSERT_EQ(PerInit(&parms), 0u);
    ASSERT_EQ(RemapInit(5, EventInit(), 4), 0u);
    ASSERT_EQ(ConInit(5, EVENT_NUM_SLOTS), 0u);
    ConSetChannelInfo(CON_ALL_CHANNELS, CON_INFO_CONTEXT, reinterpret_cast<uintptr_t>(&EventContext[0]));
    ConSetChannelInfo(CON_ALL_CHANNELS, CON_INFO_UPDATEFUNC, reinterpret_cast<uintptr_t>(&EventUpdateContext));
    // Channel, device and port share one number here, so a pad plugged into port 2 is read through
    // channel 2.
    for (u32 i = 0; i < 4; ++i) {
      ConSetChannelInfo(i, CON_INFO_DEVICE, i);
      ConSetChannelInfo(i, CON_INFO_STATE, 1);
    }
    g_raceGroup = false;
    g_flowStage = -1;
    // Tests replace these hooks with their own functions, so the values found here are put back in
    // TearDown.
    savedFlowStage = _InputRaceFlowStage;
    savedCameraType = _InputPlayerCameraType;
    savedGetController = _InputMgrGetController;
    _InputMgrRaceGroupStarted = RaceGroupStarted;
    RSSetFlowStageQuery(FlowStage);
    _rsInit = 1;
    _rsRaceState.raceType = 0;
    InputMgrInit();
    RumbleInit();
    // The pause state is global; clearing it keeps a pause left by an earlier test from deciding
    // this one.
    RaceManagerResume(0, 0);
    RaceManagerSetPausePlayer(INPUT_NO_PLAYER);
    // Steering steps depend on the frame rate. The expected values assume 30 fps, where one
    // PTurnRight adds 0.3.
    gameData.fFps = 30.0f;
    // Four player cars under player control.
    _gmData.numRacers = 4;
    _gmData.numCars = 5;
    RMOInit();
    set = new CarSet{};
    for (s32 i = 0; i < 4; ++i) {
      Car_t& c = set->car[i];
      c.iCarIndex = i;
      c.cPlayerIndex = s8(i);
      c.pInput = &set->input[i];
      c.pPhysics = &set->phys[i];
      c.pInfo = &set->info[i];
      c.pDamage = &set->damage[i];
      c.pPlayerInfo = &set->player[i];
      // The 16 tires are shared out four to a car: car 2 owns tires 8 to 11.
      c.pTires = &set->tires[4 * i];
      c.pPhysObj = &set->body[i];
      set->input[i].iGear = 1;
      set->damage[i].fEngine = 1.0f;
      // State 3 puts the car under its player's control. In state 2 the driving functions leave
      // the inputs alone, which some tests use.
      RMOSetCarState(i, 3);
    }
    savedCars = cars;
    cars = set->car;
    InputResetShifts();
  }
  void TearDown() override {
    // The global pointer goes back before the cars are deleted, so it does not point at freed
    // memory. The modules then shut down in roughly the reverse of the order in which SetUp
    // started them.
    cars = savedCars;
    delete set;
    RumbleShutdown();
    InputMgrShutdown();
    EventShutdown();
    ConShutdown();
    RemapShutdown();
    PerShutdown();
    LGReset();
    PlatInputReset();
    RSSetFlowStageQuery(nullptr);
    _rsInit = 0;
    _InputMgrRaceGroupStarted = [] { return u8(0); };
    _InputRaceFlowStage = savedFlowStage;
    _InputPlayerCameraType = savedCameraType;
    _InputMgrGetController = savedGetController;
  }
  // One frame as the race group runs it: the retrace's pad reading, the scans.
  void Frame() {
    PerJoyDriverPollPADs();
    InputMgrDeviceScan();
    InputMgrInputScan();
  }
  // Runs two frames so that the new device has been found and its channel set up before the test
  // goes on. These frames also scan input, so controls already held act during them.
  void PlugPad(s32 port) {
    PlatInputPlug(port, PlatPortKind::kPad);
    Frame();
    Frame();
  }
  // A race in green-flag racing with player 0 on port 0's pad, devices locked.
  void RaceWithPad() {
    g_raceGroup = true;
    g_flowStage = FS_RACE_RACE;
    PlugPad(0);
    const s32 ports[1] = {0};
    InputMgrSetPlayersToController(1, ports);
    InputMgrLockDevices();
    InputMgrRefreshModes();
  }
  // Changes the pad's current state instead of building a new one, so a control set earlier stays
  // held while another changes.
  void Pad(void (*edit)(PADStatus&)) {
    PADStatus s = PlatInputGetPad(0);
    edit(s);
    PlatInputSetPad(0, s);
  }
  CarInput_t& In(s32 p = 0) { return set->input[p]; }
  CarSet* set = nullptr;
  Car_t* savedCars = nullptr;
  int (*savedFlowStage)() = nullptr;
  s32 (*savedCameraType)(s8) = nullptr;
  void (*savedGetController)(u8, u8*, u8*) = nullptr;
};

// ---- driving controls ---------------------------------------------------------------------
TEST_F(InputGameTest, StickHeldRightSteersThroughTheRealPathWithSpringBack) {
  RaceWithPad();
  ASSERT_EQ(ConGetChannelInfo(0, CON_INFO_MSGFUNC), reinterpret_cast<uintptr_t>(&InputHandlerRace));
  Pad([](PADStatus& s) { s.stickX = 127; });
  // The first frame gives 0.25 and each later one adds 0.125, reaching 1.0 on the seventh (0.25 +
  // 6 x 0.125). The eighth shows that it stops there. This fits a push of 0.25 per frame against
  // the spring-back of 0.125 seen after the release.
  const f32 want[] = {0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f, 1.0f};
  for (f32 w : want) {
    Frame();
    EXPECT_FLOAT_EQ(In().fSteering, w);
  }
  // Released: the dead zone sends nothing and the steering springs back.
  Pad([](PADStatus& s) { s.stickX = 0; });
  Frame();
  EXPECT_FLOAT_EQ(In().fSteering, 0.875f);
  // The R trigger fully pressed accelerates at 1.0; Y (config 0) asks the next camera.
  Pad([](PADStatus& s) { s.triggerRight = 255; });
  Frame();
  EXPECT_FLOAT_EQ(In().fThrottle, 1.0f);
}

TEST_F(InputGameTest, SteeringAndPedalFunctions) {
  In().fSteering = 0.8f;
  PSteer(0, 0.0f);
  EXPECT_FLOAT_EQ(In().fSteering, 0.0f);
  PSteer(0, 0.5f);
  // Half deflection gives a quarter of the 0.25 that full deflection gives in a first frame.
  EXPECT_FLOAT_EQ(In().fSteering, 0.0625f);
  PTurnRight(0);
  // One step of 0.3 on top of 0.0625.
  EXPECT_NEAR(In().fSteering, 0.3625f, 1e-6f);
  PAnalogButtonAccelerate(0, 1.0f);
  EXPECT_FLOAT_EQ(In().fThrottle, 1.0f);
  // A full throttle takes 16 calls to run down: something is left after 15, and the next call must
  // end at exactly zero rather than below it.
  for (int i = 0; i < 15; ++i) InputCenterPower(0);
  EXPECT_GT(In().fThrottle, 0.0f);
  InputCenterPower(0);
  EXPECT_EQ(In().fThrottle, 0.0f);
  PAnalogButtonAccelerate(0, 0.2f);
  // A light press from zero gives more than its own value, 0.5 for 0.2, so the pedal does not
  // simply copy the pressure.
  EXPECT_FLOAT_EQ(In().fThrottle, 0.5f);
  // At 60 fps a step is half as long.
  gameData.fFps = 60.0f;
  In().fSteering = 0.0f;
  PTurnLeft(0);
  // Half of the 0.3 step, with left as the negative side.
  EXPECT_FLOAT_EQ(In().fSteering, -0.15f);
}

TEST_F(InputGameTest, ReverseBelowTheSpeedLimitOnly) {
  struct Case {
    f32 speed;
    bool reverses;
  } cases[] = {{14.0f, false}, {10.0f, true}};
  for (const Case& c : cases) {
    // Starts each case afresh, since a case that reverses leaves the car in gear 5 with throttle
    // on.
    In() = CarInput_t{0.0f, 0.0f, 0.0f, 1};
    set->phys[0].cGear = 1;
    set->phys[0].fSpeed = c.speed;
    PAnalogReverse(0, 0.7f);
    // Gear 5 is reverse. Above the limit the same control brakes: at 14 the 0.7 goes to the brake,
    // at 10 to the throttle.
    EXPECT_EQ(In().iGear == 5, c.reverses) << c.speed;
    EXPECT_FLOAT_EQ(c.reverses ? In().fThrottle : In().fBrake, 0.7f) << c.speed;
  }
}

TEST_F(InputGameTest, ManualGearbox) {
  set->info[0].setup.iTransmission = 1;
  struct Step {
    void (*op)(s8);
    s32 gear;
  };
  // A change takes two calls: the first goes to neutral, gear 0, and the second picks the
  // neighbour of the gear held before it. So that gear has to be remembered apart from iGear.
  // Fourth is the top, where both calls do nothing; below first comes reverse, gear 5, and
  // shifting up from reverse gives first.
  const Step steps[] = {{PShiftUpNeutral, 0}, {PShiftUp, 2}, {PShiftUpNeutral, 0}, {PShiftUp, 3},
                        {PShiftUpNeutral, 0}, {PShiftUp, 4}, {PShiftUpNeutral, 4}, {PShiftUp, 4},
                        {PShiftDownNeutral, 0}, {PShiftDown, 3}, {PShiftDownNeutral, 0}, {PShiftDown, 2},
                        {PShiftDownNeutral, 0}, {PShiftDown, 1}, {PShiftDownNeutral, 0}, {PShiftDown, 5},
                        {PShiftUpNeutral, 0}, {PShiftUp, 1}};
  int i = 0;
  for (const Step& s : steps) {
    s.op(0);
    EXPECT_EQ(In().iGear, s.gear) << "step " << i++;
  }
  // An automatic gearbox keeps its gear.
  set->info[0].setup.iTransmission = 0;
  In().iGear = 2;
  PShiftUpNeutral(0);
  PShiftUp(0);
  EXPECT_EQ(In().iGear, 2);
}

TEST_F(InputGameTest, OnlyPlayerControlledCarsAreDriven) {
  RMOSetCarState(0, 2);
  PAnalogAccelerate(0, 1.0f);
  PSteer(0, 1.0f);
  EXPECT_EQ(In().fThrottle, 0.0f);
  EXPECT_EQ(In().fSteering, 0.0f);
  // A negative index must be turned away before it is used to look up a car; the check is that the
  // call returns.
  PAnalogAccelerate(-1, 1.0f);  // no human
}

// The player's HUD on screen with its gauges up, so that its buttons act.
void ShowHud() {
  GaugesMgr_Reset();
  GaugesMgr_SetEnable(1);
  GaugesPlayerState_t* hud = GaugesMgr_EditPlayerState(0);
  hud->visible = 1;
  hud->displayLayout = 2;
}

TEST_F(InputGameTest, RaceButtons) {
  RaceWithPad();
  ShowHud();
  // Button messages arrive for the release too, with value 0, so a handler has to look at the
  // value or it would act twice per press.
  InputHandlerRace(0, EVENT_MSG_MAP, 0.0f);
  EXPECT_EQ(GaugesMgr_GetPlayerState(0)->mapMode, 0u) << "a release does not toggle the map";
  InputHandlerRace(0, EVENT_MSG_MAP, 1.0f);
  EXPECT_EQ(GaugesMgr_GetPlayerState(0)->mapMode, 1u);
  // Pit request only while the pit question is open.
  InputHandlerRace(0, EVENT_MSG_PIT_REQUEST, 1.0f);
  EXPECT_EQ(set->player[0].aFlags[1], 0);
  // The first flag says that the pit question is open, the second that the player asked to pit.
  set->player[0].aFlags[0] = 1;
  InputHandlerRace(0, EVENT_MSG_PIT_REQUEST, 1.0f);
  EXPECT_EQ(set->player[0].aFlags[1], 1);
  InputHandlerRace(0, EVENT_MSG_SHARE_DRAFT, 1.0f);
  EXPECT_EQ(ShareDraftMode(0), 0);  // draft sharing is not started here: nothing changes
  // Start pauses once and records who holds the pause.
  InputHandlerRace(0, EVENT_MSG_PAUSE, 1.0f);
  EXPECT_TRUE(RaceManagerIsPaused());
  EXPECT_EQ(RaceManagerGetPausePlayer(), 0);
  // A channel without a player sends nothing.
  In().fThrottle = 0.0f;
  // Only channel 0 was given a player. The message from channel 3 must be dropped, not passed on
  // to player 0, whose throttle is the one checked.
  InputHandlerRace(3, EVENT_MSG_ACCELERATE, 1.0f);
  EXPECT_EQ(In().fThrottle, 0.0f);
}

TEST_F(InputGameTest, FreeCaptureCameraIgnoresEveryRaceMessage) {
  RaceWithPad();
  set->info[0].setup.iTransmission = 1;  // so the gear stick changes gear
  static s32 camera;
  _InputPlayerCameraType = [](s8) { return camera; };
  struct Case {
    u32 message;
    f32 value;
  } cases[] = {{EVENT_MSG_ACCELERATE, 1.0f}, {EVENT_MSG_BRAKE, 1.0f},     {EVENT_MSG_STEER, 1.0f},
               {EVENT_MSG_STEER_RIGHT, 1.0f}, {EVENT_MSG_SHIFT_STICK, -1.0f}, {EVENT_MSG_PAUSE, 1.0f},
               {EVENT_MSG_MAP, 1.0f},        {EVENT_MSG_CAMERA, 1.0f}};
  // Type 1: the next camera (2) also puts the HUD in its cockpit layout.
  ShowHud();
  // Type 11 has to block every message. Type 1 runs the same list as a control: each message must
  // change something there, or its silence under type 11 would prove nothing.
  for (s32 type : {11, 1}) {
    camera = type;
    for (const Case& c : cases) {
      // Everything the check below looks at is put back first, or a change made by one message
      // would be counted for the next.
      In() = CarInput_t{0.0f, 0.0f, 0.0f, 1};
      RaceManagerResume(0, 0);
      RaceManagerSetPausePlayer(INPUT_NO_PLAYER);
      GaugesMgr_EditPlayerState(0)->mapMode = 0;
      GaugesMgr_EditPlayerState(0)->cockpit = 0;
      InputHandlerRace(0, c.message, c.value);
      const bool changed = In().fThrottle != 0.0f || In().fBrake != 0.0f || In().fSteering != 0.0f ||
                           In().iGear != 1 || RaceManagerIsPaused() || GaugesMgr_GetPlayerState(0)->mapMode != 0 ||
                           GaugesMgr_GetPlayerState(0)->cockpit != 0;
      EXPECT_EQ(changed, type != 11) << "camera type " << type << ", message " << c.message;
    }
  }
}

TEST_F(InputGameTest, StartDuringTheCelebrationWithdrawsItsRequest) {
  RaceWithPad();
  static int stage;
  _InputRaceFlowStage = [] { return stage; };
  stage = 41;
  // Only the celebrating player's Start counts.
  _CelebrationSetPlayerID(1);
  CelebrationSet(1);
  InputHandlerRace(0, EVENT_MSG_PAUSE, 1.0f);
  EXPECT_TRUE(CelebrationShouldStart());
  _CelebrationSetPlayerID(0);
  // Set beforehand so that a handler clearing the wrong flag would be noticed. It is a global and
  // is put back to 0 at the end of the test.
  bAdvanceToPostRace = 1;
  InputHandlerRace(0, EVENT_MSG_PAUSE, 1.0f);
  EXPECT_FALSE(CelebrationShouldStart());
  _CelebrationSetPlayerID(-2);
  EXPECT_EQ(bAdvanceToPostRace, 1) << "the post-race handler's flag is not the celebration's";
  EXPECT_FALSE(RaceManagerIsPaused()) << "Start ends the celebration rather than pausing";
  bAdvanceToPostRace = 0;
}

// ---- layouts and the input manager --------------------------------------------------------
TEST_F(InputGameTest, LayoutPerGameState) {
  PlugPad(0);
  const s32 ports[1] = {0};
  InputMgrSetPlayersToController(1, ports);
  struct Case {
    bool raceGroup;
    int flowStage;
    s32 raceType;
    ConElement_t* context;
    // The rows run in order on one channel without a reset between them. The last row depends on
    // this: it expects the interface layout only because the row before it left that layout in
    // place, so a new row must not go between them without changing its values.
    ConMsgFunc func;
  } cases[] = {
      {false, -1, 0, EventJoyContextGui, VuiAddUserInput},
      {true, FS_RACE_RACE, RS_RACETYPE_DEMO, EventJoyContextDemo, InputHandlerDemo},
      {true, FS_RACE_RACE, 0, EventJoyContextRace[0], InputHandlerRace},
      {true, FS_RACE_RACEPREGREEN, 0, EventJoyContextRace[0], InputHandlerRace},
      {true, FS_RACE_QC_PACECAR, 0, EventJoyContextIntro, QCCinematicStageInputHandler},
      {true, FS_RACE_QC_WRECKREPLAY, 0, EventJoyContextWreckReplay, InputHandlerWreckReplay},
      {true, FS_RACE_POSTRACE, 0, EventJoyContextRace[0], InputHandlerPostRace},
      {true, FS_RACE_VICTORYLANE, 0, EventJoyContextIntro, VictoryLaneInputHandler},
      {true, FS_RACE_BLACKFLAG_COOLDOWN, 0, EventJoyContextIntro, InputHandlerDoNothing},
      {true, FS_RACE_REPLAY, 0, EventJoyContextGui, VuiAddUserInput},
      {true, FS_RACE_QC_PITTING, 0, EventJoyContextGui, VuiAddUserInput},
      // The marketing capture (17) leaves the layout as it was.
      {true, FS_RACE_MARKETING, 0, EventJoyContextGui, VuiAddUserInput},
  };
  for (const Case& c : cases) {
    g_raceGroup = c.raceGroup;
    g_flowStage = c.flowStage;
    _rsRaceState.raceType = c.raceType;
    InputMgrRefreshModes();
    EXPECT_EQ(ConGetChannelInfo(0, CON_INFO_CONTEXT), reinterpret_cast<uintptr_t>(c.context)) << c.flowStage;
    EXPECT_EQ(ConGetChannelInfo(0, CON_INFO_MSGFUNC), reinterpret_cast<uintptr_t>(c.func)) << c.flowStage;
  }
  // A pitting channel racing uses the interface layout.
  g_flowStage = FS_RACE_RACE;
  // Pitting is tracked per channel and overrides the race layout even though the flow stage still
  // says racing. Ending it brings the race handler back without a call to InputMgrRefreshModes
  // here.
  InputMgrStartPitting(0);
  EXPECT_EQ(ConGetChannelInfo(0, CON_INFO_MSGFUNC), reinterpret_cast<uintptr_t>(&VuiAddUserInput));
  InputMgrEndPitting(0);
  EXPECT_EQ(ConGetChannelInfo(0, CON_INFO_MSGFUNC), reinterpret_cast<uintptr_t>(&InputHandlerRace));
  // The configuration chosen for the channel is its race layout.
  EventUpdateControllerConfig(0, 2);
  InputMgrRefreshModes();
  // The configurations lie one after another in a single array with 19 entries each, so
  // configuration 2 starts at entry 38.
  EXPECT_EQ(ConGetChannelInfo(0, CON_INFO_CONTEXT), reinterpret_cast<uintptr_t>(&EventJoyContextRaceConfigs[38]));
}

TEST_F(InputGameTest, DevicesAppearInTheFrontEnd) {
  EXPECT_FALSE(InputMgrSupportedPad(2));
  PlugPad(2);
  EXPECT_TRUE(InputMgrSupportedPad(2));
  EXPECT_EQ(ConGetChannelInfo(2, CON_INFO_STATE), 1u);
  EXPECT_EQ(ConGetChannelInfo(2, CON_INFO_CONTEXT), reinterpret_cast<uintptr_t>(&EventJoyContextGui[0]));
  EXPECT_EQ(ConGetChannelInfo(2, CON_INFO_MSGFUNC), reinterpret_cast<uintptr_t>(&VuiAddUserInput));
  // A handheld link answers but is no controller: its channel stays off.
  PlatInputPlug(3, PlatPortKind::kLink);
  Frame();
  Frame();
  // Connected and supported are separate questions: the link passes the first and fails the
  // second, and only a supported device switches its channel on.
  EXPECT_TRUE(InputMgrIsDevConnected(3));
  EXPECT_FALSE(InputMgrSupportedPad(3));
  EXPECT_EQ(ConGetChannelInfo(3, CON_INFO_STATE), 0u);
  EXPECT_EQ(InputMgrGetChannelFromPlayer(3), INPUT_NO_CHANNEL);
  // A wheel gets the wheel's interface layout.
  PlatInputPlug(1, PlatPortKind::kWheel);
  Frame();
  Frame();
  EXPECT_EQ(InputMgrGetDevType(1), PER_TYPE_WHEEL);
  EXPECT_EQ(ConGetChannelInfo(1, CON_INFO_CONTEXT), reinterpret_cast<uintptr_t>(&EventLGWheelContextGui[0]));
  // Player assignment.
  const s32 ports[2] = {2, 1};
  InputMgrSetPlayersToController(2, ports);
  EXPECT_EQ(InputMgrGetChannelFromPlayer(0), 2);
  EXPECT_EQ(InputMgrGetChannelFromPlayer(1), 1);
  EXPECT_EQ(InputMgrGetPlayerID(0), INPUT_NO_PLAYER);
  // This test makes no InputMgrLockDevices call, so assigning the player is enough to have the
  // device locked.
  EXPECT_TRUE(InputMgrIsDevLocked(2));
}

TEST_F(InputGameTest, UnpluggedPlayerControllerPausesUntilItIsBack) {
  RaceWithPad();
  const s32 ports[2] = {0, 1};
  PlugPad(1);
  InputMgrSetPlayersToController(2, ports);
  // Held for the rest of the test. Whether the throttle follows it shows whether channel 0 is
  // being read.
  Pad([](PADStatus& s) { s.triggerRight = 255; });
  Frame();
  ASSERT_FLOAT_EQ(In().fThrottle, 1.0f);
  ASSERT_FALSE(RaceManagerIsPaused());
  PlatInputUnplug(1);
  Frame();
  EXPECT_TRUE(RaceManagerIsPaused()) << "green-flag racing opens the pause menu";
  EXPECT_EQ(InputMgrGetDisconnectedController(), 1);
  // Ports count from 0 but the text counts from 1, so port 1 is named as socket 2.
  EXPECT_EQ(std::string(InputMgrGetDisconnectMessage()),
            "The Controller in Controller Socket 2 has been disconnected. Please reconnect to continue.");
  // No channel is read meanwhile: player 0's throttle neither springs back nor moves.
  In().fThrottle = 0.25f;
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(In().fThrottle, 0.25f);
  EXPECT_EQ(InputMgrGetDisconnectedController(), 1);
  // Back: the popup goes, the pause menu stays (the player resumes from it).
  PlatInputPlug(1, PlatPortKind::kPad);
  Frame();
  Frame();
  EXPECT_EQ(InputMgrGetDisconnectedController(), -1);
  EXPECT_TRUE(RaceManagerIsPaused());
  Frame();
  EXPECT_FLOAT_EQ(In().fThrottle, 1.0f) << "input is read again";
}

TEST_F(InputGameTest, MissingControllerResumesWhatItPaused) {
  RaceWithPad();
  // Unlike green-flag racing, this stage has no pause menu left open for the player to close, so
  // the pause has to end by itself when the pad returns.
  g_flowStage = FS_RACE_QC_PACECAR;  // a caution stage: pause, then resume
  InputMgrRefreshModes();
  PlatInputUnplug(0);
  Frame();
  EXPECT_TRUE(RaceManagerIsPaused());
  PlatInputPlug(0, PlatPortKind::kPad);
  Frame();
  Frame();
  EXPECT_FALSE(RaceManagerIsPaused());
  // Unlocked devices never count as missing.
  InputMgrUnLockDevices();
  PlatInputUnplug(0);
  Frame();
  EXPECT_FALSE(RaceManagerIsPaused());
  // Starts at a value that is not an answer, to show that the check writes -1 when no controller
  // is missing and does not leave the variable as it was.
  s32 port = 5;
  EXPECT_EQ(ControllerCheck_Missing(&port), 0);
  EXPECT_EQ(port, -1);
}

// ---- rumble ----------------------------------------------------------------------------
class RumbleTest : public InputGameTest {
 protected:
  void SetUp() override {
    InputGameTest::SetUp();
    RaceWithPad();
    RumbleEnableByChannel(0, 1);
    RumbleSuspendSurfaceRumble(0);
    PlatInputTakeOutput();
  }
};

TEST_F(RumbleTest, CollisionStrengthAndCountdown) {
  struct Case {
    f32 magnitude;
    u16 level;
  } cases[] = {{0.0f, 30}, {7.5f, 142}, {15.0f, 255}, {40.0f, 255}, {-3.0f, 30}};
  for (const Case& c : cases) {
    // A weaker hit does not replace a running one, so without the stop the last case would still
    // read the 255 of the case before it.
    RumbleStop(0);
    RumbleDoCollision(0, nullptr, c.magnitude);
    EXPECT_EQ(RumbleGetLevel(0, 1), c.level) << c.magnitude;
    EXPECT_EQ(RumbleGetFrames(0, 1), 10) << c.magnitude;
  }
  // A weaker hit does not shorten or weaken a running one; a stronger replaces it.
  RumbleStop(0);
  RumbleStartLarge(0, 200, 3);
  RumbleStartLarge(0, 100, 20);
  EXPECT_EQ(RumbleGetLevel(0, 1), 200);
  EXPECT_EQ(RumbleGetFrames(0, 1), 3);
  RumbleEnableSurfaceRumble(0);  // the countdown alone
  PlatInputTakeOutput();
  RumbleProcessSingle(0);
  RumbleProcessSingle(0);
  EXPECT_EQ(RumbleGetLevel(0, 1), 200);
  RumbleProcessSingle(0);
  EXPECT_EQ(RumbleGetLevel(0, 1), 0);
  const auto out = PlatInputTakeOutput();
  // Three frames produce two commands, one to start the motor and one to stop it; a frame in which
  // nothing changes sends none.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].value, s32(PAD_MOTOR_RUMBLE));
  EXPECT_EQ(out[1].value, s32(PAD_MOTOR_STOP));
}

TEST_F(RumbleTest, SurfacePitAndChannelSetting) {
  for (s32 t = 0; t < 4; ++t) set->tires[t].uSurface = 5;
  set->phys[0].fSpeed = 30.0f;
  RumbleProcessSingle(0);
  EXPECT_EQ(RumbleGetLevel(0, 1), 150);
  EXPECT_EQ(RumbleGetFrames(0, 1), 5);
  // Surface code 4 at speed: full strength and the small motor too.
  for (s32 t = 0; t < 4; ++t) set->tires[t].uSurface = 4;
  set->phys[0].fSpeed = 70.0f;
  RumbleProcessSingle(0);
  RumbleProcessSingle(0);
  EXPECT_EQ(RumbleGetLevel(0, 1), 255);
  // The second argument picks the motor: 1 is the large one with a strength, 0 the small one,
  // which here reads just 1 for on.
  EXPECT_EQ(RumbleGetLevel(0, 0), 1);
  RumbleStop(0);
  RumblePitRumbleStart(1);
  EXPECT_EQ(RumbleGetLevel(0, 1), 150);
  EXPECT_EQ(RumbleGetFrames(0, 1), 5);
  // A bump of 0.52 or less gives nothing.
  RumbleStop(0);
  // Repeated to show that small bumps do not add up to a rumble either.
  for (int i = 0; i < 20; ++i) RumbleDoSurfaceBumpEffect(0, 0.5f);
  EXPECT_EQ(RumbleGetLevel(0, 1), 0);
  // The channel's rumble switched off: nothing is sent for it.
  RumbleEnableByChannel(0, 0);
  RumbleStartLarge(0, 255, 10);
  // Clears whatever was sent up to now, so the check below sees only what processing the channel
  // sends.
  PlatInputTakeOutput();
  RumbleProcessSingle(0);
  EXPECT_TRUE(PlatInputTakeOutput().empty());
}

// ---- force feedback --------------------------------------------------------------------
TEST_F(InputGameTest, ForceFeedbackIsRefusedWithoutAForceWheel) {
  // The device on the channel is a pad, so starting force feedback has to fail and every later
  // call must answer 0, including the one with a negative player index.
  RaceWithPad();
  lgFFInit();
  EXPECT_FALSE(lgFFIsInit());
  EXPECT_EQ(lgFFUpdatePhysicsEffects(&set->car[0]), 0);
  Vec4_t impulse{};
  EXPECT_EQ(lgFFDoCollisionEffect(0, &impulse, 10.0f), 0);
  EXPECT_EQ(lgFFDoCollisionEffect(-2, &impulse, 10.0f), 0);
  EXPECT_EQ(lgFFStartSurfaceJitter(0, 2), 0);
  lgFFShutdown();
}

// ---- event tables ---------------------------------------------------------------------------
TEST(InputEvent, ButtonHintsAndControllerNames) {
  EXPECT_EQ(EventGetControllerButton(46, 0), 0);
  EXPECT_EQ(EventGetControllerButton(58, 0), -1);
  EXPECT_EQ(EventGetControllerButton(48, 0), 4);   // Y
  EXPECT_EQ(EventGetControllerButton(99, 0), -1);
  EXPECT_EQ(EventGetControllerButton(46, 9), -1);
  EXPECT_EQ(EventGetWheelButton(55, 0), 5);        // X
  char name[32] = "untouched";
  LLUtilFormatControllerString(0, name);
  EXPECT_STREQ(name, "Controller Socket 1");
  char other[32] = "untouched";
  // Ports run from 0 to 3, so 4 must leave the caller's buffer as it was.
  LLUtilFormatControllerString(4, other);
  EXPECT_STREQ(other, "untouched");
  // Each race configuration ends within its 19 entries.
  for (u32 c = 0; c < 4; ++c) {
    bool pad = false, wheel = false;
    for (u32 i = 0; i < EVENT_CONFIG_ENTRIES; ++i) {
      // The end entry has to lie inside the configuration's own 19, or a reader would run on into
      // the next configuration.
      pad = pad || EventJoyContextRaceConfigs[c * EVENT_CONFIG_ENTRIES + i].Flags == CON_END;
      wheel = wheel || EventLGWheelContextRaceConfigs[c * EVENT_CONFIG_ENTRIES + i].Flags == CON_END;
    }
    EXPECT_TRUE(pad && wheel) << c;
  }
}

}  // namespace

namespace {
// ---- force feedback on a wheel ------------------------------------------------------------
s64 g_fakeTicks = 0;
s64 FakeTimeBase() { return g_fakeTicks; }
// The time base runs at a quarter of the bus clock, so a millisecond is the bus clock divided by 4
// and by 1000. A 162 MHz bus gives 40500 ticks.
void AdvanceMs(u32 ms) { g_fakeTicks += s64(ms) * (OS_BUS_CLOCK / 4000); }
u8 g_vibration = 1;

// Puts a wheel with force feedback on port 0 and replaces the clock, so that the spacing between
// impacts depends only on AdvanceMs and not on how fast the test runs.
class ForceTest : public InputGameTest {
 protected:
  void SetUp() override {
    InputGameTest::SetUp();
    g_fakeTicks = 0;
    // Starts at 10 seconds, so that a last-impact time of 0 would lie far more than 150 ms back
    // and not hold off a test's first impact.
    AdvanceMs(10000);
    LLTIME_SetTimeBaseSource(FakeTimeBase);
    _InputMgrGetController = [](u8, u8*, u8* vibration) { *vibration = g_vibration; };
    g_raceGroup = true;
    g_flowStage = FS_RACE_RACE;
    _gmData.numPlayers = 1;
    _gmData.numPlayersLocal = 1;
    PlatInputPlug(0, PlatPortKind::kWheel);
    Frame();
    Frame();
    const s32 ports[1] = {0};
    InputMgrSetPlayersToController(1, ports);
    InputMgrLockDevices();
    ASSERT_EQ(PerGetDeviceStatus(0), PER_STATUS_VALID);
    lgFFInit();
    // The steering spring scales with the load on tires 0 and 1; at zero load it would give no
    // force at all.
    for (s32 t = 0; t < 2; ++t) set->tires[t].fLoad = 1.0f;
  }
  // The effects are shut down while the wheel library is still running, since the base class
  // closes the devices. The vibration setting goes back to 1 because ForceOffTest changes it.
  void TearDown() override {
    lgFFShutdown();
    LLTIME_SetTimeBaseSource(nullptr);
    g_vibration = 1;
    InputGameTest::TearDown();
  }
  // Reads the effect back from the wheel library, so tests see what the wheel was really given. If
  // the lookup fails, the test is marked as failed and a zeroed state is returned.
  static LGEffectState Effect(u32 which) {
    LGEffectState st{};
    EXPECT_EQ(LGGetEffectState(lgFFGetEffect(0, which), &st), LG_SUCCESS) << "effect " << which;
    return st;
  }
  // The force sent with the wheel held fully right, once the velocity
  // estimate has settled (the damper then adds only its 1).
  s32 ForceAtFullLock() {
    SISteeringStatus w = PlatInputGetWheel(0);
    w.wheel = 64;
    PlatInputSetWheel(0, w);
    for (int i = 0; i < 40; ++i) SteeringSamplingCallback();
    return LGGetLastForce(0);
  }
};

TEST_F(ForceTest, SpringAndDamperFollowSpeedAndLoad) {
  // Spring at full lock: minus half its saturation; the damper at rest adds 1.
  struct Case {
    f32 speed;
    f32 load;
    s32 force;
  } cases[] = {{0.0f, 1.0f, -5 + 1}, {70.0f, 1.0f, -60 + 1}, {90.0f, 1.0f, -60 + 1}, {35.0f, 0.0f, 0 + 1}};
  // The forces imply a saturation of 10 at a standstill and 120 from 70 ft/s up, since 90 gives no
  // more than 70. Without load the spring vanishes at any speed, leaving only the damper's 1.
  for (const Case& c : cases) {
    set->phys[0].fSpeed = c.speed;
    set->tires[0].fLoad = set->tires[1].fLoad = c.load;
    ASSERT_EQ(lgFFUpdatePhysicsEffects(&set->car[0]), 1);
    EXPECT_EQ(ForceAtFullLock(), c.force) << c.speed << " ft/s, load " << c.load;
  }
  EXPECT_EQ(lgFFUpdatePhysicsEffects(&set->car[1]), 0) << "player 1 has no wheel";
}

TEST_F(ForceTest, ImpactsAreSpacedAndJitterRuns) {
  Vec4_t impulse{};
  EXPECT_EQ(lgFFDoCollisionEffect(0, &impulse, 10.0f), 1);
  EXPECT_EQ(lgFFDoCollisionEffect(0, &impulse, 10.0f), 0) << "within 150 ms of the last impact";
  // The clock has not moved since the collision, so a bump is held off by the same spacing.
  EXPECT_EQ(lgFFDoSurfaceBumpEffect(0, 0.7f), 0);
  EXPECT_EQ(lgFFStartSurfaceJitter(0, 4), 1);
  set->phys[0].fSpeed = 40.0f;
  EXPECT_EQ(lgFFContinueSurfaceJitter(0, 4), 1);
  set->phys[0].fSpeed = 0.0f;
  EXPECT_EQ(lgFFContinueSurfaceJitter(0, 4), 1) << "at a standstill the jitter slows, no division by zero";
  EXPECT_EQ(lgFFStopSurfaceJitter(0), 1);
  // Rumble forwards collisions to the wheel.
  RumbleSuspendSurfaceRumble(0);
  RumbleDoCollision(0, &impulse, 5.0f);
}

TEST_F(ForceTest, ImpactForcesScaleAndKeepTheirSpacing) {
  // Collisions: magnitude 0..20 onto 0..255 for 150 ms, pushing away from the impulse.
  struct Hit {
    f32 magnitude;
    f32 impulseX;
    s32 force;
    s32 direction;  // stored 0..255: 270 degrees 192, 90 degrees 64
  } hits[] = {{0.0f, 1.0f, 0, 192}, {20.0f, -1.0f, 255, 64}, {40.0f, 0.0f, 255, 192}, {10.0f, 1.0f, 127, 192}};
  for (const Hit& h : hits) {
    // One millisecond more than the spacing, so each hit is accepted.
    AdvanceMs(151);
    const Vec4_t impulse{h.impulseX, 0.0f, 0.0f, 0.0f};
    ASSERT_EQ(lgFFDoCollisionEffect(0, &impulse, h.magnitude), 1) << h.magnitude;
    const LGEffectState st = Effect(LGFF_IMPACT);
    EXPECT_EQ(st.type, LG_TYPE_CONSTANT) << h.magnitude;
    EXPECT_EQ(st.magnitude, h.force) << h.magnitude;
    EXPECT_EQ(st.duration, 150u) << h.magnitude;
    EXPECT_EQ(st.direction, h.direction) << h.magnitude;
    EXPECT_TRUE(st.playing) << h.magnitude;
  }
  // A second hit 100 ms later changes nothing.
  AdvanceMs(100);
  const Vec4_t impulse{1.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(lgFFDoCollisionEffect(0, &impulse, 20.0f), 0);
  // Still the force of the last accepted hit, magnitude 10, and not the 255 that 20 would give.
  EXPECT_EQ(Effect(LGFF_IMPACT).magnitude, 127);
  // Bumps: 0.42..0.7 onto 0..20 for 50 ms; they do not renew the spacing.
  AdvanceMs(51);
  struct Bump {
    f32 size;
    s32 force;
  } bumps[] = {{0.7f, 20}, {1.5f, 20}, {-0.7f, 20}, {0.42f, 0}, {0.2f, 0}};
  for (const Bump& b : bumps) {
    ASSERT_EQ(lgFFDoSurfaceBumpEffect(0, b.size), 1) << b.size;
    const LGEffectState st = Effect(LGFF_IMPACT);
    EXPECT_EQ(st.magnitude, b.force) << b.size;
    EXPECT_EQ(st.duration, 50u) << b.size;
  }
  // Not under player control: a bump gives nothing.
  RMOSetCarState(0, 2);
  // The call still reports 1; only the magnitude tells that no force was given.
  ASSERT_EQ(lgFFDoSurfaceBumpEffect(0, 0.7f), 1);
  EXPECT_EQ(Effect(LGFF_IMPACT).magnitude, 0);
}

TEST_F(ForceTest, JitterFollowsSurfaceAndSpeed) {
  ASSERT_EQ(lgFFStartSurfaceJitter(0, 4), 1);
  EXPECT_EQ(Effect(LGFF_JITTER).type, LG_TYPE_SQUARE);
  EXPECT_EQ(Effect(LGFF_JITTER).period, 100);
  EXPECT_TRUE(Effect(LGFF_JITTER).playing);
  // Surface 4 draws no random period, so the period is exact; the magnitude
  // is (80 + 5 r) x f for a draw r in -1..1.
  struct Case {
    f32 speed;
    s32 period;
    s32 magnitudeLo, magnitudeHi;
  } cases[] = {{40.0f, 194, 38, 43}, {75.0f, 100, 75, 85}, {200.0f, 100, 75, 85}};
  for (const Case& c : cases) {
    set->phys[0].fSpeed = c.speed;
    // The magnitude is drawn anew each time, so several draws are checked against the range.
    for (int i = 0; i < 8; ++i) {
      ASSERT_EQ(lgFFContinueSurfaceJitter(0, 4), 1);
      const LGEffectState st = Effect(LGFF_JITTER);
      EXPECT_EQ(st.period, c.period) << c.speed;
      EXPECT_GE(st.magnitude, c.magnitudeLo) << c.speed;
      EXPECT_LE(st.magnitude, c.magnitudeHi) << c.speed;
      EXPECT_TRUE(st.playing) << c.speed;
    }
  }
}

TEST_F(ForceTest, AWheelPluggedBackGetsItsEffectsAgain) {
  set->phys[0].fSpeed = 0.0f;
  ASSERT_EQ(lgFFUpdatePhysicsEffects(&set->car[0]), 1);
  EXPECT_EQ(ForceAtFullLock(), -5 + 1);
  // Unplugged: the wheel library closes the wheel and frees its effects.
  PlatInputUnplug(0);
  // The wheel library sees the unplugging in its sampling callback, so this runs before the frame
  // in which the input manager looks at the port.
  SteeringSamplingCallback();
  Frame();
  EXPECT_FALSE(InputMgrSupportedPad(0));
  EXPECT_EQ(lgFFUpdatePhysicsEffects(&set->car[0]), 1) << "nothing to do without the wheel";
  // Back: the next update creates and starts them again.
  PlatInputPlug(0, PlatPortKind::kWheel);
  Frame();
  Frame();
  ASSERT_EQ(PerGetDeviceStatus(0), PER_STATUS_VALID);
  ASSERT_TRUE(InputMgrSupportedPad(0));
  // The update also returned 1 while the wheel was gone, so its result does not show that the
  // effects exist again; the states below are what prove it.
  ASSERT_EQ(lgFFUpdatePhysicsEffects(&set->car[0]), 1);
  EXPECT_TRUE(Effect(LGFF_SPRING).playing);
  EXPECT_TRUE(Effect(LGFF_DAMPER).playing);
  EXPECT_TRUE(Effect(LGFF_ROAD).playing);
  EXPECT_EQ(ForceAtFullLock(), -5 + 1);
}

class ForceOffTest : public ForceTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp, which starts force feedback; a later change would come after the
    // effects had been created. ForceTest's TearDown puts the setting back.
    g_vibration = 0;
    ForceTest::SetUp();
  }
};

TEST_F(ForceOffTest, SwitchedOffInTheSettingsNothingIsCreatedAndAllIsRefused) {
  // Makes sure that the wheel itself is present, so the refusals below come from the setting and
  // not from a missing device.
  ASSERT_EQ(PerGetDeviceStatus(0), PER_STATUS_VALID);
  for (u32 which : {LGFF_SPRING, LGFF_DAMPER, LGFF_IMPACT, LGFF_JITTER, LGFF_ROAD})
    EXPECT_EQ(lgFFGetEffect(0, which), 0xFFFFFFFFu) << which;
  const Vec4_t impulse{1.0f, 0.0f, 0.0f, 0.0f};
  EXPECT_EQ(lgFFUpdatePhysicsEffects(&set->car[0]), 0);
  EXPECT_EQ(lgFFDoCollisionEffect(0, &impulse, 10.0f), 0);
  EXPECT_EQ(lgFFDoSurfaceBumpEffect(0, 0.7f), 0);
  EXPECT_EQ(lgFFStartSurfaceJitter(0, 4), 0);
  EXPECT_EQ(lgFFContinueSurfaceJitter(0, 4), 0);
  EXPECT_EQ(lgFFStopSurfaceJitter(0), 0);
  // Exactly 0, without the damper's 1 that the other force tests see.
  EXPECT_EQ(ForceAtFullLock(), 0) << "the wheel gets no force";
  EXPECT_FALSE(RumbleIsEnabledByChannel(0)) << "rumble follows the same setting";
}

TEST_F(InputGameTest, RumbleAndForcesAgreeWithoutAStoredSetting) {
  // The caller's variables stay as they were, so the input manager has to supply its own starting
  // value. Both rumble and the setting must then read as off.
  _InputMgrGetController = [](u8, u8*, u8*) {};  // no row: nothing written
  PlugPad(0);
  const s32 ports[1] = {0};
  InputMgrSetPlayersToController(1, ports);
  EXPECT_FALSE(RumbleIsEnabledByChannel(0));
  EXPECT_EQ(InputMgrGetVibrationSetting(0), 0);
  _InputMgrGetController = [](u8, u8* config, u8* vibration) { *config = 2, *vibration = 1; };
  u8 config = 0;
  // The configuration comes back through an optional pointer, which the earlier call left out.
  EXPECT_EQ(InputMgrGetVibrationSetting(0, &config), 1);
  EXPECT_EQ(config, 2);
}
}  // namespace
