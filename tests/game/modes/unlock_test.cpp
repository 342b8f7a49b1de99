// Reward cards: unlocking by number and level, the refresh of what cards
// open, group cards, purchases with style points, the track-select and
// legend refreshes, qualify cards and the created driver's names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/gsflow.h"
#include "game/modes/stylepoints.h"
#include "game/modes/unlock.h"
#include "season_fixture.h"

namespace {
using namespace seasontest;

// Cars 1-4 ordinary, 5 user-built, 6 no type, 7-8 legends, 9-10 group 3;
// races 1-2 on track 1 (physical 4), 3 a night race on track 2, 4 on the
// road course (track 3, physical 5), 84 and 188 the special races.
constexpr char kCards[] = R"(table DRAC 32
col NDRC int 32
col LVLC int 32
col TDRC int 32
col MRPC int 32
col DROU int 32
col TPTS int 32
row 1 0 1 1 0 500
row 2 0 1 2 0 500
row 3 0 1 3 0 700
row 4 0 1 4 0 700
row 54 0 1 84 255 -1
row 55 0 1 188 255 -1
row 20 0 2 7 0 900
row 21 0 8 8 0 900
row 22 1 2 3 1 1000
row 30 0 3 100 1 300
row 31 0 3 101 2 300
row 32 0 3 102 1 300
row 40 0 4 11 0 200
row 41 0 5 12 0 200
row 42 0 7 13 0 200
row 43 0 0 4 0 400
row 44 0 6 0 0 100
row 45 0 12 0 0 100
row 230 0 6 -1 0 5000
row 231 0 6 -1 0 5000
row 255 0 6 -1 0 5000
table DCLU 32
col NDRC int 32
col EDRC uint 8
col LVLC int 32
table RDLU 16
col DIRC uint 16
table SRAC 16
col DIRC uint 16
col PYTC uint 8
col TACD uint 8
col DIGC int 32
row 1 0 0 0
row 2 0 0 0
row 3 0 0 0
row 4 0 0 0
row 5 3 0 0
row 6 255 0 0
row 7 0 2 0
row 8 0 2 0
row 9 0 0 3
row 10 0 0 3
table PMRC 16
col DIRC uint 16
col CRCC uint 8
row 7 1
row 8 1
row 1 1
table ECAR 16
col DIAR uint 16
col DIRT int 32
col YTSA int 8
col TINR uint 8
col LESR int 16
col WNCR uint 8
row 1 1 0 0 1 1
row 2 1 0 0 1 1
row 3 2 0 1 1 1
row 4 3 0 0 1 1
row 84 2 0 0 1 1
row 188 2 0 0 1 1
table KCRT 8
col DIRT uint 8
col DHPT uint 8
col GFCT uint 8
col LEST uint 8
row 1 4 0 1
row 2 2 0 1
row 3 5 3 1
table NOPS 8
col DIPS int 32
col AVAI uint 8
row 11 1
table SRCC 8
col DIKS int 32
col AVAI uint 8
row 12 1
table LAHC 8
col DILC int 32
col CBHC int 8
col LBHC int 8
row 13 1 0
table AAPS 1
col TPTS int 32
col APTS int 32
row 0 0
table TSUC 8
col SLUC string 256
col NDRC int 32
row "Pell" 44
row "Ann Pell" 30
row "Hidden Four" -4
row "Hidden Two" -2
row "Hidden One" -1
row "Hidden Three" -3
table RLPC 1
col RPLP int 32
col SAFC int 32
row 0 0
table RAEC 1
col CNLB int 32
row 995000000
)";

class Cards : public SeasonDb {
 protected:
  void SetUp() override {
    SeasonDb::SetUp();
    Load(kCards);
    UnlockRefresh();
  }
  void TearDown() override {
    StylePointsManagerC::Destroy();
    SeasonDb::TearDown();
  }
  s32 Int(const std::string& sql, s32 key) {
    s32 v = -99;
    Run(sql, &v, key);
    return v;
  }
  s32 RaceOpen(s32 race) { return Int("select 'LESR' into :i32 from 'ECAR' where 'DIAR' = :i32", race); }
  s32 TrackOpen(s32 track) { return Int("select 'LEST' into :i32 from 'KCRT' where 'DIRT' = :i32", track); }
  std::vector<s32> Selectable() {
    std::vector<s32> cars;
    for (s32 car = 1; car <= 10; ++car)
      if (UnlockIsCarSelectable(car)) cars.push_back(car);
    return cars;
  }
  static bool Locked(s32 n, s32 level = 0) { return UnlockIsCardLocked(KalvonCard(n, level)); }
};

