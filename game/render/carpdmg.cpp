// Palette damage: marks fade in by raising the alpha of palette ranges of
// the car's own tire-mark palette; the intensities always stay the file's.
#include "game/render/carpdmg.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/carobj.h"
#include "game/world/car.h"
#include "platform/cache.h"
#include "platform/gx.h"

// Gives each decal slot its own 256-entry copy of the tire-mark palette, so one car's marks can
// show without touching another's. Init keeps the file's palette as the source, builds one row and
// one CLUT a slot, and materials then bind those CLUTs by slot. Damage calls go from car index to
// slot to row and rewrite alphas in place, measured against the source's alphas. Until Init has
// succeeded the palette count is 0, which turns the raise, reset, copy and bind calls into no-ops.
LLCarPDmgInfo_t LLCarPDmgInfo;

namespace {
LLCarPDmgInfo_t& P() { return LLCarPDmgInfo; }
std::vector<std::string>* _CarPDmg_pJournal = nullptr;

// Stored big-endian, as the graphics library reads palettes.
u16 Get(const u16* p) {
  const u8* b = reinterpret_cast<const u8*>(p);
  return u16(b[0] << 8 | b[1]);
}
void Put(u16* p, u16 v) {
  u8* b = reinterpret_cast<u8*>(p);
  b[0] = u8(v >> 8), b[1] = u8(v);
}

// The palette of the car's decal slot; null for a car without one.
u16* PaletteOf(s32 car) {
  const Car_t* c = car >= 0 && car < CAR_MAX ? CarGetByIndex(car) : nullptr;
  // This one comparison also turns away a car whose slot is CAROBJ_NO_SLOT (65535), because Init
  // caps the count at 44.
  if (!c || !P().pData || c->render.uPaletteSlot >= P().uNumPalettes) return nullptr;
  return P().pData + size_t(c->render.uPaletteSlot) * CARPDMG_ENTRIES;
}

// A row is 512 bytes and the block starts 32-byte aligned, so a row's flush covers whole cache
// lines and none of its neighbour's.
void Flush(u16* pal) { DCFlushRange(pal, CARPDMG_ENTRIES * sizeof(u16)); }

// Entry ranges are kept inside the palette; false when nothing is left.
bool Range(s32* first, s32* last) {
  // For example -3..300 becomes 0..255, while 300..400 ends up as 300..255 and is reported empty.
  if (*first < 0) *first = 0;
  if (*last > s32(CARPDMG_ENTRIES) - 1) *last = s32(CARPDMG_ENTRIES) - 1;
  return *first <= *last;
}

void Note(const char* name, const char* args) {
  if (_CarPDmg_pJournal) _CarPDmg_pJournal->push_back(std::string(name) + " " + args);
}
}  // namespace

void LLCarPDmgInit(u32 numSlots, const TMTexLib_t* tireMark) {
  LLCarPDmgShutdown();
  if (numSlots > u32(CAROBJ_MAX_CARS)) numSlots = u32(CAROBJ_MAX_CARS);
  // Zeroed first, so a missing or short file palette leaves clear entries instead of those of an
  // earlier set-up.
  std::memset(P().auSource, 0, sizeof P().auSource);
  u32 size = 0;
  const void* pal = tireMark && tireMark->nCluts > 0 && tireMark->pCluts
                        ? TMTextureGetRawPalData(&tireMark->pCluts[0], &size)
                        : nullptr;
  if (pal) std::memcpy(P().auSource, pal, size < sizeof P().auSource ? size : sizeof P().auSource);
  if (!numSlots) return;
  const u32 bytes = numSlots * CARPDMG_ENTRIES * sizeof(u16);
  P().pData = static_cast<u16*>(MemHAllocMem(MEM_HEAP_MAIN, bytes, MEM_FLAG_ALIGN32, 0));
  P().pCluts = static_cast<TMClut_t*>(MemHAllocMem(MEM_HEAP_MAIN, numSlots * sizeof(TMClut_t), 0, 0));
  // Shutdown releases whichever of the two blocks was obtained. The count is set after this test,
  // so a failed set-up leaves it at 0.
  if (!P().pData || !P().pCluts) {
    LLCarPDmgShutdown();
    return;
  }
  P().uNumPalettes = numSlots;
  for (u32 k = 0; k < numSlots; ++k) {
    u16* row = P().pData + size_t(k) * CARPDMG_ENTRIES;
    // Slots start clean: the source's intensities with every alpha 0, so a
    // car drawn before its own init shows no marks.
    for (u32 i = 0; i < CARPDMG_ENTRIES; ++i) Put(&row[i], u16(Get(&P().auSource[i]) & 0xFF));
    TMTextureClutNew(&P().pCluts[k], row, GX_TL_IA8, CARPDMG_ENTRIES, CARPDMG_ENTRIES * sizeof(u16));
  }
}

