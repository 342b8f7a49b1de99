// The custom car bake pipeline: factory queue, bakeable cars and banners.
#include "ui/customcar/bakeable.h"

#include <cstdio>
#include <cstring>

#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gsflow.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"
#include "game/render/carobj.h"
#include "ui/customcar/customcardb.h"
#include "ui/customcar/customcarmem.h"

namespace {
// Reads car designs from the game database and bakes them into textures, one small piece of work
// per call. Cars and banners queue themselves in the factory, whose Process starts the front item,
// steps it on later calls and drops it once it reports BAKE_DONE. A car follows a step table
// picked by the mode: many load-and-bake steps in the front end, a single build in the race. When
// a front-end car with a loader is done the queue pauses, and SwapBuffers lets it run again. The
// cars and banners are held in static arrays with one entry per player, and the factory only
// borrows pointers to them.
constexpr s32 kPlayers = 4;
constexpr s32 kCareerGroup = 5;
constexpr s32 kCustomCarType = 3;

constexpr auto kSqlPlayerCars = modesdb::Tokenise("declare \x8A cursor for select * from 'PMRC' where 'DILP' = \x82");
constexpr auto kSqlFetchCar = modesdb::Tokenise("fetch next \x8A 'DIRC' into \x82");
constexpr auto kSqlCarType = modesdb::Tokenise("select 'PYTC' into \x82 from 'SRAC' where 'DIRC' = \x82");
// Run takes its arguments in the order of the markers in the text: here fourteen targets, then the
// car id for the where clause. A column added here needs its argument at the same place in
// _RefreshInfo.
constexpr auto kSqlInfo = modesdb::Tokenise(
    "select 'MHCS' into \x82 and 'DISC' into \x82 and 'OPSP' into \x82 and 'OPSS' into \x82 and 'OPSA' into \x82 "
    "and 'OPST' into \x82 and 'OPSD' into \x82 and 'CITS' into \x82 and 'YTSN' into \x82 and 'DMNC' into \x88 and "
    "'MUNC' into \x82 and 'LDMC' into \x82 and 'PYTC' into \x82 and 'SRES' into \x82 from 'RACC' where 'DIRC' = \x82");
// The skin, car type and series that kSqlInfo reads are not written back, so changes to them in
// m_specs stay in memory.
constexpr auto kSqlSave = modesdb::Tokenise(
    "update 'RACC' set 'MHCS' = \x82 and 'OPSP' = \x82 and 'OPSS' = \x82 and 'OPSA' = \x82 and 'OPST' = \x82 and "
    "'OPSD' = \x82 and 'CITS' = \x82 and 'YTSN' = \x82 and 'DMNC' = \x88 and 'MUNC' = \x82 and 'LDMC' = \x82 and "
    "'AVAI' = 1 where 'DIRC' = \x82");
constexpr auto kSqlColour = modesdb::Tokenise(
    "select 'DERP' into \x82 and 'NRGP' into \x82 and 'ULBP' into \x82 from 'LAPC' where 'DIRC' = \x82 and 'DIOC' = "
    "\x82");
constexpr auto kSqlSetColour = modesdb::Tokenise(
    "update 'LAPC' set 'DERP' = \x82 and 'NRGP' = \x82 and 'ULBP' = \x82 where 'DIRC' = \x82 and 'DIOC' = \x82");
constexpr auto kSqlAddColour = modesdb::Tokenise(
    "insert into 'LAPC' set 'DIRC' = \x82 and 'DIOC' = \x82 and 'DERP' = \x82 and 'NRGP' = \x82 and 'ULBP' = \x82");
constexpr auto kSqlSchemeType = modesdb::Tokenise(
    "select 'TSCC' into \x82 from 'SRCC' where 'MHCS' = \x82 and 'SRES' = \x82");
constexpr auto kSqlSchemeAvail = modesdb::Tokenise(
    "select 'AVAI' into \x82 from 'SRCC' where 'MHCS' = \x82 and 'SRES' = \x82");
constexpr auto kSqlSchemeName = modesdb::Tokenise(
    "select 'MNCS' into \x88 from 'SRCC' where 'MHCS' = \x82 and 'SRES' = \x82");
constexpr auto kSqlSchemeCount = modesdb::Tokenise("select count(*) into \x85 from 'SRCC' where 'SRES' = \x82");
constexpr auto kSqlFontName = modesdb::Tokenise("select 'MNOF' into \x88 from 'TNOF' where 'DIOF' = \x82");
constexpr auto kSqlSkinCar = modesdb::Tokenise(
    "select 'DIRC' into \x82 from 'RACC' where 'DISC' = \x82 and 'SRES' = \x82 and 'DIRC' < 1203");
constexpr auto kSqlCarSkin = modesdb::Tokenise("select 'DISC' into \x82 from 'RACC' where 'DIRC' = \x82");
constexpr auto kSqlBanner = modesdb::Tokenise(
    "select 'OPSP' into \x82 and 'YTSN' into \x82 and 'MUNC' into \x82 and 'DMNC' into \x88 from 'RACC' where 'DIRC' "
    "= \x82");

bool ValidPlayer(s32 p) { return p >= 0 && p < kPlayers; }

// Copies a text into a buffer of n bytes, always ended.
template <size_t N>
void CopyText(char (&out)[N], const char* text) {
  // A longer text is cut to N - 1 characters, and the rest of the buffer is zeroed so nothing of
  // an earlier, longer text stays behind.
  size_t len = std::strlen(text);
  if (len > N - 1) len = N - 1;
  std::memcpy(out, text, len);
  std::memset(out + len, 0, N - len);
}

// The car number as text, always ended within its five bytes.
void NumberText(char (&out)[5], u32 number) { std::snprintf(out, sizeof out, "%u", number % 10000u); }

void ReadColours(s32 carId, CustomCarColorT (&colors)[9]) {
  for (s32 i = 0; i < 9; ++i) {
    s32 r = 0, g = 0, b = 0;
    // A colour without a row reads as black, and the other colours are still read.
    if (modesdb::Run(kSqlColour, &r, &g, &b, carId, i) != QDB_ERROR_NONE) r = g = b = 0;
    colors[i] = {u8(r), u8(g), u8(b)};
  }
}
}  // namespace

