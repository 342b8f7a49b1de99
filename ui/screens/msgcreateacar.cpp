// The create-a-car screen: every change goes to the database at once, and a
// change of look has the front-end scene rebuild its object 0 (a new bake).
//
// [SECTION] state  [SECTION] sponsors  [SECTION] steps  [SECTION] handler
#include "ui/screens/msgcreateacar.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/db/dbutil.h"
#include "game/flow/gsflow.h"
#include "game/modes/career.h"
#include "game/modes/stylepoints.h"
#include "ui/customcar/bakeable.h"
#include "ui/customcar/wuquant.h"
#include "ui/host/fenramessage.h"
#include "ui/host/uiservices.h"
#include "ui/host/vui.h"
#include "ui/screens/createacar_scene.h"
#include "ui/screens/createadriver.h"
#include "ui/screens/msghandlers.h"

namespace {
// ---- [SECTION] state -----------------------------------------------------------------------------
BakeableCarC* _MsgCAC_pCustomCar = nullptr;
// One cursor for each sponsor slot, held open from SponsorInit to CloseSponsors so that stepping
// through the list needs no new query.
QDbExprCursor_t _MsgCAC_SponsorCursor[kCreateACarSponsorSlots];
u32 _MsgCAC_SponsorNumRows[kCreateACarSponsorSlots];
// Row of the chosen sponsor in the slot's list; -1 means no sponsor.
s32 _MsgCAC_SponsorCurrentRow[kCreateACarSponsorSlots];
// Tells which cursors there are to destroy, which is what lets CloseSponsors run at any time and
// more than once.
bool _MsgCAC_SponsorOpen[kCreateACarSponsorSlots];
// The comparison in force before the sponsor page made it case-insensitive.
int (*_MsgCAC_pSavedCmp)(const char*, const char*, size_t) = nullptr;
// Kept apart from the saved pointer so that the comparison is put back only after it was really
// swapped.
bool _MsgCAC_bCmpSwapped = false;

// Four characters packed into one number, the first in the highest byte.
constexpr u32 kStickersEnum = (u32('K') << 24) | (u32('T') << 16) | (u32('S') << 8) | u32('E');
constexpr u32 kModelEnum = (u32('R') << 24) | (u32('A') << 16) | (u32('C') << 8) | u32('E');
constexpr char kBlank[] = " ";
constexpr const char* kHelmets[] = {"Small Helmet", "Full Helmet", "Visor Helmet", "Baseball Cap"};
constexpr const char* kShades[] = {"None", "Shades #1", "Shades #2"};
constexpr s32 kHelmetPart = 1, kShadesPart = 4, kSuitTexture = 1;
// Highest values, not counts. For helmets and shades they have to stay one below the length of the
// name arrays, which are indexed with the cycled value.
constexpr s32 kLastHelmet = 3, kLastSuit = 9, kLastShades = 2;

void AddInt(FenraMessage* out, int v) {
  if (out) out->AddInt(v);
}
void AddBool(FenraMessage* out, u8 v) {
  if (out) out->AddBool(v);
}
void AddText(FenraMessage* out, const char* text) {
  if (out) out->AddStringCopy(text);
}

int CaseInsensitiveCmp(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n); }

// ---- [SECTION] sponsors --------------------------------------------------------------------------
constexpr char kSqlSponsorCursor[] =
    "declare \x8A cursor for select * from 'NOPS' inner join 'NIPS' on 'NIPS'.'DIPS' = 'NOPS'.'DIPS' where "
    "'NOPS'.'PYTS' = \x82 and 'NOPS'.'AVAI' = 1 and 'NIPS'.'DIPS' != -1 order by 'NIPS'.'MANS'";
constexpr char kSqlSponsorFetch[] = "fetch next \x8A 'NIPS'.'DIPS' into \x82";
constexpr char kSqlSponsorName[] = "select 'MANS' into \x88 from 'NIPS' where 'DIPS' = \x82";

