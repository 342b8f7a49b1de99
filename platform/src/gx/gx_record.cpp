// The recording back end: journals calls and draws; the embedded buffer
// holds only what clears put there.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "gx_local.h"

namespace plat::gx {

namespace {
// Stores what it is given instead of rendering: calls and draws are appended to journals, and only
// clears write to the colour and depth buffers. GetBackend returns the back end set last, or a
// shared recorder when that is null. DrawPrimitive copies the vertices and, when asked, a full
// state from ReadDrawState, which consecutive draws share while it stays the same. Clear keeps a
// summary of each row in rows_, which lets it skip rows and lets UniformRows answer without
// reading pixels, so whatever writes the buffers has to keep that summary true.
Backend* g_backend = nullptr;
}

RecordingBackend& DefaultRecorder() {
  // The static holds a pointer, so no destructor runs at exit and the recorder stays usable during
  // teardown.
  static RecordingBackend* r = plat::HostNew<RecordingBackend>();
  return *r;
}

void SetBackend(Backend* backend) { g_backend = backend; }
Backend* GetBackend() { return g_backend ? g_backend : &DefaultRecorder(); }

// The row summaries must start with the same values as the buffers. A clear to those values on a
// fresh recorder writes nothing.
RecordingBackend::RecordingBackend()
    : color_(size_t(kEfbWidth) * kEfbHeight * 4, 0),
      depth_(size_t(kEfbWidth) * kEfbHeight, 0xFFFFFF),
      rows_(kEfbHeight, RowState{0, 0xFFFFFF, true, true}) {}

void RecordingBackend::Call(const std::string& line) {
  plat::HostAllocScope host;
  calls.push_back(line);
}

void RecordingBackend::DrawPrimitive(const FragmentState& state, const Draw& draw) {
  // Counted before the early return, so drawCount can exceed the number of records.
  ++drawCount;
  if (!recordDraws) return;
  plat::HostAllocScope host;
  DrawRecord r;
  r.primitive = draw.primitive;
  r.vertices.assign(draw.vertices, draw.vertices + draw.count);
  r.numTevStages = state.numTevStages;
  r.map0 = state.maps[0].texture;
  r.iState = -1;
  if (recordStates) {
    // Whole-object compares: padding must be zero, not stack leftovers.
    DrawState st;
    std::memset(&st, 0, sizeof st);
    ReadDrawState(&st);
    // The state passed in replaces the fragment part just read from the global state, so the
    // record holds what this draw was given.
    std::memcpy(&st.frag, &state, sizeof state);
    // Only the latest state is compared, so a sequence A, B, A stores three states.
    if (states.empty() || std::memcmp(&states.back(), &st, sizeof st) != 0) states.push_back(st);
    r.iState = s32(states.size() - 1);
  }
  draws.push_back(std::move(r));
  // A long run without anyone reading the journal keeps only recent draws.
  if (draws.size() > 100000) {
    // Dropping half at once keeps this costly shift of the vector rare.
    draws.erase(draws.begin(), draws.begin() + 50000);
    // States run in draw order: those before the first draw kept go too.
    s32 first = -1;
    // Draws made while recordStates was off carry -1, so the first kept draw with a state has to
    // be searched for.
    for (const DrawRecord& d : draws)
      if (d.iState >= 0) {
        first = d.iState;
        break;
      }
    if (first > 0) {
      states.erase(states.begin(), states.begin() + first);
      // Indices move with the erased front: if 40 states went, index 45 becomes 5.
      for (DrawRecord& d : draws)
        if (d.iState >= 0) d.iState -= first;
    }
  }
  if (calls.size() > 200000) calls.erase(calls.begin(), calls.begin() + 100000);
}

void RecordingBackend::Clear(const u32 rect[4], GXColor c, u32 z, bool colorMask, bool alphaMask, bool zMask) {
  u32 x1 = rect[0] + rect[2] < kEfbWidth ? rect[0] + rect[2] : kEfbWidth;
  u32 y1 = rect[1] + rect[3] < kEfbHeight ? rect[1] + rect[3] : kEfbHeight;
  // Without this, the unsigned width x1 - rect[0] below would wrap for a rectangle right of the
  // buffer. Rows need no such test, as their loop just does not run.
  if (rect[0] >= x1) return;
  const bool wholeRow = rect[0] == 0 && x1 == kEfbWidth;
  const u8 px[4] = {c.r, c.g, c.b, c.a};
  // The channels cleared come from the colour, the others stay: one masked
  // word a pixel.
  const u8 keepBytes[4] = {u8(colorMask ? 0 : 0xFF), u8(colorMask ? 0 : 0xFF), u8(colorMask ? 0 : 0xFF),
                           u8(alphaMask ? 0 : 0xFF)};
  u32 keep, set;
  std::memcpy(&keep, keepBytes, 4);
  std::memcpy(&set, px, 4);
  // Bytes that stay are zeroed here, so the OR adds only the cleared channels.
  set &= ~keep;
  const u32 z24 = z & 0xFFFFFF;
  // A full-colour clear fills its first row and copies it to the others (a
  // frame's clear is some 300,000 pixels).
  const u8* firstRow = nullptr;
  for (u32 y = rect[1]; y < y1; ++y) {
    // The color and depth values in here describe the row only while their flat flags are set.
    RowState& st = rows_[y];
    const size_t row = size_t(y) * kEfbWidth;
    const u32 n = x1 - rect[0];
    // A row already all of the value the clear gives is left as it is.
    if ((colorMask || alphaMask) && !(st.colorFlat && ((st.color & keep) | set) == st.color)) {
      u8* color = &color_[(row + rect[0]) * 4];
      if (colorMask && alphaMask) {
        if (firstRow) {
          std::memcpy(color, firstRow, size_t(n) * 4);
        } else {
          for (u32 x = 0; x < n; ++x) std::memcpy(color + x * 4, px, 4);
          firstRow = color;
        }
      } else {
        u32 x = 0;
#if defined(__SSE2__)
        const __m128i keepV = _mm_set1_epi32(s32(keep)), setV = _mm_set1_epi32(s32(set));
        for (; x + 4 <= n; x += 4) {
          __m128i* q = reinterpret_cast<__m128i*>(color + x * 4);
          _mm_storeu_si128(q, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(q), keepV), setV));
        }
#endif
        for (; x < n; ++x) {
          u32 v;
          std::memcpy(&v, color + x * 4, 4);
          v = (v & keep) | set;
          std::memcpy(color + x * 4, &v, 4);
        }
      }
      // Flat afterwards only when the whole row took one value.
      const bool flat = wholeRow && ((colorMask && alphaMask) || st.colorFlat);
      st.color = (st.color & keep) | set;
      st.colorFlat = flat;
    }
    if (zMask && !(st.depthFlat && st.depth == z24)) {
      std::fill_n(&depth_[row + rect[0]], n, z24);
      st.depth = z24;
      st.depthFlat = wholeRow;
    }
  }
}

