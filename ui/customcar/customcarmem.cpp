// Custom car texture memory: buffers, layer loads, the oven and the UI numbers.
#include "ui/customcar/customcarmem.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/modes/modesdb_local.h"
#include "ui/customcar/bakeable.h"
#include "ui/customcar/customcardb.h"
#include "ui/host/carpartsres.h"
#include "ui/host/uiservices.h"

namespace {
constexpr u32 kPlayers = 4;
constexpr u32 kKernBytes = sizeof(CustomCarKern_t);

// One row per player in the front end. The oven borrows row 0, so loading there overwrites what
// player 0's row records.
CustomCarLayerT _CustomCarMemTexs[kPlayers][CCTEX_COUNT];
// Slots 0 to 3 belong to the players and slot 4 is the spare for double buffering. The oven uses
// slot 0.
TexMatTypeHdr_t* _CustomCarMemBuffer32[5] = {};
TexMatTypeHdr_t* _CustomCarMemBuffer8 = nullptr;
TexMatTypeHdr_t* _CustomCarMemPitBuffer32 = nullptr;
TexMatTypeHdr_t* _CustomCarMemPitBuffer8 = nullptr;
// Layer 4 (27 x 38), layer 5 (9 x 32), layer 6 (46 x 64): 15 styles in the
// front end, one in the oven (UI kerning none).
CustomCarKern_t* _CustomCarFontsKerning = nullptr;
CustomCarKern_t* _CustomCarSmallFontsKerning = nullptr;
CustomCarKern_t* _CustomCarLargeFontsKerning = nullptr;
// Byte size of the oven's 32-bit target resource, set while preheating and back to 0 once the oven
// is off.
u32 CustomCarMem_uTemplate32Size = 0;
// s_bOven also tells CustomCarMemKerning that the font tables hold a single entry instead of one
// per style.
bool s_bFE = false, s_bOven = false;

// Maps a model to its body index, with -1 for no custom body. Models 0, 4 and 8 share body 0.
constexpr s32 _piCustomCarModelOffset[17] = {0, 1, 2, -1, 0, -1, -1, -1, 0, -1, -1, -1, -1, -1, -1, -1, -1};

// First resource id by layer and series column. The converter adds style, scheme, body or logo to
// it: style 14 of layer 4 is 189 + 14 = 203, right below layer 6, which starts at 204.
constexpr s32 kBase[CCTEX_COUNT][4] = {
    {20, 20, 140, 152},    {5, 5, 8, 9},          {0, 0, 3, 4},          {10, 10, 13, 14},
    {189, 189, 189, 189},  {2942, 2942, 2942, 2942}, {204, 204, 204, 204}, {224, 224, 1097, 1970},
    {321, 321, 1194, 2067}, {418, 418, 1291, 2164}, {515, 515, 1388, 2261}, {612, 612, 1485, 2358},
    {709, 709, 1582, 2455}, {806, 806, 1679, 2552}, {903, 903, 1776, 2649}, {1000, 1000, 1873, 2746},
    {157, 161, 165, 169},  {173, 177, 181, 185},  {219, 219, 222, 223},  {2845, 2845, 2845, 2845},
};

// While this is null, reports go to stderr with a limit on their number.
void (*s_log)(const char*) = nullptr;

constexpr auto kSqlLogo = modesdb::Tokenise("select 'GLPS' into \x82 from 'NIPS' where 'DIPS' = \x82");

// The sponsor's logo index; 1 when the sponsor has no row.
s32 LogoIndex(s32 sponsor) {
  s32 logo = 1;
  if (modesdb::Run(kSqlLogo, &logo, sponsor) != QDB_ERROR_NONE) logo = 1;
  return logo;
}

// Guards the indexing of the per-player arrays; ids from specs are cast to s32 first, so huge
// unsigned values show up as negative and fail.
bool ValidPlayer(s32 p) { return p >= 0 && p < s32(kPlayers); }

// A loaded texture file relocated in place; null for a resource that did not load.
TexMatTypeHdr_t* Relocated(void* data, ResFileT* file, u32 id) {
  if (!data) return nullptr;
  const u32 size = ResGetSize(file, id);
  // Relocation works on the header, so a resource smaller than that is refused before it is
  // touched.
  if (size < sizeof(TexMatTypeHdr_t)) return nullptr;
  auto* h = static_cast<TexMatTypeHdr_t*>(data);
  TexMipmapRelocate(h, size);
  return h;
}

// Loads one resource by its fixed id. Null means a missing file, an id past its end, a failed load
// or a resource too small for a header; only the first two are reported here.
TexMatTypeHdr_t* LoadFixed(u32 file, u32 id, u32* size = nullptr) {
  ResFileT* f = ResManGetResource(file);
  if (!f || id >= ResGetNumResources(f)) {
    CustomCarReport("custom car: resource %u of file %u is missing", id, file);
    return nullptr;
  }
  if (size) *size = ResGetSize(f, id);
  return Relocated(ResLoad(f, id, MEM_HEAP_MAIN), f, id);
}
// Releases by resource id, not by pointer. The pointer just tells whether something is held, and
// it is cleared even when the file is no longer there.
void UnloadFixed(u32 file, u32 id, TexMatTypeHdr_t*& p) {
  if (p) {
    ResFileT* f = ResManGetResource(file);
    if (f && ResIsLoaded(f, id)) ResUnLoad(f, id);
  }
  p = nullptr;
}

// Clearing the pointer makes a second call harmless. The id goes back to -1 so that a later load
// can't mistake the layer for one already holding that resource.
void FEUnload(CustomCarLayerT& l) {
  if (l.tex) CarPartsResMgrUnLoad(0, l.resId);
  l.tex = nullptr;
  l.resId = u32(-1);
}

// Without a bakeable car for the player, the series shared by all cars is used.
s32 SeriesOfPlayer(s32 player) {
  BakeableCarC* car = BakeableCarC::GetByPlayerID(player);
  return car ? car->GetSeries() : BakeableCarC::GetSeriesAll();
}

// The oven's loads, into player 0's row.
CustomCarLayerT& OvenLayer(s32 layer) { return _CustomCarMemTexs[0][layer]; }
// Overwrites the layer without releasing it, so a filled layer must go through OvenUnload first.
// On failure the texture stays null, and the bakes carry on with that layer empty.
bool OvenLoad(s32 layer, s32 parameter, s32 model, s32 series, u32* size = nullptr) {
  CustomCarLayerT& l = OvenLayer(layer);
  l = {u32(-1), nullptr};
  const s32 id = _CustomCarMemConvertResId(layer, parameter, model, 1, series);
  ResFileT* f = ResManGetResource(0);
  if (id < 0 || !f || u32(id) >= ResGetNumResources(f)) return false;
  l.tex = Relocated(ResLoad(f, u32(id), MEM_HEAP_MAIN), f, u32(id));
  if (!l.tex) return false;
  l.resId = u32(id);
  if (size) *size = ResGetSize(f, u32(id));
  return true;
}
// Does nothing but reset the entry when the layer is empty, so it can be called for layers that
// were skipped or failed to load.
void OvenUnload(s32 layer) {
  CustomCarLayerT& l = OvenLayer(layer);
  ResFileT* f = ResManGetResource(0);
  if (l.tex && f) ResUnLoad(f, l.resId);
  l = {u32(-1), nullptr};
}

// Picks the entry of one style from a front-end table; null if the table is not allocated or the
// style is out of range.
CustomCarKern_t* StyleKern(CustomCarKern_t* table, s32 style) {
  if (!table || style < 0 || style >= s32(kCustomCarStyles)) return nullptr;
  return table + style;
}
}  // namespace