// Ends the sponsor page: destroys the open cursors, resets every slot to no rows and no sponsor,
// and restores the string comparison. A second call finds nothing open and nothing swapped.
void CloseSponsors() {
  for (s32 t = 0; t < kCreateACarSponsorSlots; ++t) {
    if (_MsgCAC_SponsorOpen[t]) QDbSQLDestroyCursor(&_MsgCAC_SponsorCursor[t]);
    _MsgCAC_SponsorOpen[t] = false;
    _MsgCAC_SponsorNumRows[t] = 0;
    _MsgCAC_SponsorCurrentRow[t] = -1;
  }
  if (_MsgCAC_bCmpSwapped) QDbSetStringCmpFunc(_MsgCAC_pSavedCmp);
  _MsgCAC_bCmpSwapped = false;
  _MsgCAC_pSavedCmp = nullptr;
}

// Held to 16 bits because SponsorAt stores the row into the cursor as a u16.
s32 RowCount(s32 t) { return s32(_MsgCAC_SponsorNumRows[t] & 0xFFFF); }

// Sponsor id at a row, or -1 for row -1, a row past the end, a closed cursor or a failed fetch.
// Setting the cursor's row by hand before the fetch is what allows steps backwards and jumps.
s32 SponsorAt(s32 t, s32 row) {
  if (row < 0 || row >= RowCount(t) || !_MsgCAC_SponsorOpen[t]) return -1;
  s32 id = -1;
  _MsgCAC_SponsorCursor[t].CurrentRow = u16(row);
  if (QDbCompilePerformOp(nullptr, kSqlSponsorFetch, &_MsgCAC_SponsorCursor[t], &id) != QDB_ERROR_NONE) return -1;
  return id;
}

void SponsorInit() {
  // Has to come before the comparison is saved. On a second opening without a close, the
  // case-insensitive function would otherwise be saved as the original, and the old cursors would
  // be overwritten while still open.
  CloseSponsors();
  _MsgCAC_pSavedCmp = QDbStrncmp;
  _MsgCAC_bCmpSwapped = true;
  // Swapped before the cursors are declared, so that their queries already run with it.
  QDbSetStringCmpFunc(CaseInsensitiveCmp);
  for (s32 t = 0; t < kCreateACarSponsorSlots; ++t) {
    QDbReturn_t ret{};
    _MsgCAC_SponsorCursor[t] = QDbExprCursor_t{};
    const QDbErrorE e = QDbCompilePerformOp(&ret, kSqlSponsorCursor, &_MsgCAC_SponsorCursor[t], t);
    // A list without rows still has a cursor to destroy, so it counts as open while its row count
    // is 0.
    _MsgCAC_SponsorOpen[t] = e == QDB_ERROR_NONE || e == QDB_ERROR_NOROWRESOLVE;
    _MsgCAC_SponsorNumRows[t] = e == QDB_ERROR_NONE ? ret.rowsAffected : 0;
    // Here 0 only marks a slot whose sponsor still has to be looked up; the loop below replaces it
    // with the real row.
    _MsgCAC_SponsorCurrentRow[t] = 0;
    if (!_MsgCAC_pCustomCar || _MsgCAC_pCustomCar->GetSponsor(t) == -1) _MsgCAC_SponsorCurrentRow[t] = -1;
  }
  for (s32 t = 0; t < kCreateACarSponsorSlots; ++t) {
    if (_MsgCAC_SponsorCurrentRow[t] == -1) continue;
    // The car can't be null at this point: without one every slot was set to -1 above and has been
    // skipped.
    const s32 wanted = _MsgCAC_pCustomCar->GetSponsor(t);
    // A sponsor that isn't in the slot's list, such as one no longer offered, leaves the slot at
    // -1.
    _MsgCAC_SponsorCurrentRow[t] = -1;
    for (s32 row = 0; row < RowCount(t); ++row)
      if (SponsorAt(t, row) == wanted) {
        _MsgCAC_SponsorCurrentRow[t] = row;
        break;
      }
  }
}