TEST_F(Cards, TheHandleKeepsNumberAndLevel) {
  EXPECT_EQ(KalvonCard(54, 0), 0x00360000u);
  EXPECT_EQ(KalvonCard(300, 2), 0x012C0200u);
  EXPECT_EQ(KalvonCardNumber(KalvonCard(-3, 1)), -3);
  EXPECT_EQ(KalvonCardLevel(KalvonCard(7, -1)), -1);
}

TEST_F(Cards, UnlockingMarksTheLevelOnceAndCoversTheLevelsBelow) {
  EXPECT_TRUE(Locked(22, 1));
  EXPECT_EQ(UnlockCard(KalvonCard(22, 1), 0), 1);
  EXPECT_FALSE(Locked(22, 1));
  EXPECT_FALSE(Locked(22, 0));  // a lower level of the number
  EXPECT_TRUE(Locked(22, 2));
  // A second unlock returns 0 and changes nothing.
  EXPECT_EQ(UnlockCard(KalvonCard(22, 1), 0), 0);
  EXPECT_EQ(UnlockCard(KalvonCard(22, 0), 0), 0);
  EXPECT_EQ(Count("DCLU", "'NDRC' = 22"), 1u);
  // A card number without a card row is marked but returns 0.
  EXPECT_EQ(UnlockCard(KalvonCard(99, 0), 0), 0);
  EXPECT_FALSE(Locked(99));
  // A later level replaces the level of the number's row, keeping its switch.
  Run("update 'DCLU' set 'EDRC' = 0 where 'NDRC' = 22");
  UnlockCard(KalvonCard(22, 3), 0);
  EXPECT_EQ(Count("DCLU", "'NDRC' = 22 and 'LVLC' = 3 and 'EDRC' = 0"), 1u);
  UnlockRelockCard(KalvonCard(22, 3));
  EXPECT_TRUE(Locked(22, 0));
}

TEST_F(Cards, TheRefreshBuildsSelectableContentFromTheUnlockedCards) {
  // User-built (5) and typeless (6) cars stay out; locked driver cards (7,
  // and the group card's cars 9, 10) too; the second kind of driver card
  // is not refreshed, so car 8 stays.
  EXPECT_EQ(Selectable(), (std::vector<s32>{1, 2, 3, 4, 8}));
  // Locked race cards close their races; a track stays open while any race
  // on it is open.
  for (s32 race : {1, 2, 3, 4, 84, 188}) EXPECT_EQ(RaceOpen(race), 0) << race;
  EXPECT_EQ(TrackOpen(1), 0);
  UnlockCard(KalvonCard(1, 0), 0);
  EXPECT_EQ(RaceOpen(1), 1);
  EXPECT_EQ(TrackOpen(1), 1);
  // Sponsors, paint kits and challenges follow their cards.
  EXPECT_EQ(Int("select 'AVAI' into :u8 from 'NOPS' where 'DIPS' = :i32", 11) & 0xFF, 0);
  EXPECT_EQ(Int("select 'AVAI' into :u8 from 'SRCC' where 'DIKS' = :i32", 12) & 0xFF, 0);
  EXPECT_EQ(Int("select 'CBHC' into :i8 from 'LAHC' where 'DILC' = :i32", 13) & 0xFF, 0);
  for (s32 n : {20, 22, 40, 41, 42}) UnlockCard(KalvonCard(n, n == 22 ? 1 : 0), 0);
  EXPECT_EQ(Selectable(), (std::vector<s32>{1, 2, 3, 4, 7, 8, 9, 10}));
  EXPECT_EQ(Int("select 'AVAI' into :u8 from 'NOPS' where 'DIPS' = :i32", 11) & 0xFF, 1);
  EXPECT_EQ(Int("select 'AVAI' into :u8 from 'SRCC' where 'DIKS' = :i32", 12) & 0xFF, 1);
  EXPECT_EQ(Int("select 'CBHC' into :i8 from 'LAHC' where 'DILC' = :i32", 13) & 0xFF, 1);
  EXPECT_EQ(Int("select 'LBHC' into :i8 from 'LAHC' where 'DILC' = :i32", 13) & 0xFF, 1);
  // Switched off, a card's content closes again at the next refresh.
  Run("update 'DCLU' set 'EDRC' = 0 where 'NDRC' = 20 or 'NDRC' = 42");
  UnlockRefresh();
  EXPECT_EQ(Selectable(), (std::vector<s32>{1, 2, 3, 4, 8, 9, 10}));
  EXPECT_EQ(Int("select 'CBHC' into :i8 from 'LAHC' where 'DILC' = :i32", 13) & 0xFF, 0);
  EXPECT_EQ(Int("select 'LBHC' into :i8 from 'LAHC' where 'DILC' = :i32", 13) & 0xFF, 1);
  // Without the challenge table a challenge card does nothing.
  Run("update 'DCLU' set 'EDRC' = 1 where 'NDRC' = 42");
  QDbTblDestroy(0x76726462u, (u32('L') << 24) | (u32('A') << 16) | (u32('H') << 8) | u32('C'));
  UnlockRefresh();
  EXPECT_EQ(Selectable(), (std::vector<s32>{1, 2, 3, 4, 8, 9, 10}));
}

