// Marketing capture mode on a single reel recorded by hand: the start and
// its clamps, the car selection, fast forward and rewind, the car swap and
// the texts.
#include <cstring>
#include <string>

#include "game/replay/hlr.h"
#include "game/replay/hlr_local.h"
#include "game/replay/marketing.h"
#include "game/time/gametime.h"
#include "game/world/ptrackloc.h"
#include "replay_fixture.h"
#include "platform/script.h"
#include "ui/host/transition.h"

namespace {

// Drives the capture mode from a reel recorded in the test itself: the fixture fills a 20-car
// field with recognisable setups and driver names, the recorder samples it tick by tick, and
// MarketingReplayInit starts playback on the result. From then on a test advances gameData.uTime,
// calls HlrMarketingReplayUpdate and ends the transition frame, in that order. Results are read
// back from shared replay globals, the car records and the last interface call. Those globals
// outlive a test, so the fixture resets them both before and after it. The script test at the end
// stands apart and checks just the parsing of capture lines.
class Marketing : public ReplayTest {
 protected:
  void SetUp() override {
    Start(kRacers, true);
    // Start allocates the car records, so it has to run before their pointers can be aimed at this
    // block.
    extra = new (MemAllocMem(sizeof(Extra), 0, 0)) Extra{};
    for (s32 i = 0; i < CAR_MAX; ++i) {
      cars[i].pSetup = &extra->setup[i];
      cars[i].pTrackLoc = &extra->loc[i];
      cars[i].pBB = &extra->bb[i];
      // Swap partners must differ: car 1 gets model 1 and shape 101, car 2 gets model 2 and shape
      // 102. Models repeat every three cars, so cars 0 and 3 could not show a model swap.
      extra->setup[i].uCarModel = u32(i % 3);
      extra->setup[i].uShapeIndex = u32(100 + i);
      cars[i].render.uPaletteSlot = u32(i);
      CarInfo_t& info = r->info[i];
      std::snprintf(info.szFirstName, sizeof info.szFirstName, "First%d", int(i));
      std::snprintf(info.szLastName, sizeof info.szLastName, "Last%d", int(i));
      // Numbers begin at 10, which makes car 0 "#10" and car 19 "#29" in the expected texts.
      std::snprintf(info.szNumber, sizeof info.szNumber, "%d", int(i + 10));
      info.iDriverId = 500 + i;
    }
    HlrResetState();
    MarketingReset();
    TransitionReset();
    gameData.uTime = 100000;
  }
  void TearDown() override {
    HlrResetState();
    MarketingReset();
    TransitionReset();
    // The base class frees the car records, which still point into extra, so extra is released
    // after them.
    ReplayTest::TearDown();
    extra->~Extra();
    MemFree(extra);
  }
  struct Extra {
    CarSetup_t setup[CAR_MAX];
    CarTrackLoc_t loc[CAR_MAX];
    PhysBB_t bb[CAR_MAX];
  };
  // Records `samples` samples into the single reel and starts the capture
  // mode's replay on it, playing until the reel is set up.
  void RecordAndStart(u32 samples) {
    Ticks(samples * REPLAY_SAMPLE_TICKS);
    MarketingReplayInit();
    // The limit of 40 passes turns a transition that does not finish into a failed check instead
    // of an endless loop.
    for (int i = 0; i < 40 && _Hlr_bStartedTransition; ++i) {
      gameData.uTime += 17;
      HlrMarketingReplayUpdate();
      TransitionFrameEnd();  // as the main loop does
    }
    // A failed ASSERT returns from this helper alone; the calling test carries on.
    ASSERT_EQ(_Hlr_bStartedTransition, 0);
  }
  static constexpr s32 kRacers = 20;
  Extra* extra = nullptr;
};

TEST_F(Marketing, StartClampsTheSelectionAndWritesItsTexts) {
  // Both choices lie outside the 20-car field. The start is expected to fall back to cars 0 and 1,
  // not to the nearest valid car, 19.
  _Hlr_CarToLookAt = 30;  // from a larger field before
  _Hlr_SwapSourceCar = 25;
  RecordAndStart(10);
  EXPECT_EQ(_Hlr_CarToLookAt, 0);
  EXPECT_EQ(_Hlr_SwapSourceCar, 1);
  EXPECT_EQ(_HlrChunkCount, 1);
  EXPECT_EQ(HlrChunkIndex, 0);
  EXPECT_EQ(RecordData.uState, u32(REC_IDLE));
  EXPECT_EQ(HlrDemoCamProcessingAllowed(), 0);
  EXPECT_STREQ(HlrChunks[0].header, "Marketing Replay Mode Active");
  EXPECT_STREQ(HlrChunks[0].camera, "Camera: Track #1 [init]");
  EXPECT_STREQ(HlrChunks[0].target, "Target: #10,  F. Last0");
  EXPECT_EQ(_Hlr_pReplayCar, &cars[0]);
  EXPECT_EQ(HlrChunks[0].firstStamp, 0u);
  EXPECT_EQ(HlrChunks[0].lastStamp, 9u);
  // The reel plays from its first sample.
  EXPECT_EQ(_uRaceTicks, posHLRTicks[0]);
}

TEST_F(Marketing, SwitchingCarsWrapsAroundTheField) {
  RecordAndStart(5);
  struct {
    // The last row starts outside the field and must land on car 0 even without a step. Keep it
    // last, because the text checks after the loop expect car 0 to be selected.
    s32 from, direction, to;
  } const cases[] = {{0, -1, 19}, {19, 1, 0}, {5, 1, 6}, {5, -1, 4}, {7, 0, 7}, {40, 0, 0}};
  for (const auto& c : cases) {
    _Hlr_CarToLookAt = c.from;
    Marketing_SwitchCar(c.direction);
    EXPECT_EQ(_Hlr_CarToLookAt, c.to) << c.from << " " << c.direction;
    EXPECT_EQ(_Hlr_pReplayCar, &cars[c.to]);
  }
  EXPECT_EQ(std::string(Marketing_LastInterfaceCall()), "/_global/SetTargetInfo|#10, F. Last0");
  EXPECT_STREQ(HlrChunks[0].camera, "Camera: Track #1 [switch_car]");
  _Hlr_SwapSourceCar = 0;
  Marketing_GetSwapCarSourceInfo(-1);
  EXPECT_EQ(_Hlr_SwapSourceCar, 19);
  EXPECT_EQ(std::string(Marketing_LastInterfaceCall()), "/_global/SetSourceInfo|#29, F. Last19");
}

TEST_F(Marketing, TextsStayWithinTheirFields) {
  CarInfo_t& info = r->info[3];
  std::memset(info.szFirstName, 'A', sizeof info.szFirstName);  // no terminator
  std::memset(info.szLastName, 'B', sizeof info.szLastName);
  std::memset(info.szNumber, '9', sizeof info.szNumber);
  info.aColors[0] = 'X';  // the bytes after the fields are not names
  char text[64];
  Marketing_FormatTargetText(3, text, sizeof text);
  // Unterminated fields are cut at their own size, here five digits and fifteen letters, and the
  // first name gives just its initial.
  EXPECT_EQ(std::string(text), "Target: #99999,  A. " + std::string(15, 'B'));
  std::memset(info.szFirstName, 0, sizeof info.szFirstName);
  Marketing_FormatCarInfo(3, text, sizeof text);
  EXPECT_EQ(std::string(text), "#99999,  . " + std::string(15, 'B'));
  // Seven characters and the terminator fill this buffer, so the text is cut right after the
  // colon.
  char tiny[8];
  Marketing_FormatTargetText(3, tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "Target:");
}

TEST_F(Marketing, FastForwardStopsAtTheLastSampleAndRewindAtTheFirst) {
  RecordAndStart(30);
  const HlrChunkT& e = HlrChunks[0];
  ASSERT_EQ(e.lastStamp, 29u);
  // From the start: 20 samples on.
  const u32 clock = _uRaceTicks;
  HlrFastForward();
  EXPECT_EQ(_HlrPrevTicks, 20u);
  EXPECT_EQ(_HlrNextTicks, 21u);
  EXPECT_EQ(_uRaceTicks, clock + 20 * TICKS_TO_INCREMENT);
  EXPECT_EQ(_iRaceTicksRemainder, 0);
  // Every car stands on the previous key frame.
  for (s32 c = 0; c < kRacers; ++c) {
    // A sample takes kRacers consecutive packets, so sample 20 starts at packet 400 and car c is
    // at 400 + c.
    const KeyFrameDataT& k = posHighlight[0][_HlrPrevPkt + u32(c)];
    EXPECT_EQ(cars[c].pPhysObj->vPosition.vx, k.afPos[0]);
    EXPECT_EQ(cars[c].pPhysObj->vPosition.vy, k.afPos[1]);
  }
  // Near the end it stops on the last sample.
  HlrFastForward();
  // Another 20 samples from 20 would pass the end, so the pair stops at 28 and 29. That is why the
  // first rewind below lands on 8.
  EXPECT_EQ(_HlrNextTicks, 29u);
  EXPECT_EQ(_HlrNextPkt, 29u * kRacers);
  HlrFastForward();
  EXPECT_EQ(_HlrNextTicks, 29u);
  // Rewind: back by 20, then from the second sample to the first.
  HlrRewind();
  EXPECT_EQ(_HlrPrevTicks, 8u);
  // Packet indexes have to match the sample numbers times kRacers, so all four values are set
  // together.
  _HlrPrevTicks = 1, _HlrNextTicks = 2, _HlrPrevPkt = kRacers, _HlrNextPkt = 2 * kRacers;
  HlrRewind();
  EXPECT_EQ(_HlrPrevTicks, 0u);
  EXPECT_EQ(_HlrNextTicks, 1u);
  EXPECT_EQ(_HlrPrevPkt, 0u);
  HlrRewind();
  EXPECT_EQ(_HlrPrevTicks, 0u);
}

TEST_F(Marketing, AnEmptyReelWindsNowhere) {
  MarketingReplayInit();  // nothing recorded
  ASSERT_EQ(chunkHeaders[0].uSamples, 0u);
  // Taken after the start, so the comparison covers winding alone.
  const u32 clock = _uRaceTicks;
  const Vec4_t pos = cars[0].pPhysObj->vPosition;
  HlrFastForward();
  HlrRewind();
  EXPECT_EQ(_uRaceTicks, clock);
  EXPECT_EQ(cars[0].pPhysObj->vPosition.vx, pos.vx);
}

TEST_F(Marketing, SwappingTwiceRestoresBothCarsUndamaged) {
  RecordAndStart(5);
  _Hlr_SwapSourceCar = 1;
  _Hlr_CarToLookAt = 2;
  // Both cars are damaged first, so the zeros checked after the second swap prove a repair.
  r->bodyDamage[1].aZone[3] = 90;
  r->bodyDamage[2].aTarget[10] = 50;
  const CarInfo_t a = r->info[1], b = r->info[2];
  Marketing_SwapCar();
  EXPECT_EQ(extra->setup[1].uCarModel, 2u);
  EXPECT_EQ(extra->setup[2].uCarModel, 1u);
  EXPECT_EQ(extra->setup[1].uShapeIndex, 102u);
  EXPECT_EQ(cars[1].render.uPaletteSlot, 2u);
  EXPECT_EQ(r->info[1].iDriverId, 502);
  EXPECT_STREQ(r->info[2].szLastName, "Last1");
  // The selection stays on slot 2, which now holds the driver from slot 1, hence #11.
  EXPECT_EQ(std::string(Marketing_LastInterfaceCall()), "/_global/SetTargetInfo|#11, F. Last1");
  Marketing_SwapCar();
  for (s32 c : {1, 2}) {
    EXPECT_EQ(extra->setup[c].uCarModel, u32(c % 3));
    EXPECT_EQ(extra->setup[c].uShapeIndex, u32(100 + c));
    EXPECT_EQ(cars[c].render.uPaletteSlot, u32(c));
    for (s32 z = 0; z < 15; ++z) EXPECT_EQ(r->bodyDamage[c].aZone[z], 0) << c;
    for (s32 t = 3; t < 63; ++t) EXPECT_EQ(r->bodyDamage[c].aTarget[t], 0) << c << " " << t;
  }
  EXPECT_EQ(std::memcmp(&r->info[1], &a, sizeof a), 0);
  EXPECT_EQ(std::memcmp(&r->info[2], &b, sizeof b), 0);
  // A car swapped with itself stays as it is.
  _Hlr_SwapSourceCar = 2;
  // This damage would be cleared by a real swap; its survival shows that swapping a car with
  // itself does nothing.
  r->bodyDamage[2].aZone[0] = 40;
  Marketing_SwapCar();
  EXPECT_EQ(r->bodyDamage[2].aZone[0], 40);
  EXPECT_EQ(extra->setup[2].uCarModel, 2u);
}

TEST_F(Marketing, TheReelLoopsAndRestartGoesBackToItsStart) {
  RecordAndStart(12);
  const u32 first = posHLRTicks[0];
  const u32 last = posHLRTicks[11];
  bool looped = false;
  for (int i = 0; i < 400 && !looped; ++i) {
    gameData.uTime += 17;
    HlrMarketingReplayUpdate();
    TransitionFrameEnd();  // as the main loop does
    // A transition starting again is the sign that playback reached the end; the clock must have
    // reached the last stamp by then.
    looped = _Hlr_bStartedTransition != 0;
  }
  EXPECT_TRUE(looped);
  EXPECT_GE(_uRaceTicks, last);
  for (int i = 0; i < 40 && _Hlr_bStartedTransition; ++i) {
    gameData.uTime += 17;
    HlrMarketingReplayUpdate();
    TransitionFrameEnd();  // as the main loop does
  }
  EXPECT_LT(_uRaceTicks, first + 10);
  // Playback has to move well past the start first, or the restart check below would pass without
  // a restart.
  for (int i = 0; i < 30; ++i) {
    gameData.uTime += 17;
    HlrMarketingReplayUpdate();
    TransitionFrameEnd();  // as the main loop does
  }
  EXPECT_GT(_uRaceTicks, first + 20);
  Marketing_RestartAction();
  // The restart must raise the transition flag at once, since this loop is skipped when the flag
  // is clear.
  for (int i = 0; i < 40 && _Hlr_bStartedTransition; ++i) {
    gameData.uTime += 17;
    HlrMarketingReplayUpdate();
    TransitionFrameEnd();  // as the main loop does
  }
  EXPECT_LT(_uRaceTicks, first + 10);
}

}  // namespace