// Moves through the rows and one extra position, -1, for no sponsor. With 5 rows a step of +1 from
// row 4 gives -1, and -1 from there goes back to row 4. With no rows each step ends at -1. Step 0
// only answers the present name.
void SetSponsor(s32 t, s32 step, FenraMessage* out) {
  if (t < 0 || t >= kCreateACarSponsorSlots) {
    AddText(out, "");
    return;
  }
  const s32 count = RowCount(t);
  // Added in 64 bits, since the step comes from the message and could overflow an s32.
  s64 row = s64(_MsgCAC_SponsorCurrentRow[t]) + step;
  if (row < -1) row = count - 1;
  if (row > count - 1) row = -1;
  _MsgCAC_SponsorCurrentRow[t] = s32(row);
  const s32 id = SponsorAt(t, s32(row));
  if (step != 0 && _MsgCAC_pCustomCar) _MsgCAC_pCustomCar->SetSponsor(t, s16(id), 1);
  // Stays empty for no sponsor, and that empty text is the answer.
  char name[256] = {};
  if (id != -1) QDbCompilePerformOp(nullptr, kSqlSponsorName, name, id);
  AddText(out, name);
}

// ---- [SECTION] steps -----------------------------------------------------------------------------
constexpr char kSqlNumberUsed[] =
    "select count(*) into \x85 from 'SRAC' where 'MUNC' = \x82 and 'LESC' != -1 and 'SRES' = \x82";

// Remainder that is never negative: for v = -1 and n = 4, -1 % 4 is -1, plus 4 is 3, and 3 % 4 is
// 3. n must be above zero.
s32 Wrap(s64 v, s64 n) { return s32(((v % n) + n) % n); }

void SetPaintScheme(s32 step, FenraMessage* out) {
  BakeableCarC* car = _MsgCAC_pCustomCar;
  if (!car) return AddText(out, kBlank);
  const s32 n = BakeableCarC::GetNumSchemes(car->GetSeries());
  // Step 0 only reads, and a series without schemes must not reach Wrap, which would divide by
  // zero.
  if (step != 0 && n > 0) {
    s32 s = car->GetScheme();
    // One round at most: a series with no open scheme stops where it got.
    for (s32 i = 0; i < n; ++i) {
      s = Wrap(s64(s) + step, n);
      // The car is asked about its current scheme, so each candidate has to be set before it can
      // be tested.
      car->SetScheme(u8(s), 1);
      if (car->SchemeIsAvailable()) break;
    }
  }
  AddText(out, car->GetSchemeName());
}

// Steps until it finds a number that no counted row of the series uses, and answers the number the
// car has at the end. The candidate is written to the car only once it is found free.
void SetNumber(s32 step, FenraMessage* out) {
  BakeableCarC* car = _MsgCAC_pCustomCar;
  if (!car) return AddInt(out, 0);
  if (step != 0) {
    s64 n = car->GetNumber();
    // One round of candidates: a series whose numbers are all taken keeps the car's.
    for (s32 i = 0; i <= kCreateACarTopNumber; ++i) {
      n += step;
      // Past either end it jumps to the opposite one, whatever the size of the step: from 0 a step
      // of -1 gives the top number.
      if (n < 0) n = kCreateACarTopNumber;
      if (n > kCreateACarTopNumber) n = 0;
      u32 used = 0;
      QDbCompilePerformOp(nullptr, kSqlNumberUsed, &used, s32(n), car->GetSeries());
      if (used == 0) {
        car->SetNumber(u8(n), 1);
        break;
      }
    }
  }
  AddInt(out, car->GetNumber());
}

void SetNumberStyle(s32 step, FenraMessage* out) {
  BakeableCarC* car = _MsgCAC_pCustomCar;
  if (!car) return AddText(out, kBlank);
  // Worked out for step 0 too, but stored only when there is a step.
  const s32 style = Wrap(s64(car->GetNumberStyle()) + step, kCreateACarNumberStyles);
  if (step != 0) car->SetNumberStyle(u8(style), 1);
  AddText(out, car->GetFontName());
}

void SetStickers(s32 step, FenraMessage* out) {
  BakeableCarC* car = _MsgCAC_pCustomCar;
  if (!car) return AddText(out, kBlank);
  // Four sticker values, 0 to 3: a step of +1 from 3 gives 0. The text shown comes from the
  // database.
  const s32 s = Wrap(s64(car->GetStickers()) + step, 4);
  if (step != 0) car->SetStickers(u32(s), 1);
  char text[256] = {};
  DbGetEnumDisplay(kStickersEnum, s, text);
  AddText(out, text);
}

