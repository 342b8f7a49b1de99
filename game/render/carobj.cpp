// Car objects: the game-facing layer (the race, the database and the flow
// stages) and the low-level render state of the cars, with the per-frame
// pipeline around the frame end: sorting, detail budgets, transforms, part
// lists and blend scheduling.
#include <cstdio>
#include <cstring>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/audio/music.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/render/artc.h"
#include "game/render/carblend.h"
#include "game/render/carpdmg.h"
#include "game/render/carlod.h"
#include "game/render/carlights.h"
#include "game/render/carobj_local.h"
#include "game/render/pacelights.h"
#include "game/render/carxform.h"
#include "game/render/trackobj.h"
#include "game/render/trackshadow.h"
#include "game/world/track.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/caranim.h"
#include "game/world/carphys.h"

namespace {
constexpr s32 kSeriesProduction = 4;  // the series whose cars carry lights
// A car without a damage record has every part on.
s32 ZoneState(const Car_t* car, s32 zone) { return car && car->pBodyDamage ? BDGetCarZoneState(car, zone) : 0; }
}  // namespace

LLCarObjRenderInfo_t _LLCarObj_RenderInfo;
s16 _CarDecalResIDList[CAROBJ_MAX_CARS];
s32 _NumCarDecals = 0;
u32 _CarObj_uNumCars = 0;
Car_t* _CarObj_pWinningCar = nullptr;
// Indexed by damage zone 0 to 10, giving the scene graph node of that zone's part; zone 3 gives
// node 25. _LLCarObjRebuildParts indexes it without a check, while CarObjMapDamageZoneToSGNode
// checks the range first.
const s32 CarObj_ZoneToNode[11] = {17, 22, 19, 24, 25, 18, 21, 16, 15, 20, 23};
SeriesRenderOpts_t _SeriesRenderOpts;
const u32 _CarObj_PaceCarResNames[5] = {395, 394, 393, 392, 391};

