// Victory-lane lights: the logic half keeps one light record and the
// drawing half turns it into hardware lights before each lit draw.
#include "game/render/vllight.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/matrix/matrix.h"

// Keeps one light record for the victory lane and turns it into GX directional lights for
// characters and cars. VLLightProcess refreshes the record from the camera; the two render set-ups
// then mix it with this constant table, convert the colours to bytes, turn the directions by the
// current matrix and bind the lights. The camera matrix must therefore be in its slot before the
// process step and be the current one before a set-up. The drawing half only borrows a pointer to
// the record, so the logic half creates it first and frees it last.
const Vec4_t VLLight_LightParm[5] = {
    {0.5f, 0.5f, 0.5f, 0.0f},   // key colour
    {1.0f, -1.0f, 1.0f, 0.0f},  // key direction
    {0.3f, 0.3f, 0.3f, 0.0f},   // fill colour
    {0.0f, 1.0f, -0.2f, 0.0f},  // fill direction
    {0.5f, 0.5f, 0.5f, 1.0f},   // ambient
};

// The set-ups start from a copy of this and overwrite both directions and Color; the other fields
// reach the binding with these values.
const LightParms_t _LLVLLight_DefaultParms = {
    {0, 0, 1}, {0, 0, 1}, {60, 60, 70, 0}, {140, 140, 120, 255}, {210, 205, 180, 255}, 150.0f,
};

GXLightObj KeyLightObj, FlashLightObj;
GXLightObj MotObjKeyLightObj, MotObjFillLightObj, MotObjFlashLightObj;

namespace {
// The camera's matrix lives in this global slot.
constexpr u32 kCameraSlot = 3;

VLLightDef_t* _VLLight_pDef = nullptr;
u8 _VLLight_bInit = 0;

struct LLVLLightRecord_t {
  VLLightDef_t* pDef;
};
LLVLLightRecord_t* _LLVLLight_pRec = nullptr;
u8 _LLVLLight_bInit = 0;

constexpr GXColor kWhite = {255, 255, 255, 255};
constexpr GXColor kBlack = {0, 0, 0, 0};
constexpr u8 kBlackBytes[4] = {0, 0, 0, 0};

// A zero vector is passed through as it is, since normalising it would divide by zero. The key
// direction (1, -1, 1) becomes about (0.577, -0.577, 0.577).
void Normalised(Vec3_t* out, const Vec4_t& v) {
  const Vec3_t in = {v.vx, v.vy, v.vz};
  const f32 len2 = in.vx * in.vx + in.vy * in.vy + in.vz * in.vz;
  if (len2 > 0.0f)
    Vec3Normalize(out, &in);
  else
    *out = in;
}

// Direction, and the same turned by the current (camera) matrix.
void SetDir(LightParms_t* p, const Vec4_t& dir) {
  Normalised(&p->Dir, dir);
  Vec3Mat33Mul(&p->ViewDir, &p->Dir);
}

void CopyColor(u8 out[4], const u8 in[4]) { std::memcpy(out, in, 4); }

// The light is fixed at white and full intensity; only its direction follows the camera, as the
// negated, normalised m[8..10] of the camera matrix.
void _VLLight_RimLightProcess(VLLightDef_t* d) {
  d->Color = {1.0f, 1.0f, 1.0f};
  d->fIntensity = 1.0f;
  d->LightColor = {d->Color.vx * d->fIntensity, d->Color.vy * d->fIntensity, d->Color.vz * d->fIntensity, 1.0f};
  d->bOn = 1;
  Mat_t cam;
  MatGetSlot(kCameraSlot, &cam);
  Vec3_t dir = {cam.m[8], cam.m[9], cam.m[10]};
  const f32 len2 = dir.vx * dir.vx + dir.vy * dir.vy + dir.vz * dir.vz;
  if (len2 > 0.0f) Vec3Normalize(&dir, &dir);
  d->TargetPos = dir;
  d->LightDir = {-dir.vx, -dir.vy, -dir.vz, 0.0f};
}

// The hardware colours of one set-up: third, key, fill and ambient.
struct HwColors {
  u8 third[4], key[4], fill[4], ambient[4];
};

HwColors Convert(u8 bStage) {
  Vec4_t key, fill, ambient, third;
  VLLightCalcLightValues(&key, &fill, &ambient, &third, 0);
  // Scaled before the conversion, because the conversion clamps and a later factor would act on
  // the clamped value.
  if (bStage) {
    third.vx *= kLLVLLightScaleFlashStage;
    third.vy *= kLLVLLightScaleFlashStage;
    third.vz *= kLLVLLightScaleFlashStage;
  }
  HwColors c;
  _LLVLColorConvert(c.third, &third, kLLVLLightScaleFlash);
  _LLVLColorConvert(c.key, &key, kLLVLLightScaleKey);
  _LLVLColorConvert(c.fill, &fill, kLLVLLightScaleFill);
  _LLVLColorConvert(c.ambient, &ambient, kLLVLLightScaleAmbient);
  // _LLVLColorConvert writes 255 as alpha, so the ambient's 0 has to be put in afterwards.
  c.ambient[3] = 0;
  return c;
}
}  // namespace

