// Host stand-in for the console's graphics library: the processor half.
//
// Calls take effect when they are made, on the calling (main) thread: state
// is kept here, vertices are decoded, transformed, lit and given their
// texture coordinates here, and each primitive goes to the back end
// (platform/gx_backend.h) with the fragment state. A graphics breakpoint
// holds every later command until the retrace handler releases it.
//
// Vertex and matrix arrays are read in host byte order (the processor wrote
// them); display lists, their inline vertices and texels are the console's
// big-endian streams and layouts. Every fetch from a list, an array or a
// texture must lie inside the console memory map (platform/memmap.h);
// anything else is refused and counted (GXGetStats).
#pragma once
#include "platform/types.h"
#include "platform/vi.h"

// ---- basic types ----------------------------------------------------------
using GXBool = u8;
inline constexpr GXBool GX_FALSE = 0;
inline constexpr GXBool GX_TRUE = 1;
inline constexpr GXBool GX_ENABLE = 1;
inline constexpr GXBool GX_DISABLE = 0;

struct GXColor {
  u8 r, g, b, a;
};
struct GXColorS10 {
  s16 r, g, b, a;
};

using Mtx = f32[3][4];
using Mtx44 = f32[4][4];
using Mtx23 = f32[2][3];
using ROMtx = f32[4][3];

// The render mode record is the video interface's.
using GXRenderModeObj = VIRenderMode;

// ---- render modes ------------------------------------------------------------
extern GXRenderModeObj GXNtsc240Ds;
extern GXRenderModeObj GXNtsc240DsAa;
extern GXRenderModeObj GXNtsc240Int;
extern GXRenderModeObj GXNtsc240IntAa;
extern GXRenderModeObj GXNtsc480IntDf;
extern GXRenderModeObj GXNtsc480Int;
extern GXRenderModeObj GXNtsc480IntAa;
extern GXRenderModeObj GXNtsc480Prog;

// Copies a mode, shrinking the picture by hor pixels at each side and ver
// lines at top and bottom (frame buffers shrink, the origin moves in).
void GXAdjustForOverscan(const GXRenderModeObj* in, GXRenderModeObj* out, u16 hor, u16 ver);

// ---- FIFO, flush and synchronisation ----------------------------------------------
struct GXFifoObj {
  u8* base;
  u32 size;
  u32 writeOffset;  // advances as commands are issued (32 bytes each)
};
using GXDrawDoneCallback = void (*)();
using GXBreakPtCallback = void (*)();

// Starts the library on a FIFO of size bytes at base: every state to its
// start value, the recording back end unless another one is installed.
GXFifoObj* GXInit(void* base, u32 size);
GXFifoObj* GXGetCPUFifo();
GXFifoObj* GXGetGPFifo();
void GXGetFifoPtrs(const GXFifoObj* fifo, void** readPtr, void** writePtr);
void GXFlush();
// Commands run at submission: the waits return at once, unless a breakpoint
// is armed, when they wait for the retrace that releases it.
void GXDrawDone();
void GXSetDrawDone();
void GXWaitDrawDone();
GXDrawDoneCallback GXSetDrawDoneCallback(GXDrawDoneCallback cb);
void GXPixModeSync();
void GXTexModeSync();
void GXAbortFrame();
// Arms a breakpoint at a FIFO write position: later commands wait until
// GXDisableBreakPt (the retrace handler) releases it.
void GXEnableBreakPt(void* breakPt);
void GXDisableBreakPt();
GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback cb);
void GXInvalidateVtxCache();
void GXInvalidateTexAll();
// Write-gather pipe: the host writes straight to memory, so the redirect
// hands back the destination itself.
void* GXRedirectWriteGatherPipe(void* ptr);
void GXRestoreWriteGatherPipe();
// Host only. While on, commands may come from any thread, one at a time (a
// retrace handler draws while the main thread loads): the back end holds
// nothing bound to a thread between commands. Off gives the commands back to
// whichever thread calls next.
void PlatGXDrawFromAnyThread(GXBool on);
// False when nothing turns draws into pictures (a run without --dump or a
// window): draws are only counted, so a frame's world need not be drawn.
GXBool PlatGXDrawsPictures();

