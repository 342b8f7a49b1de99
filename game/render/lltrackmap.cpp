// The track map's drawing: the marker and map textures of the map file, the
// cars' number plates, the map quad and the car markers in screen units.
#include <cmath>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/camera/vptmanager.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/render/carobj.h"
#include "game/render/trackmap.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "platform/gx.h"
#include "platform/mtx.h"
#include "ui/host/vui.h"

namespace {
// Draws the track map of one player slot in an orthographic space running from -1 to 1. Init loads
// the marker, map and number-plate textures, while BindImages takes ready images instead; both
// also build the heap coordinate tables and look up the shader. DrawTrack sends the map quad;
// DrawCars gathers markers into a static batch, flushes it in one draw and then adds the queued
// plates. Each draw runs between _LLTrackMapStartRender and _LLTrackMapEndRender, which save and
// restore the projection. After Shutdown the draws do nothing until the next set-up.
constexpr u16 kPlateLibrary = 3;
constexpr s32 kCars = 44;

// A texture library with the block it was built from. A null data pointer means nothing is loaded,
// and UnloadLib relies on that; index is needed to return the block to its resource file.
struct TMTexLibRes_t {
  TMTexLib_t lib;
  void* data;
  u32 index;
};
struct LLTrackMapDef_t {
  ResFileT* file;
  u32 markerIndex;
  u32 mapIndex;
  TMTexLibRes_t marker;
  TMTexLibRes_t map;
};

LLTrackMapDef_t _LLTrackMap_Def{};
u8 _LLTrackMap_bInit = 0;
TMShader_T* _LLTrackMap_pShader = nullptr;
TMTexLib_t* _LLTrackMap_apNumberTextures[kCars] = {};
// Library item held for each car, or -1 for none. Release unloads by this array and not by the
// texture pointers, which LLTrackMapSetPlate can overwrite.
s32 _LLTrackMap_aNumberItems[kCars];
TrackMapPlate_t _LLTrackMap_NumberParams[kTrackMapMaxPlates];
u32 _LLTrackMap_CurNumber = 0;
f32 _LLTrackMap_SavedProj[7];

// Texture coordinates by index: the generic table and the plates' table,
// copied into the main heap, where the graphics library reads arrays.
constexpr f32 kGenericTexCoord[8] = {0, 0, 0, 1, 1, 0, 1, 1};
constexpr f32 kNumberTexCoords[8] = {0, 1, 1, 1, 1, 0, 0, 0};
f32* _LLTrackMap_GenericTexCoord = nullptr;
f32* _LLTrackMap_aNumberTexCoords = nullptr;

f32* HeapTable(const f32 (&values)[8]) {
  auto* t = static_cast<f32*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof values, MEM_FLAG_ALIGN32, 0));
  if (t) std::memcpy(t, values, sizeof values);
  return t;
}

void TablesUp() {
  if (!_LLTrackMap_GenericTexCoord) _LLTrackMap_GenericTexCoord = HeapTable(kGenericTexCoord);
  if (!_LLTrackMap_aNumberTexCoords) _LLTrackMap_aNumberTexCoords = HeapTable(kNumberTexCoords);
}

void TablesDown() {
  if (_LLTrackMap_GenericTexCoord) MemFree(_LLTrackMap_GenericTexCoord);
  if (_LLTrackMap_aNumberTexCoords) MemFree(_LLTrackMap_aNumberTexCoords);
  _LLTrackMap_GenericTexCoord = _LLTrackMap_aNumberTexCoords = nullptr;
}

// A failure up to the load leaves *out empty, so a later UnloadLib skips it. An entry that loads
// but holds no texture still returns true: its data is recorded and has to be released too.
bool LoadLib(ResFileT* f, u32 index, TMTexLibRes_t* out) {
  *out = {};
  if (!f || index >= ResGetNumResources(f)) return false;
  const u32 size = ResGetSize(f, index);
  if (!size) return false;
  void* data = ResLoad(f, index, 0);
  if (!data) return false;
  TMTexLibLoad(&out->lib, data, size);
  out->data = data;
  out->index = index;
  if (out->lib.nTextures < 1) {
    GSLog("track map: entry %u holds no texture", unsigned(index));
    return true;
  }
  TMTextureSetWrap(&out->lib.pTextures[0], GX_CLAMP, GX_CLAMP);
  return true;
}

