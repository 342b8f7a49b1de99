#include "Source/Common/Input/context.h"
#include "Source/Common/Input/periph.h"
#include "Source/Common/Input/remap.h"
#include "Source/NGC/Input/lgwheel.h"
#include "Source/NGC/Input/llperiph.h"
#include "game/race/input.h"
#include "game/race/inputpad.h"
#include "platform/input.h"
#include "ui/screens/modescreen_fixture.h"
#include "ui/screens/msghandlers.h"

void MsgPhoneResetForTest();
s32 MsgPhoneRingsLeftForTest();
void MsgPhoneSetRingSoundForTest(s32 (*play)(u16), s32 (*over)(s32), void (*stop)(s32));

namespace {

// Year 2006. The player owns his team in series 0 (status 2) and drives
// under contract in series 1 (status 1). Series 0's team has no sponsor
// (map -1, the series' no-sponsor id); series 1's has map 12. The inbox holds
// a charity invitation (answered only by the plain acknowledgement) and a
// text message, both read.
constexpr char kSource[] = R"(table TDES 1
col RAEY uint 16
col KEEW uint 8
col YYAD uint 8
row 2006 4 0
table TSRS 4
col SRES int 8
col TTSD int 8
row 0 2
row 1 1
row 2 0
row 3 0
table TNCC 4
col SRES int 8
col ITNC int 32
col SERP int 8
row 0 -1 0
row 1 5 40
table HTNC 8
col RAEY int 32
col SRES int 8
col ITNC int 32
col SERP int 8
col NRAE int 32
col CARN int 32
col NIWN int 32
col FTMN int 32
col TTMN int 32
table RCPS 4
col SRES int 8
col DIPS int 32
col SERP int 32
row 0 -1 0
row 1 12 50
table GSMA 8
col DIMA uint 16
col KEEW uint 8
col YYAD uint 8
col YTMA uint 8
col TSMA uint 8
col ISMA uint 16
col TSRA int 8
col 1PMA float 32
col 2PMA float 32
col 3PMA float 32
col 4PMA float 32
col 5PMA float 32
row 3 1 0 7 1 0 2 1 2 0 0 0
row 5 2 0 15 1 0 2 0 0 0 0 0
table NOCC 4
col NAHC uint 8
col BIVS uint 8
row 0 1
)";

class CareerOffers : public ModeScreenTest {
 protected:
  void SetUp() override {
    Up(kSource);
    MsgPhoneResetForTest();
  }
  void TearDown() override {
    MsgPhoneResetForTest();
    ModeScreenTest::TearDown();
  }
};

TEST_F(CareerOffers, ContractAndSponsorOfTheSeriesShown) {
  struct Case {
    int series, contract, sponsor;
  };
  // An owner has no contract; a driver under contract shows his. A team
  // without a sponsor reports -1, as does the no-sponsor id.
  const Case cases[] = {{0, -1, -1}, {1, 5, 12}, {2, -1, 0}};  // series 2: no team row, the manager reads map 0
  for (const Case& c : cases) {
    CareerSetFESeries(c.series);
    ASSERT_EQ(Send(MsgContract, 7), 1);
    EXPECT_EQ(out.GetIntField(0), c.contract) << c.series;
    ASSERT_EQ(Send(MsgSponsor, 5), 1);
    EXPECT_EQ(out.GetIntField(0), c.sponsor) << c.series;
  }
  // No history: the current year and no years.
  Send(MsgContract, 5);
  EXPECT_EQ(out.GetIntField(0), 2006);
  EXPECT_EQ(out.GetIntField(1), 0);
  RunSql("insert into 'HTNC' set 'RAEY' = 2004 and 'SRES' = 1 and 'ITNC' = 5 and 'SERP' = 30 and 'NRAE' = 900 and 'CARN' = 4 and 'NIWN' = 1 and 'FTMN' = 2 and 'TTMN' = 3");
  Send(MsgContract, 5);
  EXPECT_EQ(out.GetIntField(0), 2004);
  EXPECT_EQ(out.GetIntField(1), 3);
  // History rows past the year's count answer an empty row.
  Send(MsgContract, 1, {1, 2004});
  ASSERT_EQ(out.GetNumFields(), 12u);
  EXPECT_EQ(out.GetIntField(0), -1);
  Send(MsgContract, 1, {0, 2004});
  EXPECT_EQ(out.GetIntField(0), 5);
  EXPECT_EQ(out.GetIntField(8), 4);
  EXPECT_EQ(out.GetIntField(11), 3);
  // Offer rows past the offers answer an empty row; the item names.
  Send(MsgContract, 3, {0});
  ASSERT_EQ(out.GetNumFields(), 10u);
  EXPECT_EQ(out.GetIntField(0), -1);
  const char* items[] = {"Shirts", "Keychains", "Hats", "Flags", "Diecasts", "Bobbleheads", "INVALID", "INVALID"};
  for (int kind = -1; kind < 7; ++kind) {
    Send(MsgContract, 6, {5, 1, 2004, kind});
    EXPECT_EQ(Text(0), items[kind < 0 ? 6 : kind]) << kind;
  }
  EXPECT_EQ(Send(MsgContract, 12), 0);
  EXPECT_EQ(Send(MsgSponsor, 9), 0);
}

