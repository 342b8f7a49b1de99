// Track physics model: the drivable ground as triangles, walls as quads, the
// AI lines as chains of quadratic Bezier segments with their per-segment
// tables, start positions, lights, crowd areas and the shadow chunk.
//
// The model comes from one big-endian blob per track (a "tk_phys.dat" entry).
// It is parsed once into the native records below; every link the file would
// hold as a pointer word is an index here, and every count, size and index is
// checked against the entry before use. A bad blob is refused, never read
// past its end.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "Source/Common/vector/vector.h"
#include "platform/types.h"

// ---- [SECTION] Kinds and limits -------------------------------------------
// Location kinds: ground triangles 0..2, off the track 3, wall quads 4..6,
// and 8 for a location that has not been searched yet.
enum PtkPolyT : s32 {
  PTK_POLY_GROUND0 = 0,  // lower ground layer, the only smoothed one
  PTK_POLY_GROUND1 = 1,  // upper ground layer
  PTK_POLY_GROUND2 = 2,  // priority ground
  PTK_POLY_OFFTRACK = 3,
  PTK_POLY_WALL4 = 4,
  PTK_POLY_WALL5 = 5,
  PTK_POLY_WALL6 = 6,
  PTK_POLY_NONE = 8,
};

inline constexpr u32 PTK_NUM_INITPOS_TYPES = 12;
inline constexpr u32 PTK_NUM_LINE_TYPES = 19;
inline constexpr u32 PTK_NUM_RANGE_LISTS = 11;
inline constexpr u32 PTK_NUM_INOUT = 7;
inline constexpr u32 PTK_HEADER_SIZE = 392;
// The adjacency record's byte fields cap a list at 254 entries (255 = none)
// and its u16 index caps the model below 65,535 triangles.
inline constexpr u32 PTK_MAX_LIST = 254;
inline constexpr u32 PTK_MAX_TRIANGLES = 65534;
inline constexpr u8 PTK_NONE8 = 255;

// Triangle flags (recomputed at load for kinds 0 and 1).
enum : u8 {
  PTK_TRI_OVERLAPPED = 0x01,
  PTK_TRI_OVERLAPPED_HIGH = 0x02,
  PTK_TRI_NO_SMOOTH = 0x04,
};

// Error code of a refused blob: the resource module's "not a readable
// resource" code, so callers treat it like any bad entry.
inline constexpr u32 PTK_ERR_BAD_BLOB = 0xF0005;

// ---- [SECTION] Records ----------------------------------------------------
// A location on the track. The slice is stored as its number + 1 (0 = none),
// so the record can be copied byte for byte; read it through PtkLocSlice.
struct PTrackLoc_t {
  u32 slice;
  s32 kind;  // PtkPolyT
  u16 index;
  u8 mark;   // 0 after a full search, 250 when an incremental one left its slice
  u8 pad;
};
static_assert(sizeof(PTrackLoc_t) == 12);

// Ground list slots in a slice, by kind 0, 1, 2; wall list slots by kind 4, 5, 6.
struct PtkSlice_t {
  f32 minX, minY, maxX, maxY;
  s8 shadowCurve;  // first track-shadow curve, -1 none
  u8 numShadowCurves;
  s8 shadowQuad;
  u8 numShadowQuads;
  u16 number;      // index into the per-slice visibility table
  u16 spare22;     // kept as stored
  f32 startPlane[4];
  f32 endPlane[4];
  u16 numTris[3];   // by ground kind 0, 1, 2
  u16 numQuads[3];  // by wall kind 4, 5, 6
  u32 firstTri[3];  // into ptrack_t::tris[kind]
  u32 firstQuad[3]; // into ptrack_t::quads[kind - 4]
  u16 prev, next;   // the slice ring
};

struct PtkTri_t {
  u16 v[3];  // ground vertices, counter-clockwise from above
  u16 spare6;
  f32 guide[2];
  u32 spare16;
  f32 plane[4];
  u8 surface;
  u8 flags;
  u16 adj;  // adjacency record
};

struct PtkQuad_t {
  u16 v[4];  // wall vertices; 2 and 3 form the base edge
  f32 plane[4];
  u32 word24;  // read by the cameras
  u16 surface;
  u16 spare30;
  s16 headQuad, headSlice;
  s16 tailQuad, tailSlice;
  u32 spare40;
};