std::string g_logged;
void Logged(const char* line) { g_logged += std::string(line) + "\n"; }

TEST_F(Cards, ATypePastTheRefreshTableIsSkippedAndLogged) {
  g_logged.clear();
  GSSetLogFunc(Logged);
  EXPECT_EQ(UnlockCard(KalvonCard(45, 0), 0), 0);
  GSSetLogFunc(nullptr);
  EXPECT_NE(g_logged.find("card 45 level 0 has type "), std::string::npos) << g_logged;
  EXPECT_FALSE(Locked(45));
  UnlockRefresh();  // walks the known types only
  EXPECT_EQ(Selectable(), (std::vector<s32>{1, 2, 3, 4, 8}));
}

TEST_F(Cards, ACardThatCannotBeMarkedOpensNothing) {
  // A group card of its own group, with the unlocked table full: it would
  // unlock itself again and again.
  Run("update 'DRAC' set 'TDRC' = 3 where 'NDRC' = 230");
  for (s32 n = 1000; n < 1032; ++n) Run("insert into 'DCLU' set 'NDRC' = :i32 and 'LVLC' = 0 and 'EDRC' = 1", n);
  ASSERT_EQ(Count("DCLU"), 32u);
  EXPECT_EQ(UnlockCard(KalvonCard(230, 0), 0), 0);
  EXPECT_TRUE(Locked(230));
  EXPECT_TRUE(Locked(30));
}

TEST_F(Cards, GroupCardsUnlockTheirWholeGroupEnabled) {
  EXPECT_FALSE(UnlockIsSkinSelectable(100, 1));
  EXPECT_TRUE(UnlockIsSkinSelectable(100, 2));  // no card for that skin
  EXPECT_EQ(UnlockCard(KalvonCard(230, 0), 0), 1);
  for (s32 n : {30, 31, 32}) EXPECT_FALSE(Locked(n)) << n;
  EXPECT_TRUE(UnlockIsSkinSelectable(100, 1));
  EXPECT_TRUE(UnlockIsSkinSelectable(101, 2));
  EXPECT_TRUE(UnlockIsSkinSelectable(102, 1));
  EXPECT_TRUE(Locked(1));
  // Every race card: the special races' cards too, as they are race cards.
  UnlockCard(KalvonCard(231, 0), 0);
  for (s32 n : {1, 2, 3, 4, 54, 55}) EXPECT_FALSE(Locked(n)) << n;
  for (s32 race : {1, 2, 3, 4, 84, 188}) EXPECT_EQ(RaceOpen(race), 1) << race;
  EXPECT_TRUE(Locked(20));
}