void UnloadLib(ResFileT* f, TMTexLibRes_t* lib) {
  if (!lib->data) return;
  // The library is taken down before its data block is returned. Images set through
  // LLTrackMapBindImages have no file, so their memory stays with the caller.
  TMTexLibUnload(&lib->lib);
  if (f) ResUnLoad(f, lib->index);
  *lib = {};
}

void BindImage(void* data, u32 size, TMTexLibRes_t* out) {
  *out = {};
  if (!data || !size) return;
  TMTexLibLoad(&out->lib, data, size);
  out->data = data;
  if (out->lib.nTextures > 0) TMTextureSetWrap(&out->lib.pTextures[0], GX_CLAMP, GX_CLAMP);
}

TMTexture_t* FirstTexture(TMTexLib_t* lib) { return lib && lib->nTextures > 0 ? &lib->pTextures[0] : nullptr; }
TMClut_t* FirstClut(TMTexLib_t* lib) { return lib && lib->nCluts > 0 ? &lib->pCluts[0] : nullptr; }

void _LLTrackMapCreateTexture() {
  LoadLib(_LLTrackMap_Def.file, _LLTrackMap_Def.markerIndex, &_LLTrackMap_Def.marker);
  // With three players the map image sits two entries further on: a mapIndex of 10 loads entry 12.
  if (GameGetNumPlayers() == 3) _LLTrackMap_Def.mapIndex += 2;
  if (!LoadLib(_LLTrackMap_Def.file, _LLTrackMap_Def.mapIndex, &_LLTrackMap_Def.map))
    GSLog("track map: no map image at entry %u", unsigned(_LLTrackMap_Def.mapIndex));
  s32 n = cars ? GameGetNumCars() : 0;
  if (n > kCars) n = kCars;
  for (s32 i = 0; i < kCars; ++i) {
    _LLTrackMap_apNumberTextures[i] = nullptr;
    _LLTrackMap_aNumberItems[i] = -1;
    if (i >= n || !cars[i].pInfo) continue;
    const s32 item = cars[i].pInfo->uNumberId;
    VuiLoadLibraryItem(kPlateLibrary, item);
    _LLTrackMap_aNumberItems[i] = item;
    _LLTrackMap_apNumberTextures[i] = VuiGetLibraryItem(kPlateLibrary, item);
  }
}

void _LLTrackMapReleaseTextures() {
  UnloadLib(_LLTrackMap_Def.file, &_LLTrackMap_Def.marker);
  UnloadLib(_LLTrackMap_Def.file, &_LLTrackMap_Def.map);
  for (s32 i = 0; i < kCars; ++i) {
    if (_LLTrackMap_aNumberItems[i] >= 0) VuiUnloadLibraryItem(kPlateLibrary, _LLTrackMap_aNumberItems[i]);
    _LLTrackMap_aNumberItems[i] = -1;
    _LLTrackMap_apNumberTextures[i] = nullptr;
  }
}

// Width factor that keeps the map's proportions: an inverse aspect of 0.75 (4:3) gives 1, while
// 0.5625 (16:9) gives 0.75, so widths shrink on a wider picture.
f32 AspectK() { return 4.0f / 3.0f * VptManagerGetAspectRatioInv(); }

void BindTexture(TMTexLib_t* lib) {
  TMTexture_t* tex = FirstTexture(lib);
  // Plates come from the Vui library without passing through LoadLib, so clamping is set at bind
  // time too; it keeps filtering at one edge from picking up texels of the opposite edge.
  if (tex) TMTextureSetWrap(tex, GX_CLAMP, GX_CLAMP);
  TMRenderBindTexture(0, tex, tex ? FirstClut(lib) : nullptr);
}

// Sets the state that map, markers and plates share: direct position and colour with an 8-bit
// coordinate index, alpha blending, no depth test or write. savedProj must have room for seven
// floats and goes to _LLTrackMapEndRender afterwards.
void _LLTrackMapStartRender(TMTexLib_t* lib, f32* savedProj, f32* texCoords) {
  TMRenderBindMaterialList(nullptr);
  TMRenderBindMaterial(nullptr);
  TMRenderBindShader(nullptr);
  TMRenderBindShader(_LLTrackMap_pShader);
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_INDEX8);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetArray(GX_VA_TEX0, texCoords, 8);
  GXSetCullMode(GX_CULL_NONE);
  TMRenderSetBlendMode(TMRENDER_BLEND_ALPHA);
  TMRenderSetZMode(0, GX_LEQUAL, 0);
  const Mtx unit = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(unit, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXGetProjectionv(savedProj);
  f32 ortho[4][4];
  // x runs from -1 at the left to 1 at the right, y from -1 at the bottom to 1 at the top. The z =
  // 0 that Vertex sends lies midway in the depth range.
  MTXOrtho(ortho, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, -1.0f);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  BindTexture(lib);
}