void LLCarPDmgShutdown() {
  MemFree(P().pCluts);
  MemFree(P().pData);
  P().pCluts = nullptr;
  P().pData = nullptr;
  P().uNumPalettes = 0;
}

void LLCarPDmgBindClutToMat(u32 slot, const char* texName, TMMaterial_t* mat) {
  if (!mat || slot >= P().uNumPalettes) return;
  // The bind names no material and works on the selected one, so the selection has to come first;
  // it is dropped again afterwards.
  TMMaterialSelect(mat);
  TMMaterialBindClut(texName, &P().pCluts[slot]);
  TMMaterialSelect(nullptr);
}

void LLCarPDmgApplyPaletteDamage(s32 car, s32 first, s32 last, f32 amount, u8 mode) {
  if (_CarPDmg_pJournal) {
    char arg[64];
    std::snprintf(arg, sizeof arg, "%d %d %d %.4f %u", int(car), int(first), int(last), double(amount), unsigned(mode));
    Note("LLCarPDmgApplyPaletteDamage", arg);
  }
  u16* pal = PaletteOf(car);
  if (!pal || !Range(&first, &last)) return;
  for (s32 i = first; i <= last; ++i) {
    // The source alpha of the entry, which is the full strength this mark can reach in mode 0.
    const s32 o = Get(&P().auSource[i]) >> 8;
    const u16 e = Get(&pal[i]);
    s32 c = e >> 8;
    if (mode == 0) {
      // Adds a share of the source alpha to the present one. With source 200, present 160 and
      // amount 0.25 the sum is 210, held to 200. The product is truncated, so amount 0.004 on 200
      // adds nothing. A negative amount fades the mark, down to 0.
      c += s32(amount * f32(o));
      if (c > o) c = o;
      if (c < 0) c = 0;
    } else {
      // Sets the alpha outright, whatever it was before. Mode 128 on source 200 gives 100 + 1 =
      // 101; the largest case, 255 on 255, gives 255 and still fits the byte.
      c = s32(mode) * o / 256 + 1;
    }
    Put(&pal[i], u16(u32(c) << 8 | (e & 0xFF)));
  }
  Flush(pal);
}

void LLCarPDmgResetPaletteDamage(s32 car, s32 first, s32 last) {
  if (_CarPDmg_pJournal) {
    char arg[48];
    std::snprintf(arg, sizeof arg, "%d %d %d", int(car), int(first), int(last));
    Note("LLCarPDmgResetPaletteDamage", arg);
  }
  u16* pal = PaletteOf(car);
  if (!pal || !Range(&first, &last)) return;
  for (s32 i = first; i <= last; ++i) Put(&pal[i], u16(Get(&pal[i]) & 0xFF));
  Flush(pal);
}

void LLCarPDmgResetPaletteEntries(s32 car) {
  u16* pal = PaletteOf(car);
  if (!pal) return;
  // Same masking as the ranged reset, but over the whole row and without a journal note.
  for (u32 i = 0; i < CARPDMG_ENTRIES; ++i) Put(&pal[i], u16(Get(&pal[i]) & 0xFF));
  Flush(pal);
}

void LLCarPDmgCopySlot(u32 from, u32 to) {
  // Equal slots are turned away too, since memcpy may not be given overlapping ranges.
  if (from >= P().uNumPalettes || to >= P().uNumPalettes || from == to) return;
  u16* dst = P().pData + size_t(to) * CARPDMG_ENTRIES;
  // Just the entries move. The target's CLUT still points at its own row, so materials bound to it
  // need no new bind.
  std::memcpy(dst, P().pData + size_t(from) * CARPDMG_ENTRIES, CARPDMG_ENTRIES * sizeof(u16));
  Flush(dst);
}

u16 LLCarPDmgGetEntry(u32 slot, u32 entry) {
  if (slot >= P().uNumPalettes || entry >= CARPDMG_ENTRIES) return 0;
  return Get(&P().pData[size_t(slot) * CARPDMG_ENTRIES + entry]);
}
TMClut_t* LLCarPDmgGetClut(u32 slot) { return slot < P().uNumPalettes ? &P().pCluts[slot] : nullptr; }

// The journal is borrowed, so it must outlive its use here; null stops the notes.
void LLCarPDmgSetJournal(std::vector<std::string>* journal) { _CarPDmg_pJournal = journal; }