void CustomCarSetLog(void (*log)(const char*)) { s_log = log; }

// Formats into 256 bytes, cutting longer messages. An installed log function gets every message,
// while stderr gets 16, the last with a note that more are held back.
void CustomCarReport(const char* fmt, ...) {
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  // A disc without the car art would repeat the same lines at every front-end start.
  static u32 s_printed = 0;
  if (s_log)
    s_log(line);
  else if (s_printed < 16 && ++s_printed)
    std::fprintf(stderr, "%s%s\n", line, s_printed == 16 ? " (further custom car reports are not shown)" : "");
}

// Bounds check for the offset table: models outside 0 to 16 give -1, the same as models without a
// custom body.
s32 CustomCarMemModelOffset(s32 model) {
  return model >= 0 && model < 17 ? _piCustomCarModelOffset[model] : -1;
}

// Turns layer, parameter and model into a resource id of file 0, or -1 after reporting why.
// Callers must test for -1 before casting to unsigned.
s32 _CustomCarMemConvertResId(s32 layer, s32 parameter, s32 model, u8 inOven, s32 series) {
  if (layer < 0 || layer >= s32(CCTEX_COUNT)) {
    CustomCarReport("custom car: layer %d refused", layer);
    return -1;
  }
  s32 column = series;
  // Art that does not depend on the car is asked for with model -1 and comes from column 0,
  // whatever series was passed.
  if (model == -1) column = 0;
  if (column < 0 || column > 3) {
    CustomCarReport("custom car: series %d has no custom car art", series);
    return -1;
  }
  if ((layer == CCTEX_LARGE_FONT || layer == CCTEX_SMALL_FONT || layer == CCTEX_UI_FONT) &&
      (parameter < 0 || parameter >= s32(kCustomCarStyles))) {
    CustomCarReport("custom car: number style %d refused", parameter);
    return -1;
  }
  const s32 base = kBase[layer][column];
  // These layers are drawn for a body shape, so they need a model with a valid offset. Fonts,
  // sponsors, stickers and the pit banner do not.
  const bool needsBody = layer <= CCTEX_TEMPLATE || layer == CCTEX_ROOKIE;
  const s32 m = CustomCarMemModelOffset(model);
  if (needsBody && m < 0) {
    CustomCarReport("custom car: model %d has no custom body", model);
    return -1;
  }
  switch (layer) {
    case CCTEX_SCHEME:
      // Schemes lie in blocks, one block per body. With 6 schemes in a series, scheme 2 of body 1
      // is base + 2 + 6 = base + 8.
      return base + parameter + m * BakeableCarC::GetNumSchemes(series);
    case CCTEX_DETAIL:
      // The front end has its own detail art, 10 ids after the oven's.
      return base + (inOven ? 0 : 10) + parameter + m;
    case CCTEX_HIGHLIGHT:
    case CCTEX_TEMPLATE:
      return base + parameter + m;
    case CCTEX_ROOKIE:
      return base + m;
    case CCTEX_PIT_BANNER: {
      // No sponsor means the banner at the base id itself; a negative logo index falls back to the
      // same one.
      if (parameter == -1) return base;
      const s32 logo = LogoIndex(parameter);
      return base + (logo < 0 ? 0 : logo);
    }
    default:
      // Sponsor layers go through the logo index and not the sponsor id, so sponsors with the same
      // index share their art. The remaining layers, fonts and stickers, add the parameter
      // directly.
      if (layer >= CCTEX_SPONSOR0 && layer < CCTEX_STICKERS_A) return base + LogoIndex(parameter);
      return base + parameter;
  }
}