void _LLTrackMapEndRender(const f32* savedProj) {
  GXSetProjectionv(savedProj);
  TMRenderBindTexture(0, nullptr, nullptr);
  TMRenderSetZMode(1, GX_LEQUAL, 1);
}

void Vertex(f32 x, f32 y, const u8 c[4], u8 index) {
  GXPosition3f32(x, y, 0.0f);
  GXColor4u8(c[0], c[1], c[2], c[3]);
  GXTexCoord1x8(index);
}

// Four corners with their coordinate indices, as one quad.
void Quad(const f32 (&xy)[4][2], const u8 (&index)[4], const u8 c[4]) {
  GXBegin(GX_QUADS, GX_VTXFMT0, 4);
  for (u32 i = 0; i < 4; ++i) Vertex(xy[i][0], xy[i][1], c, index[i]);
  GXEnd();
}

u8 Byte(f32 v) {
  // The negated test also catches NaN, whose conversion to u8 would be undefined. Between the
  // limits the fraction is cut off: 0.5 gives 127.
  if (!(v > 0.0f)) return 0;
  if (v >= 1.0f) return 255;
  return u8(v * 255.0f);
}

struct MapCtx {
  s32 players;
  s32 slot;
  f32 k;
};

// The markers of one map, gathered and sent as one batch of quads.
struct MarkerQuad_t {
  f32 xy[4][2];
  u8 c[4];
};
// Room for 44 computer cars, four players, the pace car and the own car, 50 in all; Marker drops
// what goes beyond.
constexpr u32 kMaxMarkers = kCars + 4 + 1 + 1;
MarkerQuad_t _LLTrackMap_aMarkers[kMaxMarkers];
u32 _LLTrackMap_uMarkers = 0;

// Adds one quad to the batch without drawing it. A car without a position, a bad slot or a full
// batch returns before anything is stored, so no plate is queued without its marker.
void Marker(const MapCtx& m, Car_t* car, f32 size, const f32 rgba[4], bool plate) {
  f32 pos[3];
  if (!car || !CarGetPosition(car, pos) || _LLTrackMap_uMarkers >= kMaxMarkers) return;
  f32 x = 0, y = 0;
  if (!LLTrackMapMarkerAt(m.players, m.slot, pos, &x, &y)) return;
  // Half extents in screen units: size 2 at k = 1 gives 2 / 64 = 0.031 across and 2 / 56 = 0.036
  // up.
  const f32 hx = m.k / 64.0f * size, hy = size / 56.0f;
  MarkerQuad_t& q = _LLTrackMap_aMarkers[_LLTrackMap_uMarkers++];
  q = {{{x - hx, y - hy}, {x - hx, y + hy}, {x + hx, y + hy}, {x + hx, y - hy}},
       {Byte(rgba[0]), Byte(rgba[1]), Byte(rgba[2]), Byte(rgba[3])}};
  if (plate && _LLTrackMap_CurNumber < kTrackMapMaxPlates)
    _LLTrackMap_NumberParams[_LLTrackMap_CurNumber++] = {car->iCarIndex, x - hx, y - hy, size};
}

void FlushMarkers() {
  if (!_LLTrackMap_uMarkers) return;
  // Marker corners run lower left, upper left, upper right, lower right, so these indices put t =
  // 0 on the bottom edge, whereas the map quad has it on top.
  const u8 index[4] = {0, 1, 3, 2};
  GXBegin(GX_QUADS, GX_VTXFMT0, u16(4 * _LLTrackMap_uMarkers));
  for (u32 i = 0; i < _LLTrackMap_uMarkers; ++i)
    for (u32 v = 0; v < 4; ++v)
      Vertex(_LLTrackMap_aMarkers[i].xy[v][0], _LLTrackMap_aMarkers[i].xy[v][1], _LLTrackMap_aMarkers[i].c, index[v]);
  GXEnd();
  _LLTrackMap_uMarkers = 0;
}