struct PtkLine_t {
  u16 numSegs;
  u16 numCVs;  // 2 * numSegs + 1
  u32 numRanges[PTK_NUM_RANGE_LISTS];
  u32 firstSeg;   // into the per-segment arrays
  u32 ordinal;    // running line number (per-boundary arrays hold firstSeg + ordinal)
  u32 firstRange[PTK_NUM_RANGE_LISTS];
  u32 firstCV;
};

struct PtkRange_t {
  u8 head[12];  // ambient-object start position in list 2, else unread
  f32 end;      // segment + t
  s32 value;
  u32 prev, next;  // ring within its list, as indexes into ptrack_t::ranges
};

struct PtkStartPos_t {
  Vec3_t pos;
  Vec3_t axisX, axisY, axisZ;
  PTrackLoc_t loc;
};

struct PtkTrackObj_t {
  u32 type;
  Vec3_t pos;
  f32 rot[3];  // degrees
  f32 value;
};

struct PtkLight_t {
  u32 word[26];  // 104 bytes of 4-byte fields, read by presentation
};

struct PtkCrowdQuad_t {
  Vec3_t corner[4];
};

// A fence-shadow curve: a chain of quadratic segments whose tables live in
// the chunk's arrays, found through the curve's start indices.
struct PtkShadowCurve_t {
  u16 firstCV;
  u16 firstCoeff;  // first Vec4_t of the coefficient blocks (four per segment)
  u16 firstPoly;   // first float of the arc-length polynomials (three per segment)
  u16 firstCum;    // first cumulative length
  u8 flags;
  u8 numSegs;
  u8 numCVs;
  u8 texture;
  s16 startLap, endLap;  // lap fractions in units of 1/32768
};

// A shadow quad's frame on the ground: u and v axes, shear factors, origin
// (x, y each), its quad texture and the two bytes behind it.
struct PtkShadowQuad_t {
  Vec2_t u;
  f32 shear[2];
  Vec2_t v;
  Vec2_t origin;
  u8 texture;
  u8 byte49, byte50;
};

struct PtkShadowChunk_t {
  u8 numCurves;
  u8 numCurveTex;
  u8 numQuads;
  u8 numQuadTex;
  u32 offset[7];  // from the blob start, 0 none
  // Decoded from the words at 4, 12, 16 and 20; an array whose word is 0 is
  // empty. Each array holds exactly what the curves name.
  std::vector<PtkShadowCurve_t> curves;
  std::vector<Vec4_t> coeff;
  std::vector<f32> cumLen;
  std::vector<f32> poly;
  // The control points the curves reach (word 8), the quads (word 24) and
  // the quad texture names (word 28, 16 characters each, ended within).
  std::vector<Vec3_t> cvs;
  std::vector<PtkShadowQuad_t> quads;
  std::vector<std::array<char, 16>> quadTexNames;
};

// One adjacency record per ground triangle (plus one spare).
struct PtkAdj_t {
  u8 ahead, behind;
  u8 numWalls;
  u8 walls[7];
};
static_assert(sizeof(PtkAdj_t) == 10);

// The loaded model.
struct ptrack_t {
  u32 numStartPos[PTK_NUM_INITPOS_TYPES];
  u32 numObjects, numSlices, numLights, numCrowd;
  u16 numGroundVerts, numWallVerts;
  u32 numLines[PTK_NUM_LINE_TYPES];
  u32 firstLine[PTK_NUM_LINE_TYPES];  // index of each type's first line in lines

  std::vector<PtkStartPos_t> startPos[PTK_NUM_INITPOS_TYPES];
  std::vector<PtkTrackObj_t> objects;
  std::vector<PtkSlice_t> slices;
  std::vector<PtkTri_t> tris[3];
  std::vector<PtkLine_t> lines;
  std::vector<f32> segLen, cumLen, poly, lapFrac;
  std::vector<s16> inOut[PTK_NUM_INOUT];
  std::vector<PtkRange_t> ranges;
  std::vector<PtkQuad_t> quads[3];
  std::vector<Vec3_t> cvs;
  std::vector<Vec4_t> coeff;  // four per segment
  std::vector<Vec2_t> groundVerts;
  std::vector<Vec4_t> vertPlanes;
  std::vector<Vec3_t> wallVerts;
  std::vector<PtkLight_t> lights;
  std::vector<Vec3_t> glows;
  std::vector<PtkCrowdQuad_t> crowd;
  u32 shadowOffset;
  PtkShadowChunk_t shadow;
  std::vector<u8> tail;  // bytes behind the last array, kept as stored
  u32 blobSize;