TEST_F(Cards, GroupRaceUnlocksOpenTheFirstLockedRaceOfTheTrack) {
  // The night races: race 3's card opens the first locked card of physical
  // track 2, which is its own (84 and 188 stay out as special races).
  UnlockCard(KalvonCard(255, 0), 0);
  EXPECT_FALSE(Locked(3));
  EXPECT_TRUE(Locked(54));
  EXPECT_TRUE(Locked(1));
  // Road courses: track 3 has race 4.
  UnlockAllRacesOfType(LOCKED_RACE_ROAD_COURSE);
  EXPECT_FALSE(Locked(4));
  EXPECT_TRUE(Locked(1));
  // Once every race of a listed track is open, its track card follows.
  Run("insert into 'KCRT' set 'DIRT' = 11 and 'DHPT' = 9 and 'GFCT' = 3");
  Run("insert into 'ECAR' set 'DIAR' = 5 and 'DIRT' = 11 and 'YTSA' = 0");
  Run("insert into 'DRAC' set 'NDRC' = 5 and 'LVLC' = 0 and 'TDRC' = 1 and 'MRPC' = 5");
  UnlockAllRacesOfType(LOCKED_RACE_ROAD_COURSE);
  EXPECT_FALSE(Locked(5));
  EXPECT_TRUE(Locked(28));
  UnlockAllRacesOfType(LOCKED_RACE_ROAD_COURSE);
  EXPECT_FALSE(Locked(28));
}

TEST_F(Cards, BuyingNeedsTheBankAPriceAndALockedCard) {
  EXPECT_EQ(UnlockPlatePointCost(KalvonCard(1, 0)), 500);
  EXPECT_EQ(UnlockPlatePointCost(KalvonCard(54, 0)), -1);
  EXPECT_EQ(UnlockPlatePointCost(KalvonCard(98, 0)), -1);
  EXPECT_EQ(UnlockPurchaseCard(KalvonCard(1, 0)), 0);  // no bank
  StylePointsManagerC::Create();
  StylePointsManagerC* bank = StylePointsManagerC::Instance();
  bank->AddPoints(1200);
  EXPECT_FALSE(UnlockCanPurchaseCard(KalvonCard(54, 0)));
  EXPECT_EQ(UnlockPurchaseCard(KalvonCard(3, 0)), 1);
  EXPECT_EQ(bank->AvailablePoints(), 500);
  EXPECT_EQ(RaceOpen(3), 1);
  // Exactly the price leaves 0; the total ever earned stays.
  EXPECT_TRUE(UnlockCanPurchaseCard(KalvonCard(1, 0)));
  EXPECT_EQ(UnlockPurchaseCard(KalvonCard(1, 0)), 1);
  EXPECT_EQ(bank->AvailablePoints(), 0);
  EXPECT_EQ(bank->TotalPoints(), 1200);
  EXPECT_EQ(UnlockPurchaseCard(KalvonCard(44, 0)), 0);
  EXPECT_TRUE(Locked(44));
  // A card unlocked already, or priced below 0, is not sold.
  bank->AddPoints(5000);
  EXPECT_EQ(UnlockPurchaseCard(KalvonCard(3, 0)), 0);
  Run("update 'DRAC' set 'TPTS' = -50 where 'NDRC' = 44");
  EXPECT_EQ(UnlockPurchaseCard(KalvonCard(44, 0)), 0);
  EXPECT_EQ(bank->AvailablePoints(), 5000);
}

