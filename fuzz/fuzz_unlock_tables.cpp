// Fuzzes the reward cards and the style-points bank over rows a damaged or
// edited save (or game database) could hold: the input's bytes become card,
// unlocked-card, achievement and task-point rows; then the refresh, every
// card unlocked, purchases, the other refreshes, the created driver's names
// and the bank's log run over them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "dbbuild/dbbuild.h"
#include "fuzz_setup.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/stylepoints.h"
#include "game/modes/unlock.h"

namespace {

// The tables the cards and the bank read and write, with a few rows of
// content for the refresh to open and close.
const char kSchema[] = R"(table DRAC 48
col NDRC int 32
col LVLC int 32
col TDRC int 32
col MRPC int 32
col DROU int 32
col TPTS int 32
table DCLU 24
col NDRC int 32
col EDRC uint 8
col LVLC int 32
table RDLU 16
col DIRC uint 16
table SRAC 12
col DIRC uint 16
col PYTC uint 8
col TACD uint 8
col DIGC int 32
row 0 0 0 0
row 1 0 2 1
row 2 3 0 1
row 3 255 2 2
row 4 0 0 2
row 5 0 2 0
table PMRC 12
col DIRC uint 16
col CRCC uint 8
row 1 1
row 3 1
row 5 0
table ECAR 8
col DIAR uint 16
col DIRT int 32
col YTSA int 8
col TINR uint 8
col LESR int 16
col WNCR uint 8
row 0 0 0 0 1 1
row 1 0 0 1 1 1
row 2 1 0 1 1 1
row 3 2 1 0 1 1
row 84 1 0 0 1 0
row 188 9 0 0 1 0
table KCRT 4
col DIRT uint 8
col DHPT uint 8
col GFCT uint 8
col LEST uint 8
row 0 0 0 1
row 1 1 3 1
row 2 0 3 1
table NOPS 4
col DIPS int 32
col AVAI uint 8
row 1 1
table SRCC 4
col DIKS int 32
col AVAI uint 8
row 1 1
table LAHC 4
col DILC int 32
col CBHC int 8
col LBHC int 8
row 1 1 1
table FNIG 1
col LLPN uint 8
row 1
table TSUC 8
col SLUC string 256
col NDRC int 32
row "A B" 1
row "A B" -4
row "B" -2
row "C D" -1
table RLPC 1
col RPLP int 32
col SAFC int 32
row 0 0
table AAPS 1
col TPTS int 32
col APTS int 32
row 0 0
table ATPS 24
col IITS int 16
col CATS uint 8
table LTPS 24
col IITS int 16
col TPTS int 32
)";

const std::vector<u8>& Image() {
  static std::vector<u8> image;
  if (image.empty()) {
    std::string error;
    dbbuild::WithEngine([&] { return dbbuild::BuildImage(kSchema, &image, &error); });
  }
  return image;
}

u8 NoGroup(int) { return 0; }

// Reads the input a byte at a time; past its end, zeros.
struct Bytes {
  const uint8_t* p;
  size_t n, at = 0;
  u32 Next() { return at < n ? p[at++] : 0; }
};

// A card number near the ones that mean something (groups, special races,
// the track cards), or any small one.
s32 CardNumber(Bytes& b) {
  static constexpr s32 kNamed[] = {1, 2, 3, 28, 54, 55, 225, 226, 230, 231, 255, 300};
  const u32 v = b.Next();
  return v & 0x80 ? kNamed[v % 12] : s32(v % 16) - 2;
}
s32 Small(Bytes& b, s32 from, s32 span) { return from + s32(b.Next() % u32(span)); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<u8>& image = Image();
  if (image.empty()) return 0;
  FuzzGameDbUp(image, 0xB4000);
  SeasonModesSetGroupQuery(NoGroup);
  Bytes b{data, size};

  // Cards of every type and past them, levels around 0, prices around 0.
  for (u32 i = 0, n = b.Next() % 40; i < n; ++i) {
    const s32 number = CardNumber(b), level = Small(b, -1, 4), type = Small(b, -2, 13);
    const s32 param = Small(b, -1, 6), param2 = b.Next() & 1 ? 255 : Small(b, 0, 3), price = Small(b, -3, 12) * 100;
    QDbCompilePerformOp(nullptr,
                        "insert into 'DRAC' set 'NDRC' = \x82 and 'LVLC' = \x82 and 'TDRC' = \x82 and 'MRPC' = \x82 "
                        "and 'DROU' = \x82 and 'TPTS' = \x82",
                        number, level, type, param, param2, price);
  }
  for (u32 i = 0, n = b.Next() % 20; i < n; ++i)
    QDbCompilePerformOp(nullptr, "insert into 'DCLU' set 'NDRC' = \x82 and 'LVLC' = \x82 and 'EDRC' = \x85",
                        CardNumber(b), Small(b, -1, 4), b.Next() % 3);
  for (u32 i = 0, n = b.Next() % 20; i < n; ++i)
    QDbCompilePerformOp(nullptr, "insert into 'LTPS' set 'IITS' = \x82 and 'TPTS' = \x82", Small(b, 0, 40),
                        s32(b.Next() | (b.Next() << 8) | (b.Next() << 16) | (b.Next() << 24)));
  for (u32 i = 0, n = b.Next() % 20; i < n; ++i)
    QDbCompilePerformOp(nullptr, "insert into 'ATPS' set 'IITS' = \x82 and 'CATS' = \x85", Small(b, 0, 40),
                        b.Next() % 2);

  UnlockRefresh();
  StylePointsManagerC::Create();
  StylePointsManagerC* bank = StylePointsManagerC::Instance();
  bank->AddPoints(Small(b, 0, 64) * 100);
  for (u32 i = 0, n = b.Next() % 8; i < n; ++i) UnlockPurchaseCard(KalvonCard(CardNumber(b), Small(b, -1, 4)));
  for (u32 i = 0, n = b.Next() % 6; i < n; ++i) UnlockCard(KalvonCard(CardNumber(b), Small(b, -1, 4)), 1);
  UnlockAllRacesOfType(LockedRaceTypeE(b.Next() & 1));
  if (b.Next() & 1) UnlockAllCards();
  UnlockRelockCard(KalvonCard(CardNumber(b), Small(b, -1, 4)));
  UnlockRefreshTrackSelect();
  UnlockRefreshLegendDrivers();
  s32 position = 5;
  UnlockApplyQualifyCard(0, &position, Small(b, -1, 4));
  UnlockIsSkinSelectable(Small(b, -1, 6), Small(b, 0, 3));
  static const char* const kNames[] = {"", "A", "B", "C", "D"};
  UnlockFantasyDriver(kNames[b.Next() % 5], kNames[b.Next() % 5]);
  UnlockRefresh();

  // More completions than the log holds, with repeats, between flushes.
  for (u32 i = 0, n = b.Next() % 80; i < n; ++i) bank->AchievementCompleted(s16(Small(b, 0, 48)));
  bank->LogAchievements();
  for (s16 id = 0; id < 48; ++id) bank->WasRecentlyAchieved(id);
  bank->ResetAchievementsLog();
  StylePointsManagerC::Destroy();

  SeasonModesSetGroupQuery(nullptr);
  QDbSQLShutdown();
  QDbShutdown();
  QDbExtShutdown();
  MemShutdown();
  return 0;
}