void VLLightInit() {
  if (_VLLight_bInit) VLLightShutdown();
  auto* d = static_cast<VLLightDef_t*>(MemAllocMem(sizeof(VLLightDef_t), 0, 0));
  if (!d) return;
  std::memset(d, 0, sizeof *d);
  // The record stays at these start values until VLLightSetGenerateState leaves the stopped state.
  // Until then bOn is 0 from the clearing, which keeps the third light black.
  d->uGenerateState = VLLIGHT_GEN_STOPPED;
  d->LightDir = {0.0f, 0.0f, 1.0f, 0.0f};
  d->LightColor = {1.0f, 1.0f, 1.0f, 0.0f};
  _VLLight_pDef = d;
  _VLLight_bInit = 1;
  LLVLLightInit(d);
}

void VLLightShutdown() {
  // The drawing half lets go of its pointer before the record it points to is freed.
  LLVLLightShutdown();
  if (_VLLight_pDef) MemFree(_VLLight_pDef);
  _VLLight_pDef = nullptr;
  _VLLight_bInit = 0;
}

u8 VLLightAddNewBBox(const VLLightBBox_t* box) {
  VLLightDef_t* d = _VLLight_pDef;
  // A refusal (no record, null box or full list) returns 0 and changes nothing.
  if (!d || !box || d->uNumBoxes >= kVLLightMaxBoxes) return 0;
  d->aBoxes[d->uNumBoxes++] = *box;
  return 1;
}

void VLLightSetTargetPos(const Vec3_t* pos) {
  // Lasts until the next active or paused VLLightProcess, which overwrites TargetPos.
  if (_VLLight_pDef && pos) _VLLight_pDef->TargetPos = *pos;
}

void VLLightSetGenerateState(s32 state) {
  if (_VLLight_pDef) _VLLight_pDef->uGenerateState = u32(state);
}

// Every tag lights its object the same way; the stage mode stays unused.
void VLLightSetMotObjLightMode(u32) {
  if (_VLLight_pDef) _VLLight_pDef->uObjLightMode = 0;
}

VLLightDef_t* VLLightGetInfo() { return _VLLight_pDef; }

f32 VLLightGetGlobalAmbientLightScale(u8 bCar) {
  if (bCar) return kVLLightAmbientScaleCar;
  if (_VLLight_pDef && _VLLight_pDef->uObjLightMode == 1) return kVLLightAmbientScaleStage;
  return kVLLightAmbientScaleMotObj;
}

void VLLightProcess() {
  VLLightDef_t* d = _VLLight_pDef;
  if (!d) return;
  switch (d->uGenerateState) {
    case VLLIGHT_GEN_ACTIVE:
    case VLLIGHT_GEN_PAUSED: _VLLight_RimLightProcess(d); break;
    default: break;  // stopped: the record keeps its last values
  }
}

// Works without a record too: intensity then counts as 0, the ambient gets its plain scale and the
// third light is black. With the light on, each ambient channel is 0.5 x (s + i x
// kVLLightAmbientScaleAdj). The fill is the same for cars and characters.
void VLLightCalcLightValues(Vec4_t* key, Vec4_t* fill, Vec4_t* ambient, Vec4_t* third, u8 bCar) {
  const VLLightDef_t* d = _VLLight_pDef;
  const f32 s = VLLightGetGlobalAmbientLightScale(bCar);
  const f32 i = d ? d->fIntensity : 0.0f;
  const Vec4_t& k = VLLight_LightParm[0];
  const Vec4_t& a = VLLight_LightParm[4];
  *fill = VLLight_LightParm[2];
  const f32 ks = bCar ? kVLLightCarKeyScale : 1.0f;
  *key = {k.vx * ks, k.vy * ks, k.vz * ks, 0.0f};
  if (d && d->bOn) {
    *ambient = {a.vx * s + a.vx * i * kVLLightAmbientScaleAdj, a.vy * s + a.vy * i * kVLLightAmbientScaleAdj,
                a.vz * s + a.vz * i * kVLLightAmbientScaleAdj, 1.0f};
    *third = {d->LightColor.vx * i, d->LightColor.vy * i, d->LightColor.vz * i, 0.0f};
  } else {
    *ambient = {a.vx * s, a.vy * s, a.vz * s, 1.0f};
    *third = {0.0f, 0.0f, 0.0f, 0.0f};
  }
}