// ---- front end -----------------------------------------------------------------------------
void CustomCarMemFEAllocateBuffers() {
  // Has to run before the reset below, which wipes the ids needed to unload textures from an
  // earlier start.
  CustomCarMemFEDeallocateBuffers();
  for (auto& row : _CustomCarMemTexs)
    for (CustomCarLayerT& l : row) l = {u32(-1), nullptr};
  _CustomCarFontsKerning = static_cast<CustomCarKern_t*>(MemAllocMem(kKernBytes * kCustomCarStyles, 0, 0));
  _CustomCarSmallFontsKerning = static_cast<CustomCarKern_t*>(MemAllocMem(kKernBytes * kCustomCarStyles, 0, 0));
  _CustomCarLargeFontsKerning = static_cast<CustomCarKern_t*>(MemAllocMem(kKernBytes * kCustomCarStyles, 0, 0));
  struct FontKind {
    s32 layer;
    CustomCarKern_t* table;
    u32 w, h;
  } kinds[] = {{CCTEX_LARGE_FONT, _CustomCarFontsKerning, kLargeCellW, kLargeCellH},
               {CCTEX_SMALL_FONT, _CustomCarSmallFontsKerning, kSmallCellW, kSmallCellH},
               {CCTEX_UI_FONT, _CustomCarLargeFontsKerning, kUICellW, kUICellH}};
  for (u32 style = 0; style < kCustomCarStyles; ++style)
    for (const FontKind& k : kinds) {
      // A table that could not be allocated drops that font alone; the other two are still
      // measured.
      if (!k.table) continue;
      // Each sheet is loaded into player 0's row just long enough to be measured. Model -1 selects
      // column 0, and parameter -1 two lines down unloads the sheet again, so one sheet at a time
      // is in memory.
      CustomCarMemFELoadTex(0, k.layer, s32(style), -1);
      CustomCarTexKernFont(_CustomCarMemTexs[0][k.layer].tex, &k.table[style], k.w, k.h);
      CustomCarMemFELoadTex(0, k.layer, -1, -1);
    }
  for (u32 i = 0; i < 5; ++i) _CustomCarMemBuffer32[i] = LoadFixed(1, kCustomCarFirstTarget + i);
  s_bFE = true;
}