void OwnColour(const Car_t* car, f32 alpha, f32 out[4]) {
  const u8* c = car && car->pInfo ? car->pInfo->aColors : nullptr;
  for (u32 i = 0; i < 3; ++i) out[i] = c ? f32(c[i]) / 255.0f : 1.0f;
  out[3] = alpha;
}

bool Visible(const Car_t* car) { return car && (car->render.uFlags & CAROBJ_VISIBLE); }

TMTexLib_t* PlateOf(s32 car) {
  if (car < 0 || car >= kCars) return nullptr;
  // An item that gave no library at load time is asked for again here, at each call until it
  // arrives. After LLTrackMapBindImages the item is -1, so only LLTrackMapSetPlate can supply a
  // plate.
  if (!_LLTrackMap_apNumberTextures[car] && _LLTrackMap_aNumberItems[car] >= 0)
    _LLTrackMap_apNumberTextures[car] = VuiGetLibraryItem(kPlateLibrary, _LLTrackMap_aNumberItems[car]);
  return FirstTexture(_LLTrackMap_apNumberTextures[car]) ? _LLTrackMap_apNumberTextures[car] : nullptr;
}

void _LLTrackMapDrawNumbers(const MapCtx& m) {
  const f32 W = f32(GlibGetScreenWidth()), H = f32(GlibGetScreenHeight());
  if (!(W > 0.0f) || !(H > 0.0f)) return;
  const Vec2Map_t off = _LLTrackMap_CarNumberPositionOffset[m.players - 1];
  const Vec2Map_t size = _LLTrackMap_CarNumberSizes[m.players - 1];
  const u8 white[4] = {255, 255, 255, 255};
  for (u32 i = 0; i < _LLTrackMap_CurNumber; ++i) {
    const TrackMapPlate_t& p = _LLTrackMap_NumberParams[i];
    TMTexLib_t* lib = PlateOf(p.car);
    if (!lib) continue;
    f32 saved[7];
    _LLTrackMapStartRender(lib, saved, _LLTrackMap_aNumberTexCoords);
    const f32 x0 = p.x + off.x / W * m.k, y0 = p.y + off.y / H;
    // The space is two units wide, so a size.x of 50 on a 640-pixel screen makes 50 / 640 = 0.078
    // units, or 25 pixels at k = 1.
    const f32 w = size.x / W * m.k, h = size.y / H;
    const f32 xy[4][2] = {{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}};
    const u8 index[4] = {0, 1, 2, 3};
    Quad(xy, index, white);
    _LLTrackMapEndRender(saved);
  }
}
}  // namespace

// Map centres in screen units, by player count minus one and then slot. The three-player row has
// one place off the screen centre, slot 3 at (0.5, -0.5), the middle of the lower right quarter.
const Vec2Map_t _LLTrackMap_CarTranslateAdj[4][4] = {
    {{0.62f, 0.62f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}},
    {{0.65f, 0.65f}, {0.65f, -0.25f}, {0.0f, 0.0f}, {0.0f, 0.0f}},
    {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, -0.5f}},
    {{-0.2f, 0.67f}, {0.7f, 0.67f}, {-0.2f, -0.2f}, {0.7f, -0.2f}},
};
const Vec2Map_t _LLTrackMap_CarNumberPositionOffset[4] = {{-5, 4}, {-5, 4}, {-5, 4}, {-5, 4}};
Vec2Map_t _LLTrackMap_CarNumberSizes[4] = {
    {200.0f * 0.25f, 100.0f * 0.25f},
    {200.0f * 0.25f, 100.0f * 0.25f},
    {200.0f * 0.25f, 100.0f * 0.25f},
    {200.0f * 0.25f, 100.0f * 0.25f},
};

