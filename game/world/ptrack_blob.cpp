// Track blob: parse the big-endian entry into the native model, checking
// every count, size and index against the entry, and write a model back.
//
// [SECTION] Reader    bounded big-endian cursor
// [SECTION] Parse     the arrays in file order
// [SECTION] Serialise the same order, derived words as 0
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/world/ptrack.h"
#include "platform/byteorder.h"

namespace {

// ---- [SECTION] Reader -------------------------------------------------------
// Record sizes of the file.
constexpr u32 kStartPosSize = 60, kObjectSize = 32, kSliceSize = 100, kTriSize = 40, kLineSize = 144;
// These sizes are the strides of the records in the file, so they also cover bytes that Parse
// skips, such as the last 32 of a slice.
constexpr u32 kRangeSize = 28, kQuadSize = 44, kCoeffSize = 64, kLightSize = 104, kCrowdSize = 48;
// File order of the slice's triangle lists (kinds 0, 2, 1) and quad lists (6, 5, 4).
constexpr s32 kTriFileOrder[3] = {0, 2, 1};
constexpr s32 kQuadFileOrder[3] = {6, 5, 4};

// Thrown by Reader::Fail and caught in PtkParseBlob, so parsing code can give up at any depth
// without passing an error back through each caller.
struct Bad {
  std::string why;
};

// The cursor moves only through Take, which keeps at_ no greater than size_. The reads take
// absolute offsets and check nothing themselves, so a caller must first have reserved the bytes
// with Take or compared the range with the entry size.
class Reader {
 public:
  Reader(const u8* data, u32 size) : data_(data), size_(size) {}
  // Reserves n records of len bytes at the cursor; the start offset.
  u32 Take(u64 n, u64 len, const char* what) {
    // A count that fits 32 bits times the largest record, 144 bytes, stays far inside 64 bits. For
    // a larger n the product could wrap, which is why the test below rejects n on its own before
    // looking at bytes.
    const u64 bytes = n * len;
    if (n > 0xFFFFFFFFu || bytes > u64(size_) - at_) Fail(std::string(what) + " run past the entry");
    const u32 start = at_;
    at_ += u32(bytes);
    return start;
  }
  void Align4() {
    // The outer mask turns a pad of 4 into 0: a cursor at 6 gives (4 - 2) & 3 = 2, one at 8 gives
    // 4 & 3 = 0. The skipped bytes go through Take, so padding past the end fails too.
    const u32 pad = (4 - (at_ & 3)) & 3;
    Take(pad, 1, "alignment");
  }
  u32 At() const { return at_; }
  u16 U16(u32 off) const { return plat::be16(data_ + off); }
  u32 U32(u32 off) const { return plat::be32(data_ + off); }
  f32 F32(u32 off) const { return plat::bef32(data_ + off); }
  [[noreturn]] static void Fail(const std::string& why) { throw Bad{why}; }

 private:
  const u8* data_;
  u32 size_;
  u32 at_ = 0;
};

Vec3_t V3(const Reader& r, u32 off) { return {r.F32(off), r.F32(off + 4), r.F32(off + 8)}; }
Vec4_t V4(const Reader& r, u32 off) { return {r.F32(off), r.F32(off + 4), r.F32(off + 8), r.F32(off + 12)}; }

// Quad kinds run from 4 to 6 and the model's quad arrays from 0 to 2. Other kinds give an index
// outside those arrays, so test the kind first, as the start position check does.
s32 QuadSlot(s32 kind) { return kind - 4; }

}  // namespace

