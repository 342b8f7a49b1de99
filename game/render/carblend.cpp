// Blend damage: the record pool, the weights and the syntheses.
#include "game/render/carblend.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "game/render/carobj_local.h"
#include "game/render/damageconfig.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/carphys.h"

// Gives cars their own deformable copies of the shared body and underside models, from a fixed
// pool of records. LLCarBlendInit clones the models into every record and sizes the weight arrays,
// LLCarBlendAssign ties a free record to a car, and LLCarBlendSynthesize turns the car's damage
// into weights and blends them into the record's copies, which the getters hand out.
// LLCarBlendRemove clears the record for the next car. The weight arrays are shared by all cars
// and hold only the latest synthesis.
const u32 _LLCarBlend_uCarBufSize[CARBLEND_BODY_LEVELS] = {51200, 32, 20480};
// Bytes per body level for series 3; the table above serves the other series.
const u32 _LLCarBlend_uModifiedBufSize[CARBLEND_BODY_LEVELS] = {51200, 20480, 20480};
// A null owner marks a free record, and iNumFree must equal the number of null owners.
LLCarBlendAssign_t _LLCarBlend_Assign;
LLCarBlendRecord_t _LLCarBlend_Records[CARBLEND_RECORDS];
// Null when the series has no channels or the allocation failed; the synthesis then skips filling
// it.
u16* _LLCarBlend_TgtDmgBuf = nullptr;
u16* _LLCarBlend_underTgtDmgBuf = nullptr;
s32 _LLCarBlend_iNumChannels = 0;
s32 _LLCarBlend_iNumUnderChannels = 0;

namespace {
constexpr s32 kModifiedSeries = 3;
// A car of each series stands for its class when the counts are asked.
constexpr u32 kSeriesModel[5] = {0, 0, 4, 8, 9};
u32 _LLCarBlend_uSynths = 0;

u16* Weights(s32 n) {
  if (n <= 0) return nullptr;
  auto* p = static_cast<u16*>(MemHAllocMem(MEM_HEAP_MAIN, u32(n) * sizeof(u16), 0, 0));
  if (p) std::memset(p, 0, size_t(n) * sizeof(u16));
  return p;
}

void CloneInto(TMModel_T* copy, const TMModel_T* shared) {
  *copy = {};
  // A missing model leaves an empty copy, which Clear and Blend recognise by its null geometry.
  if (!shared || !shared->pGeometry) return;
  TMModelClone(copy, shared);
  TMModelAllocChannels(copy);
}

// Shutdown also calls this for undersides that were never made; their model and buffer are then
// still zeroed.
void FreeCopy(TMModel_T* copy, TMBuffer_T* buf) {
  TMModelFreeChannels(copy);
  *copy = {};
  TMBufferDelete(buf);
}

void Clear(TMModel_T* copy, TMBuffer_T* buf) {
  if (copy->pGeometry) TMModelResetChannels(copy);
  TMBufferReset(buf);
}

LLCarBlendRecord_t* RecordOf(const Car_t* car) {
  const s32 i = LLCarBlendRecordOf(car);
  return i < 0 ? nullptr : &_LLCarBlend_Records[i];
}

// Blends one copy with the weights; nothing for a copy without geometry.
void Blend(TMModel_T* copy, TMBuffer_T* buf, u32 variant, const u16* w, s32 n) {
  // Clearing first makes each blend start afresh instead of adding to the previous one.
  Clear(copy, buf);
  if (!copy->pGeometry) return;
  TMBlendBegin(buf);
  TMBlendBindModel(copy);
  TMBlendSetBaseGeom(variant);
  // A negative count becomes 0, as the unsigned cast would turn it into a huge one.
  TMBlendSetWeights(w, u32(n < 0 ? 0 : n));
  TMBlendGeomAll();
  TMBlendEnd();
}

// Pace cars, model 3 and models from 9 up take no blend damage. A car without pInfo is not treated
// as a pace car.
bool HasBlendDamage(const Car_t* car) {
  if (!car || !car->pSetup || (car->pInfo && car->pInfo->iCarType == CAR_TYPE_PACE)) return false;
  const u32 m = car->pSetup->uCarModel;
  return m != 3 && m < 9;
}
}  // namespace

