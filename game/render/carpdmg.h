// Palette damage: each decal slot's own copy of the tire-mark palette, whose
// entry alphas raise the scrapes, tyre marks and grime of one car.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

struct TMClut_t;
struct TMMaterial_t;
struct TMTexLib_t;

inline constexpr u32 CARPDMG_ENTRIES = 256;

struct LLCarPDmgInfo_t {
  u32 uNumPalettes;            // one per decal slot
  TMClut_t* pCluts;            // main heap
  u16* pData;                  // 256 entries a slot, big-endian (alpha << 8) | intensity
  u16 auSource[CARPDMG_ENTRIES];  // the file's palette, same layout
};
extern LLCarPDmgInfo_t LLCarPDmgInfo;

// Keeps the first palette of the tire-mark library as the source and gives
// every slot a copy with its alphas at 0 (a library without one gives clear
// entries).
void LLCarPDmgInit(u32 numSlots, const TMTexLib_t* tireMark);
void LLCarPDmgShutdown();
// Binds slot's palette under the texture name into a material.
void LLCarPDmgBindClutToMat(u32 slot, const char* texName, TMMaterial_t* mat);
// Every entry's alpha of the car's palette to 0, intensities kept.
void LLCarPDmgResetPaletteEntries(s32 car);
// Copies one slot's palette over another's (the victory lane keeps the
// winner's slot as slot 0).
void LLCarPDmgCopySlot(u32 from, u32 to);
// Entry of a slot's palette as (alpha << 8) | intensity; 0 outside.
u16 LLCarPDmgGetEntry(u32 slot, u32 entry);
TMClut_t* LLCarPDmgGetClut(u32 slot);
// Tests: every raise and reset is noted as "name args" while a journal is set.
void LLCarPDmgSetJournal(std::vector<std::string>* journal);
