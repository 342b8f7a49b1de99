// Merchandise sales after a race: buyers from attendance and fans, quantities
// that fall fast above the optimum price, the series' cap on a race's
// takings, the price advice and the contract's merchandise history.
#include <gtest/gtest.h>

#include <string>

#include "career_fixture.h"
#include "game/modes/careermodes_local.h"
#include "game/modes/merchandise.h"
#include "game/race/racemon_local.h"

namespace {
using careermodes::Id4;

// One race of series 0 before 100,000; two items of series 0 (10 % and 5 %
// buyers), one of series 1; a cap of 2,000,000 on series 0.
const char kMerch[] = R"(table ECAR 4
col DIAR uint 16
col SRES int 8
col TPSI uint 8
col TTAR uint 32
row 7 0 1 100000
table HCRM 8
col SRES int 8
col PTRM int 8
col PNIM int 32
col PXAM int 32
col CNIP int 32
col JDAP int 32
col STCP int 8
row 0 0 10 40 1 -25 10
row 0 4 10 40 1 -25 5
row 1 0 5 10 1 0 10
table SCRM 8
col SRES int 8
col PTRM int 8
col IRPC int 32
col UQSP int 32
col MASP int 32
col POSM int 32
row 0 0 25 0 0 0
row 0 4 25 0 0 0
row 1 0 5 0 0 0
table SMEM 5
col SRES int 8
col SXAM int 32
row 0 2000000
table GMSM 8
col FOSM int 8
col 1ASM string 256
col 2ASM string 256
col 3ASM string 256
row -1 "Your price" "is" "too high."
row 0 "Your price" "is" "about right."
row 1 "Your price" "is" "too low."
table SHMC 16
col ITNC int 32
col RAEY int 32
col PTRM int 8
col NAUQ int 32
col TFRP int 32
)";

class Merchandise : public careertest::CareerDb {
 protected:
  void SetUp() override {
    CareerDb::SetUp();
    Load(careertest::CareerSource() + kMerch);
    _RMO_RaceHistDb.raceId = 7;
    Fans(100000);
  }
  void Fans(s32 fans) { Run("update 'RLPC' set 'SAFC' = :i32", fans); }
  s32 Sold(s32 item) { return MerchandiseManagerC::GetPrevSalesQuantity(item, 0); }
};

TEST_F(Merchandise, APriceAboveTheOptimumDividesTheQuantityByTwoSixteenAndTwoHundredSixteen) {
  Status(0, SERIES_STATUS_OWNER);
  // Fans at the maximum: the optimum is 10 + 40 - 25 = 25; 100,000 buyers,
  // 10 % of them 10,000.
  EXPECT_EQ(MerchandiseManagerC::CalculateOptimumPrice(0, 0), 25);
  const struct {
    s32 price, sold;
  } kCases[] = {{25, 10000}, {20, 10000}, {26, 5000}, {27, 625}, {28, 46}, {2000000000, 0}};
  for (const auto& c : kCases) {
    MerchandiseManagerC::SetCurrentPrice(0, 0, c.price);
    EconomyManagerC::SetBalance(0);
    MerchandiseManagerC::Process();
    EXPECT_EQ(Sold(0), c.sold) << c.price;
    EXPECT_EQ(MerchandiseManagerC::GetPrevSalesAmount(0, 0), c.price * c.sold) << c.price;
  }
}

TEST_F(Merchandise, HalfTheFansBuyAtTheOptimumAndTheTakingsAreBanked) {
  Fans(50000);
  Status(0, SERIES_STATUS_NONE);
  // trunc(50 x 0.5) - 25 = 0, held to the lowest price.
  EXPECT_EQ(MerchandiseManagerC::CalculateOptimumPrice(0, 0), 10);
  EconomyManagerC::SetBalance(0);
  MerchandiseManagerC::Process();
  EXPECT_EQ(Sold(0), 5000);  // 50,000 buyers, 10 % of them
  EXPECT_EQ(Sold(4), 2500);
  EXPECT_EQ(EconomyManagerC::GetBalance(), 75000);
  EXPECT_EQ(Int("select 'RERM' into :i32 from 'PERE'"), 75000);
  EXPECT_EQ(Int("select 'POSM' into :i32 from 'SCRM' where 'PTRM' = 0 and 'SRES' = 0"), 10);
  // The other series' item is not touched; the wipe clears every sale.
  EXPECT_EQ(MerchandiseManagerC::GetPrevSalesQuantity(0, 1), 0);
  MerchandiseManagerC::WipePreviousSales();
  EXPECT_EQ(Sold(0), 0);
  EXPECT_EQ(MerchandiseManagerC::GetPrevSalesAmount(4, 0), 0);
  EXPECT_EQ(MerchandiseManagerC::GetNumOfItems(0), 2);
  EXPECT_EQ(MerchandiseManagerC::GetNumOfItems(2), 0);
}