// Walks the player's cars and returns the first one whose type is kCustomCarType. A bad player
// number, no cars or no car of that type all give -1.
s32 _BakeableLookupPlayerCar(s32 player) {
  if (!ValidPlayer(player)) return -1;
  modesdb::Cursor c(kSqlPlayerCars, player);
  s32 car = -1;
  while (c.Fetch(kSqlFetchCar, &car)) {
    s32 type = -1;
    if (modesdb::Run(kSqlCarType, &type, car) == QDB_ERROR_NONE && type == kCustomCarType) return car;
  }
  return -1;
}

// ---- factory -------------------------------------------------------------------------------
BakingFactoryC* BakingFactoryC::_pInstance = nullptr;

// A second call keeps the existing factory together with its queue.
void BakingFactoryC::Init() {
  if (!_pInstance) _pInstance = new BakingFactoryC();
}
// Deletes the factory but not the queued items, which belong to the car and banner arrays. The
// static calls then do nothing until the next Init.
void BakingFactoryC::Shutdown() {
  delete _pInstance;
  _pInstance = nullptr;
}

// Writes *index only when the item is found, so callers must test the result first.
bool BakingFactoryC::FindItem(IBakeable* item, u8* index) {
  if (!_pInstance) return false;
  for (u8 i = 0; i < _pInstance->m_uCount; ++i)
    if (_pInstance->m_apItems[i] == item) {
      *index = i;
      return true;
    }
  return false;
}

void BakingFactoryC::Add(IBakeable* item) {
  BakingFactoryC* f = _pInstance;
  if (!f || !item) return;
  u8 at;
  // An item already queued is taken out and goes to the back, to be baked again from the start.
  // With A done and paused in front of B, Add(A) resumes the queue, drops A, starts B and leaves
  // the order B, A.
  if (FindItem(item, &at)) Remove(item);
  // At most eight bakeables exist and each is queued once; a full queue is still refused.
  if (f->m_uCount >= f->m_uCapacity) return;
  f->m_apItems[f->m_uCount++] = item;
  item->SetFactory(f);
  // Set last, since the Remove above may have left the item idle, cancelled or done; Process
  // starts an item it finds in BAKE_QUEUED.
  item->SetQueueFlag();
}

void BakingFactoryC::Remove(IBakeable* item) {
  BakingFactoryC* f = _pInstance;
  u8 at;
  if (!f || !FindItem(item, &at)) return;
  // A finished car at the front is what a pause waits on. Resuming and processing once lets the
  // normal BAKE_DONE path drop it and start the next item, where a plain dequeue would leave the
  // factory paused.
  if (f->m_uStatus == PAUSED && item->GetBakeState() == BAKE_DONE && at == 0) {
    Resume();
    Process();
    return;
  }
  item->Cancel();
  // The index is still right here because Cancel changes only the item's state, not the queue.
  DequeueItem(at);
}