namespace {
TEST(CaptureScript, LinesAreCheckedWhenTheScriptLoads) {
  // The capture command has to be registered before the parser can check its lines.
  MarketingRegisterScript();
  struct {
    const char* line;
    bool ok;
    // A fragment expected somewhere in the error message; it is compared for rejected lines only.
    const char* says;
  } const cases[] = {
      {"1 capture mode 1", true, ""},
      {"1 capture car -1", true, ""},
      {"1 capture trackcam prev", true, ""},
      {"1 capture cam forward 1.5 30", true, ""},
      {"1 capture cam waypoint", true, ""},
      {"1 capture swap", true, ""},
      {"1 capture", false, "needs an operation"},
      {"1 capture fly", false, "needs an operation"},
      {"1 capture car 2", false, "-1, 0 or 1"},
      {"1 capture mode", false, "0 or 1"},
      {"1 capture swap 1", false, "takes no value"},
      {"1 capture trackcam up", false, "prev or next"},
      {"1 capture cam sideways", false, "command word"},
      {"1 capture cam up nan", false, "command word"},
      {"1 capture cam up 1 0", false, "command word"},
  };
  for (const auto& c : cases) {
    std::vector<PlatScriptLine> lines;
    std::string error;
    EXPECT_EQ(PlatScriptParse(c.line, &lines, &error), c.ok) << c.line;
    if (!c.ok) {
      EXPECT_NE(error.find(c.says), std::string::npos) << c.line << ": " << error;
    }
  }
}
}  // namespace