// ---- attributes, descriptors and formats --------------------------------------------
enum GXAttr : u32 {
  GX_VA_PNMTXIDX = 0,
  GX_VA_TEX0MTXIDX = 1, GX_VA_TEX1MTXIDX, GX_VA_TEX2MTXIDX, GX_VA_TEX3MTXIDX,
  GX_VA_TEX4MTXIDX, GX_VA_TEX5MTXIDX, GX_VA_TEX6MTXIDX, GX_VA_TEX7MTXIDX,
  GX_VA_POS = 9,
  GX_VA_NRM = 10,
  GX_VA_CLR0 = 11,
  GX_VA_CLR1 = 12,
  GX_VA_TEX0 = 13, GX_VA_TEX1, GX_VA_TEX2, GX_VA_TEX3, GX_VA_TEX4, GX_VA_TEX5, GX_VA_TEX6, GX_VA_TEX7,
  GX_POS_MTX_ARRAY = 21,
  GX_NRM_MTX_ARRAY = 22,
  GX_TEX_MTX_ARRAY = 23,
  GX_LIGHT_ARRAY = 24,
  GX_VA_NBT = 25,
  GX_VA_MAX_ATTR = 26,
  GX_VA_NULL = 0xFF,
};
enum GXAttrType : u32 { GX_NONE = 0, GX_DIRECT = 1, GX_INDEX8 = 2, GX_INDEX16 = 3 };
enum GXCompCnt : u32 {
  GX_POS_XY = 0, GX_POS_XYZ = 1,
  GX_NRM_XYZ = 0, GX_NRM_NBT = 1, GX_NRM_NBT3 = 2,
  GX_CLR_RGB = 0, GX_CLR_RGBA = 1,
  GX_TEX_S = 0, GX_TEX_ST = 1,
};
enum GXCompType : u32 {
  GX_U8 = 0, GX_S8 = 1, GX_U16 = 2, GX_S16 = 3, GX_F32 = 4,
  GX_RGB565 = 0, GX_RGB8 = 1, GX_RGBX8 = 2, GX_RGBA4 = 3, GX_RGBA6 = 4, GX_RGBA8 = 5,
};
enum GXVtxFmt : u32 { GX_VTXFMT0 = 0, GX_VTXFMT1, GX_VTXFMT2, GX_VTXFMT3, GX_VTXFMT4, GX_VTXFMT5, GX_VTXFMT6, GX_VTXFMT7, GX_MAX_VTXFMT };

struct GXVtxDescList {
  GXAttr attr;
  GXAttrType type;
};
struct GXVtxAttrFmtList {
  GXAttr attr;
  GXCompCnt cnt;
  GXCompType type;
  u8 frac;
};

void GXClearVtxDesc();
void GXSetVtxDesc(GXAttr attr, GXAttrType type);
// List ends at an entry with attr GX_VA_NULL.
void GXSetVtxDescv(const GXVtxDescList* list);
void GXGetVtxDesc(GXAttr attr, GXAttrType* type);
void GXSetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt cnt, GXCompType type, u8 frac);
void GXSetVtxAttrFmtv(GXVtxFmt fmt, const GXVtxAttrFmtList* list);
void GXGetVtxAttrFmt(GXVtxFmt fmt, GXAttr attr, GXCompCnt* cnt, GXCompType* type, u8* frac);
void GXSetArray(GXAttr attr, const void* base, u8 stride);

// ---- primitives and immediate vertices ----------------------------------------------
enum GXPrimitive : u32 {
  GX_QUADS = 0x80,
  GX_TRIANGLES = 0x90,
  GX_TRIANGLESTRIP = 0x98,
  GX_TRIANGLEFAN = 0xA0,
  GX_LINES = 0xA8,
  GX_LINESTRIP = 0xB0,
  GX_POINTS = 0xB8,
};
// Display-list command bytes besides the primitives (primitive | format).
enum : u8 {
  GX_NOP = 0x00,
  GX_LOAD_INDX_A = 0x20,  // indexed position-matrix load
  GX_LOAD_INDX_B = 0x28,  // indexed normal-matrix load
};

// Begins nverts vertices of a primitive in a vertex format; the vertex calls
// that follow supply each vertex's attributes in attribute order.
void GXBegin(GXPrimitive type, GXVtxFmt fmt, u16 nverts);
void GXEnd();
void GXPosition3f32(f32 x, f32 y, f32 z);
void GXPosition3s16(s16 x, s16 y, s16 z);
void GXPosition3u16(u16 x, u16 y, u16 z);
void GXPosition3s8(s8 x, s8 y, s8 z);
void GXPosition3u8(u8 x, u8 y, u8 z);
void GXPosition2f32(f32 x, f32 y);
void GXPosition2s16(s16 x, s16 y);
void GXPosition2u16(u16 x, u16 y);
void GXPosition2s8(s8 x, s8 y);
void GXPosition2u8(u8 x, u8 y);
void GXPosition1x16(u16 index);
void GXPosition1x8(u8 index);
void GXNormal3f32(f32 x, f32 y, f32 z);
void GXNormal3s16(s16 x, s16 y, s16 z);
void GXNormal3s8(s8 x, s8 y, s8 z);
void GXNormal1x16(u16 index);
void GXNormal1x8(u8 index);
void GXColor4u8(u8 r, u8 g, u8 b, u8 a);
void GXColor3u8(u8 r, u8 g, u8 b);
void GXColor1u32(u32 rgba);
void GXColor1u16(u16 packed);
void GXColor1x16(u16 index);
void GXColor1x8(u8 index);
void GXTexCoord2f32(f32 s, f32 t);
void GXTexCoord2s16(s16 s, s16 t);
void GXTexCoord2u16(u16 s, u16 t);
void GXTexCoord2s8(s8 s, s8 t);
void GXTexCoord2u8(u8 s, u8 t);
void GXTexCoord1f32(f32 s);
void GXTexCoord1s16(s16 s);
void GXTexCoord1x16(u16 index);
void GXTexCoord1x8(u8 index);
void GXMatrixIndex1u8(u8 index);