namespace {
constexpr u32 _CarObj_ModelResNames[5] = {387, 386, 385, 384, 383};
constexpr u32 _CarObj_UndersideModelResNames[2] = {390, 389};
constexpr u32 _TruckObj_ModelResNames[5] = {398, 399, 400, 401, 402};
constexpr u32 _TruckObj_UndersideModelResNames[2] = {403, 404};
constexpr u32 _ModifiedObj_ModelResNames[5] = {407, 408, 409, 410, 411};
constexpr u32 _ModifiedObj_UndersideModelResNames[2] = {412, 413};
struct ProdModel_t {
  const u32* ids;
  u32 universal;
};
// Five detail levels share three resources here: levels 0 and 1 both name 417, levels 3 and 4 both
// name 419. LoadModel and UnloadModel still run once per level, so each shared resource is loaded
// twice and released twice.
constexpr u32 _LLCarObj_ProdTorvikGT_ModelResNames[5] = {417, 417, 418, 419, 419};
constexpr u32 _LLCarObj_ProdBrannockAdder_ModelResNames[5] = {422, 422, 423, 424, 424};
constexpr u32 _LLCarObj_ProdBrannockSpark_ModelResNames[5] = {427, 427, 428, 429, 429};
constexpr u32 _LLCarObj_ProdKestrelSabreS6_ModelResNames[5] = {432, 432, 433, 434, 434};
constexpr u32 _LLCarObj_ProdBrannockHauler_ModelResNames[5] = {437, 437, 438, 439, 439};
constexpr u32 _LLCarObj_ProdTorvikRapierGT_ModelResNames[5] = {442, 442, 443, 444, 444};
constexpr u32 _LLCarObj_ProdSolmaraPrototype_ModelResNames[5] = {447, 447, 448, 449, 449};
constexpr u32 _LLCarObj_ProdTorvikRidgeback_ModelResNames[5] = {452, 452, 453, 454, 454};
// Models 10 to 16 in order; any other model the first.
constexpr ProdModel_t _LLCarObj_ProdModels[8] = {
    {_LLCarObj_ProdTorvikGT_ModelResNames, 475},        {_LLCarObj_ProdBrannockAdder_ModelResNames, 477},
    {_LLCarObj_ProdBrannockSpark_ModelResNames, 478},   {_LLCarObj_ProdKestrelSabreS6_ModelResNames, 479},
    {_LLCarObj_ProdBrannockHauler_ModelResNames, 480},  {_LLCarObj_ProdTorvikRapierGT_ModelResNames, 481},
    {_LLCarObj_ProdSolmaraPrototype_ModelResNames, 482}, {_LLCarObj_ProdTorvikRidgeback_ModelResNames, 483},
};

LLCarObjRenderInfo_t& R() { return _LLCarObj_RenderInfo; }

// Drivers of the race in database order: car id, car type, paint texture.
// The race's drivers are the rows with a player slot or the computer's mark
// (-1); free rows (-2) are not in the field.
// declare :cursor cursor for select * from 'PMRC' inner join 'KSRC' on 'KSRC'.'DIRC' = 'PMRC'.'DIRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'NTSC' = 'KSRC'.'NXTC' and 'PMRC'.'DILP' != -2
constexpr char kSqlDecals[] =
    "\xA4 \x8A \xA7 \xA9 \x91 * \x96 'PMRC' \x98 \x99 'KSRC' \x9D 'KSRC'.'DIRC' = 'PMRC'.'DIRC' \x98 \x99 'SRAC' \x9D "
    "'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94 'PMRC'.'NTSC' = 'KSRC'.'NXTC' \xB8 'PMRC'.'DILP' != -2";
// fetch next :cursor 'PMRC'.'DIRC' into :i32 and 'SRAC'.'PYTC' into :i32 and 'KSRC'.'DITC' into :i16
constexpr char kSqlDecalFetch[] =
    "\x93 next \x8A 'PMRC'.'DIRC' \x97 \x82 \xB8 'SRAC'.'PYTC' \x97 \x82 \xB8 'KSRC'.'DITC' \x97 \x81";

// The victory lane's one driver, by the keys the ceremony gives.
// declare :cursor cursor for select * from 'PMRC' inner join 'KSRC' on 'KSRC'.'DIRC' = 'PMRC'.'DIRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where 'PMRC'.'NTSC' = 'KSRC'.'NXTC' and 'PMRC'.'DILP' = :i32 and 'PMRC'.'DIRD' = :i32
constexpr char kSqlVicLaneDecal[] =
    "\xA4 \x8A \xA7 \xA9 \x91 * \x96 'PMRC' \x98 \x99 'KSRC' \x9D 'KSRC'.'DIRC' = 'PMRC'.'DIRC' \x98 \x99 'SRAC' \x9D "
    "'SRAC'.'DIRC' = 'PMRC'.'DIRC' \x94 'PMRC'.'NTSC' = 'KSRC'.'NXTC' \xB8 'PMRC'.'DILP' = \x82 \xB8 'PMRC'.'DIRD' = \x82";
// select 'TNIS' into :u8 from 'CSVE'
constexpr char kSqlEnvScroll[] = "\x91 'TNIS' \x97 \x83 \x96 'CSVE'";
constexpr u32 kMinEnvScrollInterval = 5;

// On any failure the model stays zeroed and *res stays null, and UnloadModel takes that null to
// mean there is nothing to release. *res is set once the resource has been loaded and relocated.
void LoadModel(TMModel_T* m, void** res, u32 id) {
  *m = {};
  *res = nullptr;
  // The music stream keeps playing through the loads.
  MusicProcess();
  ResFileT* f = ResManGetResource(2);
  if (!f || id >= ResGetNumResources(f)) return;
  const u32 size = ResGetSize(f, id);
  // A resource smaller than the header is refused before loading, since the code below reads
  // header fields.
  void* p = size >= sizeof(TMHeader_t) ? ResLoad(f, id, MEM_HEAP_MAIN) : nullptr;
  if (!p) return;
  auto* h = static_cast<TMHeader_t*>(p);
  TMModelResRelocate(h, size);
  // The relocation reports success through this header field. If it stays clear the load is undone
  // here, because the caller gets a null *res and would not unload it later.
  if (!h->bRelocated) {
    ResUnLoad(f, id);
    return;
  }
  *res = p;
  TMModelBindModelRes(m, h);
  TMModelAllocChannels(m);
}

// Does nothing when *res is null, so a second call is harmless. LLCarObjShutdown relies on this
// for pace models already dropped by LLCarObjVicLanePreShutdown and for undersides that a series
// did not load.
void UnloadModel(TMModel_T* m, void** res, u32 id) {
  if (!*res) return;
  TMModelFreeChannels(m);
  *m = {};
  if (ResFileT* f = ResManGetResource(2)) ResUnLoad(f, id);
  *res = nullptr;
}

bool IsPace(const Car_t* car) { return car && car->pInfo && car->pInfo->iCarType == CAR_TYPE_PACE; }
bool HasUnderside() { return (_SeriesRenderOpts.uOptions & CAROBJ_OPT_UNDERSIDE) != 0; }
bool LocalHuman(const Car_t* car) { return CarObjIsLocalHuman(car); }

void InsertSorted(Car_t* car) {
  LLCarObjRenderInfo_t& r = R();
  if (r.iNumSorted >= CAROBJ_MAX_CARS) return;
  s32 i = r.iNumSorted;
  // After every listed car of equal coverage.
  while (i > 0 && r.apSorted[i - 1]->render.fMaxCoverage > car->render.fMaxCoverage) {
    r.apSorted[i] = r.apSorted[i - 1];
    --i;
  }
  r.apSorted[i] = car;
  ++r.iNumSorted;
  car->render.uFlags |= CAROBJ_SORTED;
}

// Puts the low-level state at its start and leaves the heavy work to the frame pipeline through
// flags. It ORs into uFlags, so the callers clear old flags first. A leftover CAROBJ_SORTED would
// make _LLCarObjSortCars skip the car, as the sorted list is emptied here.
void LLCarObjInitCar(Car_t* car) {
  R().iNumSorted = 0;
  _LLCarObjMakeDriverClut(car);
  LLCarPDmgResetPaletteEntries(car->iCarIndex);
  LLCarBlendRemove(car, HasUnderside());
  // A local human's car gets its blend record now; other cars ask for one in _LLCarObjBlendCars
  // when they have something to blend.
  if (LocalHuman(car)) LLCarBlendAssign(car);
  car->render.sQuadShadowTex = car->render.sCurveShadowTex = -1;
  car->render.uNumBodyParts = car->render.uNumOpenParts = car->render.uNumTrunkParts = 0;
  car->render.uFlags |= CAROBJ_BLEND | CAROBJ_REPAIR | CAROBJ_REBUILD;
  // Bit 1 tells LLCarObjPreSyncSetup that part lists are due, bit 2 tells _LLCarObjBlendCars that
  // repairs are pending.
  R().uFlags |= 3u;
}

void LLCarObjShutdownCar(Car_t* car) {
  LLCarBlendRemove(car, HasUnderside());
  car->render.uNumBodyParts = car->render.uNumOpenParts = car->render.uNumTrunkParts = 0;
  car->render.uFlags = 0;
}

void LLCarObjResetCar(Car_t* car) {
  LLCarObjShutdownCar(car);
  LLCarObjInitCar(car);
}

// Takes the first free slot with the car's paint texture and marks it, so cars with equal paint
// get different slots. With slots holding 12, 30, 12, two cars of texture 12 get slots 0 and 2,
// and a third gets CAROBJ_NO_SLOT.
u32 MatchSlot(const Car_t* car, u8* taken) {
  for (s32 k = 0; k < _NumCarDecals; ++k)
    if (!taken[k] && _CarDecalResIDList[k] == car->sPaintTexId) {
      taken[k] = 1;
      return u32(k);
    }
  return CAROBJ_NO_SLOT;
}

void _CarObjInitCar(Car_t* car, u8* taken) {
  car->render.uPaletteSlot = MatchSlot(car, taken);
  for (f32& f : car->render.afEnvScroll) f = 0.0f;
  car->render.fEnvScroll4 = 0.0f;
  car->render.afWheelSpin[0] = 0.0f;
  car->render.afWheelSpin[1] = 180.0f;
  car->render.afWheelSpin[2] = 0.0f;
  car->render.afWheelSpin[3] = 180.0f;
  // A plain assignment that drops all earlier flags. It must come before LLCarObjInitCar, which
  // adds the blend, repair and rebuild flags on top.
  car->render.uFlags = CAROBJ_VISIBLE;
  for (s32 v = 0; v < 4; ++v) car->render.auLod[v] = 4, car->render.auVis[v] = 0, car->render.afCoverage[v] = 0;
  // One past the coarsest level, 4, as no view has chosen a level yet.
  car->render.uBestLod = 5;
  car->render.uMaxVis = 0;
  car->render.fMaxCoverage = 0;
  if (IsPace(car)) PaceCarInitLights(car);
  LLCarObjInitCar(car);
}

// A handled car again from the start, its slot matched anew.
void _CarObjResetCar(Car_t* car, u8* taken) {
  car->render.uPaletteSlot = MatchSlot(car, taken);
  for (f32& f : car->render.afEnvScroll) f = 0.0f;
  car->render.fEnvScroll4 = 0.0f;
  if (IsPace(car)) PaceCarInitLights(car);
  LLCarObjResetCar(car);
  // LLCarObjResetCar goes through LLCarObjShutdownCar, which zeroes uFlags, so visibility is put
  // back here. The ghost and forced detail flags are not restored.
  car->render.uFlags |= CAROBJ_VISIBLE;
}

// Slots taken by the handled cars, for re-matching one car.
void TakenSlots(u8* taken, const Car_t* except) {
  std::memset(taken, 0, CAROBJ_MAX_CARS);
  for (u32 i = 0; i < _CarObj_uNumCars; ++i) {
    const Car_t* c = CarGetByIndex(s32(i));
    // The car being matched is left out so that its present slot counts as free and it can get it
    // back. The range test keeps a car without a slot from indexing past the array.
    if (c && c != except && c->render.uPaletteSlot < u32(CAROBJ_MAX_CARS)) taken[c->render.uPaletteSlot] = 1;
  }
}

}  // namespace

