// Animated textures: sprite sheets whose frames are cells of a grid, loaded
// from resources, bound to the pipeline, with the coordinates of a frame.
#pragma once
#include "Source/Common/Texture/texture.h"
#include "Source/Common/vector/vector.h"
#include "platform/gx.h"
#include "platform/types.h"

struct ResFileT;

// The head of an animated-texture resource (44 bytes, big-endian), the texture
// file following at pTexture bytes from it.
struct AnimTexParms {
  char name[32];
  u8 animated;
  u8 relocated;
  u16 totalFrames;
  u16 frameRows;
  u16 frameCols;
  u32 pTexture;  // offset from this record; an address once relocated
};
static_assert(sizeof(AnimTexParms) == 44);

struct LLAnimTexFrame_t {
  Vec2_t TopLeft;
  Vec2_t BottomRight;
};
struct LLAnimTexBindInfo_t {
  GXTexObj TexObj;
  GXTlutObj TlutObj;
  LLAnimTexFrame_t* pFrames;
};
struct AnimTexObj_t {
  char name[32];
  u32 resId;
  u32 texResName;
  GlibTexture_t texture;
  u8 animated;
  u8 isBound;
  u16 totalFrames;
  u16 frameRows;
  u16 frameCols;
  Vec2_t initUV[4];
  f32 offsetU;
  f32 offsetV;
  LLAnimTexBindInfo_t LLTexBindInfo;
};
struct AnimTexLibInitParms_t {
  u16 maxNumNodes;
};
struct AnimTexLibState {
  u8 isInit;
  u16 numNodes;
  u16 maxNumNodes;
  AnimTexObj_t** pTexArray;
  AnimTexObj_t* pTexMemBlock;
};
struct AnimTexRes {
  ResFileT* resFile;
  u32 resIndex;
};
struct AnimExternRes {
  void* pTextureHdr;
};

u32 AnimTexLibInit(const AnimTexLibInitParms_t* parms);
void AnimTexLibShutdown();
const AnimTexLibState* AnimTexLibGetState();
// Loads and adds a resource; with unloadRAM the resource is unloaded again
// (the object keeps its own image). Null when the library is full, the
// resource does not load or its texture cannot be made.
AnimTexObj_t* AnimTexObjAddRes(const AnimTexRes* pResInfo, u8 unloadRAM);
// Adds a resource image of Size bytes already in memory. The image stays
// bound whatever unloadRAM says. Null when the library is full or the
// parameters or texture are damaged.
AnimTexObj_t* AnimTexObjAddExtern(AnimTexParms* pParms, u32 Size, AnimExternRes* pResInfo, u8 unloadRAM);
void AnimTexObjDelete(AnimTexObj_t* pAnimTex);
AnimTexObj_t* AnimTexGetByName(const char* name);
void AnimTexBindTexture(AnimTexObj_t* pAnimTex);
void AnimTexUnbindTexture(AnimTexObj_t* pAnimTex);
void AnimTexGenUVsWithOffset(const AnimTexObj_t* at, u32 currTime, u32 offset, u32 playSpeed, Vec2_t UVcoords[4]);