// Also runs at the start of CustomCarMemFEAllocateBuffers, when there may be nothing to release.
void CustomCarMemFEDeallocateBuffers() {
  for (s32 p = 0; p < s32(kPlayers); ++p) CustomCarMemFEUnLoadAllTexs(p);
  // The targets may have been exchanged: each resource goes once whatever slot holds it.
  for (u32 i = 0; i < 5; ++i) UnloadFixed(1, kCustomCarFirstTarget + i, _CustomCarMemBuffer32[i]);
  MemFree(_CustomCarFontsKerning);
  MemFree(_CustomCarSmallFontsKerning);
  MemFree(_CustomCarLargeFontsKerning);
  _CustomCarFontsKerning = _CustomCarSmallFontsKerning = _CustomCarLargeFontsKerning = nullptr;
  s_bFE = false;
}

// Sets, replaces or clears one front-end layer. A negative parameter clears it, and asking for the
// resource already held does nothing, so callers may repeat a request freely.
void CustomCarMemFELoadTex(s32 player, s32 layer, s32 parameter, s32 model) {
  if (!ValidPlayer(player) || layer < 0 || layer >= s32(CCTEX_COUNT)) return;
  CustomCarLayerT& l = _CustomCarMemTexs[player][layer];
  s32 id = -1;
  if (parameter >= 0) {
    id = _CustomCarMemConvertResId(layer, parameter, model, 0, model == -1 ? -1 : SeriesOfPlayer(player));
    // Refused: the layer keeps what it holds, so the previous paint stays.
    if (id < 0) return;
    if (l.tex && l.resId == u32(id)) return;
  }
  // The old texture goes before the new one is loaded, so the two are not held together. A load
  // that fails from here on leaves the layer empty.
  FEUnload(l);
  if (parameter < 0) return;
  void* data = CarPartsResMgrLoad(0, u32(id), MEM_HEAP_MAIN);
  if (!data) {
    if (CarPartsResMgrIsInitialized()) CarPartsResMgrUnLoad(0, u32(id));
    CustomCarReport("custom car: layer %d resource %d did not load", layer, id);
    return;
  }
  l.tex = Relocated(data, ResManGetResource(0), u32(id));
  if (!l.tex) {
    // With a null texture FEUnload would skip this resource later, so it has to be released here.
    CarPartsResMgrUnLoad(0, u32(id));
    return;
  }
  // Set last, so a layer with a texture also has the id that releases it.
  l.resId = u32(id);
}

void CustomCarMemFEUnLoadAllTexs(s32 player) {
  if (!ValidPlayer(player)) return;
  for (s32 layer = 0; layer < s32(CCTEX_COUNT); ++layer) {
    // These two layers keep what they hold; in the front end they are released through
    // CustomCarMemFELoadTex.
    if (layer == CCTEX_TEMPLATE || layer == CCTEX_PIT_BANNER) continue;
    FEUnload(_CustomCarMemTexs[player][layer]);
  }
}

// ---- oven ----------------------------------------------------------------------------------
void CustomCarMemIGPreheatOven() {
  // Returns at once when the oven is cold; otherwise it balances the earlier opens before the
  // files are opened again.
  CustomCarMemIGTurnoffOven();
  // LoadFixed looks files up by number, so both are opened ahead of the loads.
  // CustomCarMemIGTurnoffOven closes them.
  ResManOpenResource(0);
  ResManOpenResource(1);
  for (auto& row : _CustomCarMemTexs)
    for (CustomCarLayerT& l : row) l = {u32(-1), nullptr};
  _CustomCarFontsKerning = static_cast<CustomCarKern_t*>(MemAllocMem(kKernBytes, 0, 0));
  _CustomCarSmallFontsKerning = static_cast<CustomCarKern_t*>(MemAllocMem(kKernBytes, 0, 0));
  _CustomCarMemBuffer32[0] = LoadFixed(1, kCustomCarFirstTarget, &CustomCarMem_uTemplate32Size);
  _CustomCarMemBuffer8 = LoadFixed(1, kCustomCarResult8);
  _CustomCarMemPitBuffer32 = LoadFixed(0, kCustomCarPitBanner32);
  _CustomCarMemPitBuffer8 = LoadFixed(0, kCustomCarPitBanner8);
  // Set even if a buffer failed to load, so the bakes check the buffers they need themselves.
  s_bOven = true;
}