// ---- display lists ------------------------------------------------------------------
// Records primitives (GXBegin..GXEnd) into a 32-byte aligned buffer instead of
// drawing them; other calls made meanwhile take effect at once.
void GXBeginDisplayList(void* list, u32 size);
// Pads to 32 bytes and returns the length, or 0 when the buffer overflowed.
u32 GXEndDisplayList();
// Runs a list of nbytes (a multiple of 32); nothing beyond nbytes is read.
void GXCallDisplayList(const void* list, u32 nbytes);

// ---- transform: viewport, scissor, projection, matrices --------------------------------
enum GXProjectionType : u32 { GX_PERSPECTIVE = 0, GX_ORTHOGRAPHIC = 1 };
enum GXPosNrmMtx : u32 {
  GX_PNMTX0 = 0, GX_PNMTX1 = 3, GX_PNMTX2 = 6, GX_PNMTX3 = 9, GX_PNMTX4 = 12,
  GX_PNMTX5 = 15, GX_PNMTX6 = 18, GX_PNMTX7 = 21, GX_PNMTX8 = 24, GX_PNMTX9 = 27,
};
enum GXTexMtx : u32 {
  GX_TEXMTX0 = 30, GX_TEXMTX1 = 33, GX_TEXMTX2 = 36, GX_TEXMTX3 = 39, GX_TEXMTX4 = 42,
  GX_TEXMTX5 = 45, GX_TEXMTX6 = 48, GX_TEXMTX7 = 51, GX_TEXMTX8 = 54, GX_TEXMTX9 = 57,
  GX_IDENTITY = 60,
};
enum GXPTTexMtx : u32 {
  GX_PTTEXMTX0 = 64, GX_PTTEXMTX1 = 67, GX_PTTEXMTX2 = 70, GX_PTTEXMTX3 = 73, GX_PTTEXMTX4 = 76,
  GX_PTTEXMTX5 = 79, GX_PTTEXMTX6 = 82, GX_PTTEXMTX7 = 85, GX_PTTEXMTX8 = 88, GX_PTTEXMTX9 = 91,
  GX_PTTEXMTX10 = 94, GX_PTTEXMTX11 = 97, GX_PTTEXMTX12 = 100, GX_PTTEXMTX13 = 103,
  GX_PTTEXMTX14 = 106, GX_PTTEXMTX15 = 109, GX_PTTEXMTX16 = 112, GX_PTTEXMTX17 = 115,
  GX_PTTEXMTX18 = 118, GX_PTTEXMTX19 = 121, GX_PTIDENTITY = 125,
};
enum GXTexMtxType : u32 { GX_MTX3x4 = 0, GX_MTX2x4 = 1 };

void GXSetViewport(f32 left, f32 top, f32 wd, f32 ht, f32 nearz, f32 farz);
// The field argument shifts the viewport half a line for field rendering,
// which the host does not emulate: same as GXSetViewport.
void GXSetViewportJitter(f32 left, f32 top, f32 wd, f32 ht, f32 nearz, f32 farz, u32 field);
void GXGetViewportv(f32* vp);  // x, y, width, height, near, far
void GXSetScissor(u32 left, u32 top, u32 wd, u32 ht);
void GXGetScissor(u32* left, u32* top, u32* wd, u32* ht);
void GXSetScissorBoxOffset(s32 xoff, s32 yoff);
void GXSetProjection(const f32 mtx[4][4], GXProjectionType type);
// type, then the six projection parameters.
void GXGetProjectionv(f32* p);
// Sets the projection from what GXGetProjectionv gave.
void GXSetProjectionv(const f32* p);
void GXLoadPosMtxImm(const f32 mtx[3][4], u32 id);
void GXLoadNrmMtxImm(const f32 mtx[3][4], u32 id);
void GXLoadNrmMtxImm3x3(const f32 mtx[3][3], u32 id);
void GXLoadTexMtxImm(const f32 mtx[][4], u32 id, GXTexMtxType type);
// Indexed loads read the matrix arrays set with GXSetArray.
void GXLoadPosMtxIndx(u16 index, u32 id);
void GXLoadNrmMtxIndx3x3(u16 index, u32 id);
void GXLoadTexMtxIndx(u16 index, u32 id, GXTexMtxType type);
void GXSetCurrentMtx(u32 id);
enum GXClipMode : u32 { GX_CLIP_ENABLE = 0, GX_CLIP_DISABLE = 1 };
void GXSetClipMode(GXClipMode mode);