TEST_F(Cards, TrackSelectLegendsAndQualifying) {
  UnlockCard(KalvonCard(2, 0), 0);
  UnlockCard(KalvonCard(54, 0), 0);
  UnlockRefreshTrackSelect();
  EXPECT_EQ(RaceOpen(2), 1);
  EXPECT_EQ(RaceOpen(1), 0);
  EXPECT_EQ(Int("select 'WNCR' into :u8 from 'ECAR' where 'DIAR' = :i32", 84) & 0xFF, 1);
  EXPECT_EQ(Int("select 'WNCR' into :u8 from 'ECAR' where 'DIAR' = :i32", 188) & 0xFF, 0);
  // Without a local player no race card opens a race.
  Run("update 'FNIG' set 'LLPN' = 0");
  UnlockRefreshTrackSelect();
  EXPECT_EQ(RaceOpen(2), 0);

  // Legends race only where their card put them in the list.
  UnlockRefreshLegendDrivers();
  EXPECT_EQ(Int("select 'CRCC' into :u8 from 'PMRC' where 'DIRC' = :i32", 7) & 0xFF, 0);
  EXPECT_EQ(Int("select 'CRCC' into :u8 from 'PMRC' where 'DIRC' = :i32", 8) & 0xFF, 1);
  EXPECT_EQ(Int("select 'CRCC' into :u8 from 'PMRC' where 'DIRC' = :i32", 1) & 0xFF, 1);

  // A qualify card gives pole on its physical track once enabled.
  s32 position = 12;
  EXPECT_EQ(UnlockApplyQualifyCard(0, &position, 1), 0);
  EXPECT_EQ(position, 12);
  UnlockCard(KalvonCard(43, 0), 0);
  EXPECT_EQ(UnlockApplyQualifyCard(0, &position, 2), 0);
  EXPECT_EQ(UnlockApplyQualifyCard(0, &position, 1), 1);
  EXPECT_EQ(position, 0);
  Run("update 'DCLU' set 'EDRC' = 0 where 'NDRC' = 43");
  position = 12;
  EXPECT_EQ(UnlockApplyQualifyCard(0, &position, 1), 0);
}

TEST_F(Cards, TheCreatedDriversNames) {
  const struct {
    const char* first;
    const char* last;
    u8 result;
    std::vector<s32> opened;
  } kNames[] = {
      {"", "", 0, {}},
      {nullptr, nullptr, 0, {}},
      {"", "Pell", 1, {44}},       // the last name alone
      {"Pell", "", 1, {44}},       // the first alone
      {"Ann", "Pell", 1, {30}},
      {"ann", "Pell", 1, {}},      // names compare case-sensitively
      {"Ann", "Pell ", 1, {}},
  };
  for (const auto& n : kNames) {
    Run("delete from 'DCLU'");
    EXPECT_EQ(UnlockFantasyDriver(n.first, n.last), n.result) << (n.first ? n.first : "null");
    std::vector<s32> opened;
    for (s32 card : {30, 44})
      if (!Locked(card)) opened.push_back(card);
    EXPECT_EQ(opened, n.opened) << (n.first ? n.first : "null") << "|" << (n.last ? n.last : "null");
  }
  // A name longer than the buffer opens nothing and writes nothing past it.
  const std::string longName(300, 'x');
  EXPECT_EQ(UnlockFantasyDriver(longName.c_str(), longName.c_str()), 1);
  // The first hidden name adds 10,000,000 to the balance (held to its
  // limit); the second sets the prestige, the third the fans; the fourth
  // opens every card and then closes the two special races' cards again.
  EXPECT_EQ(UnlockFantasyDriver("Hidden", "One"), 1);
  EXPECT_EQ(Int("select 'CNLB' into :i32 from 'RAEC' where 'CNLB' >= :i32", 0), 999999999);
  Run("update 'RAEC' set 'CNLB' = 5");
  EXPECT_EQ(UnlockFantasyDriver("Hidden", "One"), 1);
  EXPECT_EQ(Int("select 'CNLB' into :i32 from 'RAEC' where 'CNLB' >= :i32", 0), 10000005);
  EXPECT_EQ(UnlockFantasyDriver("Hidden", "Two"), 1);
  EXPECT_EQ(Int("select 'RPLP' into :i32 from 'RLPC' where 'RPLP' >= :i32", 0), 2000000);
  EXPECT_EQ(Int("select 'SAFC' into :i32 from 'RLPC' where 'SAFC' >= :i32", 0), 0);
  EXPECT_EQ(UnlockFantasyDriver("Hidden", "Three"), 1);
  EXPECT_EQ(Int("select 'SAFC' into :i32 from 'RLPC' where 'SAFC' >= :i32", 0), 10000000);
  EXPECT_EQ(UnlockFantasyDriver("Hidden", "Four"), 1);
  for (s32 n : {1, 2, 3, 4, 20, 21, 30, 31, 32, 40, 41, 42, 43, 44, 230, 231, 255}) EXPECT_FALSE(Locked(n)) << n;
  EXPECT_FALSE(Locked(22, 1));
  EXPECT_TRUE(Locked(54));
  EXPECT_TRUE(Locked(55));
}
}  // namespace