TEST_F(Merchandise, TakingsAboveTheSeriesCapAreScaledDown) {
  Status(0, SERIES_STATUS_OWNER);
  Run("update 'SMEM' set 'SXAM' = 150000 where 'SRES' = 0");
  MerchandiseManagerC::SetCurrentPrice(0, 0, 25);
  MerchandiseManagerC::SetCurrentPrice(4, 0, 25);
  EconomyManagerC::SetBalance(0);
  MerchandiseManagerC::Process();
  // 250,000 + 125,000 taken, scaled by 150,000 / 375,000 = 0.4.
  EXPECT_EQ(Sold(0), 4000);
  EXPECT_EQ(Sold(4), 2000);
  EXPECT_EQ(EconomyManagerC::GetBalance(), 150000);
}

TEST_F(Merchandise, AdviceByTheGapToTheOptimumWithinTheCallersRoom) {
  char out[64] = {};
  const struct {
    s32 price;
    const char* advice;
  } kCases[] = {{25, "Your price is about right."}, {27, "Your price is about right."},
                {23, "Your price is about right."}, {28, "Your price is too high."},
                {40, "Your price is too high."},    {10, "Your price is too low."}};
  for (const auto& c : kCases) {
    MerchandiseManagerC::SetCurrentPrice(0, 0, c.price);
    MerchandiseManagerC::GetAdvice(out, sizeof out, 0, 0);
    EXPECT_STREQ(out, c.advice) << c.price;
  }
  char small[8] = {};
  MerchandiseManagerC::GetAdvice(small, sizeof small, 0, 0);
  EXPECT_STREQ(small, "Your pr");
  Run("delete from 'GMSM'");
  MerchandiseManagerC::GetAdvice(out, sizeof out, 0, 0);
  EXPECT_STREQ(out, "None");
}

TEST_F(Merchandise, AContractsRacesAddUpItsMerchandiseByYearAndKind) {
  Status(0, SERIES_STATUS_DRIVER);
  Contract(0, 2, 100);
  Run("update 'SCRM' set 'UQSP' = 30 and 'MASP' = 900 where 'PTRM' = 0 and 'SRES' = 0");
  ContractManagerC::StoreRaceResults(0, 7, 3);
  ContractManagerC::StoreRaceResults(0, 7, 3);
  EXPECT_EQ(Int("select 'NAUQ' into :i32 from 'SHMC' where 'ITNC' = 2 and 'PTRM' = 0"), 60);
  EXPECT_EQ(Int("select 'TFRP' into :i32 from 'SHMC' where 'ITNC' = 2 and 'PTRM' = 0"), 1800);
  EXPECT_EQ(Int("select 'NAUQ' into :i32 from 'SHMC' where 'ITNC' = 2 and 'PTRM' = 4"), 0);
}
}  // namespace

namespace {
// Dark driver colours are lifted so the picture still shows them; entries
// 16-63 fade from the first colour to black and 64-111 from the second,
// every other entry kept.
TEST(MerchandisePalette, DarkColoursLiftAndTwoGradientsToBlack) {
  struct Lift {
    CustomCarColorT in, out;
  } lifts[] = {
      {{10, 20, 30}, {30, 40, 50}}, {{49, 0, 0}, {50, 1, 1}}, {{0, 0, 0}, {50, 50, 50}},
      {{50, 0, 0}, {50, 0, 0}},     {{0, 0, 200}, {0, 0, 200}},
  };
  for (const Lift& l : lifts) {
    const CustomCarColorT got = MerchandiseLiftDarkColor(l.in);
    EXPECT_EQ(got.red, l.out.red);
    EXPECT_EQ(got.green, l.out.green);
    EXPECT_EQ(got.blue, l.out.blue);
  }
  u8 pal[512];
  for (int i = 0; i < 256; ++i) pal[2 * i] = 0xFF, pal[2 * i + 1] = 0xFF;  // opaque white
  const CustomCarColorT red{200, 0, 0}, dark{0, 10, 0};
  MerchandiseRecolorPalette(pal, red, dark);
  auto entry = [&](int i) { return u16((pal[2 * i] << 8) | pal[2 * i + 1]); };
  // The hardware entries convert from 0xAARRGGBB.
  auto argb = [](CustomCarColorT c) { return 0xFF000000u | u32(c.red) << 16 | u32(c.green) << 8 | c.blue; };
  const CustomCarColorT darkLifted{40, 50, 40};
  EXPECT_EQ(entry(16), _CustomCarTexGetHWColor(argb(red)));
  EXPECT_EQ(entry(63), _CustomCarTexGetHWColor(0xFF000000u));
  EXPECT_EQ(entry(64), _CustomCarTexGetHWColor(argb(darkLifted)));
  EXPECT_EQ(entry(111), _CustomCarTexGetHWColor(0xFF000000u));
  for (int i : {0, 15, 112, 255}) EXPECT_EQ(entry(i), 0xFFFF) << "entry " << i;
  // Half way down the first gradient the red is about half.
  const u32 mid = _CustomCarTexGetColor32(entry(40));
  EXPECT_NEAR(double((mid >> 16) & 0xFF), 200.0 * (63 - 40) / 47.0, 10.0);
}
}  // namespace