TEST_F(CareerOffers, PhoneAnswersAndTheFirstUnread) {
  // Nothing unread: id 0 and empty texts.
  ASSERT_EQ(Send(MsgPhoneMessages, 5), 1);
  ASSERT_EQ(out.GetNumFields(), 4u);
  EXPECT_EQ(out.GetIntField(0), 0);
  EXPECT_EQ(Text(1), "");
  RunSql("update 'GSMA' set 'TSRA' = 1");
  Send(MsgPhoneMessages, 5);
  EXPECT_EQ(out.GetIntField(0), 3);  // the lower id first
  EXPECT_EQ(out.GetIntField(3), 1);
  // The invitation takes only the plain acknowledgement: an answer the
  // phone does not know becomes it, a known one is passed as it is.
  Send(MsgPhoneMessages, 4, {3, 2});
  Send(MsgPhoneMessages, 0, {0});
  EXPECT_EQ(out.GetIntField(3), 1);
  Send(MsgPhoneMessages, 4, {3, 3});
  Send(MsgPhoneMessages, 0, {0});
  EXPECT_EQ(out.GetIntField(0), 3);
  EXPECT_EQ(out.GetIntField(3), 2);
  Send(MsgPhoneMessages, 1);
  EXPECT_EQ(out.GetIntField(0), 2);
  EXPECT_EQ(out.GetIntField(1), 1);
  EXPECT_EQ(Send(MsgPhoneMessages, 12), 0);
}

TEST_F(CareerOffers, ANewMessageRingsFourTimesAndAFallRingsNone) {
  // No pad is plugged in: the phone rings without reading any channel's
  // vibration setting and without rumble.
  Send(MsgPhoneMessages, 9);
  EXPECT_EQ(MsgPhoneRingsLeftForTest(), 0);
  RunSql("update 'GSMA' set 'TSRA' = 1 where 'DIMA' = 3");
  Send(MsgPhoneMessages, 9);
  EXPECT_EQ(MsgPhoneRingsLeftForTest(), 3);
  // A second new message between two calls starts the four rings again,
  // never eight.
  RunSql("update 'GSMA' set 'TSRA' = 1 where 'DIMA' = 5");
  Send(MsgPhoneMessages, 9);
  EXPECT_EQ(MsgPhoneRingsLeftForTest(), 3);
  for (int i = 0; i < 3; ++i) Send(MsgPhoneMessages, 9);
  EXPECT_EQ(MsgPhoneRingsLeftForTest(), 0);
  Send(MsgPhoneMessages, 9);
  EXPECT_EQ(MsgPhoneRingsLeftForTest(), 0);
  // Answering lowers the unread count: no ring.
  RunSql("update 'GSMA' set 'TSRA' = 2 where 'DIMA' = 5");
  Send(MsgPhoneMessages, 9);
  EXPECT_EQ(MsgPhoneRingsLeftForTest(), 0);
  // A channel without a supported pad never becomes the ringing channel.
  Send(MsgPhoneMessages, 11, {-1});
  Send(MsgPhoneMessages, 10);
  EXPECT_EQ(MsgPhoneRingsLeftForTest(), 0);
}

// The ring's voice as the phone sees it: handles 1, 2, ... and whether each
// has run out.
struct RingVoices {
  static inline std::vector<u16> played;
  static inline std::vector<s32> stopped;
  static inline std::vector<bool> over;
  static s32 Play(u16 patch) {
    played.push_back(patch);
    over.push_back(false);
    return s32(over.size());
  }
  static s32 Over(s32 voice) { return voice >= 1 && size_t(voice) <= over.size() && over[size_t(voice) - 1]; }
  static void Stop(s32 voice) { stopped.push_back(voice); }
};