// ---- [SECTION] Parse ----------------------------------------------------------
namespace {

// Shadow curves and the three arrays they index. Each array is read as far
// as the curves reach into it, and must lie inside the entry.
void ParseShadowCurves(const Reader& r, const u8* data, u32 size, PtkShadowChunk_t& c) {
  constexpr u32 kCurveSize = 16;
  const u32 curveOff = c.offset[0];
  if (curveOff == 0 || c.numCurves == 0) return;
  if (u64(curveOff) + u64(c.numCurves) * kCurveSize > size) Reader::Fail("shadow curves run past the entry");
  // The chunk holds no lengths for these tables, so each is sized by the furthest entry that a
  // curve reaches.
  u64 needCoeff = 0, needPoly = 0, needCum = 0;
  c.curves.resize(c.numCurves);
  for (u32 i = 0; i < c.numCurves; ++i) {
    const u32 o = curveOff + i * kCurveSize;
    PtkShadowCurve_t& v = c.curves[i];
    v.firstCV = r.U16(o);
    v.firstCoeff = r.U16(o + 2);
    v.firstPoly = r.U16(o + 4);
    v.firstCum = r.U16(o + 6);
    v.flags = data[o + 8];
    v.numSegs = data[o + 9];
    v.numCVs = data[o + 10];
    v.texture = data[o + 11];
    v.startLap = s16(r.U16(o + 12));
    v.endLap = s16(r.U16(o + 14));
    // A curve without segments reaches into no table, so its first indices must not enlarge one.
    if (v.numSegs == 0) continue;
    // Four vectors per segment: a curve with firstCoeff 8 and 3 segments needs 8 + 12 = 20
    // entries. The polynomial table takes three floats per segment and the cumulative table one.
    needCoeff = std::max<u64>(needCoeff, v.firstCoeff + 4u * v.numSegs);
    needPoly = std::max<u64>(needPoly, v.firstPoly + 3u * v.numSegs);
    needCum = std::max<u64>(needCum, v.firstCum + u64(v.numSegs));
  }
  // A word of 0 is no array: the curves' queries on it answer 0.
  auto span = [&](u32 word, u64 n, u64 len) -> u64 {
    if (word == 0) return 0;
    if (u64(word) + n * len > size) Reader::Fail("shadow curve tables run past the entry");
    return n;
  };
  c.coeff.resize(span(c.offset[2], needCoeff, 16));
  for (u32 i = 0; i < c.coeff.size(); ++i) c.coeff[i] = V4(r, c.offset[2] + 16 * i);
  c.cumLen.resize(span(c.offset[3], needCum, 4));
  for (u32 i = 0; i < c.cumLen.size(); ++i) c.cumLen[i] = r.F32(c.offset[3] + 4 * i);
  c.poly.resize(span(c.offset[4], needPoly, 4));
  for (u32 i = 0; i < c.poly.size(); ++i) c.poly[i] = r.F32(c.offset[4] + 4 * i);
  // Control points use the curve's own numCVs instead of a multiple of numSegs, but curves without
  // segments are left out here as well.
  u64 needCV = 0;
  for (const PtkShadowCurve_t& v : c.curves)
    if (v.numSegs) needCV = std::max<u64>(needCV, u64(v.firstCV) + v.numCVs);
  c.cvs.resize(span(c.offset[1], needCV, 12));
  for (u32 i = 0; i < c.cvs.size(); ++i) c.cvs[i] = V3(r, c.offset[1] + 12 * i);
}

// Shadow quads (52 bytes) and quad texture names (16 characters).
void ParseShadowQuads(const Reader& r, const u8* data, u32 size, PtkShadowChunk_t& c) {
  constexpr u32 kQuadSize = 52, kNameSize = 16;
  // The vector is filled only when both the count and the offset are nonzero. With an offset of 0,
  // numQuads keeps its value while quads stays empty, so loop over the vector and not the count.
  // The names below follow the same rule.
  if (c.numQuads && c.offset[5]) {
    if (u64(c.offset[5]) + u64(c.numQuads) * kQuadSize > size) Reader::Fail("shadow quads run past the entry");
    c.quads.resize(c.numQuads);
    for (u32 i = 0; i < c.numQuads; ++i) {
      const u32 o = c.offset[5] + i * kQuadSize;
      PtkShadowQuad_t& q = c.quads[i];
      q.u = {r.F32(o), r.F32(o + 4)};
      q.shear[0] = r.F32(o + 8);
      q.shear[1] = r.F32(o + 12);
      q.v = {r.F32(o + 16), r.F32(o + 20)};
      q.origin = {r.F32(o + 32), r.F32(o + 36)};
      q.texture = data[o + 48];
      q.byte49 = data[o + 49];
      q.byte50 = data[o + 50];
    }
  }
  if (c.numQuadTex && c.offset[6]) {
    if (u64(c.offset[6]) + u64(c.numQuadTex) * kNameSize > size) Reader::Fail("shadow quad names run past the entry");
    c.quadTexNames.resize(c.numQuadTex);
    for (u32 i = 0; i < c.numQuadTex; ++i) {
      std::memcpy(c.quadTexNames[i].data(), data + c.offset[6] + i * kNameSize, kNameSize);
      // The last of the 16 characters is overwritten with 0, so a name that fills the whole field
      // still ends inside it, one character shorter.
      c.quadTexNames[i][kNameSize - 1] = 0;
    }
  }
}

void Parse(const u8* data, u32 size, ptrack_t& m) {
  Reader r(data, size);
  auto byte = [&](u32 off) { return data[off]; };
  const u32 hdr = r.Take(1, PTK_HEADER_SIZE, "header");
  // The old contents of the model go as soon as the header is known to fit. Everything after this
  // fills an empty model, and a later failure does not bring the old one back.
  m = ptrack_t{};
  m.blobSize = size;
  for (u32 i = 0; i < PTK_NUM_INITPOS_TYPES; ++i) m.numStartPos[i] = r.U32(hdr + 4 * i);
  m.numObjects = r.U32(hdr + 48);
  m.numSlices = r.U32(hdr + 52);
  m.numLights = r.U32(hdr + 56);
  m.numCrowd = r.U32(hdr + 60);
  m.numGroundVerts = r.U16(hdr + 64);
  m.numWallVerts = r.U16(hdr + 66);
  // The sum is kept in 64 bits so that large counts cannot wrap to a small total. Take later
  // refuses a total that does not fit the entry. Each firstLine is the sum of the counts before
  // it, so counts 1, 2, 4 give 0, 1, 3.
  u64 totalLines = 0;
  for (u32 t = 0; t < PTK_NUM_LINE_TYPES; ++t) {
    m.numLines[t] = r.U32(hdr + 68 + 4 * t);
    m.firstLine[t] = u32(totalLines);
    totalLines += m.numLines[t];
  }
  m.shadowOffset = r.U32(hdr + 388);
  // With at least two slices, the ring built below never links a slice to itself.
  if (m.numSlices < 2) Reader::Fail("fewer than two slices");

  // 1-3. Start tables, objects, slices.
  u32 startOff[PTK_NUM_INITPOS_TYPES];
  // Only the space is reserved here, because the tables come first in the file. The records are
  // decoded at the end of Parse, once the slices and their counts can be checked against.
  for (u32 i = 0; i < PTK_NUM_INITPOS_TYPES; ++i) startOff[i] = r.Take(m.numStartPos[i], kStartPosSize, "start positions");
  const u32 objOff = r.Take(m.numObjects, kObjectSize, "track objects");
  const u32 sliceOff = r.Take(m.numSlices, kSliceSize, "slices");
  m.objects.resize(m.numObjects);
  for (u32 i = 0; i < m.numObjects; ++i) {
    const u32 o = objOff + i * kObjectSize;
    PtkTrackObj_t& t = m.objects[i];
    t.type = r.U32(o);
    t.pos = V3(r, o + 4);
    for (u32 k = 0; k < 3; ++k) t.rot[k] = r.F32(o + 16 + 4 * k);
    t.value = r.F32(o + 28);
  }
  m.slices.resize(m.numSlices);
  u64 triTotal[3] = {}, quadTotal[3] = {};
  for (u32 i = 0; i < m.numSlices; ++i) {
    const u32 o = sliceOff + i * kSliceSize;
    PtkSlice_t& s = m.slices[i];
    s.minX = r.F32(o);
    s.minY = r.F32(o + 4);
    s.maxX = r.F32(o + 8);
    s.maxY = r.F32(o + 12);
    s.shadowCurve = s8(byte(o + 16));
    s.numShadowCurves = byte(o + 17);
    s.shadowQuad = s8(byte(o + 18));
    s.numShadowQuads = byte(o + 19);
    s.number = r.U16(o + 20);
    s.spare22 = r.U16(o + 22);
    for (u32 k = 0; k < 4; ++k) {
      s.startPlane[k] = r.F32(o + 24 + 4 * k);
      s.endPlane[k] = r.F32(o + 40 + 4 * k);
    }
    for (u32 k = 0; k < 3; ++k) {
      s.numTris[kTriFileOrder[k]] = r.U16(o + 56 + 2 * k);
    }
    // The quad counts stand in the order 4, 6, 5, while the quad lists themselves follow
    // kQuadFileOrder, 6, 5, 4. The two orders must not be merged; PtkSerialiseBlob repeats both.
    s.numQuads[QuadSlot(4)] = r.U16(o + 62);
    s.numQuads[QuadSlot(6)] = r.U16(o + 64);
    s.numQuads[QuadSlot(5)] = r.U16(o + 66);
    for (u32 k = 0; k < 3; ++k) {
      // Each list holds the triangles of all slices back to back, so a slice's first index is the
      // total before it. Slices with 3 and 5 triangles start at 0 and 3, and the list needs 8
      // records.
      s.firstTri[k] = u32(triTotal[k]);
      triTotal[k] += s.numTris[k];
      s.firstQuad[k] = u32(quadTotal[k]);
      quadTotal[k] += s.numQuads[k];
    }
    // The slices form a closed ring, rebuilt from their order and not from the file: with 5
    // slices, slice 0 has prev 4 and slice 4 has next 0.
    s.prev = u16(i == 0 ? m.numSlices - 1 : i - 1);
    s.next = u16(i + 1 == m.numSlices ? 0 : i + 1);
  }
  // The links above were already narrowed to 16 bits. A count that does not fit throws here,
  // before anything has followed a link.
  if (m.numSlices > 0xFFFF) Reader::Fail("too many slices");

  // 4-6. Triangles: kind 0, 2, 1.
  for (s32 kind : kTriFileOrder) {
    const u32 off = r.Take(triTotal[kind], kTriSize, "triangles");
    auto& list = m.tris[kind];
    list.resize(triTotal[kind]);
    for (u32 i = 0; i < list.size(); ++i) {
      const u32 o = off + i * kTriSize;
      PtkTri_t& t = list[i];
      for (u32 k = 0; k < 3; ++k) {
        t.v[k] = r.U16(o + 2 * k);
        // The vertices are read much later, but their count is known from the header, so an index
        // can be rejected at once. An accepted model has no triangle that names a missing ground
        // vertex.
        if (t.v[k] >= m.numGroundVerts) Reader::Fail("triangle vertex out of range");
      }
      t.spare6 = r.U16(o + 6);
      t.guide[0] = r.F32(o + 8);
      t.guide[1] = r.F32(o + 12);
      t.spare16 = r.U32(o + 16);
      for (u32 k = 0; k < 4; ++k) t.plane[k] = r.F32(o + 20 + 4 * k);
      t.surface = byte(o + 36);
      t.flags = byte(o + 37);
      t.adj = r.U16(o + 38);
    }
  }

  // 7. Line records.
  const u32 lineOff = r.Take(totalLines, kLineSize, "line records");
  m.lines.resize(totalLines);
  u64 segs = 0, cvTotal = 0, rangeTotal = 0;
  for (u32 i = 0; i < totalLines; ++i) {
    const u32 o = lineOff + i * kLineSize;
    PtkLine_t& l = m.lines[i];
    l.numSegs = r.U16(o);
    l.numCVs = r.U16(o + 2);
    if (l.numSegs == 0) Reader::Fail("line without segments");
    // Neighbouring segments share an end point, so N segments of three points need 2N + 1: 3
    // segments have 7. PtkGetLastCV and PtkGetLastSegCVs compute their positions from numSegs and
    // rely on this.
    if (l.numCVs != 2u * l.numSegs + 1) Reader::Fail("line control-point count is not 2N + 1");
    l.firstSeg = u32(segs);
    // The ordinal counts lines across all types. Tables with one extra entry per line need it to
    // find a line's start: after a first line of 3 segments, the second line's lap fractions start
    // at 3 + 1 = 4 and its in-out samples at 7 * 3 + 1 = 22.
    l.ordinal = i;
    l.firstCV = u32(cvTotal);
    segs += l.numSegs;
    cvTotal += l.numCVs;
    for (u32 k = 0; k < PTK_NUM_RANGE_LISTS; ++k) {
      l.numRanges[k] = r.U32(o + 4 + 4 * k);
      l.firstRange[k] = u32(rangeTotal);
      rangeTotal += l.numRanges[k];
      // Testing after each addition keeps the running total small enough for the 32-bit
      // firstRange. A record takes 28 bytes, so more records than the entry has bytes could never
      // fit.
      if (rangeTotal > size) Reader::Fail("range counts run past the entry");
    }
  }
  const u64 S = segs, L = totalLines;

  // 8. Per-segment arrays.
  const u32 lenOff = r.Take(S, 4, "segment lengths");
  const u32 cumOff = r.Take(S, 4, "cumulative lengths");
  // Three floats per segment, the factors of t cubed, t squared and t. Partial in ptrack_line.cpp
  // evaluates them to get the length covered up to t.
  const u32 polyOff = r.Take(S, 12, "arc-length polynomials");
  const u32 lapOff = r.Take(S + L, 4, "lap fractions");
  u32 ioOff[PTK_NUM_INOUT];
  // Seven samples per segment plus a closing one per line. InOut interpolates between sample k and
  // k + 1, and at the end of the last segment k + 1 is that closing sample.
  for (u32 k = 0; k < PTK_NUM_INOUT; ++k) ioOff[k] = r.Take(7 * S + L, 2, "in-out tables");
  m.segLen.resize(S);
  m.cumLen.resize(S);
  m.poly.resize(3 * S);
  m.lapFrac.resize(S + L);
  for (u32 i = 0; i < S; ++i) {
    m.segLen[i] = r.F32(lenOff + 4 * i);
    m.cumLen[i] = r.F32(cumOff + 4 * i);
  }
  for (u32 i = 0; i < 3 * S; ++i) m.poly[i] = r.F32(polyOff + 4 * i);
  for (u32 i = 0; i < S + L; ++i) m.lapFrac[i] = r.F32(lapOff + 4 * i);
  for (u32 k = 0; k < PTK_NUM_INOUT; ++k) {
    m.inOut[k].resize(7 * S + L);
    for (u32 i = 0; i < 7 * S + L; ++i) m.inOut[k][i] = s16(r.U16(ioOff[k] + 2 * i));
  }

  // 9-10. Padding, range records.
  r.Align4();
  const u32 rangeOff = r.Take(rangeTotal, kRangeSize, "range records");
  m.ranges.resize(rangeTotal);
  for (u32 i = 0; i < rangeTotal; ++i) {
    const u32 o = rangeOff + i * kRangeSize;
    PtkRange_t& g = m.ranges[i];
    // These 12 bytes are kept in file order, without a byte swap, and PtkSerialiseBlob copies them
    // back unchanged.
    std::memcpy(g.head, data + o, 12);
    g.end = r.F32(o + 12);
    g.value = s32(r.U32(o + 16));
    g.prev = g.next = i;
  }
  for (const PtkLine_t& l : m.lines)
    for (u32 k = 0; k < PTK_NUM_RANGE_LISTS; ++k) {
      const u32 n = l.numRanges[k], first = l.firstRange[k];
      for (u32 j = 0; j < n; ++j) {
        // Each list becomes its own ring of indices into m.ranges. A list of 3 starting at 10 gets
        // next 11, 12, 10 and prev 12, 10, 11. RangeAt stops its search when next brings it back
        // to the first record.
        m.ranges[first + j].next = first + (j + 1 == n ? 0 : j + 1);
        m.ranges[first + j].prev = first + (j == 0 ? n - 1 : j - 1);
      }
    }

  // 11. Wall quads: kind 6, 5, 4.
  for (s32 kind : kQuadFileOrder) {
    const u32 off = r.Take(quadTotal[QuadSlot(kind)], kQuadSize, "wall quads");
    auto& list = m.quads[QuadSlot(kind)];
    list.resize(quadTotal[QuadSlot(kind)]);
    for (u32 i = 0; i < list.size(); ++i) {
      const u32 o = off + i * kQuadSize;
      PtkQuad_t& q = list[i];
      for (u32 k = 0; k < 4; ++k) {
        q.v[k] = r.U16(o + 2 * k);
        if (q.v[k] >= m.numWallVerts) Reader::Fail("wall vertex out of range");
      }
      for (u32 k = 0; k < 4; ++k) q.plane[k] = r.F32(o + 8 + 4 * k);
      q.word24 = r.U32(o + 24);
      q.surface = r.U16(o + 28);
      q.spare30 = r.U16(o + 30);
      q.headQuad = s16(r.U16(o + 32));
      q.headSlice = s16(r.U16(o + 34));
      q.tailQuad = s16(r.U16(o + 36));
      q.tailSlice = s16(r.U16(o + 38));
      q.spare40 = r.U32(o + 40);
    }
  }
  // Wall adjacency names a quad of the same list in a slice of the model.
  for (s32 slot = 0; slot < 3; ++slot)
    for (const PtkQuad_t& q : m.quads[slot]) {
      const s16 ends[2][2] = {{q.headQuad, q.headSlice}, {q.tailQuad, q.tailSlice}};
      for (const auto& e : ends) {
        // A negative quad or slice means no neighbour on that end, so there is nothing to check.
        if (e[0] < 0 || e[1] < 0) continue;
        // The slice is tested first because it indexes m.slices in the second test. The quad
        // number counts within that slice's part of the list, so it is compared with the slice's
        // own count.
        if (u32(e[1]) >= m.numSlices || u32(e[0]) >= m.slices[e[1]].numQuads[slot])
          Reader::Fail("wall adjacency out of range");
      }
    }

  // 12-13. Control points, coefficient blocks.
  const u32 cvOff = r.Take(cvTotal, 12, "control points");
  const u32 coeffOff = r.Take(S, kCoeffSize, "coefficient blocks");
  m.cvs.resize(cvTotal);
  for (u32 i = 0; i < cvTotal; ++i) m.cvs[i] = V3(r, cvOff + 12 * i);
  // A 64-byte block is four vectors of 16 bytes, so the block of segment i starts at coeff[4 * i],
  // which is where PtkGetSegCoeffs looks.
  m.coeff.resize(4 * S);
  for (u32 i = 0; i < 4 * S; ++i) m.coeff[i] = V4(r, coeffOff + 16 * i);

  // 14. Vertices and vertex planes.
  const u32 gvOff = r.Take(m.numGroundVerts, 8, "ground vertices");
  const u32 vpOff = r.Take(m.numGroundVerts, 16, "vertex planes");
  const u32 wvOff = r.Take(m.numWallVerts, 12, "wall vertices");
  m.groundVerts.resize(m.numGroundVerts);
  m.vertPlanes.resize(m.numGroundVerts);
  for (u32 i = 0; i < m.numGroundVerts; ++i) {
    m.groundVerts[i] = {r.F32(gvOff + 8 * i), r.F32(gvOff + 8 * i + 4)};
    m.vertPlanes[i] = V4(r, vpOff + 16 * i);
  }
  m.wallVerts.resize(m.numWallVerts);
  for (u32 i = 0; i < m.numWallVerts; ++i) m.wallVerts[i] = V3(r, wvOff + 12 * i);

  // 15-17. Lights, glows, crowd quads.
  const u32 lightOff = r.Take(m.numLights, kLightSize, "track lights");
  m.lights.resize(m.numLights);
  for (u32 i = 0; i < m.numLights; ++i)
    for (u32 k = 0; k < 26; ++k) m.lights[i].word[k] = r.U32(lightOff + i * kLightSize + 4 * k);
  // This count stands in the data just before the positions, so it has to be read before the space
  // for them can be reserved.
  const u32 glowCountOff = r.Take(1, 4, "glow count");
  const u32 numGlows = r.U32(glowCountOff);
  const u32 glowOff = r.Take(numGlows, 12, "glow positions");
  m.glows.resize(numGlows);
  for (u32 i = 0; i < numGlows; ++i) m.glows[i] = V3(r, glowOff + 12 * i);
  const u32 crowdOff = r.Take(m.numCrowd, kCrowdSize, "crowd quads");
  m.crowd.resize(m.numCrowd);
  for (u32 i = 0; i < m.numCrowd; ++i)
    for (u32 k = 0; k < 4; ++k) m.crowd[i].corner[k] = V3(r, crowdOff + i * kCrowdSize + 12 * k);
  // Whatever follows the crowd quads is kept byte for byte. A shadow chunk lying there is
  // therefore both decoded into m.shadow and preserved in tail, and only tail is written back.
  m.tail.assign(data + r.At(), data + size);

  // 18. Shadow chunk: offsets from the blob start, 0 none.
  if (m.shadowOffset != 0) {
    // The 32 bytes are four count bytes and seven offset words. The chunk must start after the
    // header and on a multiple of 4.
    if (m.shadowOffset < PTK_HEADER_SIZE || (m.shadowOffset & 3) || u64(m.shadowOffset) + 32 > size)
      Reader::Fail("shadow chunk outside the entry");
    m.shadow.numCurves = byte(m.shadowOffset);
    m.shadow.numCurveTex = byte(m.shadowOffset + 1);
    m.shadow.numQuads = byte(m.shadowOffset + 2);
    m.shadow.numQuadTex = byte(m.shadowOffset + 3);
    for (u32 k = 0; k < 7; ++k) {
      m.shadow.offset[k] = r.U32(m.shadowOffset + 4 + 4 * k);
      // An offset is tested even when its array turns out to be unused. This covers only the
      // start; the two functions below check how far each array extends.
      if (m.shadow.offset[k] >= size) Reader::Fail("shadow chunk word outside the entry");
    }
    ParseShadowCurves(r, data, size, m.shadow);
    ParseShadowQuads(r, data, size, m.shadow);
  }

  // Start positions last: their locations name slices and lists.
  for (u32 t = 0; t < PTK_NUM_INITPOS_TYPES; ++t) {
    m.startPos[t].resize(m.numStartPos[t]);
    for (u32 i = 0; i < m.numStartPos[t]; ++i) {
      const u32 o = startOff[t] + i * kStartPosSize;
      PtkStartPos_t& p = m.startPos[t][i];
      p.pos = V3(r, o);
      p.axisX = V3(r, o + 12);
      p.axisY = V3(r, o + 24);
      p.axisZ = V3(r, o + 36);
      const u32 slice = r.U32(o + 48);
      if (slice >= m.numSlices) Reader::Fail("start position: slice number out of range");
      // The model counts location slices from 1 while the file counts from 0: file slice 0 becomes
      // 1. The range test comes first, so the addition cannot wrap.
      p.loc.slice = slice + 1;
      p.loc.kind = s32(r.U32(o + 52));
      p.loc.index = r.U16(o + 56);
      p.loc.mark = byte(o + 58);
      p.loc.pad = byte(o + 59);
      const PtkSlice_t& s = m.slices[slice];
      const s32 k = p.loc.kind;
      // The index is relative to the slice, so it is tested against the slice's count for that
      // kind. The off-track and none kinds name no polygon, and their index is stored unchecked.
      if (k >= 0 && k <= 2) {
        if (p.loc.index >= s.numTris[k]) Reader::Fail("start position: triangle index out of range");
      } else if (k >= 4 && k <= 6) {
        if (p.loc.index >= s.numQuads[QuadSlot(k)]) Reader::Fail("start position: quad index out of range");
      } else if (k != PTK_POLY_OFFTRACK && k != PTK_POLY_NONE) {
        Reader::Fail("start position: unknown location kind");
      }
    }
  }
}

}  // namespace