// Closes the gap and keeps the order: taking index 0 from A, B, C leaves B, C and a null last
// slot. The item's own state is not touched.
void BakingFactoryC::DequeueItem(u8 index) {
  BakingFactoryC* f = _pInstance;
  if (!f || index >= f->m_uCount) return;
  for (u8 i = index; i + 1 < f->m_uCount; ++i) f->m_apItems[i] = f->m_apItems[i + 1];
  f->m_apItems[--f->m_uCount] = nullptr;
}

// Does one thing per call: start an item, run one of its steps, or drop it when done. Starting and
// the first step therefore take separate calls. While paused it returns at once.
void BakingFactoryC::Process() {
  BakingFactoryC* f = _pInstance;
  if (!f || f->m_uStatus == PAUSED) return;
  if (!f->m_uCount) {
    // FINISHING lasts until the next call that finds the queue empty; an item added before then is
    // started from FINISHING just as from IDLE.
    if (f->m_uStatus == FINISHING) f->m_uStatus = IDLE;
    return;
  }
  if (f->m_uStatus == IDLE || f->m_uStatus == FINISHING) {
    f->m_uCurrent = 0;
    f->m_uStatus = WORKING;
    f->m_apItems[0]->Start();
    return;
  }
  // Remove can shorten the queue between calls, so the index is checked before use.
  if (f->m_uCurrent >= f->m_uCount) f->m_uCurrent = 0;
  IBakeable* item = f->m_apItems[f->m_uCurrent];
  switch (item->GetBakeState()) {
    case BAKE_DONE:
      DequeueItem(f->m_uCurrent);
      if (f->m_uCount)
        f->m_apItems[f->m_uCurrent < f->m_uCount ? f->m_uCurrent : 0]->Start();
      else
        f->m_uStatus = FINISHING;
      break;
    // Reached when the working item was removed from outside: the one that slid into its place, or
    // one added later, has not been started yet.
    case BAKE_QUEUED:
      item->Start();
      break;
    default:
      item->Process();
      break;
  }
}

void BakingFactoryC::Pause() {
  if (_pInstance) _pInstance->m_uStatus = PAUSED;
}
// Sets WORKING whatever the status was, even with an empty queue.
void BakingFactoryC::Resume() {
  if (_pInstance) _pInstance->m_uStatus = WORKING;
}
s32 BakingFactoryC::GetStatus() { return _pInstance ? s32(_pInstance->m_uStatus) : s32(IDLE); }
u8 BakingFactoryC::GetCount() { return _pInstance ? _pInstance->m_uCount : 0; }
IBakeable* BakingFactoryC::GetItem(u8 index) {
  return _pInstance && index < _pInstance->m_uCount ? _pInstance->m_apItems[index] : nullptr;
}

// ---- cars ----------------------------------------------------------------------------------
u8 BakeableCarC::m_bAllInit = 0;
s32 BakeableCarC::m_eMode = BAKEMODE_NONE;
s32 BakeableCarC::m_eSeries = 0;
BakeableCarC** BakeableCarC::m_apCustomCar = nullptr;
u8 BakeableCarC::m_bDoubleBuffer = 0;
TexMatTypeHdr_t* BakeableCarC::m_refTex = nullptr;
TexMatTypeHdr_t* BakeableCarC::m_pWorkingBuffer8 = nullptr;

// Adds a -1 after the listed functions. It is needed because the unused slots of the 16 are filled
// with 0, and 0 is itself a function number.
#define ROW(step, next, ...) {step, next, {__VA_ARGS__, -1}}
// Each row is a step, the step after it, and the functions to run. Within a row the loads come
// before the bakes that use them: step 3 loads layers 8 and 9 with 4 and 5, then bakes them with
// 20 and 21. The order follows the second number, not the step number, so 11 runs before 10. The
// last row must be kCarBakeStepEnd, since the searches stop there.
const BakeableCarC::StepRow BakeableCarC::m_aBakeStepMapFE[] = {
    ROW(0, 2, 2, 1),           ROW(2, 3, 3, 19),          ROW(3, 4, 4, 5, 20, 21),   ROW(4, 5, 6, 7, 22, 23),
    ROW(5, 6, 8, 9, 24, 25),   ROW(6, 7, 10, 11, 26, 27), ROW(7, 8, 12, 13, 28, 29), ROW(8, 9, 14, 30),
    ROW(9, 11, 15, 31),        ROW(11, 10, 17, 18, 33),   ROW(10, 12, 16, 32),       ROW(12, 13, 52),
    ROW(13, 13, -1),
};
// In the race one step does the whole car through function 0.
const BakeableCarC::StepRow BakeableCarC::m_aBakeStepMapIG[] = {ROW(0, 13, 0), ROW(13, 13, -1)};
#undef ROW