bool CarObjIsLocalHuman(const Car_t* car) { return car && CarIsHuman(car) && car->iRemote == 0; }

s32 CarObjModelVariant(const Car_t* car) {
  // The setup's damage-shape index; an unset one (4) is the first shape.
  const u32 shape = car && car->pSetup ? car->pSetup->uShapeIndex : 0;
  return shape < CAROBJ_NUM_VARIANTS ? s32(shape) : 0;
}

u32 CarObjReadEnvScrollIntervals() {
  u8 value = 0;
  // A failed query counts as 0, which the minimum then raises to 5, giving an interval of 10. A
  // stored 3 also gives 10, and a stored 7 gives 14.
  if (QDbCompilePerformOp(nullptr, kSqlEnvScroll, &value) != QDB_ERROR_NONE) value = 0;
  // The stored interval is twice the database's value, which is at least 5.
  return 2 * (value < kMinEnvScrollInterval ? kMinEnvScrollInterval : u32(value));
}

// Fills _CarDecalResIDList in row order, and a row's position becomes its slot number, which
// MatchSlot later finds by texture. In the victory lane the query is narrowed to the one driver of
// the ceremony. A failed declaration leaves the list empty.
void _GetCarDecalsFromDB() {
  _NumCarDecals = 0;
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  QDbErrorE declared;
  if (RSGetRaceStage() == RS_STAGE_VICTORYLANE) {
    s32 player = -2, driver = -1;
    VictoryLaneGetDriverData(&player, &driver);
    declared = QDbCompilePerformOp(&ret, kSqlVicLaneDecal, &c, player, driver);
  } else {
    declared = QDbCompilePerformOp(&ret, kSqlDecals, &c);
  }
  if (declared != QDB_ERROR_NONE) {
    // With this error the cursor is destroyed before leaving; for other errors the function
    // returns without touching it.
    if (declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
    return;
  }
  for (;;) {
    s32 carId = -1, type = -1;
    s16 tex = -1;
    if (QDbCompilePerformOp(nullptr, kSqlDecalFetch, &c, &carId, &type, &tex) != QDB_ERROR_NONE) break;
    // The 45th row and beyond have no slot.
    if (_NumCarDecals >= CAROBJ_MAX_CARS) continue;
    // A custom car is listed by its car id, not a paint texture. The complement makes it negative,
    // so id 5 becomes -6 and cannot be mistaken for a texture id of 0 or more.
    if (type == CAR_TYPE_CUSTOM)
      _CarDecalResIDList[_NumCarDecals++] = s16(~carId);
    else
      _CarDecalResIDList[_NumCarDecals++] =
          s16(CarObjShouldCarHaveRookieStripe(carId, tex) ? CarObjConvertTexIDToRookieStripeTexID(tex) : tex);
  }
  QDbSQLDestroyCursor(&c);
}

// Builds the options by value and changes no state, leaving LLCarObjInit to store them. Fields a
// series does not set stay zero, such as the underside ids of series 4, so test
// CAROBJ_OPT_UNDERSIDE before using those ids.
SeriesRenderOpts_t CarObjSeriesRenderOpts(s32 series, s32 carModel) {
  SeriesRenderOpts_t o{};
  auto set = [&](const u32* body, const u32* under, u32 uni, u32 tire, u32 bits) {
    std::memcpy(o.auBody, body, sizeof o.auBody);
    if (under) std::memcpy(o.auUnderside, under, sizeof o.auUnderside);
    o.uUniversalTex = uni;
    o.uTireMarkTex = tire;
    o.uOptions = bits;
  };
  switch (series) {
    case 2: set(_TruckObj_ModelResNames, _TruckObj_UndersideModelResNames, 471, 472, CAROBJ_OPT_UNDERSIDE); break;
    case 3:
      set(_ModifiedObj_ModelResNames, _ModifiedObj_UndersideModelResNames, 473, 474,
          CAROBJ_OPT_UNDERSIDE | CAROBJ_OPT_MATTE | CAROBJ_OPT_NOCULL_OPEN);
      break;
    case 4: {
      // Model 10 maps to entry 1 and model 16 to entry 7. Model 12 gives 12 - 9 = 3, while 9 or 17
      // falls back to entry 0.
      const ProdModel_t& p = _LLCarObj_ProdModels[carModel >= 10 && carModel <= 16 ? carModel - 9 : 0];
      set(p.ids, nullptr, p.universal, 460, CAROBJ_OPT_MATTE);
      break;
    }
    default: set(_CarObj_ModelResNames, _CarObj_UndersideModelResNames, 457, 460, CAROBJ_OPT_UNDERSIDE); break;
  }
  return o;
}

// ---- low level ---------------------------------------------------------------------------------
namespace {
// Kept outside the render info because LLCarObjInit clears that whole structure and then copies
// this value in.
u8 _LLCarObj_bNightSet = 0;
}  // namespace

void LLCarObjSetNight(u8 night) { _LLCarObj_bNightSet = night ? 1 : 0; }

void LLCarObjInit(const s16* decals, s32 count, s32 series, s32 carModel) {
  LLCarObjRenderInfo_t& r = R();
  // This drops the old pointers without freeing them, so a set-up that is still running must go
  // through LLCarObjShutdown first.
  r = {};
  r.bNight = _LLCarObj_bNightSet;
  r.iPool = -1;
  r.iSeries = series;
  r.iCarModel = carModel;
  ARTCInit();
  // Registrations are made and dropped around each set-up; none outlives one.
  TMTexLibRegistryReset();
  // The options must be stored before the loads below, which take their resource ids from them,
  // and they must stay unchanged until LLCarObjShutdown, which unloads by the same ids.
  _SeriesRenderOpts = CarObjSeriesRenderOpts(series, carModel);
  for (s32 l = 0; l < 5; ++l) {
    LoadModel(&r.aBody[l], &r.apBodyRes[l], _SeriesRenderOpts.auBody[l]);
    LoadModel(&r.aPace[l], &r.apPaceRes[l], _CarObj_PaceCarResNames[l]);
  }
  if (_SeriesRenderOpts.uOptions & CAROBJ_OPT_UNDERSIDE)
    for (s32 l = 0; l < 2; ++l) LoadModel(&r.aUnderside[l], &r.apUndersideRes[l], _SeriesRenderOpts.auUnderside[l]);
  // Sixteen 16-bit colours per slot, so slot k starts at entry k * 16. The allocation may fail;
  // the clear below and the copy in LLCarObjVicLanePreShutdown both check for null.
  r.pDriverPalettes =
      static_cast<u16*>(MemHAllocMem(MEM_HEAP_MAIN, CAROBJ_MAX_CARS * 16 * sizeof(u16), MEM_FLAG_ALIGN32, 0));
  if (r.pDriverPalettes) std::memset(r.pDriverPalettes, 0, CAROBJ_MAX_CARS * 16 * sizeof(u16));
  _LLCarObjLoadTex(decals, count);
  // The blend set-up is handed the body and underside model arrays, so it comes after they are
  // loaded.
  LLCarBlendInit({r.aBody, r.aUnderside, series}, (_SeriesRenderOpts.uOptions & CAROBJ_OPT_UNDERSIDE) != 0);
  LLCarXformInit(CAROBJ_MAX_CARS);
  r.pTireShader = TMShaderLibGetShader("CarTireL");
  static const char* const kDay[6] = {"CarDecalL", "CarLowDecalL", "CarWinL", "CarLowWinL", "CarRVL", "CarLowRVL"};
  static const char* const kNight[6] = {"CarNtDecalL", "CarNtLowDecalL", "CarNtWinL",
                                        "CarNtLowWinL", "CarNtRVL", "CarNtLowRVL"};
  // Both name lists keep the same order, so an index into apShaders means the same material by day
  // and by night.
  for (s32 i = 0; i < 6; ++i) r.apShaders[i] = TMShaderLibGetShader(r.bNight ? kNight[i] : kDay[i]);
  r.iNumHiPri = 0;
  r.uFlags = 0;
  r.iNumSorted = 0;
  r.bDrawDriver = r.bDrawSeatDetail = 1;
  // Set last, once everything above is in place. The per-frame set-up functions and
  // LLCarObjShutdown return at once while it is 0.
  r.bUp = 1;
}

void LLCarObjShutdown() {
  LLCarObjRenderInfo_t& r = R();
  if (!r.bUp) return;
  r.iNumSorted = 0;
  LLCarXformShutdown();
  LLCarPDmgShutdown();
  // The blend state was built on the body and underside models, so it is shut down before they are
  // unloaded.
  LLCarBlendShutdown(HasUnderside());
  for (s32 l = 0; l < 5; ++l) {
    UnloadModel(&r.aBody[l], &r.apBodyRes[l], _SeriesRenderOpts.auBody[l]);
    UnloadModel(&r.aPace[l], &r.apPaceRes[l], _CarObj_PaceCarResNames[l]);
  }
  for (s32 l = 0; l < 2; ++l) UnloadModel(&r.aUnderside[l], &r.apUndersideRes[l], _SeriesRenderOpts.auUnderside[l]);
  _LLCarObjUnloadTex();
  MemFree(r.pDriverPalettes);
  r.pDriverPalettes = nullptr;
  ARTCShutdown();
  r.iNumSlots = 0;
  r.bUp = 0;
}

// ---- game-facing -----------------------------------------------------------------------------------
void CarObjInit(s32 series, s32 carModel) {
  _GetCarDecalsFromDB();
  CarObj_uEnvScrollIntervals = CarObjReadEnvScrollIntervals();
  // A night track takes the night materials, shaders and environment maps.
  LLCarObjSetNight(TrackIsNight() ? 1 : 0);
  LLCarObjInit(_CarDecalResIDList, _NumCarDecals, series, carModel);
}

void CarObjShutdown() {
  LLCarObjShutdown();
  _NumCarDecals = 0;
}

void CarObjLogicalRenderInit() {
  u8 taken[CAROBJ_MAX_CARS] = {};
  if (flowManager.IsGroupStarted(FG_RACE) && flowManager.GetActiveStage(FG_RACE) == FS_RACE_VICTORYLANE) {
    _CarObj_pWinningCar = VictoryLaneGetWinningCar();
    _CarObj_uNumCars = 1;
    if (_CarObj_pWinningCar) _CarObjInitCar(_CarObj_pWinningCar, taken);
  } else {
    _CarObj_pWinningCar = nullptr;
    const s32 n = GameGetNumCars();
    // Clamped to 0 to CAROBJ_MAX_CARS, because the taken array and the sorted list have that many
    // entries.
    _CarObj_uNumCars = u32(n < 0 ? 0 : n > CAROBJ_MAX_CARS ? CAROBJ_MAX_CARS : n);
    for (u32 i = 0; i < _CarObj_uNumCars; ++i)
      if (Car_t* car = CarGetByIndex(s32(i))) _CarObjInitCar(car, taken);
  }
  // In this mode the local human's car is solid and visible, the pace car is hidden, and other
  // cars are shown as ghosts and made non-collidable when the collision objects exist. This
  // follows the car set-up above, which would overwrite these flags.
  if (GameGetGameMode() == 5) {
    for (u32 i = 0; i < _CarObj_uNumCars; ++i) {
      Car_t* car = CarGetByIndex(s32(i));
      if (!car) continue;
      CarObjSetForceHiLod(car, 1);
      if (LocalHuman(car)) {
        CarObjSetVisibility(car, 1);
        CarObjSetGhost(car, 0);
      } else if (IsPace(car)) {
        CarObjSetVisibility(car, 0);
      } else {
        CarObjSetVisibility(car, 1);
        CarObjSetGhost(car, 1);
        if (_RMO_pCars) RMOSetCarCollidable(s32(i), 0);
      }
    }
  }
  // Production cars carry head and brake lights, the winner's in the victory lane too.
  if (GameGetActiveSeries() == kSeriesProduction) CarLightsC::Create();
}

void CarObjLogicalRenderShutdown() {
  if (GameGetActiveSeries() == kSeriesProduction) CarLightsC::Destroy();
  // The stored winner tells which kind of set-up ran: one ceremony car, or the cars by index.
  if (_CarObj_pWinningCar) {
    LLCarObjShutdownCar(_CarObj_pWinningCar);
  } else {
    for (u32 i = 0; i < _CarObj_uNumCars; ++i)
      if (Car_t* car = CarGetByIndex(s32(i))) LLCarObjShutdownCar(car);
  }
  _CarObj_uNumCars = 0;
  _CarObj_pWinningCar = nullptr;
  R().iNumSorted = 0;
}

// Fits the handled cars to the present field. Going from 12 cars to 10 shuts down cars 10 and 11
// and resets the rest; going from 10 to 12 resets 0 to 9 and sets up 10 and 11 from nothing.
void CarObjReset() {
  const s32 want = GameGetNumCars();
  const u32 n = u32(want < 0 ? 0 : want > CAROBJ_MAX_CARS ? CAROBJ_MAX_CARS : want);
  u8 taken[CAROBJ_MAX_CARS];
  for (u32 i = n; i < _CarObj_uNumCars; ++i)
    if (Car_t* car = CarGetByIndex(s32(i))) LLCarObjShutdownCar(car);
  const u32 old = _CarObj_uNumCars;
  _CarObj_uNumCars = n;
  for (u32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(s32(i));
    if (!car) continue;
    // Gathered afresh for each car, because the cars before it in this loop may have changed
    // slots.
    TakenSlots(taken, car);
    if (i < old) _CarObjResetCar(car, taken);
    else _CarObjInitCar(car, taken);
  }
}

void CarObjSetVisibility(Car_t* car, u8 on) {
  if (!car) return;
  if (on) car->render.uFlags |= CAROBJ_VISIBLE;
  else car->render.uFlags &= ~CAROBJ_VISIBLE;
}
void CarObjSetGhost(Car_t* car, u8 on) {
  if (!car) return;
  if (on) car->render.uFlags |= CAROBJ_GHOST;
  else car->render.uFlags &= ~CAROBJ_GHOST;
}
void CarObjSetForceHiLod(Car_t* car, u8 on) {
  if (!car) return;
  if (on) car->render.uFlags |= CAROBJ_FORCE_HILOD;
  else car->render.uFlags &= ~CAROBJ_FORCE_HILOD;
}
u8 CarObjGetVisibility(const Car_t* car) { return car && (car->render.uFlags & CAROBJ_VISIBLE) ? 1 : 0; }
s32 CarObjGetNumRenderCars() { return s32(_CarObj_uNumCars); }

s32 CarObjMapDamageZoneToSGNode(Car_t*, s32 zone) { return zone >= 0 && zone < 11 ? CarObj_ZoneToNode[zone] : -1; }

// Only requests the blend; the synthesis happens in _LLCarObjBlendCars, after the sync. Several
// requests before that cost one synthesis.
void LLCarObjUpdateBlendModel(Car_t* car) {
  if (car) car->render.uFlags |= CAROBJ_BLEND;
}
// Marks just the car. _LLCarObjSortCars raises the shared rebuild bit when a marked car is in the
// list, so a car out of view keeps its mark until it is seen again.
void LLCarObjDmgRebuildParts(Car_t* car) {
  if (car) car->render.uFlags |= CAROBJ_REBUILD;
}
// The shared bit makes _LLCarObjBlendCars sweep the whole field, so computer cars out of view are
// repaired too. That sweep passes over local humans, whose repair is carried out along with a
// requested blend.
void LLCarObjFullRepair(Car_t* car) {
  if (!car) return;
  car->render.uFlags |= CAROBJ_REPAIR;
  R().uFlags |= 2u;
}

// Multiplies the current matrix by the car's and copies the first twelve floats. Without a car, a
// car matrix or a current matrix, the result is the identity.
void LLCarObjGetViewMatrix(Car_t* car, f32 out[3][4]) {
  std::memset(out, 0, sizeof(f32) * 12);
  out[0][0] = out[1][1] = out[2][2] = 1.0f;
  const Mat_t* cm = car ? LLCarXformGetCarMatrix(car->iCarIndex) : nullptr;
  const Mat_t* top = MatGetCurMatrixPtr();
  if (!cm || !top) return;
  Mat_t v;
  MatMulMatrices(&v, top, cm);
  std::memcpy(out, v.m, sizeof(f32) * 12);
}

// One bit per view with a nonzero auVis entry: a car seen in views 0 and 2 gives 1 + 4 = 5. A null
// car gives 0.
u32 LLCarObjCalcVptMask(const Car_t* car) {
  u32 m = 0;
  for (u32 v = 0; car && v < 4; ++v)
    if (car->render.auVis[v]) m |= 1u << v;
  return m;
}

void LLCarObjResetATexHiPri() { R().iNumHiPri = 0; }

void LLCarObjRegisterUniversalTexLib() { TMTexLibRegister("universal", &R().aCommonLibs[CAROBJ_LIB_UNIVERSAL]); }
void LLCarObjUnregisterUniversalTexLib() { TMTexLibUnregister(&R().aCommonLibs[CAROBJ_LIB_UNIVERSAL]); }
void LLCarObjAddATexHiPri(Car_t* car) {
  LLCarObjRenderInfo_t& r = R();
  // Room for four cars; later ones are ignored until LLCarObjResetATexHiPri empties the list.
  if (!car || r.iNumHiPri >= 4) return;
  r.apHiPri[r.iNumHiPri++] = car;
}
bool _LLCarObjIsHiPri(const Car_t* car) {
  for (s32 i = 0; i < R().iNumHiPri; ++i)
    if (R().apHiPri[i] == car) return true;
  return false;
}

void CarObjVicLanePreShutdown() { LLCarObjVicLanePreShutdown(VictoryLaneGetWinningCar()); }

// Strips the render state down to the winner: the pace models and the other slots' textures go,
// and the winner's slot moves to 0. With no winner, or one without a valid slot, no slot is kept.
void LLCarObjVicLanePreShutdown(Car_t* win) {
  LLCarObjRenderInfo_t& r = R();
  for (s32 l = 0; l < 5; ++l) UnloadModel(&r.aPace[l], &r.apPaceRes[l], _CarObj_PaceCarResNames[l]);
  TMMaterialReset(r.pDriverMat);
  const u32 keep = win ? win->render.uPaletteSlot : CAROBJ_NO_SLOT;
  for (s32 k = 0; k < r.iNumSlots; ++k) {
    if (u32(k) == keep) continue;
    CarObjDecalSlot_t& s = r.aSlots[k];
    ARTCFreeCopiedTexture(s.pLoTex);
    ARTCFreeCopiedClut(s.pLoClut);
    s.pLoTex = nullptr;
    s.pLoClut = nullptr;
    s.iCacheIndex = -1;
    // A created car's library, baked texture and banner go with it.
    if (s.uCustom) _LLCarObjFreeCustomCar(r.aCustom[s.uCustom - 1]);
    // Custom numbers start at 1, with 0 for none, hence the - 1 when indexing aCustom.
    s.uCustom = 0;
    _LLCarObj_CustomPitBnrs[k] = {-1, nullptr};
    for (TMMaterial_t* m : s.apMat) TMMaterialReset(m);
  }
  if (keep < u32(r.iNumSlots)) {
    if (keep != 0) {
      // The copy is taken first because slot 0 is about to be overwritten. The loop above has
      // already released what slot 0 held.
      CarObjDecalSlot_t moved = r.aSlots[keep];
      // Slot 0's materials keep their pool records; only their content moves.
      for (s32 i = 0; i < 4; ++i) {
        TMMaterialCopy(r.aSlots[0].apMat[i], moved.apMat[i]);
        moved.apMat[i] = r.aSlots[0].apMat[i];
      }
      r.aSlots[0] = moved;
      r.aSlots[keep] = {};
      r.aSlots[keep].iCacheIndex = -1;
      _LLCarObj_CustomPitBnrs[0] = _LLCarObj_CustomPitBnrs[keep];
      _LLCarObj_CustomPitBnrs[keep] = {-1, nullptr};
      // Moves the winner's sixteen colours to the front; from slot 7 they come from entry 112.
      if (r.pDriverPalettes) std::memcpy(r.pDriverPalettes, r.pDriverPalettes + keep * 16, 16 * sizeof(u16));
      LLCarPDmgCopySlot(keep, 0);
    }
    // The car must follow its slot, or it would look up one that has been cleared. win cannot be
    // null here, as a null winner gives CAROBJ_NO_SLOT and the other branch.
    win->render.uPaletteSlot = 0;
    r.iNumSlots = 1;
  } else {
    r.iNumSlots = 0;
  }
}

// ---- pipeline ------------------------------------------------------------------------------------
void _LLCarObjSortCars() {
  LLCarObjRenderInfo_t& r = R();
  Car_t* last[CAROBJ_MAX_CARS];
  const s32 n = r.iNumSorted;
  // InsertSorted rewrites apSorted in place, so last frame's order is read from a copy.
  // Reinserting in that order keeps cars of equal coverage from swapping places between frames.
  std::memcpy(last, r.apSorted, sizeof(Car_t*) * size_t(n));
  r.iNumSorted = 0;
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = last[i];
    if (car->render.uMaxVis) InsertSorted(car);
    else car->render.uFlags &= ~CAROBJ_SORTED;
  }
  const s32 cars = GameGetNumCars() < CAROBJ_MAX_CARS ? GameGetNumCars() : CAROBJ_MAX_CARS;
  // Adds cars that have just come into view. Those reinserted above still carry CAROBJ_SORTED and
  // are skipped, so none is listed twice.
  for (s32 i = 0; i < cars; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || (car->render.uFlags & CAROBJ_SORTED) || !car->render.uMaxVis) continue;
    InsertSorted(car);
  }
  for (s32 i = 0; i < r.iNumSorted; ++i)
    if (r.apSorted[i]->render.uFlags & CAROBJ_REBUILD) r.uFlags |= 1u;
}