  std::vector<PtkAdj_t> adj;  // built by the preprocessing
};

// ---- [SECTION] Blob ------------------------------------------------------
// Parses a blob into model. 0, or PTK_ERR_BAD_BLOB with the reason in why
// when a count, size or index does not fit the entry.
u32 PtkParseBlob(const u8* data, u32 size, ptrack_t* model, std::string* why = nullptr);
// Writes the model back as a blob; words that the loader derives (pointer
// words, the glow-count copy, flags of kinds 0 and 1, adjacency indices) are
// written as 0.
std::vector<u8> PtkSerialiseBlob(const ptrack_t& model);
// Derives adjacency, near walls, overlaps and smoothing marks. 0, or
// PTK_ERR_BAD_BLOB when a list or the model is over the limits.
u32 PtkProcessModel(ptrack_t* model, std::string* why = nullptr);

// Checks, without loading it, that the current race's track entry loads and
// has a start slot for each of cars; 0 with the reason in why otherwise.
u32 PTrackCheck(u32 cars, std::string* why);

// ---- [SECTION] Loaded model ------------------------------------------------
// The loaded model, null while none is loaded.
extern ptrack_t* PTrack_pHdr;
// Makes model the loaded one (after parse and processing); the tools and
// tests use it to query a model they hold. Null clears it.
void PtkSetModel(ptrack_t* model);
// Parses and processes a blob into a new model and makes it current.
// 0 or the refusal code; nothing is loaded on failure.
u32 PtkLoadFromMemory(const u8* data, u32 size, std::string* why = nullptr);
// Releases a model made by PtkLoadFromMemory.
void PtkFreeModel();

// The slice a location names, or null.
PtkSlice_t* PtkLocSlice(const PTrackLoc_t* loc);
void PtkLocSetSlice(PTrackLoc_t* loc, const PtkSlice_t* slice);
// The slice by ring position, null out of range.
PtkSlice_t* PtkGetSlice(u32 number);
// Triangle index within its slice's list -> the triangle; null out of range.
PtkTri_t* PtkSliceTri(const PtkSlice_t* slice, s32 kind, u32 index);
PtkQuad_t* PtkSliceQuad(const PtkSlice_t* slice, s32 kind, u32 index);
PtkAdj_t* PtkTriAdj(const PtkTri_t* tri);

// A triangle's i-th ground vertex.
const Vec2_t* PtkTriVert(const PtkTri_t* tri, u32 i);
// A quad's i-th wall vertex.
const Vec3_t* PtkQuadVert(const PtkQuad_t* quad, u32 i);
// -(nx x + ny y + d) / nz of the triangle's plane.
f32 PTKCalcGroundZ(const PtkTri_t* tri, f32 x, f32 y);
// The shadow chunk, null when the track has none.
const PtkShadowChunk_t* PtkGetShadowChunk();
// Shadow curves by index within the chunk. Arc length from the start of a
// segment to t (not clamped); length from the curve start to a position
// given as segment + t; a segment's 64-byte coefficient block (null when the
// curve has no such segment). A curve or segment outside the chunk answers 0.
f32 PtkShadowGetPartialSegLength(const PtkShadowChunk_t* chunk, u32 curve, u32 segment, f32 t);
f32 PtkShadowGetLengthFromStart(const PtkShadowChunk_t* chunk, u32 curve, f32 position);
const Vec4_t* PtkGetShadowSegCoeffs(const PtkShadowChunk_t* chunk, u32 curve, u32 segment);

// Near-wall codes: one byte over the slice's three wall lists.
u8 _PtkEncodeNearWall(const PtkSlice_t* slice, s32 kind, u32 index);
void _PtkDecodeNearWall(const PtkSlice_t* slice, u8 code, s32* kind, u32* index);
PtkQuad_t* _PtkGetWallQuad(const PtkSlice_t* slice, u8 code);

// Blends the triangle's three vertex planes at (x, y): the smoothed ground.
void _PtkSmoothedSurfaceLookup(const Vec3_t* point, const PtkTri_t* tri, f32* altitude, Vec3_t* normal);
