// The player's created driver (driver 4321): the appearance record per
// series, the four uniform colours, the recoloured uniform texture the
// front-end figure and the victory lane wear, the create-a-driver screen
// (handler 64) and the four name keyboards.
#pragma once
#include "platform/types.h"

struct ResFileT;
struct TexMatTypeHdr_t;

inline constexpr s32 kCreatedDriverId = 4321;
inline constexpr s32 kCADFallbackSeries = 3;
// Texture resources of the uniform in the character texture file.
inline constexpr u32 kCADUniformOverlayRes = 35, kCADUniformBaseRes = 36, kCADFirstUniformRes = 37;
inline constexpr u32 kCADUniforms = 10;
// The uniform id every figure wears outside a career.
inline constexpr u8 kCADNonCareerUniform = 4;

// The appearance record; the second is the career's.
struct CADInfoT {
  u32 series;
  u32 colors[4];  // combined user colours, alpha 255
  char firstName[15];
  char lastName[15];
  char city[20];
  char teamName[30];
  u8 bytes[3];  // 'WDAC', 'ADAC' (the biography number), 'SDAC'
  u8 seriesByte;
  u8 face;
  u8 head;
  u8 bodySize;
  u8 hat;
  u8 gdacByte;
  u8 uniform;
  u8 shades;
  u8 seriesSet;
  u8 defaultSeries;
};

CADInfoT* _CreateADriverGetInfo();
// Forgets both records and the prologue flag (a new game, or a test).
void CreateADriverReset();

void CreateADriverSetSeries(s32 series);
s32 CreateADriverGetSeries();
void CreateADriverRefreshColors();
void CreateADriverRefreshColorsByDriverID(s32 driverId);
void CreateADriverSetPrologueColorUsage(u8 on);
u8 CreateADriverGetPrologueColorUsage();
// The four uniform colours of the current record.
const u32* CreateADriverGetColors();

u8 CreateADriverGetFaceID();
u8 CreateADriverGetHead();
u8 CreateADriverGetBodySize();
u8 CreateADriverGetFrontendHat();
u8 CreateADriverGetBackendHat();
u8 CreateADriverGetShades();
u8 CreateADriverGetUniformID();
u32 CreateADriverGetBackendModelResID();

// Recolours every palette of a uniform texture with the record's colours by
// the uniform's resource id.
void _CreateADriverUpdatePalette(TexMatTypeHdr_t* texture, u32 resource);
// Builds the uniform of resource *resource (37..46) on the base (36) and
// the overlay (35) of file; *resource becomes 36 and the loaded base is
// returned (the caller unloads 36). A uniform past the file gives the base
// with the overlay alone; null when the base is missing.
TexMatTypeHdr_t* CreateADriverUpdateUniform(ResFileT* file, u32* resource);

// The keyboards' ids and their rules.
inline constexpr u32 kNameKeyboardFirst = 29099008, kNameKeyboardCity = 29099009, kNameKeyboardTeam = 29099010,
                     kNameKeyboardLast = 29099011;
inline constexpr u32 kNameKeyboardMinChars = 3;
void RegisterNameKeyboard();
void UnregisterNameKeyboard();