// Unloads the buffers while their files are still open, because UnloadFixed needs the file to
// release a resource. Closing the files first would leave the buffers loaded.
void CustomCarMemIGTurnoffOven() {
  if (!s_bOven) return;
  UnloadFixed(1, kCustomCarFirstTarget, _CustomCarMemBuffer32[0]);
  UnloadFixed(1, kCustomCarResult8, _CustomCarMemBuffer8);
  UnloadFixed(0, kCustomCarPitBanner32, _CustomCarMemPitBuffer32);
  UnloadFixed(0, kCustomCarPitBanner8, _CustomCarMemPitBuffer8);
  MemFree(_CustomCarFontsKerning);
  MemFree(_CustomCarSmallFontsKerning);
  _CustomCarFontsKerning = _CustomCarSmallFontsKerning = nullptr;
  CustomCarMem_uTemplate32Size = 0;
  ResManCloseResource(0);
  ResManCloseResource(1);
  s_bOven = false;
}

// Loads the car's layers, paints them into the 32-bit target and returns that target or its 8-bit
// reduction. The result is a buffer of the oven: the next bake overwrites it and turning the oven
// off releases it, so callers use or copy it before then.
TexMatTypeHdr_t* CustomCarMemIGBakeInOven(s32 carId, s32 output) {
  BakeableCarC* car = BakeableCarC::GetByCarID(carId);
  if (!s_bOven || carId < 0 || !car || car->GetCarID() != carId || !_CustomCarMemBuffer32[0]) {
    CustomCarReport("custom car: car %d cannot be baked in the oven", carId);
    return nullptr;
  }
  CustomCarInfoT* s = car->GetSpecs();
  const s32 model = s32(s->model), series = s32(s->series);
  OvenLoad(CCTEX_SCHEME, s->scheme, model, series);
  OvenLoad(CCTEX_LARGE_FONT, s->numberStyle, -1, series);
  OvenLoad(CCTEX_SMALL_FONT, s->numberStyle, -1, series);
  // The oven has one table per font, so it is measured again for every car, after the sheet is
  // loaded and before the paint that reads it.
  CustomCarTexKernFont(OvenLayer(CCTEX_LARGE_FONT).tex, _CustomCarFontsKerning, kLargeCellW, kLargeCellH);
  CustomCarTexKernFont(OvenLayer(CCTEX_SMALL_FONT).tex, _CustomCarSmallFontsKerning, kSmallCellW, kSmallCellH);
  if (s->sponsors[0] != -1) OvenLoad(CCTEX_SPONSOR0, s->sponsors[0], model, series);
  // Sponsor 0 has one layer and the other four have two each: sponsor 1 takes offsets 1 and 2,
  // sponsor 4 takes 7 and 8, nine layers in total.
  for (s32 sp = 1; sp < 5; ++sp) {
    if (s->sponsors[sp] == -1) continue;
    OvenLoad(CCTEX_SPONSOR0 + 2 * sp - 1, s->sponsors[sp], model, series);
    OvenLoad(CCTEX_SPONSOR0 + 2 * sp, s->sponsors[sp], model, series);
  }
  OvenLoad(CCTEX_STICKERS_A, s32(s->stickers), model, series);
  OvenLoad(CCTEX_STICKERS_B, s32(s->stickers), model, series);
  // Decided at bake time and stored in the car's specs, so the paint sees the present state of the
  // season or career instead of an old flag.
  s->rookieStripes = CustomCarDBAreRookieStripesNeeded(series) ? 1 : 0;
  if (s->rookieStripes) OvenLoad(CCTEX_ROOKIE, 0, model, series);
  OvenLoad(CCTEX_DETAIL, 0, model, series);
  OvenLoad(CCTEX_HIGHLIGHT, 0, model, series);
  OvenLoad(CCTEX_TEMPLATE, 0, model, series);
  CustomCarTexBakeTexture32b(s, _CustomCarMemBuffer32[0], _CustomCarMemTexs[0], _CustomCarFontsKerning,
                             _CustomCarSmallFontsKerning, 0);
  TexMatTypeHdr_t* result = nullptr;
  if (output == CCBAKE_OUTPUT_8BIT) {
    if (CustomCarTexConvert32to8b(_CustomCarMemBuffer32[0], _CustomCarMemBuffer8, OvenLayer(CCTEX_TEMPLATE).tex))
      result = _CustomCarMemBuffer8;
    else
      CustomCarReport("custom car: car %d not reduced to 8 bits (no room or no result buffer)", carId);
  } else {
    CustomCarTexWindow(_CustomCarMemBuffer32[0], OvenLayer(CCTEX_TEMPLATE).tex);
    result = _CustomCarMemBuffer32[0];
  }
  // Clears the layers this bake may have filled, including those skipped or failed. The result
  // lies in a separate buffer and outlives them.
  for (s32 layer : {0, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3}) OvenUnload(layer);
  return result;
}

