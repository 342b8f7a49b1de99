// The graphics back end: what the processor half (platform/gx.h) hands on.
//
// The front end decodes, transforms, lights and generates texture
// coordinates; the back end owns the embedded frame buffer and turns
// primitives into fragments with the fragment state. The recording back end
// journals calls and draws and keeps colour and depth only as cleared.
#pragma once
#include <string>
#include <vector>

#include "platform/gx.h"
#include "platform/types.h"

namespace plat::gx {

// Embedded frame buffer size the back ends provide.
inline constexpr u32 kEfbWidth = 640;
inline constexpr u32 kEfbHeight = 528;

// A vertex after transform: clip position in the console's convention (x, y
// in -w..w, z from -w at the near plane to 0 at the far plane), window
// position (pixels, y down; depth 0 near .. 1 far), the two lit channels and
// the generated coordinates (s, t, q); only the first numTexGens coordinates
// and numChans colours are meaningful.
struct Vertex {
  f32 clip[4];
  f32 win[3];
  u8 color[2][4];
  f32 tex[8][3];
};

// A decoded texture: RGBA8 texels of every mip level, level after level.
// serial is unique per decode, so a back end can key its uploads on it;
// source is the same for every decode of one image (address, format, size,
// levels, palette), so a back end may upload a new decode where it put the
// last one (a frame copy decoded again each frame).
struct Texture {
  u64 serial;
  u64 source = 0;
  u32 width, height, levels;
  u32 format;
  std::vector<u8> rgba;
};

struct TexBinding {
  const Texture* texture;  // null: nothing loaded in this map
  u8 wrapS, wrapT, minFilter, magFilter;
  f32 minLod, maxLod, lodBias;
  u8 biasClamp, edgeLod, maxAniso;
};

struct TevStage {
  u8 texCoord, texMap, channel;  // GX_TEXCOORD_NULL / GX_TEXMAP_NULL / GX_COLOR_NULL when none
  u8 colorIn[4], alphaIn[4];
  u8 colorOp, colorBias, colorScale, colorClamp, colorOut;
  u8 alphaOp, alphaBias, alphaScale, alphaClamp, alphaOut;
  u8 kColorSel, kAlphaSel;
  u8 rasSwap, texSwap;
  // indirect
  u8 indStage, indFormat, indBias, indMtx, indWrapS, indWrapT, indAddPrev, indUtcLod, indAlphaSel;
};

// Everything the fragment stage reads, as the calls set it.
struct FragmentState {
  u8 numTevStages;
  TevStage stages[16];
  GXColorS10 tevRegs[4];  // prev, 0, 1, 2
  GXColor kColors[4];
  u8 swapTable[4][4];
  u8 numIndStages;
  u8 indOrderCoord[4], indOrderMap[4];
  u8 indScaleS[4], indScaleT[4];
  f32 indMtx[3][2][3];
  s8 indMtxExp[3];
  u8 alphaComp0, alphaRef0, alphaOp, alphaComp1, alphaRef1;
  u8 zEnable, zFunc, zUpdate, zBeforeTex;
  u8 blendType, blendSrc, blendDst, logicOp;
  u8 colorUpdate, alphaUpdate, dstAlphaEnable, dstAlpha;
  u8 fogType;
  f32 fogStart, fogEnd, fogNear, fogFar;
  GXColor fogColor;
  u8 cullMode, dither, pixelFmt, zFmt;
  u8 lineWidth, pointSize;
  u32 scissor[4];  // left, top, width, height
  s32 scissorOffset[2];
  f32 viewport[6];
  u8 numChans, numTexGens;
  TexBinding maps[8];
};

// The processor half's state that shapes a draw beside the fragment state:
// lighting channels, coordinate generators, texture matrices and the texture
// objects loaded into the maps.
struct ChanState {
  u8 enable, ambSrc, matSrc, diffFn, attnFn, lightMask;
};
struct TexGenState {
  u8 func, src, normalize;
  u32 mtx, postMtx;
};
struct DrawState {
  FragmentState frag;
  u8 numChans;
  ChanState chan[4];  // colour 0, colour 1, alpha 0, alpha 1
  GXColor ambColor[2], matColor[2];
  u8 numTexGens;
  TexGenState texGen[8];
  u32 currentPosMtx;
  f32 texMtx[10][3][4];        // GX_TEXMTX0 .. GX_TEXMTX9, three rows each
  const void* mapImage[8];     // texels of the object loaded in each map, null when none
  u32 mapTlut[8];              // its palette name
};
// The state a draw issued now would see.
void ReadDrawState(DrawState* out);

struct Draw {
  u8 primitive;  // GXPrimitive
  u32 count;
  const Vertex* vertices;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // True when the back end wants every library call as a text line.
  virtual bool Journaling() const { return false; }
  virtual void Call(const std::string& line) { (void)line; }
  virtual void DrawPrimitive(const FragmentState& state, const Draw& draw) = 0;
  // False when draws are only counted: the front end then hands over the
  // primitive without transforming its vertices or resolving its textures.
  virtual bool WantsVertices() const { return true; }
  // Fills rect with colour and depth (24-bit), each only when its mask is set.
  virtual void Clear(const u32 rect[4], GXColor color, u32 z, bool colorMask, bool alphaMask, bool zMask) = 0;
  // RGBA8 of rect, row after row.
  virtual void ReadColor(const u32 rect[4], u8* rgba) = 0;
  virtual u32 ReadZ(u32 x, u32 y) = 0;
  // Calls may come from any thread, one at a time, until turned off again
  // (see PlatGXDrawFromAnyThread).
  virtual void SetAnyThread(bool on) { (void)on; }
  // When it knows every row of rect to be one colour throughout, writes each
  // row's RGBA8 (4 bytes a row) and returns true; rows past the bottom are the
  // last row, as ReadColor reads them. False when it cannot tell.
  virtual bool UniformRows(const u32 rect[4], u8* rowRgba) {
    (void)rect;
    (void)rowRgba;
    return false;
  }
};

// Decodes one level of GX texels (tiled, big-endian) into width x height
// RGBA8; tlut holds 256 palette entries (host values) for C4 and C8. False
// for formats without a decoder or when srcSize is short of the level.
bool DecodeTexels(const void* src, u32 srcSize, u32 width, u32 height, u32 format, const u16* tlut, u32 tlutFormat,
                  u8* rgba);

// The widest instructions the vertex and texel paths use: one element at a
// time, SSE2, or AVX2 where the processor has it; every level gives the same
// bits. For tests and measurements; the default is the widest the host has.
enum class VectorLevel : u8 { kScalar, kSse2, kAvx2 };
void SetVectorLevel(VectorLevel level);  // capped at HostVectorLevel()
VectorLevel HostVectorLevel();

// The back end in use; the recording one until another is installed.
void SetBackend(Backend* backend);
Backend* GetBackend();

// Journals calls (when asked) and draws; the embedded buffer holds what
// clears put there.
class RecordingBackend : public Backend {
 public:
  RecordingBackend();
  bool Journaling() const override { return journalCalls; }
  void Call(const std::string& line) override;
  void DrawPrimitive(const FragmentState& state, const Draw& draw) override;
  bool WantsVertices() const override { return recordDraws; }
  void Clear(const u32 rect[4], GXColor color, u32 z, bool colorMask, bool alphaMask, bool zMask) override;
  void ReadColor(const u32 rect[4], u8* rgba) override;
  u32 ReadZ(u32 x, u32 y) override;
  bool UniformRows(const u32 rect[4], u8* rowRgba) override;