BakeableCarC::BakeableCarC(s32 player) { SetPlayerID(player, 1); }

void BakeableCarC::InitCars(s32 mode, u8 doubleBuffer) {
  // Must come before the new mode is stored, because ShutdownCars uses the old m_eMode to decide
  // which buffers to free and then resets it.
  ShutdownCars();
  m_bDoubleBuffer = doubleBuffer;
  m_eMode = mode;
  m_apCustomCar = new BakeableCarC*[kPlayers];
  for (s32 p = 0; p < kPlayers; ++p) m_apCustomCar[p] = new BakeableCarC(p);
  if (mode == BAKEMODE_FE) CustomCarMemFEAllocateBuffers();
  if (mode == BAKEMODE_IG) CustomCarMemIGPreheatOven();
  // The slots exist only now.
  for (s32 p = 0; p < kPlayers; ++p) m_apCustomCar[p]->GetFEDecal();
  m_bAllInit = 1;
}

// Can be called when nothing was set up. The mode is cleared only after it has chosen the memory
// to release.
void BakeableCarC::ShutdownCars() {
  if (m_apCustomCar) {
    for (s32 p = 0; p < kPlayers; ++p) {
      // Taken out of the queue before the delete, so the factory holds no pointer to a dead car.
      BakingFactoryC::Remove(m_apCustomCar[p]);
      delete m_apCustomCar[p];
    }
    delete[] m_apCustomCar;
    m_apCustomCar = nullptr;
  }
  if (m_eMode == BAKEMODE_FE) CustomCarMemFEDeallocateBuffers();
  if (m_eMode == BAKEMODE_IG) CustomCarMemIGTurnoffOven();
  m_eMode = BAKEMODE_NONE;
  m_bAllInit = 0;
}

BakeableCarC* BakeableCarC::GetByPlayerID(s32 player) {
  return m_apCustomCar && ValidPlayer(player) ? m_apCustomCar[player] : nullptr;
}

// Without a match it returns the first player's car, not null, so callers that need an exact match
// must compare GetCarID themselves. Null means the cars do not exist.
BakeableCarC* BakeableCarC::GetByCarID(s32 carId) {
  if (!m_apCustomCar) return nullptr;
  for (s32 p = 0; p < kPlayers; ++p)
    if (m_apCustomCar[p]->m_specs.carId == carId) return m_apCustomCar[p];
  return m_apCustomCar[0];
}

// The series is also kept in the static, so cars created later start with it. Designs are not read
// again here.
void BakeableCarC::SetSeriesAll(s32 series) {
  m_eSeries = series;
  if (m_apCustomCar)
    for (s32 p = 0; p < kPlayers; ++p) m_apCustomCar[p]->SetSeries(series);
}
s32 BakeableCarC::GetSeriesAll() { return m_eSeries; }
void BakeableCarC::SetDoubleBuffer(u8 on) { m_bDoubleBuffer = on; }
u8 BakeableCarC::GetDoubleBuffer() { return m_bDoubleBuffer; }
void BakeableCarC::SetIGDecal(TexMatTypeHdr_t* target) { m_refTex = target; }
TexMatTypeHdr_t* BakeableCarC::GetIGDecal() { return m_pWorkingBuffer8; }
s32 BakeableCarC::GetMode() { return m_eMode; }
u8 BakeableCarC::AllInit() { return m_bAllInit; }

s32 BakeableCarC::GetNumSchemes(s32 series) {
  u32 n = 0;
  if (modesdb::Run(kSqlSchemeCount, &n, series) != QDB_ERROR_NONE) n = 0;
  return s32(n);
}

BakeableCarC* BakeableCarC::GetCarBySkinID(s8 skin) {
  s32 carId = -1;
  // In a started career skin 0 stands for the player's own car, which the career manager knows;
  // other skins are looked up in the database by series.
  if (modesdb::GroupStarted(kCareerGroup) && skin == 0) {
    carId = CareerMgrGetPlayerCarId(m_eSeries);
  } else if (modesdb::Run(kSqlSkinCar, &carId, s32(skin), m_eSeries) != QDB_ERROR_NONE) {
    carId = -1;
  }
  return GetByCarID(carId);
}

s32 BakeableCarC::GetSkinIDFromCarID(s32 carId) {
  s32 skin = 0;
  if (modesdb::Run(kSqlCarSkin, &skin, carId) != QDB_ERROR_NONE) skin = 0;
  return skin;
}