// Builds the part lists from the damage zones. State 0 draws the plain part, state 1 its damaged
// shape, and state 2 leaves the part off.
void _LLCarObjRebuildParts(Car_t* car) {
  CarRender_t& rr = car->render;
  const bool hanging = car->iCarIndex >= 0 && car->iCarIndex < CAR_MAX && _CarAnim_Def.carFlags[car->iCarIndex];
  if (hanging) rr.uFlags |= CAROBJ_HANGING;
  else rr.uFlags &= ~CAROBJ_HANGING;
  const s8 variant = s8(CarObjModelVariant(car));
  bool damaged = false;
  rr.uNumBodyParts = rr.uNumOpenParts = rr.uNumTrunkParts = 0;
  for (s32 z = 0; z < 11; ++z) {
    const s32 node = CarObj_ZoneToNode[z];
    // A part in use by an animation is left out of the body list.
    if (hanging && CarAnimSGNodeInUse(car, node)) continue;
    const s32 state = ZoneState(car, z);
    if (state == 2) {
      damaged = true;
      continue;
    }
    s8 v = 0;
    if (state == 1) {
      // Version 0 is the undamaged part, so damaged shapes start at 1: setup shape 2 gives version
      // 3.
      v = s8(variant + 1);
      damaged = true;
    }
    rr.aBodyParts[rr.uNumBodyParts++] = {u16(z), s8(node), v};
    // Zone 3 also has a list for its open state. Nodes 31 and 32 follow the zone's damage and node
    // 26 stays at version 0. If the zone is off or animated, this is not reached and the list
    // stays empty.
    if (z == 3) {
      rr.aOpenParts[0] = {3, 31, v};
      rr.aOpenParts[1] = {3, 32, v};
      rr.aOpenParts[2] = {3, 26, 0};
      rr.uNumOpenParts = 3;
    }
  }
  if (CarAnimCarShouldDrawTrunkDetails(car)) {
    const u8 config = car->pInfo ? u8(car->pInfo->aFlyingParts[7]) : 0;
    rr.aTrunkParts[0] = {11, 34, s8(config + 68)};
    rr.uNumTrunkParts = 1;
  }
  // Damage is added here but not cleared; _LLCarObjBlendCars clears it when a repair is carried
  // out.
  if (damaged) rr.uFlags |= CAROBJ_DAMAGED;
  rr.uFlags &= ~CAROBJ_REBUILD;
}