  struct DrawRecord {
    u8 primitive;
    std::vector<Vertex> vertices;
    u8 numTevStages;
    const Texture* map0;
    s32 iState;  // entry of states when recordStates was on, else -1
  };
  bool journalCalls = false;
  bool recordDraws = false;   // off in runs: draws are only counted
  bool recordStates = false;  // with recordDraws: the whole state of each draw
  u64 drawCount = 0;
  // Draw states in draw order; consecutive draws of one state share an entry.
  std::vector<DrawState> states;
  // The state of recorded draw i (null when it was not kept).
  const DrawState* StateOf(size_t i) const;
  std::vector<std::string> calls;
  std::vector<DrawRecord> draws;
  void ClearJournal();

 private:
  std::vector<u8> color_;
  std::vector<u32> depth_;
  // Rows known to hold one colour (depth) across the whole width, and that
  // value: a frame's clear of a buffer nothing drew into changes nothing, and
  // the display copy of it needs no read.
  struct RowState {
    u32 color, depth;
    bool colorFlat, depthFlat;
  };
  std::vector<RowState> rows_;
};

// The library's own recording back end (the default).
RecordingBackend& DefaultRecorder();

// A program that shows no picture says so (a run with no presenter): while
// the recording back end is in use, frame copies then leave their
// destinations as they are; the clears they ask for still happen and a
// display copy still counts as a picture for the display. Nothing reads the
// copies of a frame that was never drawn. Off by default.
void SetCopiesUnseen(bool unseen);
// Whether a copy issued now writes nothing: set, and the recorder in use.
bool CopiesUnseen();

}  // namespace plat::gx