void BakeableCarC::SetPlayerID(s32 player, u8 load) {
  m_specs.testCar = 0;
  m_specs.playerId = u32(player);
  // Set before _RefreshInfo, which keeps this series when the car has no row.
  m_specs.series = u32(m_eSeries);
  // The texture slot depends on the player id just stored, so it is fetched again even when
  // nothing is loaded.
  GetFEDecal();
  if (!ValidPlayer(player) || !load) return;
  const s32 car = _BakeableLookupPlayerCar(player);
  m_specs.carId = car;
  if (car >= 0) _RefreshInfo();
}

void BakeableCarC::_RefreshInfo() {
  // New data ends a bake in progress. The factory then sees BAKE_DONE and drops the car; the
  // loader is not called, and the car must be queued again to show the new design.
  if (m_uBakeState == BAKE_BAKING) m_uBakeState = BAKE_DONE;
  const s32 car = m_specs.carId;
  // Neutral first: a missing row leaves no stale design.
  s32 scheme = 0, skin = 0, sp[5] = {-1, -1, -1, -1, -1}, stickers = 0, style = 0, number = 0, model = 0, type = 0,
      series = s32(m_specs.series);
  char text[40] = {};
  if (car < 0 || modesdb::Run(kSqlInfo, &scheme, &skin, &sp[0], &sp[1], &sp[2], &sp[3], &sp[4], &stickers, &style,
                              text, &number, &model, &type, &series, car) != QDB_ERROR_NONE) {
    // Everything is set back to neutral, whatever the failed query left in the targets. Sponsors
    // use -1 for none, and the series keeps its earlier value.
    scheme = skin = stickers = style = number = model = type = 0;
    for (s32& s : sp) s = -1;
    series = s32(m_specs.series);
  }
  m_specs.scheme = u8(scheme);
  m_specs.skinId = s8(skin);
  for (s32 i = 0; i < 5; ++i) m_specs.sponsors[i] = s16(sp[i]);
  m_specs.stickers = u32(stickers);
  m_specs.numberStyle = s8(style);
  CopyText(m_specs.numberText, text);
  m_specs.number = u16(number);
  m_specs.model = u32(model);
  m_specs.carType = u32(type);
  m_specs.series = u32(series);
  // Reads the scheme and series from m_specs, so both must be stored first.
  _UpdateSchemeTypeColors();
  ReadColours(car, m_specs.colors);
  m_specs.rookieStripes = CustomCarDBAreRookieStripesNeeded(series) ? 1 : 0;
}

void BakeableCarC::_UpdateSchemeTypeColors() {
  s32 t = 0;
  if (modesdb::Run(kSqlSchemeType, &t, s32(m_specs.scheme), s32(m_specs.series)) != QDB_ERROR_NONE) t = 0;
  m_specs.schemeTypeColors = u32(t);
}

// Writes the whole design, not just the field that changed: one update of the car row and up to
// two statements for each of the nine colours. A car without an id is not saved.
void BakeableCarC::SaveInfo() {
  const s32 car = m_specs.carId;
  if (car < 0) return;
  // One byte longer than the field, so the text is ended even if numberText is filled to its last
  // byte.
  char text[sizeof m_specs.numberText + 1] = {};
  std::memcpy(text, m_specs.numberText, sizeof m_specs.numberText);
  modesdb::Run(kSqlSave, s32(m_specs.scheme), s32(m_specs.sponsors[0]), s32(m_specs.sponsors[1]),
               s32(m_specs.sponsors[2]), s32(m_specs.sponsors[3]), s32(m_specs.sponsors[4]), s32(m_specs.stickers),
               s32(m_specs.numberStyle), text, s32(m_specs.number), s32(m_specs.model), car);
  for (s32 i = 0; i < 9; ++i) {
    const CustomCarColorT& c = m_specs.colors[i];
    // No row changed means the colour has no row yet, so it is inserted.
    if (modesdb::RunCount(kSqlSetColour, s32(c.red), s32(c.green), s32(c.blue), car, i) == 0)
      modesdb::Run(kSqlAddColour, car, i, s32(c.red), s32(c.green), s32(c.blue));
  }
}