// Same conditions and ownership as the car bake, but with the banner buffers. size receives the
// byte size of the loaded banner art, and is 0 if the bake is refused or that art doesn't load.
TexMatTypeHdr_t* CustomCarMemIGBakeBannerInOven(s32 carId, u32* size) {
  if (size) *size = 0;
  BakeableCarC* car = BakeableCarC::GetByCarID(carId);
  if (!s_bOven || carId < 0 || !car || car->GetCarID() != carId || !_CustomCarMemPitBuffer32 ||
      !_CustomCarMemPitBuffer8) {
    CustomCarReport("custom car: banner of car %d cannot be baked in the oven", carId);
    return nullptr;
  }
  CustomCarInfoT* s = car->GetSpecs();
  // Sponsor -1 is allowed here and picks the plain banner; model -1 means column 0 for any series.
  OvenLoad(CCTEX_PIT_BANNER, s->sponsors[0], -1, s32(s->series), size);
  OvenLoad(CCTEX_SMALL_FONT, s->numberStyle, -1, s32(s->series));
  // The banner's own kerning: it must not depend on which car baked last.
  CustomCarKern_t kern;
  CustomCarTexKernFont(OvenLayer(CCTEX_SMALL_FONT).tex, &kern, kSmallCellW, kSmallCellH);
  CustomCarTexBakeBannerTexture32b(s, _CustomCarMemPitBuffer32, OvenLayer(CCTEX_PIT_BANNER).tex,
                                   OvenLayer(CCTEX_SMALL_FONT).tex, &kern);
  const bool ok = CustomCarTexConvertBanner32to8b(_CustomCarMemPitBuffer32, _CustomCarMemPitBuffer8);
  OvenUnload(CCTEX_PIT_BANNER);
  OvenUnload(CCTEX_SMALL_FONT);
  if (!ok) CustomCarReport("custom car: banner of car %d not reduced to 8 bits", carId);
  return ok ? _CustomCarMemPitBuffer8 : nullptr;
}

// ---- slots, palettes, decals ---------------------------------------------------------------
u8 CustomCarMemGetCustomTextureSlot(s32 player, TexMatTypeHdr_t** out) {
  // With double buffering, painting goes to the spare slot 4 for whichever player asks, and
  // CustomCarMemSwapBuffers then trades it in. Otherwise the player's own slot is painted
  // directly.
  const u8 dbl = BakeableCarC::GetDoubleBuffer();
  if (out) *out = !ValidPlayer(player) ? nullptr : dbl ? _CustomCarMemBuffer32[4] : _CustomCarMemBuffer32[player];
  return dbl;
}

void CustomCarMemGeneratePalette(const CustomCarInfoT* specs) {
  if (!specs || !ValidPlayer(s32(specs->playerId))) return;
  TexMatTypeHdr_t* slot = nullptr;
  CustomCarMemGetCustomTextureSlot(s32(specs->playerId), &slot);
  CustomCarTexGeneratePalette32b(specs, slot, _CustomCarMemTexs[specs->playerId], specs->testCar);
}

// Blends one layer into the slot now being painted. Kerning is looked up for the two number fonts;
// the other layers pass null.
void CustomCarMemBakeDecal(const CustomCarInfoT* specs, s32 layer) {
  if (!specs || !ValidPlayer(s32(specs->playerId)) || layer < 0 || layer >= s32(CCTEX_COUNT)) return;
  TexMatTypeHdr_t* slot = nullptr;
  CustomCarMemGetCustomTextureSlot(s32(specs->playerId), &slot);
  const CustomCarKern_t* kern = nullptr;
  if (layer == CCTEX_LARGE_FONT) kern = StyleKern(_CustomCarFontsKerning, specs->numberStyle);
  if (layer == CCTEX_SMALL_FONT) kern = StyleKern(_CustomCarSmallFontsKerning, specs->numberStyle);
  CustomCarTexBlendDecal(specs, slot, _CustomCarMemTexs[specs->playerId], kern, specs->testCar, CustomCarTexE(layer));
}