// The bodies each series offers.
struct MakeList {
  const u32* models;
  s32 count;
};
// Model numbers, not positions, so the current model has to be searched for before a step can be
// taken.
constexpr u32 kStockMakes[] = {0, 1, 2}, kSeries2Makes[] = {4}, kSeries3Makes[] = {8};
MakeList Makes(s32 series) {
  switch (series) {
    case 0:
    case 1: return {kStockMakes, 3};
    case 2: return {kSeries2Makes, 1};
    case 3: return {kSeries3Makes, 1};
    default: return {nullptr, 0};
  }
}

void SetMake(s32 step, FenraMessage* out) {
  BakeableCarC* car = _MsgCAC_pCustomCar;
  char text[256] = {};
  if (!car) return AddText(out, text);
  const MakeList list = Makes(car->GetSeries());
  // Stays -1 for a series without a list, which also keeps Wrap from being called with a count of
  // 0.
  s32 index = -1;
  for (s32 i = 0; i < list.count; ++i)
    if (list.models[i] == car->GetModel()) index = i;
  // A series without a list or a body outside it stays as it is.
  if (index >= 0 && step != 0) car->SetModel(list.models[Wrap(s64(index) + step, list.count)], 1);
  DbGetEnumDisplay(kModelEnum, s32(car->GetModel()), text);
  AddText(out, text);
}

// Cycles a value of the figure: above last to 0, below 0 to last.
s32 Cycle(s64 v, s32 last) { return v > last ? 0 : v < 0 ? last : s32(v); }

// Without a figure in the scene the answer is the first name and nothing is set. Cycle keeps the
// value within the name array even if the scene held something larger, and the result is written
// back on step 0 as well.
void SetHelmet(s32 step, FenraMessage* out) {
  s32 v = 0;
  if (CreateACarSceneHasObject()) {
    v = Cycle(s64(CreateACarScenePart(kHelmetPart)) + step, kLastHelmet);
    CreateACarSceneSetPart(kHelmetPart, u32(v));
  }
  AddText(out, kHelmets[v]);
}

void SetShades(s32 step, FenraMessage* out) {
  s32 v = 0;
  if (CreateACarSceneHasObject()) {
    v = Cycle(s64(CreateACarScenePart(kShadesPart)) + step, kLastShades);
    CreateACarSceneSetPart(kShadesPart, u32(v));
  }
  AddText(out, kShades[v]);
}

// Texture values count from 0 and the text from 1, so value 9 reads "Suit #10" and a step of +1
// from there gives "Suit #1". Unlike helmet and shades, step 0 writes nothing.
void SetSuit(s32 step, FenraMessage* out) {
  s32 v = 0;
  if (CreateACarSceneHasObject()) {
    v = Cycle(s64(CreateACarSceneTexture(kSuitTexture)) + step, kLastSuit);
    if (step != 0) CreateACarSceneSetTexture(kSuitTexture, u32(v));
  }
  char text[32];
  std::snprintf(text, sizeof text, "Suit #%d", int(v + 1));
  AddText(out, text);
}

// Red in the high byte: 255, 128, 0 becomes 0xFF8000. Message 8 unpacks the same layout.
u32 Rgb(const CustomCarColorT& c) { return u32(c.red) << 16 | u32(c.green) << 8 | c.blue; }

// In a career the series comes from the career, and both the cars and the driver screen are
// switched to it. Outside one the answer is series -1, message 12 can choose the series, and
// opening the screen completes an achievement.
void Init(FenraMessage* out) {
  BakeableCarC::SetDoubleBuffer(1);
  _MsgCAC_pCustomCar = BakeableCarC::GetByPlayerID(0);
  const bool career = flowManager.IsGroupStarted(FG_CAREER) != 0;
  s32 series = -1;
  if (career) {
    series = CareerGetFESeries();
    BakeableCarC::SetSeriesAll(series);
    if (_MsgCAC_pCustomCar) _MsgCAC_pCustomCar->SetCarID(CareerMgrGetPlayerOriginalCarId(series), 1);
    CreateADriverSetSeries(series);
  } else {
    StylePointsManagerC::SetAchievementCompleted(kCreateACarAchievement);
  }
  AddBool(out, career ? 1 : 0);
  AddInt(out, series);
}