// ---- lighting --------------------------------------------------------------------------
enum GXChannelID : u32 {
  GX_COLOR0 = 0, GX_COLOR1 = 1, GX_ALPHA0 = 2, GX_ALPHA1 = 3,
  GX_COLOR0A0 = 4, GX_COLOR1A1 = 5, GX_COLOR_ZERO = 6, GX_ALPHA_BUMP = 7, GX_ALPHA_BUMPN = 8,
  GX_COLOR_NULL = 0xFF,
};
enum GXColorSrc : u32 { GX_SRC_REG = 0, GX_SRC_VTX = 1 };
enum GXLightID : u32 {
  GX_LIGHT0 = 0x01, GX_LIGHT1 = 0x02, GX_LIGHT2 = 0x04, GX_LIGHT3 = 0x08,
  GX_LIGHT4 = 0x10, GX_LIGHT5 = 0x20, GX_LIGHT6 = 0x40, GX_LIGHT7 = 0x80,
  GX_LIGHT_NULL = 0,
};
enum GXDiffuseFn : u32 { GX_DF_NONE = 0, GX_DF_SIGN = 1, GX_DF_CLAMP = 2 };
enum GXAttnFn : u32 { GX_AF_SPEC = 0, GX_AF_SPOT = 1, GX_AF_NONE = 2 };
enum GXSpotFn : u32 { GX_SP_OFF = 0, GX_SP_FLAT, GX_SP_COS, GX_SP_COS2, GX_SP_SHARP, GX_SP_RING1, GX_SP_RING2 };
enum GXDistAttnFn : u32 { GX_DA_OFF = 0, GX_DA_GENTLE, GX_DA_MEDIUM, GX_DA_STEEP };

struct GXLightObj {
  GXColor color;
  f32 a0, a1, a2;  // angle attenuation
  f32 k0, k1, k2;  // distance attenuation
  f32 pos[3];
  f32 dir[3];      // spot direction, or the half-angle vector of a specular light
};

void GXSetNumChans(u8 n);
void GXSetChanCtrl(GXChannelID chan, GXBool enable, GXColorSrc ambSrc, GXColorSrc matSrc, u32 lightMask,
                   GXDiffuseFn diffFn, GXAttnFn attnFn);
void GXSetChanAmbColor(GXChannelID chan, GXColor color);
void GXSetChanMatColor(GXChannelID chan, GXColor color);
void GXInitLightPos(GXLightObj* lt, f32 x, f32 y, f32 z);
void GXInitLightDir(GXLightObj* lt, f32 nx, f32 ny, f32 nz);
void GXInitLightColor(GXLightObj* lt, GXColor color);
void GXInitLightAttn(GXLightObj* lt, f32 a0, f32 a1, f32 a2, f32 k0, f32 k1, f32 k2);
void GXInitLightAttnA(GXLightObj* lt, f32 a0, f32 a1, f32 a2);
void GXInitLightAttnK(GXLightObj* lt, f32 k0, f32 k1, f32 k2);
void GXInitLightSpot(GXLightObj* lt, f32 cutoff, GXSpotFn fn);
void GXInitLightDistAttn(GXLightObj* lt, f32 refDistance, f32 refBrightness, GXDistAttnFn fn);
// A specular light shining along (nx, ny, nz) in eye space, seen from the eye
// looking down -z; the half-angle variant takes the half-angle vector as given.
void GXInitSpecularDir(GXLightObj* lt, f32 nx, f32 ny, f32 nz);
void GXInitSpecularDirHA(GXLightObj* lt, f32 nx, f32 ny, f32 nz, f32 hx, f32 hy, f32 hz);
// Loads a light into the hardware light of that id (one GX_LIGHTn bit).
void GXLoadLightObjImm(const GXLightObj* lt, GXLightID light);

// ---- texture coordinate generation -------------------------------------------------------
enum GXTexCoordID : u32 {
  GX_TEXCOORD0 = 0, GX_TEXCOORD1, GX_TEXCOORD2, GX_TEXCOORD3,
  GX_TEXCOORD4, GX_TEXCOORD5, GX_TEXCOORD6, GX_TEXCOORD7,
  GX_MAX_TEXCOORD = 8, GX_TEXCOORD_NULL = 0xFF,
};
enum GXTexGenType : u32 {
  GX_TG_MTX3x4 = 0, GX_TG_MTX2x4 = 1,
  GX_TG_BUMP0 = 2, GX_TG_BUMP1, GX_TG_BUMP2, GX_TG_BUMP3, GX_TG_BUMP4, GX_TG_BUMP5, GX_TG_BUMP6, GX_TG_BUMP7,
  GX_TG_SRTG = 10,
};
enum GXTexGenSrc : u32 {
  GX_TG_POS = 0, GX_TG_NRM = 1, GX_TG_BINRM = 2, GX_TG_TANGENT = 3,
  GX_TG_TEX0 = 4, GX_TG_TEX1, GX_TG_TEX2, GX_TG_TEX3, GX_TG_TEX4, GX_TG_TEX5, GX_TG_TEX6, GX_TG_TEX7,
  GX_TG_TEXCOORD0 = 12, GX_TG_TEXCOORD1, GX_TG_TEXCOORD2, GX_TG_TEXCOORD3, GX_TG_TEXCOORD4,
  GX_TG_TEXCOORD5, GX_TG_TEXCOORD6,
  GX_TG_COLOR0 = 19, GX_TG_COLOR1 = 20,
};
void GXSetNumTexGens(u8 n);
void GXSetTexCoordGen2(GXTexCoordID dst, GXTexGenType func, GXTexGenSrc src, u32 mtx, GXBool normalize, u32 postMtx);
void GXSetTexCoordGen(GXTexCoordID dst, GXTexGenType func, GXTexGenSrc src, u32 mtx);