// Exchanges pointers, not texels: the freshly painted spare becomes the player's texture and the
// old one the next spare. Without double buffering there is nothing to exchange.
void CustomCarMemSwapBuffers(s32 player) {
  if (!ValidPlayer(player) || !BakeableCarC::GetDoubleBuffer()) return;
  TexMatTypeHdr_t* t = _CustomCarMemBuffer32[player];
  _CustomCarMemBuffer32[player] = _CustomCarMemBuffer32[4];
  _CustomCarMemBuffer32[4] = t;
}

void CustomCarMemSwizzleTexture(s32 player) {
  TexMatTypeHdr_t* slot = nullptr;
  CustomCarMemGetCustomTextureSlot(player, &slot);
  TexTextureChunk_t* t = slot ? TexGetTextureByIndex(slot, 0) : nullptr;
  // Computed in 64 bits so large dimensions can't wrap past the check. It also ensures the full
  // first level that CustomCarMemBuildMips copies.
  if (!t || !t->pData.get() || u64(t->Width) * t->Height * 4 > t->DataSize) return;
  // Must come before the swizzle, since the smaller levels are averaged from texels in plain row
  // order.
  CustomCarMemBuildMips(t->pData.get(), t->Width, t->Height, t->DataSize);
  LLCustomCarTexSwizzleTexture(t->pData.get(), t->Width, t->Height, 32, 1);
}

// Returns the number of levels added below the first. The first level must be unswizzled and lie
// fully inside the buffer, because it is copied before dataSize is looked at.
u32 CustomCarMemBuildMips(u8* texels, u32 width, u32 height, u32 dataSize) {
  // The smaller levels follow the first in the target's data, as many as it
  // holds: without them the preview's far-off car sparkles with its decals.
  if (!texels) return 0;
  std::vector<u8> prev(texels, texels + size_t(width) * height * 4), next;
  size_t at = prev.size();
  u32 w = width, h = height, levels = 0;
  // Stops when a side is no longer a multiple of 8 or the next level would not fit. A 64 x 64
  // texture gets 32, 16, 8 and 4, so four levels if there is room.
  while (w % 8 == 0 && h % 8 == 0) {
    const u32 nw = w / 2, nh = h / 2;
    const size_t bytes = size_t(nw) * nh * 4;
    if (at + bytes > dataSize) break;
    next.assign(bytes, 0);
    for (u32 y = 0; y < nh; ++y)
      for (u32 x = 0; x < nw; ++x)
        for (u32 c = 0; c < 4; ++c) {
          const u8* a = &prev[(size_t(2 * y) * w + 2 * x) * 4 + c];
          // Adds a 2 x 2 block of one channel: the texel, its right neighbour and the two below.
          // Adding 2 before dividing rounds to nearest, so 1, 1, 1, 0 gives 5 / 4 = 1 instead of
          // 0.
          const u32 sum = u32(a[0]) + a[4] + a[size_t(w) * 4] + a[size_t(w) * 4 + 4];
          next[(size_t(y) * nw + x) * 4 + c] = u8((sum + 2) / 4);
        }
    std::memcpy(texels + at, next.data(), bytes);
    // Only the copy in the target is swizzled; the next level is averaged from the plain copy kept
    // in prev.
    LLCustomCarTexSwizzleTexture(texels + at, nw, nh, 32, 1);
    prev.swap(next);
    at += bytes;
    w = nw, h = nh;
    ++levels;
  }
  return levels;
}