bool RecordingBackend::UniformRows(const u32 rect[4], u8* rowRgba) {
  for (u32 y = 0; y < rect[3]; ++y) {
    // Rows past the bottom repeat the last one, as in ReadColor, so both give the same picture.
    // Columns do not matter in a flat row.
    const u32 sy = rect[1] + y < kEfbHeight ? rect[1] + y : kEfbHeight - 1;
    if (!rows_[sy].colorFlat) return false;
    std::memcpy(rowRgba + size_t(y) * 4, &rows_[sy].color, 4);
  }
  return true;
}

void RecordingBackend::ReadColor(const u32 rect[4], u8* rgba) {
  // Columns past the right edge repeat the last one, rows past the bottom the
  // last row.
  const u32 inside = rect[0] >= kEfbWidth ? 0 : (rect[2] < kEfbWidth - rect[0] ? rect[2] : kEfbWidth - rect[0]);
  for (u32 y = 0; y < rect[3]; ++y) {
    u32 sy = rect[1] + y < kEfbHeight ? rect[1] + y : kEfbHeight - 1;
    u8* out = rgba + size_t(y) * rect[2] * 4;
    const u8* row = &color_[size_t(sy) * kEfbWidth * 4];
    // With x 630 and width 20 in a 640-wide buffer, ten pixels are copied here and the loop
    // repeats column 639 ten times.
    if (inside) std::memcpy(out, row + size_t(rect[0]) * 4, size_t(inside) * 4);
    for (u32 x = inside; x < rect[2]; ++x) {
      u32 sx = rect[0] + x < kEfbWidth ? rect[0] + x : kEfbWidth - 1;
      std::memcpy(out + size_t(x) * 4, row + size_t(sx) * 4, 4);
    }
  }
}

// There is no clamping, so x and y must lie inside the buffer.
u32 RecordingBackend::ReadZ(u32 x, u32 y) { return depth_[size_t(y) * kEfbWidth + x]; }

void RecordingBackend::ClearJournal() {
  drawCount = 0;
  calls.clear();
  draws.clear();
  states.clear();
}

// The pointer leads into the states vector and can dangle once another draw is recorded or the
// journal is cleared.
const DrawState* RecordingBackend::StateOf(size_t i) const {
  if (i >= draws.size() || draws[i].iState < 0 || size_t(draws[i].iState) >= states.size()) return nullptr;
  return &states[size_t(draws[i].iState)];
}

void ReadDrawState(DrawState* out) {
  using namespace internal;
  State& s = S();
  DrawState& st = *out;
  std::memset(out, 0, sizeof *out);
  std::memcpy(&st.frag, &s.frag, sizeof s.frag);
  for (u32 m = 0; m < 8; ++m) {
    // The texture goes into the copy only; the live state keeps its null pointer.
    if (!st.frag.maps[m].texture && s.maps[m].loaded && MapInUse(s.frag, m))
      st.frag.maps[m].texture = ResolveTexture(s.maps[m].obj);
    st.mapImage[m] = s.maps[m].loaded ? s.maps[m].obj.image : nullptr;
    st.mapTlut[m] = s.maps[m].loaded ? s.maps[m].obj.tlut : 0;
  }
  st.numChans = s.numChans;
  for (u32 c = 0; c < 4; ++c) {
    const ChanCtrl& k = s.chan[c];
    st.chan[c] = {k.enable, k.ambSrc, k.matSrc, k.diffFn, k.attnFn, k.lightMask};
  }
  for (u32 c = 0; c < 2; ++c) st.ambColor[c] = s.ambColor[c], st.matColor[c] = s.matColor[c];
  st.numTexGens = s.numTexGens;
  for (u32 g = 0; g < 8; ++g) {
    const TexGen& t = s.texGen[g];
    st.texGen[g] = {t.func, t.src, t.normalize, t.mtx, t.postMtx};
  }
  st.currentPosMtx = s.currentPosMtx;
  // Texture matrices share posMem with the position matrices, three rows each from row GX_TEXMTX0
  // on.
  for (u32 m = 0; m < 10; ++m)
    for (u32 r = 0; r < 3; ++r)
      for (u32 c = 0; c < 4; ++c) st.texMtx[m][r][c] = s.posMem[GX_TEXMTX0 + 3 * m + r][c];
}

}  // namespace plat::gx