// ---- textures and palettes ---------------------------------------------------------------
enum GXTexFmt : u32 {
  GX_TF_I4 = 0, GX_TF_I8 = 1, GX_TF_IA4 = 2, GX_TF_IA8 = 3, GX_TF_RGB565 = 4, GX_TF_RGB5A3 = 5,
  GX_TF_RGBA8 = 6, GX_TF_CMPR = 14,
  // Copy-only and unused formats are drawn as the default (white) texture.
};
enum GXCITexFmt : u32 { GX_TF_C4 = 8, GX_TF_C8 = 9, GX_TF_C14X2 = 10 };
enum GXTlutFmt : u32 { GX_TL_IA8 = 0, GX_TL_RGB565 = 1, GX_TL_RGB5A3 = 2 };
enum GXTexWrapMode : u32 { GX_CLAMP = 0, GX_REPEAT = 1, GX_MIRROR = 2 };
enum GXTexFilter : u32 {
  GX_NEAR = 0, GX_LINEAR = 1, GX_NEAR_MIP_NEAR = 2, GX_LIN_MIP_NEAR = 3, GX_NEAR_MIP_LIN = 4, GX_LIN_MIP_LIN = 5,
};
enum GXAnisotropy : u32 { GX_ANISO_1 = 0, GX_ANISO_2 = 1, GX_ANISO_4 = 2 };
enum GXTexMapID : u32 {
  GX_TEXMAP0 = 0, GX_TEXMAP1, GX_TEXMAP2, GX_TEXMAP3, GX_TEXMAP4, GX_TEXMAP5, GX_TEXMAP6, GX_TEXMAP7,
  GX_MAX_TEXMAP = 8, GX_TEXMAP_NULL = 0xFF, GX_TEX_DISABLE = 0x100,
};
enum GXTlut : u32 {
  GX_TLUT0 = 0, GX_TLUT1, GX_TLUT2, GX_TLUT3, GX_TLUT4, GX_TLUT5, GX_TLUT6, GX_TLUT7, GX_TLUT8, GX_TLUT9,
  GX_TLUT10, GX_TLUT11, GX_TLUT12, GX_TLUT13, GX_TLUT14, GX_TLUT15, GX_MAX_TLUT = 16,
};

struct GXTexObj {
  const void* image;
  u16 width, height;
  u32 format;  // GXTexFmt or GXCITexFmt
  u8 wrapS, wrapT;
  u8 mipmap;
  u8 minFilter, magFilter;
  u8 edgeLod, biasClamp, maxAniso;
  f32 minLod, maxLod, lodBias;
  u32 tlut;  // palette slot of a colour-index texture
};
struct GXTlutObj {
  const void* lut;  // big-endian 16-bit entries
  u32 format;       // GXTlutFmt
  u16 numEntries;
};

void GXInitTexObj(GXTexObj* obj, const void* image, u16 width, u16 height, GXTexFmt format, GXTexWrapMode wrapS,
                  GXTexWrapMode wrapT, GXBool mipmap);
void GXInitTexObjCI(GXTexObj* obj, const void* image, u16 width, u16 height, GXCITexFmt format,
                    GXTexWrapMode wrapS, GXTexWrapMode wrapT, GXBool mipmap, u32 tlut);
void GXInitTexObjLOD(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt, f32 minLod, f32 maxLod, f32 lodBias,
                     GXBool biasClamp, GXBool doEdgeLod, GXAnisotropy maxAniso);
void GXInitTexObjData(GXTexObj* obj, const void* image);
void GXInitTexObjWrapMode(GXTexObj* obj, GXTexWrapMode s, GXTexWrapMode t);
void GXInitTexObjFilter(GXTexObj* obj, GXTexFilter minFilt, GXTexFilter magFilt);
void GXInitTexObjTlut(GXTexObj* obj, u32 tlut);
u16 GXGetTexObjWidth(const GXTexObj* obj);
u16 GXGetTexObjHeight(const GXTexObj* obj);
u32 GXGetTexObjFmt(const GXTexObj* obj);
const void* GXGetTexObjData(const GXTexObj* obj);
// Maps past GX_TEXMAP7 are ignored and counted.
void GXLoadTexObj(const GXTexObj* obj, GXTexMapID map);
void GXInitTlutObj(GXTlutObj* tlut, const void* lut, GXTlutFmt format, u16 numEntries);
// Copies the palette into slot name, as the hardware does at load time; slots
// past 15 are ignored and counted.
void GXLoadTlut(const GXTlutObj* tlut, u32 name);
// Bytes of a texture of that size and format with its tile padding, counting
// mip levels up to maxLod when mipmap is set.
u32 GXGetTexBufferSize(u16 width, u16 height, u32 format, GXBool mipmap, u8 maxLod);