void LLCarBlendInit(const LLCarBlendParm_t& parm, bool hasUnderside) {
  const bool modified = parm.iSeries == kModifiedSeries;
  for (s32 k = 0; k < CARBLEND_RECORDS; ++k) {
    LLCarBlendRecord_t& rec = _LLCarBlend_Records[k];
    // Overwrites the record without freeing it, so a second init needs a shutdown before it.
    rec = {};
    rec.iIndex = k;
    for (s32 l = 0; l < CARBLEND_BODY_LEVELS; ++l) {
      TMBufferNew(&rec.aBodyBuf[l], modified ? _LLCarBlend_uModifiedBufSize[l] : _LLCarBlend_uCarBufSize[l], 32);
      CloneInto(&rec.aBody[l], parm.pBody ? &parm.pBody[l] : nullptr);
    }
    for (s32 l = 0; hasUnderside && l < CARBLEND_UNDER_LEVELS; ++l) {
      TMBufferNew(&rec.aUnderBuf[l], CARBLEND_UNDER_BUF_SIZE, 32);
      CloneInto(&rec.aUnder[l], parm.pUnderside ? &parm.pUnderside[l] : nullptr);
    }
    _LLCarBlend_Assign.apOwner[k] = nullptr;
  }
  _LLCarBlend_Assign.iNumFree = CARBLEND_RECORDS;
  CarSetup_t setup{};
  // Series 3 asks with model 8; a series outside 0 to 4 falls back to model 0.
  setup.uCarModel = kSeriesModel[parm.iSeries >= 0 && parm.iSeries < 5 ? parm.iSeries : 0];
  // A temporary car with nothing but its setup filled in, enough to ask for the channel counts.
  Car_t probe{};
  probe.pSetup = &setup;
  _LLCarBlend_iNumChannels = DamageConfigC::GetSeriesBlendDamageChannelCount(&probe);
  _LLCarBlend_iNumUnderChannels = DamageConfigC::GetSeriesBlendDamageUndersideChannelCount(&probe);
  _LLCarBlend_TgtDmgBuf = Weights(_LLCarBlend_iNumChannels);
  _LLCarBlend_underTgtDmgBuf = Weights(_LLCarBlend_iNumUnderChannels);
  _LLCarBlend_uSynths = 0;
}

void LLCarBlendShutdown(bool) {
  for (s32 k = 0; k < CARBLEND_RECORDS; ++k) {
    LLCarBlendRecord_t& rec = _LLCarBlend_Records[k];
    // Owners lose their pointer first, so no car is left pointing at a record whose copies are
    // gone.
    if (Car_t* owner = _LLCarBlend_Assign.apOwner[k]) owner->render.pBlendModel = nullptr;
    for (s32 l = 0; l < CARBLEND_BODY_LEVELS; ++l) FreeCopy(&rec.aBody[l], &rec.aBodyBuf[l]);
    for (s32 l = 0; l < CARBLEND_UNDER_LEVELS; ++l) FreeCopy(&rec.aUnder[l], &rec.aUnderBuf[l]);
    _LLCarBlend_Assign.apOwner[k] = nullptr;
  }
  _LLCarBlend_Assign.iNumFree = CARBLEND_RECORDS;
  MemFree(_LLCarBlend_TgtDmgBuf);
  MemFree(_LLCarBlend_underTgtDmgBuf);
  _LLCarBlend_TgtDmgBuf = _LLCarBlend_underTgtDmgBuf = nullptr;
  _LLCarBlend_iNumChannels = _LLCarBlend_iNumUnderChannels = 0;
}

// The car's pointer and the record's owner must both agree. A car left with an old pointer to a
// record now owned by another gets -1.
s32 LLCarBlendRecordOf(const Car_t* car) {
  if (!car || !car->render.pBlendModel) return -1;
  for (s32 k = 0; k < CARBLEND_RECORDS; ++k)
    if (car->render.pBlendModel == &_LLCarBlend_Records[k] && _LLCarBlend_Assign.apOwner[k] == car) return k;
  return -1;
}

// Assigning twice is harmless: a car that already holds a record keeps it. Otherwise the lowest
// free record is taken, and false means a null car or no free record.
bool LLCarBlendAssign(Car_t* car) {
  if (!car) return false;
  if (LLCarBlendRecordOf(car) >= 0) return true;
  if (_LLCarBlend_Assign.iNumFree <= 0) return false;
  for (s32 k = 0; k < CARBLEND_RECORDS; ++k) {
    if (_LLCarBlend_Assign.apOwner[k]) continue;
    _LLCarBlend_Assign.apOwner[k] = car;
    --_LLCarBlend_Assign.iNumFree;
    car->render.pBlendModel = &_LLCarBlend_Records[k];
    return true;
  }
  return false;
}