// As in the setters below, save = 0 changes only memory. For several changes in a row, pass save
// on the last one, as it writes them all.
void BakeableCarC::SetModel(u32 model, u8 save) {
  m_specs.model = model;
  if (save) SaveInfo();
}
void BakeableCarC::SetScheme(u8 scheme, u8 save) {
  m_specs.scheme = scheme;
  // The type colours depend on the scheme, so they are looked up again with each change.
  _UpdateSchemeTypeColors();
  if (save) SaveInfo();
}
void BakeableCarC::SetSponsor(s32 type, s16 sponsor, u8 save) {
  if (type < 0 || type >= 5) return;
  m_specs.sponsors[type] = sponsor;
  if (save) SaveInfo();
}
void BakeableCarC::SetStickers(u32 stickers, u8 save) {
  m_specs.stickers = stickers;
  if (save) SaveInfo();
}
// Updates the number and its text together, so that the two agree: 7 gives "7", without leading
// zeros.
void BakeableCarC::SetNumber(u8 number, u8 save) {
  m_specs.number = number;
  NumberText(m_specs.numberText, number);
  if (save) SaveInfo();
}
void BakeableCarC::SetNumberStyle(u8 style, u8 save) {
  m_specs.numberStyle = s8(style);
  if (save) SaveInfo();
}
void BakeableCarC::SetColor(s32 which, const CustomCarColorT& color, u8 save) {
  if (which < 0 || which >= 9) return;
  m_specs.colors[which] = color;
  if (save) SaveInfo();
}
CustomCarColorT BakeableCarC::GetColor(s32 which) const {
  return which >= 0 && which < 9 ? m_specs.colors[which] : CustomCarColorT{0, 0, 0};
}
void BakeableCarC::SetCarID(s32 carId, u8 refresh) {
  m_specs.carId = carId;
  if (refresh) _RefreshInfo();
}
// Finds the car that has this skin in the current series and switches to it. Without one the car
// id becomes -1, and a refresh then gives the neutral design.
void BakeableCarC::SetSkin(s8 skin, u8 refresh) {
  m_specs.skinId = skin;
  s32 carId = -1;
  if (modesdb::Run(kSqlSkinCar, &carId, s32(skin), s32(m_specs.series)) != QDB_ERROR_NONE) carId = -1;
  SetCarID(carId, refresh);
}
void BakeableCarC::SetAsTestCar(u8 on) {
  m_specs.testCar = on;
  // No refresh here, because the next line reads the info once for both cases. Turning the flag
  // off keeps the current car id.
  if (on) SetSkin(0, 0);
  _RefreshInfo();
  m_specs.testCar = on;
}

u8 BakeableCarC::SchemeIsAvailable() {
  s32 a = 0;
  if (modesdb::Run(kSqlSchemeAvail, &a, s32(m_specs.scheme), s32(m_specs.series)) != QDB_ERROR_NONE) a = 0;
  return u8(a != 0);
}
// Returns m_acName, which GetFontName also fills, so a later call of either one overwrites the
// text. Names are cut to 32 characters, and a missing one gives "".
const char* BakeableCarC::GetSchemeName() {
  std::memset(m_acName, 0, sizeof m_acName);
  char text[40] = {};
  if (modesdb::Run(kSqlSchemeName, text, s32(m_specs.scheme), s32(m_specs.series)) == QDB_ERROR_NONE)
    CopyText(m_acName, text);
  return m_acName;
}
const char* BakeableCarC::GetFontName() {
  std::memset(m_acName, 0, sizeof m_acName);
  char text[40] = {};
  if (modesdb::Run(kSqlFontName, text, s32(m_specs.numberStyle)) == QDB_ERROR_NONE) CopyText(m_acName, text);
  return m_acName;
}

// Asks for the slot on each call and stores it, so a change of player or buffers is picked up.
TexMatTypeHdr_t* BakeableCarC::GetFEDecal() {
  CustomCarMemGetCustomTextureSlot(s32(m_specs.playerId), &m_pTextureSlot);
  return m_pTextureSlot;
}

void BakeableCarC::SwapBuffers() {
  CustomCarMemSwapBuffers(s32(m_specs.playerId));
  // Ends the pause that Process set when the bake was done. m_pFactory is null until the car is
  // first queued, and then there is nothing to resume.
  if (m_pFactory) BakingFactoryC::Resume();
}

void BakeableCarC::Start() {
  m_iCurrentStep = 0;
  m_uBakeState = BAKE_BAKING;
  // The table is chosen at start, so the mode must be set by InitCars before a car is baked.
  m_pStepMap = m_eMode == BAKEMODE_IG ? m_aBakeStepMapIG : m_aBakeStepMapFE;
}
// Only a running bake becomes cancelled; a queued or finished one goes back to idle.
void BakeableCarC::Cancel() { m_uBakeState = m_uBakeState == BAKE_BAKING ? BAKE_CANCELLED : BAKE_IDLE; }
void BakeableCarC::QueueItem() { BakingFactoryC::Add(this); }
void BakeableCarC::SetQueueFlag() { m_uBakeState = BAKE_QUEUED; }