void _LLCarObjBlendCars() {
  LLCarObjRenderInfo_t& r = R();
  const bool under = HasUnderside();
  s32 done = 0;
  const s32 players = GameGetNumPlayers();
  // Player cars come first and are not held back by a limit, but each counts in done. Two player
  // syntheses leave room for one computer car this frame, three leave none.
  for (s32 p = 0; p < players && p < 4; ++p) {
    Car_t* car = gPlayerCars[p];
    if (!car || !(car->render.uFlags & CAROBJ_BLEND)) continue;
    car->render.uFlags &= ~CAROBJ_BLEND;
    if (car->render.uFlags & CAROBJ_REPAIR) car->render.uFlags &= ~(CAROBJ_REPAIR | CAROBJ_DAMAGED);
    else car->render.uFlags |= CAROBJ_DAMAGED;
    LLCarBlendSynthesize(car, under);
    ++done;
  }
  // Computer cars wait once three syntheses ran this frame, or for a record.
  for (s32 i = 0; i < r.iNumSorted && done <= 2; ++i) {
    Car_t* car = r.apSorted[i];
    if (!(car->render.uFlags & CAROBJ_BLEND) || !LLCarBlendAssign(car)) continue;
    car->render.uFlags &= ~CAROBJ_BLEND;
    LLCarBlendSynthesize(car, under);
    ++done;
    if (car->render.uFlags & CAROBJ_REPAIR) {
      car->render.uFlags &= ~(CAROBJ_REPAIR | CAROBJ_DAMAGED);
      // A repaired computer car has no more need of its record, so it is given back for another
      // car to use.
      LLCarBlendRemove(car, under);
    } else {
      car->render.uFlags |= CAROBJ_DAMAGED;
    }
  }
  if (r.uFlags & 2u) {
    const s32 cars = GameGetNumCars() < CAROBJ_MAX_CARS ? GameGetNumCars() : CAROBJ_MAX_CARS;
    for (s32 i = 0; i < cars; ++i) {
      Car_t* car = CarGetByIndex(i);
      if (!car || LocalHuman(car) || !(car->render.uFlags & CAROBJ_REPAIR)) continue;
      LLCarBlendRemove(car, under);
      // The pending blend goes too, since the record it would have used has just been removed.
      car->render.uFlags &= ~(CAROBJ_BLEND | CAROBJ_REPAIR | CAROBJ_DAMAGED);
    }
    r.uFlags &= ~2u;
  }
}

