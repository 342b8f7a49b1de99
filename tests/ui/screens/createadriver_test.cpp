/*
 * Checks the created driver's record, the uniform colours and palettes made from it, the screen
 * messages that edit it, and the four name keyboards. The record joins the TDAC row with the GDAC
 * row of the current series, so a test that depends on the series sets it before reading the
 * getters. Messages 2 and 3 write the database and renew the record, and the tests compare both
 * sides. The career keeps a record apart from the one used outside it. The keyboard test has a
 * smaller set-up of its own, without the driver tables.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cadfixture.h"
#include "../customcar/ccfixture.h"
#include "ui/customcar/customcartex.h"
#include "ui/host/uiservice.h"
#include "ui/screens/createadriver.h"
#include "ui/screens/msghandlers.h"

namespace cadtest {
namespace {

class CreateADriver : public CadDb {};

// Packs an expected colour with the game's own function, so the tests do not depend on its byte
// order.
u32 Combined(u8 r, u8 g, u8 b) {
  const CustomCarColorT c{r, g, b};
  return CustomCarCombineColors(&c, 255);
}
// The four colours expected whenever the driver's car gives none or the prologue's colours are in
// force.
const u32 kPrologue[4] = {Combined(50, 130, 240), Combined(10, 100, 130), Combined(30, 20, 170), Combined(60, 50, 65)};

TEST_F(CreateADriver, TheFirstSeriesReadFallsBackToSeriesThreeAndLoadsItsRecord) {
  // No series has been set, so this read itself picks series 3 and loads the record that the lines
  // below look at.
  EXPECT_EQ(CreateADriverGetSeries(), 3);
  const CADInfoT* info = _CreateADriverGetInfo();
  EXPECT_EQ(info->seriesSet, 1);
  EXPECT_EQ(info->defaultSeries, 0);
  EXPECT_STREQ(info->firstName, "Casey");
  EXPECT_STREQ(info->teamName, "Novak Racing");
  // The values come from the TDAC row: 24 is its ADAC, and face 6, head 2 and body size 3 are its
  // last three columns.
  EXPECT_EQ(info->bytes[1], 24);
  EXPECT_EQ(CreateADriverGetFaceID(), 6);
  EXPECT_EQ(CreateADriverGetHead(), 2);
  EXPECT_EQ(CreateADriverGetBodySize(), 3);
  EXPECT_EQ(CreateADriverGetBackendModelResID(), 761u);
  // Series 3's appearance row.
  EXPECT_EQ(info->seriesByte, 30);
  EXPECT_EQ(CreateADriverGetFrontendHat(), 3);
  EXPECT_EQ(CreateADriverGetBackendHat(), 3);
  EXPECT_EQ(info->gdacByte, 31);
  EXPECT_EQ(CreateADriverGetShades(), 0);
  // The fallback reload wears the prologue's colours.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(CreateADriverGetColors()[i], kPrologue[i]) << i;
}

TEST_F(CreateADriver, TheUniformIsFourOutsideACareerAndTheSeriesOwnInOne) {
  CreateADriverSetSeries(1);
  // The record holds 6 from the row of series 1, yet the getter answers 4 while no career runs.
  EXPECT_EQ(_CreateADriverGetInfo()->uniform, 6);
  EXPECT_EQ(CreateADriverGetUniformID(), kCADNonCareerUniform);
  EXPECT_EQ(kCADNonCareerUniform, 4);
  Running({{FG_CAREER, FS_CAREER_MANAGEMENT}});
  // The career keeps a record of its own.
  EXPECT_EQ(_CreateADriverGetInfo()->seriesSet, 0);
  // The series has to be set again, because the career's record starts without one. Now the row's
  // own uniform comes through: 6 for series 1, then 2 for series 0.
  CreateADriverSetSeries(1);
  EXPECT_EQ(CreateADriverGetUniformID(), 6);
  CreateADriverSetSeries(0);
  EXPECT_EQ(CreateADriverGetUniformID(), 2);
  EXPECT_EQ(CreateADriverGetShades(), 1);
}

TEST_F(CreateADriver, UniformColoursComeFromTheDriversCar) {
  // Driver 77 has car 30, which races in series 0 but not in series 1. Its colours are those of
  // the second KSRC row, 200 10 20 and 30 40 250. Driver 4321 has custom car 251, whose four LAPC
  // rows are the expected design.
  struct Case {
    const char* what;
    s32 driver, series;
    u8 prologue;
    u32 want[4];
  } cases[] = {
      {"a team car: its two colours, white and black", 77, 0, 0,
       {Combined(200, 10, 20), Combined(30, 40, 250), Combined(255, 255, 255), Combined(0, 0, 0)}},
      {"no car in the series", 77, 1, 0, {kPrologue[0], kPrologue[1], kPrologue[2], kPrologue[3]}},
      {"the prologue's colours in force", 77, 0, 1, {kPrologue[0], kPrologue[1], kPrologue[2], kPrologue[3]}},
      {"a custom car outside its screens: the stored design", 4321, 0, 0,
       {Combined(200, 20, 20), Combined(240, 240, 240), Combined(20, 20, 120), Combined(9, 8, 7)}},
  };
  for (const Case& c : cases) {
    CreateADriverSetSeries(c.series);
    // The flag is set for each case so that none inherits it from the one before. Series and flag
    // both come before the refresh, which works out the colours from them.
    CreateADriverSetPrologueColorUsage(c.prologue);
    CreateADriverRefreshColorsByDriverID(c.driver);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CreateADriverGetColors()[i], c.want[i]) << c.what << " colour " << i;
  }
}

TEST_F(CreateADriver, ScreenMessagesReadAndWriteTheCreatedDriver) {
  ASSERT_EQ(Send(MsgCreateADriver, 0), 1);
  EXPECT_EQ(out.GetIntField(0), 2);  // the state with id -1 is not offered
  ASSERT_EQ(Send(MsgCreateADriver, 1, {1}), 1);
  // The index counts the offered states: 0 is Quarrant and 1 is Fenvale, as Junquel with id -1 is
  // passed over. An index past the end gives an empty name.
  EXPECT_EQ(OutText(0), "Fenvale");
  ASSERT_EQ(Send(MsgCreateADriver, 1, {7}), 1);
  EXPECT_EQ(OutText(0), "");

  ASSERT_EQ(Send(MsgCreateADriver, 2, {4, 5, 6}), 1);  // body size, head, face
  EXPECT_EQ(Int("select 'BDAC' into \x82 from 'TDAC'"), 4);
  EXPECT_EQ(Int("select 'SFDC' into \x82 from 'TDAC'"), 5);
  EXPECT_EQ(Int("select 'FDAC' into \x82 from 'TDAC'"), 6);
  // The record a figure loads with has them at once.
  EXPECT_EQ(CreateADriverGetBodySize(), 4);
  EXPECT_EQ(CreateADriverGetHead(), 5);
  EXPECT_EQ(CreateADriverGetFaceID(), 6);
  // Series 1 has shades 2, so the fourth field below can be told from the 0 of series 3 and the 1
  // of series 0.
  CreateADriverSetSeries(1);
  ASSERT_EQ(Send(MsgCreateADriver, 4), 1);
  ASSERT_EQ(out.GetNumFields(), 4u);
  EXPECT_EQ(out.GetIntField(0), 4);
  EXPECT_EQ(out.GetIntField(1), 5);
  EXPECT_EQ(out.GetIntField(2), 6);
  EXPECT_EQ(out.GetIntField(3), 2);  // series 1's shades

  EXPECT_EQ(Send(MsgCreateADriver, 6), 1);
  EXPECT_EQ(CreateADriverGetPrologueColorUsage(), 1);
  EXPECT_EQ(Send(MsgCreateADriver, 7), 1);
  EXPECT_EQ(CreateADriverGetPrologueColorUsage(), 0);
  EXPECT_EQ(Send(MsgCreateADriver, 8), 0);
}

// The game data may give the created driver no driver row: the biography's
// rename makes it with his names, once; a second save renames that row.
TEST_F(CreateADriver, SaveBioMakesTheDriversRowWhenThereIsNone) {
  CreateADriverSetSeries(0);
  QDbCompilePerformOp(nullptr, "delete from 'RVRD' where 'DIRD' = 4321");
  ASSERT_EQ(Int("select count(*) into \x85 from 'RVRD' where 'DIRD' = 4321"), 0);
  // The first round has to insert the row and the second has to find it, so the count stays at 1
  // while the first name changes.
  for (const char* first : {"Wren", "Ansel"}) {
    in.Clear();
    // Message 3 reads its fields in a fixed order: first name, last name, age, city, state id,
    // team name. Send adds only ints, so the message is built by hand.
    in.AddStringCopy(first);
    in.AddStringCopy("Marrow");
    in.AddInt(30);
    in.AddStringCopy("Lowmarsh");
    in.AddInt(1);
    in.AddStringCopy("Marrow Racing");
    ASSERT_EQ(MsgCreateADriver(3, in, &out), 1);
    EXPECT_EQ(Int("select count(*) into \x85 from 'RVRD' where 'DIRD' = 4321"), 1) << first;
    EXPECT_EQ(Text("select 'MANF' into \x88 from 'RVRD' where 'DIRD' = 4321"), first);
    EXPECT_EQ(Text("select 'MANL' into \x88 from 'RVRD' where 'DIRD' = 4321"), "Marrow");
  }
  EXPECT_EQ(Int("select count(*) into \x85 from 'RVRD' where 'DIRD' = 77"), 1) << "other drivers untouched";
}

TEST_F(CreateADriver, SaveBioCutsTheTextsAndStoresThemForTheDriverAndTheRecord) {
  CreateADriverSetSeries(0);
  in.Clear();
  in.AddStringCopy("Bartholomewsson");  // 15 characters: 14 kept
  in.AddStringCopy("Quince");
  in.AddInt(31);
  in.AddStringCopy("Port Halloway Crossing");  // 22: 19 kept
  in.AddInt(2);
  in.AddStringCopy("The Very Long Named Racing Outfit");  // 33: 29 kept
  ASSERT_EQ(MsgCreateADriver(3, in, &out), 1);
  // The names go to the driver's RVRD row and the city and team to TDAC. The limits of 14, 19 and
  // 29 are also those of the name keyboards.
  EXPECT_EQ(Text("select 'MANF' into \x88 from 'RVRD' where 'DIRD' = 4321"), "Bartholomewsso");
  EXPECT_EQ(Text("select 'MANL' into \x88 from 'RVRD' where 'DIRD' = 4321"), "Quince");
  EXPECT_EQ(Text("select 'YTIC' into \x88 from 'TDAC'"), "Port Halloway Cross");
  EXPECT_EQ(Text("select 'MNMT' into \x88 from 'TDAC'"), "The Very Long Named Racing Ou");
  EXPECT_EQ(Int("select 'ADAC' into \x82 from 'TDAC'"), 31);
  EXPECT_EQ(Int("select 'DITS' into \x82 from 'TDAC'"), 2);
  // The record was reloaded.
  EXPECT_STREQ(_CreateADriverGetInfo()->lastName, "Quince");
  // The reload keeps the series that was set at the start.
  EXPECT_EQ(_CreateADriverGetInfo()->series, 0u);

  // Message 5 answers the six values in the order in which message 3 took them, already cut.
  ASSERT_EQ(Send(MsgCreateADriver, 5), 1);
  ASSERT_EQ(out.GetNumFields(), 6u);
  EXPECT_EQ(OutText(0), "Bartholomewsso");
  EXPECT_EQ(OutText(1), "Quince");
  EXPECT_EQ(out.GetIntField(2), 31);
  EXPECT_EQ(OutText(3), "Port Halloway Cross");
  EXPECT_EQ(out.GetIntField(4), 2);
  EXPECT_EQ(OutText(5), "The Very Long Named Racing Ou");

  // A hidden name acts as its code (here the prestige one) and is stored.
  in.Clear();
  // TSUC lists "Ysolde Paperkite", so the two names match it when joined by a space.
  for (const char* t : {"Ysolde", "Paperkite"}) in.AddStringCopy(t);
  in.AddInt(1);
  in.AddStringCopy("Quarrant");
  in.AddInt(0);
  in.AddStringCopy("Kite Racing");
  ASSERT_EQ(MsgCreateADriver(3, in, &out), 1);
  // The value is 0 in kSource, so the 2000000 comes from this save.
  EXPECT_EQ(Int("select 'RPLP' into \x82 from 'RLPC'"), 2000000);
  EXPECT_EQ(Text("select 'MANL' into \x88 from 'TDAC'"), "Paperkite");
}

TEST_F(CreateADriver, UniformPalettesTakeTheGradientsOfTheirResource) {
  CreateADriverSetSeries(0);
  CreateADriverRefreshColorsByDriverID(77);  // team colours, white, black
  const u32* c = CreateADriverGetColors();
  // The entries from 16 up are mostly stops of a gradient, where the colour is exact; the blends
  // between them are not checked. Resource 36 has no gradient here: 255 turns black while 16 and
  // 254 stay.
  struct Case {
    u32 resource;
    std::vector<std::pair<u32, u32>> entryColour;  // entry, colour index (4: untouched, 5: black)
  } cases[] = {
      {37, {{16, 0}, {255, 1}, {15, 4}}},
      {38, {{16, 0}, {255, 1}}},
      {39, {{16, 0}, {112, 1}, {208, 2}, {255, 0}}},
      {45, {{112, 1}, {208, 2}}},
      {42, {{16, 0}, {80, 1}, {144, 2}, {208, 3}, {255, 0}}},
      {46, {{144, 2}, {208, 3}}},
      {36, {{255, 5}, {16, 4}, {254, 4}}},
  };
  for (const Case& k : cases) {
    cctest::Tex t = cctest::Image8(8, 4);
    // All entries start equal, so one that was left alone can be recognised by its value.
    for (u16& e : t.palette) e = 0x7ABC;  // some translucent colour
    TexMatTypeHdr_t* tex = cctest::MakeFile({t});
    ASSERT_NE(tex, nullptr);
    _CreateADriverUpdatePalette(tex, k.resource);
    for (auto [entry, colour] : k.entryColour) {
      // Every entry goes through 32 bits and back.
      u16 want = _CustomCarTexGetHWColor(_CustomCarTexGetColor32(0x7ABC));
      // The top 8 bits keep the alpha of the old entry. The lowest and third bytes of the colour
      // change places, because the driver's colours and the texture's 32-bit colours order them in
      // opposite ways.
      if (colour < 4) want = _CustomCarTexGetHWColor((_CustomCarTexGetColor32(0x7ABC) & 0xFF000000u) |
                                                     ((c[colour] & 0xFF) << 16) | (c[colour] & 0xFF00) |
                                                     ((c[colour] >> 16) & 0xFF));
      // Black clears the low 24 bits and keeps the alpha.
      if (colour == 5) want = _CustomCarTexGetHWColor(_CustomCarTexGetColor32(0x7ABC) & 0xFF000000u);
      EXPECT_EQ(cctest::Pal(tex, entry), want) << "resource " << k.resource << " entry " << entry;
    }
    // The test owns the block from MakeFile and frees it in each round.
    MemFree(tex);
  }
}

// The four name keyboards as the keyboard screen reads them.
class NameKeyboards : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x100000));
    Service::ManagerConcreteC::CreateInstance(200);
  }
  // Undoes the start in reverse: the service manager, then the database layers, then their heap.
  void TearDown() override {
    Service::ManagerConcreteC::DestroyInstance();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
  }
};

TEST_F(NameKeyboards, FourKeyboardsWithTheirTitlesAndLimitsAcceptEveryText) {
  FenraMessage in, out;
  // Message 7 makes the four keyboards and message 8 below removes them, after which Get answers
  // null for each id.
  ASSERT_EQ(MsgGeneral(7, in, &out), 1);
  struct Case {
    u32 id;
    const char* title;
    u32 max;
  } cases[] = {{29099008, "Enter First Name", 14},
               {29099011, "Enter Last Name", 14},
               {29099009, "Enter City", 19},
               {29099010, "Enter Team Name", 29}};
  for (const Case& c : cases) {
    Keyboard::AbstractC* k = Keyboard::Get(c.id);
    ASSERT_NE(k, nullptr) << c.id;
    const Keyboard::DataT* d = k->GetKeyboardData();
    EXPECT_STREQ(d->strTitle, c.title);
    EXPECT_STREQ(d->strDefault, "");
    EXPECT_EQ(d->uCharMaxNum, c.max);
    EXPECT_EQ(d->uCharMinNum, 3u);
    EXPECT_EQ(d->eCapitalSetting, Keyboard::CAPTIAL_WORD);
    EXPECT_EQ(d->eEntryMode, Keyboard::ENTRYMODE_EXAMPLE);
    EXPECT_EQ(d->eMode, Keyboard::MODE_NONONLINECHAT);
    for (char key : {'a', '7', '!', ' '}) EXPECT_EQ(k->IsKeyEnabled(key, 0), 1) << key;
    // The pointers start null, and a null would fail against "", so ValidateText has to set all
    // three to an empty text.
    char* msgs[3] = {nullptr, nullptr, nullptr};
    EXPECT_EQ(k->ValidateText(&msgs[0], &msgs[1], &msgs[2]), 1);
    for (char* m : msgs) EXPECT_STREQ(m, "");
  }
  ASSERT_EQ(MsgGeneral(8, in, &out), 1);
  for (const Case& c : cases) EXPECT_EQ(Keyboard::Get(c.id), nullptr) << c.id;
}

}  // namespace
}  // namespace cadtest