u32 LLTrackMapInit(ResFileT* file, u32 markerIndex, u32 mapIndex) {
  _LLTrackMap_Def = {};
  _LLTrackMap_Def.file = file;
  _LLTrackMap_Def.markerIndex = markerIndex;
  _LLTrackMap_Def.mapIndex = mapIndex;
  for (u32 i = 0; i < 4; ++i)
    _LLTrackMap_CarNumberSizes[i] = {200.0f * TrackMap_afMapHalfSizes[0], 100.0f * TrackMap_afMapHalfSizes[0]};
  // Reads the file and both entry numbers from _LLTrackMap_Def, so the definition must be filled
  // first. A missing map is only logged, and Init still returns 1.
  _LLTrackMapCreateTexture();
  TablesUp();
  _LLTrackMap_bInit = 1;
  _LLTrackMap_pShader = TMShaderLibGetShader("ComOnePassNL");
  _LLTrackMap_CurNumber = 0;
  return 1;
}

void LLTrackMapBindImages(void* marker, u32 markerSize, void* map, u32 mapSize) {
  // Drops the previous set while _LLTrackMap_Def still names it; clearing the definition first
  // would lose its libraries.
  LLTrackMapShutdown();
  _LLTrackMap_Def = {};
  BindImage(marker, markerSize, &_LLTrackMap_Def.marker);
  BindImage(map, mapSize, &_LLTrackMap_Def.map);
  for (s32 i = 0; i < kCars; ++i) _LLTrackMap_apNumberTextures[i] = nullptr, _LLTrackMap_aNumberItems[i] = -1;
  TablesUp();
  _LLTrackMap_bInit = 1;
  _LLTrackMap_pShader = TMShaderLibGetShader("ComOnePassNL");
  _LLTrackMap_CurNumber = 0;
}

void LLTrackMapShutdown() {
  // Without this test, a call before the first set-up would unload item 0 for every car, since the
  // item array starts as zeros and not as -1.
  if (!_LLTrackMap_bInit) return;
  _LLTrackMapReleaseTextures();
  TablesDown();
  _LLTrackMap_Def = {};
  _LLTrackMap_bInit = 0;
  _LLTrackMap_pShader = nullptr;
  _LLTrackMap_CurNumber = 0;
}

u8 LLTrackMapIsInit() { return _LLTrackMap_bInit; }

bool LLTrackMapQuad(s32 players, s32 slot, f32* cx, f32* cy, f32* hw, f32* hh) {
  if (players < 1 || players > 4 || slot < 0 || slot >= s32(kTrackMapSlots)) return false;
  const f32 half = TrackMap_afMapHalfSizes[players - 1];
  const Vec2Map_t c = _LLTrackMap_CarTranslateAdj[players - 1][slot];
  *cx = c.x;
  *cy = c.y;
  *hw = half * AspectK();
  *hh = half;
  return true;
}

// Only the first two rows of the matrix are used. The centre is added after the aspect factor, so
// a wide picture narrows the map about its centre but does not move it. On a bad slot or player
// count the outputs stay unwritten.
bool LLTrackMapMarkerAt(s32 players, s32 slot, const f32 position[3], f32* x, f32* y) {
  if (players < 1 || players > 4 || slot < 0 || slot >= s32(kTrackMapSlots)) return false;
  const Vec2Map_t c = _LLTrackMap_CarTranslateAdj[players - 1][slot];
  const f32* m = TrackMap_Matrix.m;
  const f32 qx = m[0] * position[0] + m[1] * position[1] + m[2] * position[2] + m[3];
  const f32 qy = m[4] * position[0] + m[5] * position[1] + m[6] * position[2] + m[7];
  *x = qx * AspectK() + c.x;
  *y = qy + c.y;
  return true;
}

void LLTrackMapDrawTrack(s32 slot) {
  if (!_LLTrackMap_bInit || !_LLTrackMap_GenericTexCoord) return;
  f32 cx, cy, hw, hh;
  if (!LLTrackMapQuad(GameGetNumPlayers(), slot, &cx, &cy, &hw, &hh)) return;
  TMTexLib_t* lib = &_LLTrackMap_Def.map.lib;
  if (!FirstTexture(lib)) return;
  _LLTrackMapStartRender(lib, _LLTrackMap_SavedProj, _LLTrackMap_GenericTexCoord);
  const u8 white[4] = {255, 255, 255, 255};
  const f32 xy[4][2] = {{cx - hw, cy + hh}, {cx - hw, cy - hh}, {cx + hw, cy - hh}, {cx + hw, cy + hh}};
  const u8 index[4] = {0, 1, 3, 2};
  Quad(xy, index, white);
  _LLTrackMapEndRender(_LLTrackMap_SavedProj);
}