// ---- frame-buffer copies ------------------------------------------------------------------
enum GXPixelFmt : u32 {
  GX_PF_RGB8_Z24 = 0, GX_PF_RGBA6_Z24 = 1, GX_PF_RGB565_Z16 = 2, GX_PF_Z24 = 3, GX_PF_Y8 = 4, GX_PF_U8 = 5,
  GX_PF_V8 = 6, GX_PF_YUV420 = 7,
};
enum GXZFmt16 : u32 { GX_ZC_LINEAR = 0, GX_ZC_NEAR = 1, GX_ZC_MID = 2, GX_ZC_FAR = 3 };
enum GXGamma : u32 { GX_GM_1_0 = 0, GX_GM_1_7 = 1, GX_GM_2_2 = 2 };
void GXSetPixelFmt(GXPixelFmt pixFmt, GXZFmt16 zFmt);
void GXSetCopyClear(GXColor color, u32 z);
// Sample pattern is accepted and ignored; the 7-tap vertical filter (taps sum
// to 64) is applied to display copies when vf is set.
void GXSetCopyFilter(GXBool aa, const u8 samplePattern[12][2], GXBool vf, const u8 vfilter[7]);
void GXSetDispCopySrc(u16 left, u16 top, u16 wd, u16 ht);
void GXSetDispCopyDst(u16 wd, u16 ht);
// Returns the number of external-buffer lines the scale gives.
u32 GXSetDispCopyYScale(f32 yscale);
f32 GXGetYScaleFactor(u16 efbHeight, u16 xfbHeight);
u16 GXGetNumXfbLines(u16 efbHeight, f32 yscale);
void GXSetDispCopyGamma(GXGamma gamma);
// Converts the source rectangle to 4:2:2 (Y Cb Y Cr per pixel pair, BT.601)
// into dest, then clears the rectangle when clear is set.
void GXCopyDisp(void* dest, GXBool clear);
void GXSetTexCopySrc(u16 left, u16 top, u16 wd, u16 ht);
// Only GX_TF_RGBA8 is copied; mipmap halves the source with a 2x2 box.
void GXSetTexCopyDst(u16 wd, u16 ht, u32 format, GXBool mipmap);
void GXCopyTex(void* dest, GXBool clear);
// 24-bit window depth at a pixel of the embedded buffer (0 near, 0xFFFFFF far).
void GXPeekZ(u16 x, u16 y, u32* z);