// Returns 0 on success. On a parse failure the model is left empty and why, if given, receives the
// reason; with null data or model, why is not touched. Only Bad is caught, so a failed allocation
// still reaches the caller as an exception.
u32 PtkParseBlob(const u8* data, u32 size, ptrack_t* model, std::string* why) {
  if (!data || !model) return PTK_ERR_BAD_BLOB;
  try {
    Parse(data, size, *model);
  } catch (const Bad& b) {
    if (why) *why = b.why;
    *model = ptrack_t{};
    return PTK_ERR_BAD_BLOB;
  }
  return 0;
}

// ---- [SECTION] Serialise --------------------------------------------------------
namespace {

// Appends big-endian values and knows no offsets. The layout comes entirely from the order of the
// calls, so a missing or extra field shifts everything after it.
class Writer {
 public:
  std::vector<u8> out;
  void U8(u8 v) { out.push_back(v); }
  void U16(u16 v) {
    out.push_back(u8(v >> 8));
    out.push_back(u8(v));
  }
  void U32(u32 v) {
    // The highest byte goes first: 0x11223344 is stored as 11 22 33 44.
    for (int s = 24; s >= 0; s -= 8) out.push_back(u8(v >> s));
  }
  void F32(f32 f) {
    u32 v;
    // Copying the bits instead of converting the value keeps negative zero and NaN patterns as
    // they are.
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void V3(const Vec3_t& v) {
    F32(v.vx);
    F32(v.vy);
    F32(v.vz);
  }
  void V4(const Vec4_t& v) {
    F32(v.vx);
    F32(v.vy);
    F32(v.vz);
    F32(v.vw);
  }
  void Zero(u32 n) { out.insert(out.end(), n, 0); }
};

}  // namespace

// Most counts come from the vectors, but line, slice and range counts come from the stored fields.
// Anyone who edits a model must keep numLines, numTris, numQuads and numRanges in step with the
// lists, or the result will not parse back to the same model.
std::vector<u8> PtkSerialiseBlob(const ptrack_t& m) {
  Writer w;
  for (u32 i = 0; i < PTK_NUM_INITPOS_TYPES; ++i) w.U32(u32(m.startPos[i].size()));
  w.U32(u32(m.objects.size()));
  w.U32(u32(m.slices.size()));
  w.U32(u32(m.lights.size()));
  w.U32(u32(m.crowd.size()));
  w.U16(u16(m.groundVerts.size()));
  w.U16(u16(m.wallVerts.size()));
  for (u32 t = 0; t < PTK_NUM_LINE_TYPES; ++t) w.U32(m.numLines[t]);
  // The counts end at offset 144 and the shadow word stands at 388, so 244 bytes lie between.
  w.Zero(388 - 144);  // pointer words and the glow-count copy
  w.U32(m.shadowOffset);

  for (u32 t = 0; t < PTK_NUM_INITPOS_TYPES; ++t)
    for (const PtkStartPos_t& p : m.startPos[t]) {
      w.V3(p.pos);
      w.V3(p.axisX);
      w.V3(p.axisY);
      w.V3(p.axisZ);
      // Undoes the + 1 from Parse, so model slice 1 goes out as 0.
      w.U32(p.loc.slice - 1);
      w.U32(u32(p.loc.kind));
      w.U16(p.loc.index);
      w.U8(p.loc.mark);
      w.U8(p.loc.pad);
    }
  for (const PtkTrackObj_t& o : m.objects) {
    w.U32(o.type);
    w.V3(o.pos);
    for (f32 a : o.rot) w.F32(a);
    w.F32(o.value);
  }
  for (const PtkSlice_t& s : m.slices) {
    w.F32(s.minX);
    w.F32(s.minY);
    w.F32(s.maxX);
    w.F32(s.maxY);
    w.U8(u8(s.shadowCurve));
    w.U8(s.numShadowCurves);
    w.U8(u8(s.shadowQuad));
    w.U8(s.numShadowQuads);
    w.U16(s.number);
    w.U16(s.spare22);
    for (f32 v : s.startPlane) w.F32(v);
    for (f32 v : s.endPlane) w.F32(v);
    for (s32 kind : kTriFileOrder) w.U16(s.numTris[kind]);
    w.U16(s.numQuads[QuadSlot(4)]);
    w.U16(s.numQuads[QuadSlot(6)]);
    w.U16(s.numQuads[QuadSlot(5)]);
    // The fields above take 68 of the slice's 100 bytes. Parse ignores the other 32 and rebuilds
    // the ring and the list starts from order and counts.
    w.Zero(32);  // list and ring pointers
  }
  for (s32 kind : kTriFileOrder)
    for (const PtkTri_t& t : m.tris[kind]) {
      for (u16 v : t.v) w.U16(v);
      w.U16(t.spare6);
      w.F32(t.guide[0]);
      w.F32(t.guide[1]);
      w.U32(t.spare16);
      for (f32 v : t.plane) w.F32(v);
      w.U8(t.surface);
      // Flags are written for kind 2 only, and the adjacency word after them is 0 for all kinds.
      // Parse reads both fields, so a model that went through this function may differ there from
      // its source.
      w.U8(kind == 2 ? t.flags : 0);
      w.U16(0);
    }
  for (const PtkLine_t& l : m.lines) {
    w.U16(l.numSegs);
    w.U16(l.numCVs);
    for (u32 n : l.numRanges) w.U32(n);
    // The two 16-bit counts and the range counts fill the first 48 bytes of the record, which
    // leaves 96.
    w.Zero(kLineSize - 48);
  }
  for (f32 v : m.segLen) w.F32(v);
  for (f32 v : m.cumLen) w.F32(v);
  for (f32 v : m.poly) w.F32(v);
  for (f32 v : m.lapFrac) w.F32(v);
  for (const auto& table : m.inOut)
    for (s16 v : table) w.U16(u16(v));
  // Uses the same formula as Reader::Align4 on the bytes written so far, so the range records land
  // where Parse looks for them.
  w.Zero((4 - (w.out.size() & 3)) & 3);
  for (const PtkRange_t& g : m.ranges) {
    w.out.insert(w.out.end(), g.head, g.head + 12);
    w.F32(g.end);
    w.U32(u32(g.value));
    // Parse does not read these last 8 bytes of the record; it sets prev and next from the order
    // within each list.
    w.Zero(8);
  }
  for (s32 kind : kQuadFileOrder)
    for (const PtkQuad_t& q : m.quads[QuadSlot(kind)]) {
      for (u16 v : q.v) w.U16(v);
      for (f32 v : q.plane) w.F32(v);
      w.U32(q.word24);
      w.U16(q.surface);
      w.U16(q.spare30);
      w.U16(u16(q.headQuad));
      w.U16(u16(q.headSlice));
      w.U16(u16(q.tailQuad));
      w.U16(u16(q.tailSlice));
      w.U32(q.spare40);
    }
  for (const Vec3_t& v : m.cvs) w.V3(v);
  for (const Vec4_t& v : m.coeff) w.V4(v);
  for (const Vec2_t& v : m.groundVerts) {
    w.F32(v.vx);
    w.F32(v.vy);
  }
  for (const Vec4_t& v : m.vertPlanes) w.V4(v);
  for (const Vec3_t& v : m.wallVerts) w.V3(v);
  for (const PtkLight_t& l : m.lights)
    for (u32 v : l.word) w.U32(v);
  w.U32(u32(m.glows.size()));
  for (const Vec3_t& v : m.glows) w.V3(v);
  for (const PtkCrowdQuad_t& c : m.crowd)
    for (const Vec3_t& v : c.corner) w.V3(v);
  // Edits to m.shadow do not reach the output. The shadow offset and the offsets inside the chunk
  // are measured from the blob's start, so they stay valid only while the data before the tail
  // keeps its length.
  w.out.insert(w.out.end(), m.tail.begin(), m.tail.end());
  return w.out;
}