void BakeableCarC::Process() {
  // The end step takes a call of its own. A front-end bake needs one call to start, twelve for the
  // steps and one more to reach BAKE_DONE.
  if (m_iCurrentStep == kCarBakeStepEnd) {
    m_uBakeState = BAKE_DONE;
    if (m_eMode == BAKEMODE_FE && m_pFELoader) {
      m_pFELoader->SetCustomCarBakingDone(m_specs.model, GetFEDecal());
      // Holds the queue so the next car is not started before SwapBuffers or Remove lets it go on.
      BakingFactoryC::Pause();
    }
    return;
  }
  _ProcessStep();
  _NextStep();
}

void BakeableCarC::_ProcessStep() {
  if (!m_pStepMap) return;
  for (const StepRow* r = m_pStepMap;; ++r) {
    if (r->step == m_iCurrentStep) {
      // Stops at the -1 or after 16 entries, so a row without room for the -1 still ends.
      for (s32 i = 0; i < 16 && r->functions[i] != -1; ++i) _ProcessFunction(r->functions[i]);
      return;
    }
    if (r->step == kCarBakeStepEnd) return;
  }
}

void BakeableCarC::_NextStep() {
  if (!m_pStepMap) {
    m_iCurrentStep = kCarBakeStepEnd;
    return;
  }
  for (const StepRow* r = m_pStepMap;; ++r) {
    if (r->step == m_iCurrentStep) {
      m_iCurrentStep = r->nextStep;
      return;
    }
    // A step that is not in the table leads to the end, so the bake finishes instead of repeating
    // it.
    if (r->step == kCarBakeStepEnd) {
      m_iCurrentStep = kCarBakeStepEnd;
      return;
    }
  }
}

// The model goes along with each load, since the texture is chosen for the car's current model as
// well as the value.
void BakeableCarC::_Load(s32 layer, s32 value) {
  CustomCarMemFELoadTex(s32(m_specs.playerId), layer, value, s32(m_specs.model));
}

void BakeableCarC::_ProcessFunction(s32 function) {
  const s32 player = s32(m_specs.playerId);
  if (function >= 3 && function <= 11) {
    // Sponsor loads: 3 -> layer 7 (sponsor 0), then two layers per sponsor.
    const s32 layer = function + 4;
    // Functions 4 and 5 give sponsor 1, 6 and 7 give 2, up to 10 and 11, which give 4. The layers
    // run from 7 to 15 without a gap.
    const s32 sponsor = function == 3 ? 0 : (function - 2) / 2;
    _Load(layer, m_specs.sponsors[sponsor]);
    return;
  }
  if (function >= 19 && function <= 30) {
    // Undoes the offset of the bake functions: 19 bakes layer 7 and 30 bakes layer 18.
    CustomCarMemBakeDecal(&m_specs, function - 12);
    return;
  }
  if (function >= 35 && function <= 51) {
    // Indexed by function - 35, so 36 stands for layer 7 and 48 for layer 4. The load is called
    // with -1 in place of a design value.
    static constexpr s32 kUnload[17] = {0, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 4, 5, 1, 2};
    CustomCarMemFELoadTex(player, kUnload[function - 35], -1, s32(m_specs.model));
    return;
  }
  switch (function) {
    case 0: {
      ResFileT* f = ResManGetResource(2);
      // The size is 0 when the resource file is absent or too short to hold the target, so
      // ResGetSize is not asked for an entry that does not exist.
      const u32 size = f && kCustomCarFirstTarget < ResGetNumResources(f) ? ResGetSize(f, kCustomCarFirstTarget) : 0;
      // The result is shared by all cars and read through GetIGDecal, so it must be picked up
      // before the next car is built.
      m_pWorkingBuffer8 = LLCarObjCustomBuildDecal(m_specs.carId, m_refTex, size);
      break;
    }
    case 1: CustomCarMemGeneratePalette(&m_specs); break;
    case 2: _Load(CCTEX_SCHEME, m_specs.scheme); break;
    case 12:
    // Both sticker layers, 16 and 17, load from the same stickers value.
    case 13: _Load(function + 4, s32(m_specs.stickers)); break;
    case 14: _Load(CCTEX_ROOKIE, 0); break;
    case 15: _Load(CCTEX_LARGE_FONT, m_specs.numberStyle); break;
    case 16: _Load(CCTEX_SMALL_FONT, m_specs.numberStyle); break;
    case 17: _Load(CCTEX_DETAIL, 0); break;
    case 18: _Load(CCTEX_HIGHLIGHT, 0); break;
    case 31: CustomCarMemBakeDecal(&m_specs, CCTEX_LARGE_FONT); break;
    case 32: CustomCarMemBakeDecal(&m_specs, CCTEX_SMALL_FONT); break;
    case 33: CustomCarMemBakeDecal(&m_specs, CCTEX_DETAIL); break;
    case 52: CustomCarMemSwizzleTexture(player); break;
    default: break;
  }
}