TEST_F(CareerOffers, ARingThatRanOutStartsAgainOnANewMessage) {
  RingVoices::played.clear(), RingVoices::stopped.clear(), RingVoices::over.clear();
  MsgPhoneSetRingSoundForTest(RingVoices::Play, RingVoices::Over, RingVoices::Stop);
  RunSql("update 'GSMA' set 'TSRA' = 1 where 'DIMA' = 3");
  Send(MsgPhoneMessages, 9);
  EXPECT_EQ(RingVoices::played, std::vector<u16>{46});
  // A second message while the first ring still sounds: no second voice.
  RunSql("update 'GSMA' set 'TSRA' = 1 where 'DIMA' = 5");
  Send(MsgPhoneMessages, 9);
  EXPECT_EQ(RingVoices::played.size(), 1u);
  // The ring runs out while rings remain; the next message rings again.
  RingVoices::over[0] = true;
  RunSql("update 'GSMA' set 'TSRA' = 2 where 'DIMA' = 5");
  Send(MsgPhoneMessages, 9);
  RunSql("update 'GSMA' set 'TSRA' = 1 where 'DIMA' = 5");
  Send(MsgPhoneMessages, 9);
  EXPECT_EQ(RingVoices::played, (std::vector<u16>{46, 46}));
  EXPECT_EQ(MsgPhoneRingsLeftForTest(), 3);
  // The rings done, the voice playing is stopped.
  for (int i = 0; i < 4; ++i) Send(MsgPhoneMessages, 9);
  EXPECT_EQ(RingVoices::stopped, std::vector<s32>{2});
  MsgPhoneSetRingSoundForTest(nullptr, nullptr, nullptr);
}

// A pad in port 0 with its vibration on: each of the four rings runs the large
// motor at 64 for 60 frames; vibration off, the phone rings without it.
TEST_F(CareerOffers, ARingingPadRumblesTheLargeMotor) {
  PlatInputReset();
  LGReset();
  PlatInputPlug(0, PlatPortKind::kPad);
  LGInit();
  static const PerDriverStruct_t* const drivers[] = {&PerDriver_LGWheelDriver, &PerDriver_JoyDriver, nullptr};
  static u32 (*const seq)(u32) = [](u32) -> u32 { return 1; };
  PerInitParms_t parms = {4, 16, 16, seq, drivers, nullptr};
  ASSERT_EQ(PerInit(&parms), 0u);
  ASSERT_EQ(RemapInit(5, EventInit(), 4), 0u);
  ASSERT_EQ(ConInit(5, EVENT_NUM_SLOTS), 0u);
  for (u32 i = 0; i < 4; ++i) ConSetChannelInfo(i, CON_INFO_DEVICE, i);
  InputMgrInit();
  for (int frame = 0; frame < 2; ++frame) {
    PerJoyDriverPollPADs();
    InputMgrDeviceScan();
  }
  RumbleInit();
  ASSERT_EQ(InputMgrSupportedPad(0), 1);
  ASSERT_EQ(InputMgrSupportedPad(1), 0);

  Send(MsgPhoneMessages, 11, {1});  // no pad there: not the ringing channel
  Send(MsgPhoneMessages, 11, {0});
  struct Case {
    int vibration;
    u16 level, frames;
  };
  for (const Case c : {Case{1, 64, 60}, Case{0, 0, 0}}) {
    MsgPhoneResetForTest();
    Send(MsgPhoneMessages, 11, {0});
    RumbleStop(0);
    ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'NOCC' set 'BIVS' = \x82 where 'NAHC' = 0", c.vibration),
              QDB_ERROR_NONE);
    RunSql("update 'GSMA' set 'TSRA' = 1 where 'DIMA' = 3");
    for (int ring = 0; ring < 4; ++ring) {
      Send(MsgPhoneMessages, 9);
      EXPECT_EQ(RumbleGetLevel(0, 1), c.level) << c.vibration << "/" << ring;
      EXPECT_EQ(RumbleGetFrames(0, 1), c.frames) << c.vibration << "/" << ring;
      EXPECT_EQ(RumbleGetLevel(1, 1), 0);
    }
    // The rings done, the motor stops.
    Send(MsgPhoneMessages, 9);
    EXPECT_EQ(RumbleGetLevel(0, 1), 0) << c.vibration;
    RunSql("update 'GSMA' set 'TSRA' = 2 where 'DIMA' = 3");
    Send(MsgPhoneMessages, 9);
  }
  RumbleShutdown();
  InputMgrShutdown();
  EventShutdown();
  ConShutdown();
  RemapShutdown();
  PerShutdown();
  LGReset();
  PlatInputReset();
}

}  // namespace
