// Pit banners: the team banner of every pit stall and the three pit-box
// props painted in that team's colours. The game side collects the field's
// banner parameters from the database; the low level loads the banner
// libraries and tints the box palettes of tk_pbnr.dat, and binds a material
// to each stall's instances of the track model.
#pragma once
#include "platform/types.h"

struct TMMaterial_t;
struct ResFileT;

// Stalls with a banner and props (the 44th, the pace car's, has none).
inline constexpr s32 kPitBnrStalls = 43;
// Palettes of "PITBOX": one per stall and the generic one; entries 0-31
// take the primary colour, 32-63 the secondary.
inline constexpr u32 kPitBnrPalettes = 44;
inline constexpr u32 kPitBnrPrimaryEntries = 32;
inline constexpr u32 kPitBnrTintedEntries = 64;
// tk_pbnr.dat: the box texture file, the generic banner, then banner k at k + 2.
inline constexpr u32 kPitBnrBoxEntry = 0;
inline constexpr u32 kPitBnrGenericEntry = 1;
inline constexpr u32 kPitBnrFirstBanner = 2;
// Track-model instance ids: the banner of stall s is id s; the boxes are
// ids 43 + s, 86 + s and 129 + s.
inline constexpr s32 kPitBnrBoxGroups = 3;

struct PitBnrParm_t {
  u32 uCarId;
  s16 sBanner;        // k >= 0 banner k, -1 generic, v <= -2 custom banner ~v
  u8 aPrimary[3];
  u8 aSecondary[3];
  s8 cScheme;         // the database's byte, -2 when not set
  u8 pad[3];
};
static_assert(sizeof(PitBnrParm_t) == 16);

extern PitBnrParm_t _PitBnr_PitBnrParms[kPitBnrStalls];
extern s32 _PitBnr_NumPitBnrParms;

// Every entry generic with no byte, none filled.
void PitBnrResetParms();
// The three database steps: banners of the field, their colours, then
// further teams until every stall has one.
void PitBnrGetTexturesFromDB();
void PitBnrGetColorsFromDB();
void PitBnrFillFromDB();

// ---- low level ----------------------------------------------------------------------------
// Opens tk_pbnr.dat (its handle, null when missing) and creates the materials.
ResFileT* LLPitBnrInit();
void LLPitBnrShutdown();
// Banner libraries, then the tinted box palettes.
void LLPitBnrLoad(const PitBnrParm_t* parms, s32 count);
// The same from file entries already in memory (entry i at images[i]; the
// caller keeps them); for tests and tools.
void LLPitBnrLoadImages(const PitBnrParm_t* parms, s32 count, void* const* images, const u32* sizes, u32 numImages);
void LLPitBnrPatch(const PitBnrParm_t* parms, s32 count);
void LLPitBnrSetupCustomBanners(const PitBnrParm_t* parms, s32 count);
// Multiplies palette entries first..last of a split palette (two 16-bit
// planes, green-red then alpha-blue) by a colour; alpha stays.
void LLPitBnrTintPalette(void* data, u32 size, u32 first, u32 last, const u8 rgb[3]);
// The file entry loaded for a stall's banner (-1 none), and the materials
// (null outside the range or before init).
s32 LLPitBnrGetBannerEntry(s32 stall);
TMMaterial_t* LLPitBnrGetBannerMaterial(s32 stall);
TMMaterial_t* LLPitBnrGetBoxMaterial(s32 stall);
TMMaterial_t* LLPitBnrGetGenericBannerMaterial();
TMMaterial_t* LLPitBnrGetGenericBoxMaterial();
// The material last given to an instance id (0..171), null none.
TMMaterial_t* LLPitBnrGetInstanceMaterial(s32 id);
// Banner file entries read by the last load, in the order read.
u32 LLPitBnrGetReadOrder(u32* entries, u32 max);