// ---- banners -------------------------------------------------------------------------------
u8 BakeableBannerC::m_bAllInit = 0;
BakeableBannerC** BakeableBannerC::m_apCustomBanner = nullptr;
TexMatTypeHdr_t* BakeableBannerC::m_pWorkingBuffer8 = nullptr;

BakeableBannerC::BakeableBannerC(s32 player) { SetPlayerID(player, 1); }

void BakeableBannerC::InitBanners() {
  // Removes earlier banners first, so a repeated call starts afresh. Unlike the cars, the banners
  // allocate no buffers here.
  ShutdownBanners();
  m_apCustomBanner = new BakeableBannerC*[kPlayers];
  for (s32 p = 0; p < kPlayers; ++p) m_apCustomBanner[p] = new BakeableBannerC(p);
  m_bAllInit = 1;
}

void BakeableBannerC::ShutdownBanners() {
  if (m_apCustomBanner) {
    for (s32 p = 0; p < kPlayers; ++p) {
      // Leaves the queue before the delete, for the same reason as the cars.
      BakingFactoryC::Remove(m_apCustomBanner[p]);
      delete m_apCustomBanner[p];
    }
    delete[] m_apCustomBanner;
    m_apCustomBanner = nullptr;
  }
  m_bAllInit = 0;
}

// Falls back to the first player's banner when no car matches, and gives null only before
// InitBanners.
BakeableBannerC* BakeableBannerC::GetByCarID(s32 carId) {
  if (!m_apCustomBanner) return nullptr;
  for (s32 p = 0; p < kPlayers; ++p)
    if (m_apCustomBanner[p]->m_iCarId == carId) return m_apCustomBanner[p];
  return m_apCustomBanner[0];
}

void BakeableBannerC::SetPlayerID(s32 player, u8 load) {
  m_uPlayerId = u32(player);
  if (!ValidPlayer(player) || !load) return;
  m_iCarId = _BakeableLookupPlayerCar(player);
  // Without a custom car the fields keep their values and BakeInGameDecal later skips this banner.
  if (m_iCarId >= 0) RefreshInfo();
}

void BakeableBannerC::RefreshInfo() {
  s32 sponsor = -1, style = 0, number = 0;
  char text[40] = {};
  if (modesdb::Run(kSqlBanner, &sponsor, &style, &number, text, m_iCarId) != QDB_ERROR_NONE) {
    // Puts back the defaults after a failed query, so the banner shows no sponsor (-1) and an
    // empty number.
    sponsor = -1, style = 0, number = 0;
    text[0] = 0;
  }
  m_iPrimarySponsor = s16(sponsor);
  m_uNumberStyle = u8(style);
  m_uNumber = u16(number);
  CopyText(m_acNumberText, text);
  ReadColours(m_iCarId, m_aColors);
}

void BakeableBannerC::BakeInGameDecal() {
  if (m_iCarId < 0) return;  // a player without a custom car has no banner of his own
  ResFileT* f = ResManGetResource(0);
  const u32 size = f && kCustomCarPitBanner8 < ResGetNumResources(f) ? ResGetSize(f, kCustomCarPitBanner8) : 0;
  // The buffer is both the target and the result, and all banners share it: each build is handed
  // what the last one returned.
  m_pWorkingBuffer8 = LLCarObjCustomBuildPitBnr(m_iCarId, m_pWorkingBuffer8, size);
}

void BakeableBannerC::Process() {
  BakeInGameDecal();
  // Set even when there was nothing to build, or a player without a custom car would hold up the
  // queue.
  m_uBakeState = BAKE_DONE;
}
void BakeableBannerC::Start() { m_uBakeState = BAKE_BAKING; }
void BakeableBannerC::Cancel() { m_uBakeState = m_uBakeState == BAKE_BAKING ? BAKE_CANCELLED : BAKE_IDLE; }
void BakeableBannerC::QueueItem() { BakingFactoryC::Add(this); }
void BakeableBannerC::SetQueueFlag() { m_uBakeState = BAKE_QUEUED; }