void Shutdown() {
  // The test-car mark can be set by message 27 and must be taken off while the pointer is still
  // held.
  if (_MsgCAC_pCustomCar) _MsgCAC_pCustomCar->SetAsTestCar(0);
  _MsgCAC_pCustomCar = nullptr;
  // Leaving without the sponsor page's own shutdown must not leave every
  // comparison of the database case-insensitive.
  CloseSponsors();
  for (s32 p = 0; p < 4; ++p) CustomCarMemFEUnLoadAllTexs(p);
}
}  // namespace

// Also false after an Init that found no car for player 0.
u8 MsgCreateACarIsInited() { return _MsgCAC_pCustomCar != nullptr; }

// Drops this screen's own state only; unlike Shutdown it makes no call on the car and unloads no
// textures.
void MsgCreateACarRelease() {
  _MsgCAC_pCustomCar = nullptr;
  CloseSponsors();
}

// ---- [SECTION] handler ---------------------------------------------------------------------------
u8 MsgCreateACar(u16 message, const FenraMessage& in, FenraMessage* out) {
  // Null before message 0 and after message 1; the cases then change no car and still return 1. In
  // the cycling messages the step is in the message, and a step of 0 asks for the present value.
  BakeableCarC* car = _MsgCAC_pCustomCar;
  switch (message) {
    case 0: Init(out); return 1;
    case 1: Shutdown(); return 1;
    case 2:
      if (car) {
        car->SetSkin(s8(in.GetIntField(0)), 1);
        CreateACarSceneForceUpdate();
      }
      return 1;
    case 3: SponsorInit(); return 1;
    case 4: CloseSponsors(); return 1;
    case 5: {
      s32 rgb[3] = {};
      // Each part is cut to a byte on the way in, and again before packing, so no part can spill
      // into its neighbour.
      CustomCarColHSVtoRGB(u32(in.GetIntField(0)) & 0xFF, u32(in.GetIntField(1)) & 0xFF,
                           u32(in.GetIntField(2)) & 0xFF, rgb);
      AddInt(out, (rgb[0] & 0xFF) << 16 | (rgb[1] & 0xFF) << 8 | (rgb[2] & 0xFF));
      return 1;
    }
    case 6: {
      const u32 c = u32(in.GetIntField(0));
      s32 hsv[3] = {};
      CustomCarColRGBtoHSV((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, hsv);
      for (s32 v : hsv) AddInt(out, v);
      return 1;
    }
    case 7: {
      const s32 i = in.GetIntField(0);
      // Answers 0 without a car or for an index out of range, which can't be told from a black
      // colour.
      AddInt(out, car && i >= 0 && i < kCreateACarColours ? int(Rgb(car->GetColor(i))) : 0);
      return 1;
    }
    case 8: {
      const s32 i = in.GetIntField(0);
      const u32 c = u32(in.GetIntField(1));
      if (car && i >= 0 && i < kCreateACarColours) {
        // The casts keep the low byte of each shift, so 0xFF8000 gives red 255, green 128 and blue
        // 0, and bits above the red are ignored.
        car->SetColor(i, CustomCarColorT{u8(c >> 16), u8(c >> 8), u8(c)}, 1);
        CreateACarSceneForceUpdate();
      }
      return 1;
    }
    case 10: SetSponsor(in.GetIntField(0), in.GetIntField(1), out); return 1;
    case 12: {
      const s32 series = in.GetIntField(0);
      // Driver screen and cars change series together, as in Init, so that the two don't show
      // different series.
      CreateADriverSetSeries(series);
      BakeableCarC::SetSeriesAll(series);
      return 1;
    }
    case 14: SetPaintScheme(in.GetIntField(0), out); return 1;
    case 16: SetNumber(in.GetIntField(0), out); return 1;
    case 18: SetNumberStyle(in.GetIntField(0), out); return 1;
    case 20: SetStickers(in.GetIntField(0), out); return 1;
    case 21: SetHelmet(in.GetIntField(0), out); return 1;
    case 22: SetSuit(in.GetIntField(0), out); return 1;
    case 23: SetShades(in.GetIntField(0), out); return 1;
    case 24:
      if (car) car->SaveInfo();
      return 1;
    case 25: SetMake(in.GetIntField(0), out); return 1;
    case 26: VuiColorPickerInputTimers(in.GetBoolField(0)); return 1;
    case 27:
      if (car) car->SetAsTestCar(in.GetBoolField(0));
      return 1;
    default: return 0;
  }
}