// The order matters: sorting fills the list that the detail budgets, transforms, shadows and part
// rebuilds then work through. Cars outside the list get none of these this frame.
void LLCarObjPreSyncSetup() {
  LLCarObjRenderInfo_t& r = R();
  if (!r.bUp) return;
  _LLCarObjSortCars();
  CarLodLimAdjust(r.apSorted, r.iNumSorted);
  LLCarXformUpdateList(r.apSorted, r.iNumSorted);
  for (s32 i = 0; i < r.iNumSorted; ++i)
    if (r.apSorted[i]->render.uMaxVis) LtkshadowUpdateCar(r.apSorted[i]);
  if (r.uFlags & 1u) {
    for (s32 i = 0; i < r.iNumSorted; ++i)
      if (r.apSorted[i]->render.uFlags & CAROBJ_REBUILD) _LLCarObjRebuildParts(r.apSorted[i]);
    r.uFlags &= ~1u;
  }
}

void LLCarObjPostSyncSetup() {
  if (!R().bUp) return;
  _LLCarObjUpdateTexCache();
  _LLCarObjBlendCars();
}

// Builds a list of the winner alone, with no coverage sort or detail budget. The part list is
// rebuilt on each call, whether or not CAROBJ_REBUILD is set.
void LLCarObjVicLanePreSyncSetup() {
  LLCarObjRenderInfo_t& r = R();
  if (!r.bUp) return;
  r.iNumSorted = 0;
  if (Car_t* win = _CarObj_pWinningCar ? _CarObj_pWinningCar : VictoryLaneGetWinningCar()) {
    r.apSorted[0] = win;
    r.iNumSorted = 1;
    LLCarXformUpdateList(r.apSorted, 1);
    LtkshadowUpdateCar(win);
    _LLCarObjRebuildParts(win);
  }
}

void LLCarObjVicLanePostSyncSetup() {
  if (!R().bUp) return;
  _LLCarObjVicLaneUpdateTexCache();
  _LLCarObjBlendCars();
}

void LLCarObjPostDraw() {}

void CarObjRenderAll() { LLCarObjRenderAll(); }
void CarObjVicLaneRenderAll() { LLCarObjVicLaneRenderAll(); }