void LLTrackMapDrawCars(s32 slot) {
  // Cleared ahead of the early return, so a call that draws nothing also leaves no plates queued.
  _LLTrackMap_CurNumber = 0;
  const s32 p = GameGetNumPlayers();
  if (!_LLTrackMap_bInit || !_LLTrackMap_GenericTexCoord || !_LLTrackMap_aNumberTexCoords || p < 1 || p > 4 ||
      slot < 0 || slot >= s32(kTrackMapSlots) || !cars)
    return;
  const MapCtx m{p, slot, AspectK()};
  const bool three = GameGetNumPlayersLocal() == 3;
  _LLTrackMap_uMarkers = 0;
  _LLTrackMapStartRender(&_LLTrackMap_Def.marker.lib, _LLTrackMap_SavedProj, _LLTrackMap_GenericTexCoord);
  // Computer cars, last place first, only while racing or under caution.
  const s32 stage = RSGetRaceStage();
  if (GameGetNumRacers() > 1 && (stage == 2 || stage == 3 || stage == 19 || RSRaceStageIsCaution())) {
    // Depth is off and later quads cover earlier ones, so going from last place to first leaves
    // the better placed car on top.
    for (s32 pos = GameGetNumRacers() - 1; pos >= 0; --pos) {
      Car_t* car = RMOGetCarByPosition(pos);
      if (!car || (car->cPlayerIndex != -1 && car->cPlayerIndex != -2) || !Visible(car)) continue;
      if (TrackMapCarIsLeader(car)) {
        f32 c[4];
        OwnColour(car, 0.6f, c);
        Marker(m, car, 2.0f, c, true);
      } else {
        Marker(m, car, 1.0f, TrackMap_AICarColor, false);
      }
    }
  }
  // The players' cars; the own car of this map comes last, blinking.
  for (s32 i = 0; i < p && i < 4; ++i) {
    Car_t* car = gPlayerCars[i];
    // With three local players no car is singled out: each gets the large marker with a plate, and
    // the blinking step below is skipped.
    if (!Visible(car) || (i == slot && !three)) continue;
    f32 c[4];
    if (three || TrackMapCarIsLeader(car)) {
      OwnColour(car, 0.8f, c);
      Marker(m, car, 2.0f, c, true);
    } else {
      OwnColour(car, 0.6f, c);
      Marker(m, car, 1.0f, c, false);
    }
  }
  if (CarPace && _RMO_pCars && RMOGetCarState(CarPace->iCarIndex) != 8 && Visible(CarPace)) {
    const f32 yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    Marker(m, CarPace, 1.5f, yellow, false);
  }
  if (!three && slot < 4 && Visible(gPlayerCars[slot])) {
    f32 c[4];
    OwnColour(gPlayerCars[slot], TrackMapBlinkAlpha(gameData.uTime), c);
    Marker(m, gPlayerCars[slot], 2.0f, c, true);
  }
  // Must run before the end call, while the marker texture and the orthographic projection are
  // still set. The plates follow because each binds its own texture, and so they lie over the
  // markers.
  FlushMarkers();
  _LLTrackMapEndRender(_LLTrackMap_SavedProj);
  _LLTrackMapDrawNumbers(m);
}

// The pointer leads into the static queue, so the entries hold only until the next
// LLTrackMapDrawCars.
u32 LLTrackMapGetQueuedPlates(const TrackMapPlate_t** plates) {
  if (plates) *plates = _LLTrackMap_NumberParams;
  return _LLTrackMap_CurNumber;
}

TMTexLib_t* LLTrackMapGetPlate(s32 car) { return PlateOf(car); }
// Release only drops a pointer set here and does not unload that library. Passing null lets
// PlateOf fetch the car's own item again, if it has one.
void LLTrackMapSetPlate(s32 car, TMTexLib_t* lib) {
  if (car >= 0 && car < kCars) _LLTrackMap_apNumberTextures[car] = lib;
}
TMTexLib_t* LLTrackMapGetMapLib() { return FirstTexture(&_LLTrackMap_Def.map.lib) ? &_LLTrackMap_Def.map.lib : nullptr; }
TMTexLib_t* LLTrackMapGetMarkerLib() {
  return FirstTexture(&_LLTrackMap_Def.marker.lib) ? &_LLTrackMap_Def.marker.lib : nullptr;
}