// ---- fragment state (executed by the back end) ------------------------------------------------
enum GXTevStageID : u32 {
  GX_TEVSTAGE0 = 0, GX_TEVSTAGE1, GX_TEVSTAGE2, GX_TEVSTAGE3, GX_TEVSTAGE4, GX_TEVSTAGE5, GX_TEVSTAGE6,
  GX_TEVSTAGE7, GX_TEVSTAGE8, GX_TEVSTAGE9, GX_TEVSTAGE10, GX_TEVSTAGE11, GX_TEVSTAGE12, GX_TEVSTAGE13,
  GX_TEVSTAGE14, GX_TEVSTAGE15, GX_MAX_TEVSTAGE = 16,
};
enum GXTevMode : u32 { GX_MODULATE = 0, GX_DECAL = 1, GX_BLEND = 2, GX_REPLACE = 3, GX_PASSCLR = 4 };
enum GXTevColorArg : u32 {
  GX_CC_CPREV = 0, GX_CC_APREV, GX_CC_C0, GX_CC_A0, GX_CC_C1, GX_CC_A1, GX_CC_C2, GX_CC_A2,
  GX_CC_TEXC, GX_CC_TEXA, GX_CC_RASC, GX_CC_RASA, GX_CC_ONE, GX_CC_HALF, GX_CC_KONST, GX_CC_ZERO,
};
enum GXTevAlphaArg : u32 {
  GX_CA_APREV = 0, GX_CA_A0, GX_CA_A1, GX_CA_A2, GX_CA_TEXA, GX_CA_RASA, GX_CA_KONST, GX_CA_ZERO,
};
enum GXTevOp : u32 {
  GX_TEV_ADD = 0, GX_TEV_SUB = 1,
  GX_TEV_COMP_R8_GT = 8, GX_TEV_COMP_R8_EQ, GX_TEV_COMP_GR16_GT, GX_TEV_COMP_GR16_EQ,
  GX_TEV_COMP_BGR24_GT, GX_TEV_COMP_BGR24_EQ, GX_TEV_COMP_RGB8_GT, GX_TEV_COMP_RGB8_EQ,
  GX_TEV_COMP_A8_GT = GX_TEV_COMP_RGB8_GT, GX_TEV_COMP_A8_EQ = GX_TEV_COMP_RGB8_EQ,
};
enum GXTevBias : u32 { GX_TB_ZERO = 0, GX_TB_ADDHALF = 1, GX_TB_SUBHALF = 2 };
enum GXTevScale : u32 { GX_CS_SCALE_1 = 0, GX_CS_SCALE_2 = 1, GX_CS_SCALE_4 = 2, GX_CS_DIVIDE_2 = 3 };
enum GXTevRegID : u32 { GX_TEVPREV = 0, GX_TEVREG0 = 1, GX_TEVREG1 = 2, GX_TEVREG2 = 3 };
enum GXTevKColorID : u32 { GX_KCOLOR0 = 0, GX_KCOLOR1, GX_KCOLOR2, GX_KCOLOR3 };
enum GXTevKColorSel : u32 {
  GX_TEV_KCSEL_1 = 0x00, GX_TEV_KCSEL_7_8, GX_TEV_KCSEL_3_4, GX_TEV_KCSEL_5_8, GX_TEV_KCSEL_1_2,
  GX_TEV_KCSEL_3_8, GX_TEV_KCSEL_1_4, GX_TEV_KCSEL_1_8,
  GX_TEV_KCSEL_K0 = 0x0C, GX_TEV_KCSEL_K1, GX_TEV_KCSEL_K2, GX_TEV_KCSEL_K3,
  GX_TEV_KCSEL_K0_R = 0x10, GX_TEV_KCSEL_K1_R, GX_TEV_KCSEL_K2_R, GX_TEV_KCSEL_K3_R,
  GX_TEV_KCSEL_K0_G, GX_TEV_KCSEL_K1_G, GX_TEV_KCSEL_K2_G, GX_TEV_KCSEL_K3_G,
  GX_TEV_KCSEL_K0_B, GX_TEV_KCSEL_K1_B, GX_TEV_KCSEL_K2_B, GX_TEV_KCSEL_K3_B,
  GX_TEV_KCSEL_K0_A, GX_TEV_KCSEL_K1_A, GX_TEV_KCSEL_K2_A, GX_TEV_KCSEL_K3_A,
};
enum GXTevKAlphaSel : u32 {
  GX_TEV_KASEL_1 = 0x00, GX_TEV_KASEL_7_8, GX_TEV_KASEL_3_4, GX_TEV_KASEL_5_8, GX_TEV_KASEL_1_2,
  GX_TEV_KASEL_3_8, GX_TEV_KASEL_1_4, GX_TEV_KASEL_1_8,
  GX_TEV_KASEL_K0_R = 0x10, GX_TEV_KASEL_K1_R, GX_TEV_KASEL_K2_R, GX_TEV_KASEL_K3_R,
  GX_TEV_KASEL_K0_G, GX_TEV_KASEL_K1_G, GX_TEV_KASEL_K2_G, GX_TEV_KASEL_K3_G,
  GX_TEV_KASEL_K0_B, GX_TEV_KASEL_K1_B, GX_TEV_KASEL_K2_B, GX_TEV_KASEL_K3_B,
  GX_TEV_KASEL_K0_A, GX_TEV_KASEL_K1_A, GX_TEV_KASEL_K2_A, GX_TEV_KASEL_K3_A,
};
enum GXTevSwapSel : u32 { GX_TEV_SWAP0 = 0, GX_TEV_SWAP1, GX_TEV_SWAP2, GX_TEV_SWAP3 };
enum GXTevColorChan : u32 { GX_CH_RED = 0, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA };
enum GXIndTexStageID : u32 { GX_INDTEXSTAGE0 = 0, GX_INDTEXSTAGE1, GX_INDTEXSTAGE2, GX_INDTEXSTAGE3 };
enum GXIndTexScale : u32 {
  GX_ITS_1 = 0, GX_ITS_2, GX_ITS_4, GX_ITS_8, GX_ITS_16, GX_ITS_32, GX_ITS_64, GX_ITS_128, GX_ITS_256,
};
enum GXIndTexMtxID : u32 {
  GX_ITM_OFF = 0, GX_ITM_0 = 1, GX_ITM_1, GX_ITM_2,
  GX_ITM_S0 = 5, GX_ITM_S1, GX_ITM_S2, GX_ITM_T0 = 9, GX_ITM_T1, GX_ITM_T2,
};
enum GXIndTexFormat : u32 { GX_ITF_8 = 0, GX_ITF_5, GX_ITF_4, GX_ITF_3 };
enum GXIndTexBiasSel : u32 {
  GX_ITB_NONE = 0, GX_ITB_S, GX_ITB_T, GX_ITB_ST, GX_ITB_U, GX_ITB_SU, GX_ITB_TU, GX_ITB_STU,
};
enum GXIndTexWrap : u32 {
  GX_ITW_OFF = 0, GX_ITW_256, GX_ITW_128, GX_ITW_64, GX_ITW_32, GX_ITW_16, GX_ITW_0,
};
enum GXIndTexAlphaSel : u32 { GX_ITBA_OFF = 0, GX_ITBA_S, GX_ITBA_T, GX_ITBA_U };
enum GXCompare : u32 {
  GX_NEVER = 0, GX_LESS, GX_EQUAL, GX_LEQUAL, GX_GREATER, GX_NEQUAL, GX_GEQUAL, GX_ALWAYS,
};
enum GXAlphaOp : u32 { GX_AOP_AND = 0, GX_AOP_OR, GX_AOP_XOR, GX_AOP_XNOR };
enum GXBlendMode : u32 { GX_BM_NONE = 0, GX_BM_BLEND = 1, GX_BM_LOGIC = 2, GX_BM_SUBTRACT = 3 };
enum GXBlendFactor : u32 {
  GX_BL_ZERO = 0, GX_BL_ONE, GX_BL_SRCCLR, GX_BL_INVSRCCLR, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA,
  GX_BL_DSTALPHA, GX_BL_INVDSTALPHA,
  GX_BL_DSTCLR = GX_BL_SRCCLR, GX_BL_INVDSTCLR = GX_BL_INVSRCCLR,
};
enum GXLogicOp : u32 {
  GX_LO_CLEAR = 0, GX_LO_AND, GX_LO_REVAND, GX_LO_COPY, GX_LO_INVAND, GX_LO_NOOP, GX_LO_XOR, GX_LO_OR,
  GX_LO_NOR, GX_LO_EQUIV, GX_LO_INV, GX_LO_REVOR, GX_LO_INVCOPY, GX_LO_INVOR, GX_LO_NAND, GX_LO_SET,
};
enum GXCullMode : u32 { GX_CULL_NONE = 0, GX_CULL_FRONT, GX_CULL_BACK, GX_CULL_ALL };
enum GXFogType : u32 {
  GX_FOG_NONE = 0, GX_FOG_PERSP_LIN = 2, GX_FOG_PERSP_EXP = 4, GX_FOG_PERSP_EXP2 = 5,
  GX_FOG_PERSP_REVEXP = 6, GX_FOG_PERSP_REVEXP2 = 7,
  GX_FOG_ORTHO_LIN = 10, GX_FOG_ORTHO_EXP = 12, GX_FOG_ORTHO_EXP2 = 13, GX_FOG_ORTHO_REVEXP = 14,
  GX_FOG_ORTHO_REVEXP2 = 15,
  GX_FOG_LIN = GX_FOG_PERSP_LIN, GX_FOG_EXP = GX_FOG_PERSP_EXP, GX_FOG_EXP2 = GX_FOG_PERSP_EXP2,
};