// Full strength is 128, not 255: at scale 1 a channel of 0.5 gives 64 and 0.3 gives 38.4, cut to
// 38. The scaled value is also written back into color, so convert a colour only once; a second
// pass would turn that 64 into 8192 and clamp it to 128.
void _LLVLColorConvert(u8 out[4], Vec4_t* color, f32 scale) {
  f32* ch[3] = {&color->vx, &color->vy, &color->vz};
  for (u32 k = 0; k < 3; ++k) {
    f32 v = *ch[k] * scale * 128.0f;
    // Clamped while still a float, because converting a float beyond the range of u8 is undefined.
    if (v > 128.0f) v = 128.0f;
    if (!(v > 0.0f)) v = 0.0f;  // negative or NaN: black
    *ch[k] = v;
    out[k] = u8(v);
  }
  out[3] = 255;
}

void LLVLLightInit(VLLightDef_t* def) {
  if (_LLVLLight_bInit) LLVLLightShutdown();
  auto* r = static_cast<LLVLLightRecord_t*>(MemAllocMem(sizeof(LLVLLightRecord_t), 0, 0));
  if (!r) return;
  r->pDef = def;
  _LLVLLight_pRec = r;
  _LLVLLight_bInit = 1;
}

void LLVLLightShutdown() {
  if (_LLVLLight_pRec) {
    _LLVLLight_pRec->pDef = nullptr;
    MemFree(_LLVLLight_pRec);
  }
  _LLVLLight_pRec = nullptr;
  _LLVLLight_bInit = 0;
}

// Does nothing until both halves are initialised. It loads hardware lights 0 to 2, of which the
// car set-up reuses 0 and 1, so run the matching set-up again when changing between characters and
// cars.
void LLVLLightRenderSetupMotObj() {
  if (!_LLVLLight_bInit || !_LLVLLight_pRec || !_LLVLLight_pRec->pDef) return;
  const VLLightDef_t* d = _LLVLLight_pRec->pDef;
  const u8 bStage = d->uObjLightMode == 1;
  LightParms_t set[3] = {_LLVLLight_DefaultParms, _LLVLLight_DefaultParms, _LLVLLight_DefaultParms};
  const HwColors c = Convert(bStage);
  SetDir(&set[0], VLLight_LightParm[1]);
  SetDir(&set[1], VLLight_LightParm[3]);
  SetDir(&set[2], d->LightDir);
  if (!bStage) {
    GXSetChanAmbColor(GX_COLOR0A0, LightColor(c.ambient));
    GXSetChanMatColor(GX_COLOR0A0, kWhite);
    CopyColor(set[0].Color, c.key);
    CopyColor(set[1].Color, c.fill);
    CopyColor(set[2].Color, c.third);
  } else {
    // In stage mode the lights are still bound but carry black, and the third colour goes to the
    // TEV constant GX_KCOLOR1 instead.
    GXSetChanAmbColor(GX_COLOR0A0, kBlack);
    GXSetTevKColor(GX_KCOLOR1, LightColor(c.third));
    for (LightParms_t& p : set) CopyColor(p.Color, kBlackBytes);
  }
  LightBindDirParm(GX_LIGHT0, &MotObjKeyLightObj, &set[0]);
  LightBindDirParm(GX_LIGHT1, &MotObjFillLightObj, &set[1]);
  LightBindDirParm(GX_LIGHT2, &MotObjFlashLightObj, &set[2]);
}

// Cars get two lights and no fill: light 1 carries the third colour here, where the characters
// have their fill.
void LLVLLightRenderSetupCar() {
  if (!_LLVLLight_bInit || !_LLVLLight_pRec || !_LLVLLight_pRec->pDef) return;
  const VLLightDef_t* d = _LLVLLight_pRec->pDef;
  LightParms_t set[2] = {_LLVLLight_DefaultParms, _LLVLLight_DefaultParms};
  const HwColors c = Convert(0);
  SetDir(&set[0], VLLight_LightParm[1]);
  SetDir(&set[1], d->LightDir);
  CopyColor(set[0].Color, c.key);
  CopyColor(set[1].Color, c.third);
  GXSetChanAmbColor(GX_COLOR0A0, LightColor(c.ambient));
  GXSetChanMatColor(GX_COLOR0A0, kWhite);
  LightBindDirParm(GX_LIGHT0, &KeyLightObj, &set[0]);
  LightBindDirParm(GX_LIGHT1, &FlashLightObj, &set[1]);
}
