// The victory lane's characters (object type 6): the shown driver, his
// crew chief and crew, a rival and another driver, dressed in the winning
// team's colours; the opcodes that swap their parts and show or hide them.
#pragma once
#include "Source/Common/Resource/res.h"
#include "game/render/motobj.h"
#include "game/render/pitcrew.h"
#include "game/render/victorylane.h"
#include "platform/types.h"

constexpr u32 VLCREW_OBJTYPE = 6;
constexpr u32 VLCREW_NUM = 12;
constexpr u32 VLCREW_UNIFORM_RECOLOURED = 785;
constexpr u32 VLCREW_MODEL = 244;
constexpr u32 VLCREW_SKELETON = 241;
constexpr u32 VLRACEGIRL_SKELETON = 242;

struct VLCrewParm_t {
  u32 uTag;
  Vec3_t Pos;
  u8 uType;
  u8 uHat;
  u8 uBody;
};
extern const VLCrewParm_t _VL_CrewParms[VLCREW_NUM];
extern const u8 _VLCrewBodyTypes[3];
extern const u8 _VLCrewHatTypes[4];
// Crew head textures in "chartex.dat" by crew type (0 none: the type's head
// is not from that file).
u32 VLCrewHeadTexture(u32 type);

struct VLCrewInitParm_t {
  MotObjColorInfo_t CrewColors, RivalColors, OtherColors;
  u32 uCrewUniform, uDriverHead, uDriverModel;
  u32 uRivalUniform, uRivalHead, uRivalModel;
  u32 uOtherUniform, uOtherHead, uOtherModel;
  // The shown driver is the created driver: his face (uDriverHead) and suit
  // (uCrewUniform) are texture-file ids, his parts the module's.
  u8 bCreated;
  VLCreatedLooks_t Created;
};

// The character object: a motion object, its crew record and shadow height.
struct VLCrewObj_t {
  MotObj_t Mot;
  u32 uTag;
  u8 uType;
  f32 fShadowHeight;
};

// 0 when type 6 was already registered (refused and logged).
u8 VLCrewAddObjType(ObjListHdr_t* list, const VLCrewInitParm_t* parm);
void VLCrewDelObjType();
u8 VLCrewOwnsType();
// The palettes' entries 32-63 take colour 1 and 0-31 colour 2 (RGB 0..1).
// Only palettes that exist are touched; the number recoloured.
u32 LLVLCrewSetTeamPaletteColors(void* texLib, const f32* color1, const f32* color2);
// Whether a uniform id is recoloured: the crew's 785, the rival's
// 980..1025, the other driver's 975.
u8 VLCrewUniformRecoloured(u32 who, u32 id);
// A texture entry of a resource file loaded as a library (a uniform, a
// head, a prop's textures).
struct VLTexLib_t {
  ResFileT* pFile = nullptr;
  u32 uId = 0;
  TMTexLib_t Lib{};
  bool bLoaded = false;
};
// False (logged, nothing held) when the entry is missing or no texture file.
bool VLLoadTexLib(VLTexLib_t& t, ResFileT* file, u32 id);
void VLFreeTexLib(VLTexLib_t& t);
// What the crew loaded: the three uniforms, the palettes recoloured over
// them, the crew heads by type, the three drivers' heads.
struct VLCrewLoadInfo_t {
  u8 bCrewUniform, bRivalUniform, bOtherUniform;
  u32 uRecoloured;
  u32 uTypeHeads;
  u8 bDriverHead, bRivalHead, bOtherHead;
  u8 bCrewMaterials;
};
VLCrewLoadInfo_t VLCrewGetLoadInfo();
// The crew uniform's library (the hat prop dresses from it); null when none.
TMTexLib_t* LLVLCrewObjGetCrewHatTexInfo();
// The texture a member's face (0), hair (1), shades (2) or visor (3)
// material draws with, dressed as the member's draw dresses it.
const TMTexture_t* VLCrewBoundTexture(const VLCrewObj_t* o, u32 which);
// The crew opcodes' node variants.
u8 VLCrewHandItemVariant(u32 arg);
u8 VLCrewHatVariant(u32 arg);
// One frame of a member's opcode events (nodes 5, 8, 9; hide, show).
void VLProcessCrewOpcodes(VLCrewObj_t* o);
// The ceremony's actors and props begin, end and animate alike: begin starts
// state 0 (drawn and animated when a sequence player owns it), end stops both
// channels, animate advances and composites while the animate bit is set
// (false when it is not).
void VLMotBegin(MotObj_t* m);
void VLMotEnd(MotObj_t* m);
bool VLMotAnimate(MotObj_t* m, s32 ticks);
// Begin, end, process (object functions 0, 1, 2) and draw (3).
s32 VLCrewBegin(ObjHdr_t* obj, s32 ticks);
s32 VLCrewEnd(ObjHdr_t* obj, s32 ticks);
s32 VLCrewProcess(ObjHdr_t* obj, s32 ticks);
s32 VLCrewDraw(ObjHdr_t* obj, s32 ticks);