// Paints a car's number into a UI texture. Texture ids 207 to 211 stand for skins 0 to 4, and
// other ids are ignored.
void CustomCarMemBakeUINumber(u16 textureId, u8 small, u8 inOven, TMTexture_t* texture, void* palette) {
  if (textureId < 207 || textureId > 211 || !texture) return;
  BakeableCarC* car = BakeableCarC::GetCarBySkinID(s8(textureId - 207));
  if (!car) return;
  CustomCarInfoT* s = car->GetSpecs();
  const s32 layer = small ? CCTEX_SMALL_FONT : CCTEX_UI_FONT;
  TexMatTypeHdr_t* font = nullptr;
  CustomCarKern_t ovenKern;
  const CustomCarKern_t* kern = nullptr;
  if (inOven) {
    // Opens file 0 for itself, so this path does not need a preheated oven; the matching close is
    // at the end.
    ResManOpenResource(0);
    OvenLoad(layer, s->numberStyle, -1, s32(s->series));
    font = OvenLayer(layer).tex;
    // The oven's single table may belong to another car: this number's own.
    CustomCarTexKernFont(font, &ovenKern, small ? kSmallCellW : kUICellW, small ? kSmallCellH : kUICellH);
    kern = &ovenKern;
  } else {
    if (!ValidPlayer(s32(s->playerId))) return;
    // The sheet stays in the player's row afterwards, so painting the same style again finds it
    // loaded.
    CustomCarMemFELoadTex(s32(s->playerId), layer, s->numberStyle, -1);
    font = _CustomCarMemTexs[s->playerId][layer].tex;
    kern = StyleKern(small ? _CustomCarSmallFontsKerning : _CustomCarLargeFontsKerning, s->numberStyle);
  }
  CustomCarTexBakeUINumber(s, s->numberText, texture, static_cast<u8*>(palette), font, kern, small);
  if (inOven) {
    OvenUnload(layer);
    ResManCloseResource(0);
  }
}

// Copies a baked 8-bit texture and its palette over another texture. If anything does not fit, the
// target is left untouched.
void LLCustomCarTexPatchTex(TexMatTypeHdr_t* src, TexMatTypeHdr_t* dst) {
  TexTextureChunk_t* s = src ? TexGetTextureByIndex(src, 0) : nullptr;
  TexTextureChunk_t* d = dst ? TexGetTextureByIndex(dst, 0) : nullptr;
  TexPaletteChunk_t* sp = src ? TexGetPaletteByIndex(src, 0) : nullptr;
  TexPaletteChunk_t* dp = dst ? TexGetPaletteByIndex(dst, 0) : nullptr;
  // The target's width times height may not exceed the copied bytes, as the 8-bit swizzle covers
  // one byte per texel. A source palette needs a target palette at least as large.
  if (!s || !d || !s->pData.get() || !d->pData.get() || s->DataSize > d->DataSize ||
      u64(d->Width) * d->Height > s->DataSize || (sp && (!dp || sp->DataSize > dp->DataSize))) {
    CustomCarReport("custom car: baked texture does not fit its target; the target is kept");
    return;
  }
  std::memcpy(d->pData.get(), s->pData.get(), s->DataSize);
  // Works on the target's copy, so the baked source keeps its order and can be patched into
  // further targets.
  LLCustomCarTexSwizzleTexture(d->pData.get(), d->Width, d->Height, 8, 1);
  if (sp && sp->pData.get() && dp->pData.get()) std::memcpy(dp->pData.get(), sp->pData.get(), sp->DataSize);
}

// ---- what tests look at --------------------------------------------------------------------
const CustomCarLayerT* CustomCarMemLayers(s32 player) { return ValidPlayer(player) ? _CustomCarMemTexs[player] : nullptr; }
const CustomCarKern_t* CustomCarMemKerning(s32 layer, s32 style) {
  // The oven's tables have a single entry, so the style asked for is ignored there; indexing by it
  // would run past the allocation.
  if (s_bOven) style = 0;
  if (layer == CCTEX_LARGE_FONT) return s_bOven ? _CustomCarFontsKerning : StyleKern(_CustomCarFontsKerning, style);
  if (layer == CCTEX_SMALL_FONT)
    return s_bOven ? _CustomCarSmallFontsKerning : StyleKern(_CustomCarSmallFontsKerning, style);
  if (layer == CCTEX_UI_FONT) return StyleKern(_CustomCarLargeFontsKerning, style);
  return nullptr;
}
// Slots 0 to 3 follow the players and 4 is the spare, though swapping changes which resource a
// slot holds.
TexMatTypeHdr_t* CustomCarMemBuffer32(s32 i) { return i >= 0 && i < 5 ? _CustomCarMemBuffer32[i] : nullptr; }
// Null before the oven is preheated, after it is turned off, or if the resource did not load.
TexMatTypeHdr_t* CustomCarMemBuffer8() { return _CustomCarMemBuffer8; }
TexMatTypeHdr_t* CustomCarMemPitBuffer8() { return _CustomCarMemPitBuffer8; }