void LLCarBlendRemove(Car_t* car, bool) {
  const s32 k = LLCarBlendRecordOf(car);
  if (k < 0) {
    // A pointer that matches no owned record is just dropped, so another car's record is not
    // cleared.
    if (car) car->render.pBlendModel = nullptr;
    return;
  }
  LLCarBlendRecord_t& rec = _LLCarBlend_Records[k];
  for (s32 l = 0; l < CARBLEND_BODY_LEVELS; ++l) Clear(&rec.aBody[l], &rec.aBodyBuf[l]);
  for (s32 l = 0; l < CARBLEND_UNDER_LEVELS; ++l) Clear(&rec.aUnder[l], &rec.aUnderBuf[l]);
  _LLCarBlend_Assign.apOwner[k] = nullptr;
  ++_LLCarBlend_Assign.iNumFree;
  car->render.pBlendModel = nullptr;
}

void LLCarBlendSynthesize(Car_t* car, bool hasUnderside) {
  LLCarBlendRecord_t* rec = RecordOf(car);
  if (!rec || !HasBlendDamage(car)) return;
  u16* w = _LLCarBlend_TgtDmgBuf;
  u16* uw = _LLCarBlend_underTgtDmgBuf;
  const s32 nw = _LLCarBlend_iNumChannels, nu = _LLCarBlend_iNumUnderChannels;
  // Channels that no target maps to must read 0, not the weights of the car blended before.
  if (w) std::memset(w, 0, size_t(nw) * sizeof(u16));
  if (uw) std::memset(uw, 0, size_t(nu) * sizeof(u16));
  // Channels outside the weights (another series' configuration) are skipped.
  for (s32 t = 0; t < DC_NUM_TARGETS && w && car->pBodyDamage; ++t) {
    const s32 c = DamageConfigC::GetSeriesBlendDamageChannel(car, t);
    // Scales damage so that 128 becomes the full weight 4096: 64 gives 0.5 and then 2048.
    // Fractions are cut off, and if two targets share a channel the later one wins.
    if (c >= 0 && c < nw) w[c] = u16(f32(BDGetCarTargetDamage(car, t)) / 128.0f * 4096.0f);
  }
  for (s32 t = 0; t < DC_NUM_UNDERSIDE && uw && car->pBodyDamage; ++t) {
    const s32 c = DamageConfigC::GetSeriesBlendDamageUndersideChannel(car, t);
    // Same scale as the body: a damage of 32 gives 1024.
    if (c >= 0 && c < nu) uw[c] = u16(f32(BDGetCarTargetDamageUnderside(car, t)) / 128.0f * 4096.0f);
  }
  // One variant picks the base geometry for the body and the underside, so both match.
  const u32 variant = u32(CarObjModelVariant(car));
  for (s32 l = 0; l < CARBLEND_BODY_LEVELS; ++l) {
    if (hasUnderside && l < CARBLEND_UNDER_LEVELS) Blend(&rec->aUnder[l], &rec->aUnderBuf[l], variant, uw, nu);
    Blend(&rec->aBody[l], &rec->aBodyBuf[l], variant, w, nw);
  }
  // Calls that returned early, without a record or blend damage, are not counted.
  ++_LLCarBlend_uSynths;
}

// Null when the car holds no record or the level is out of range. The copy returned may still lack
// geometry if no shared model was given at init.
TMModel_T* LLCarBlendGetBody(const Car_t* car, s32 level) {
  LLCarBlendRecord_t* rec = RecordOf(car);
  return rec && level >= 0 && level < CARBLEND_BODY_LEVELS ? &rec->aBody[level] : nullptr;
}
TMModel_T* LLCarBlendGetUnderside(const Car_t* car, s32 level) {
  LLCarBlendRecord_t* rec = RecordOf(car);
  return rec && level >= 0 && level < CARBLEND_UNDER_LEVELS ? &rec->aUnder[level] : nullptr;
}
// Counts since the last init; shutdown leaves the number standing.
u32 LLCarBlendSynthCount() { return _LLCarBlend_uSynths; }