void GXSetNumTevStages(u8 n);
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, u32 map, GXChannelID color);
void GXSetTevOp(GXTevStageID stage, GXTevMode mode);
void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d);
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d);
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID out);
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp,
                     GXTevRegID out);
void GXSetTevColor(GXTevRegID reg, GXColor color);
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 color);
void GXSetTevKColor(GXTevKColorID id, GXColor color);
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel sel);
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel sel);
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSel, GXTevSwapSel texSel);
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha);
void GXSetNumIndStages(u8 n);
void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map);
void GXSetIndTexCoordScale(GXIndTexStageID stage, GXIndTexScale scaleS, GXIndTexScale scaleT);
void GXSetIndTexMtx(GXIndTexMtxID id, const f32 offset[2][3], s8 scaleExp);
void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indStage, GXIndTexFormat format, GXIndTexBiasSel bias,
                      GXIndTexMtxID mtx, GXIndTexWrap wrapS, GXIndTexWrap wrapT, GXBool addPrev, GXBool utcLod,
                      GXIndTexAlphaSel alphaSel);
void GXSetTevDirect(GXTevStageID stage);
void GXSetAlphaCompare(GXCompare comp0, u8 ref0, GXAlphaOp op, GXCompare comp1, u8 ref1);
void GXSetZMode(GXBool compareEnable, GXCompare func, GXBool updateEnable);
void GXSetZCompLoc(GXBool beforeTex);
void GXSetBlendMode(GXBlendMode type, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op);
void GXSetColorUpdate(GXBool enable);
void GXSetAlphaUpdate(GXBool enable);
void GXSetDstAlpha(GXBool enable, u8 alpha);
void GXSetFog(GXFogType type, f32 startz, f32 endz, f32 nearz, f32 farz, GXColor color);
void GXSetFogRangeAdj(GXBool enable, u16 center, const void* table);
void GXSetCullMode(GXCullMode mode);
void GXSetDither(GXBool dither);
void GXSetLineWidth(u8 width, u32 texOffsets);
void GXSetPointSize(u8 size, u32 texOffsets);
void GXSetCoPlanar(GXBool enable);

// ---- host counters -----------------------------------------------------------------------
struct GXStats {
  u32 draws;              // primitives handed to the back end
  u32 vertices;           // vertices decoded
  u32 unknownCommands;    // display lists ended by a command that is not drawn
  u32 refusedFetches;     // list, array or texel reads outside the memory map or list
  u32 ignoredIds;         // texture maps, palette slots or matrices out of range
  u32 textureDecodes;     // textures decoded (the cache missed)
  u32 missedFlushes;      // texels changed without a data-cache flush (debug builds)
  u32 unsupported;        // textures of formats drawn as the default, refused copies
};
GXStats GXGetStats();
void GXResetStats();
