// The recording back end: journals calls and draws; the embedded buffer
// holds only what clears put there.
#include <cstring>

#include "gx_local.h"

namespace plat::gx {

namespace {
Backend* g_backend = nullptr;
}

RecordingBackend& DefaultRecorder() {
  static RecordingBackend* r = plat::HostNew<RecordingBackend>();
  return *r;
}

void SetBackend(Backend* backend) { g_backend = backend; }
Backend* GetBackend() { return g_backend ? g_backend : &DefaultRecorder(); }

RecordingBackend::RecordingBackend()
    : color_(size_t(kEfbWidth) * kEfbHeight * 4, 0), depth_(size_t(kEfbWidth) * kEfbHeight, 0xFFFFFF) {}

void RecordingBackend::Call(const std::string& line) {
  plat::HostAllocScope host;
  calls.push_back(line);
}

void RecordingBackend::DrawPrimitive(const FragmentState& state, const Draw& draw) {
  ++drawCount;
  if (!recordDraws) return;
  plat::HostAllocScope host;
  DrawRecord r;
  r.primitive = draw.primitive;
  r.vertices.assign(draw.vertices, draw.vertices + draw.count);
  r.numTevStages = state.numTevStages;
  r.map0 = state.maps[0].texture;
  draws.push_back(std::move(r));
  // A long run without anyone reading the journal keeps only recent draws.
  if (draws.size() > 100000) draws.erase(draws.begin(), draws.begin() + 50000);
  if (calls.size() > 200000) calls.erase(calls.begin(), calls.begin() + 100000);
}

void RecordingBackend::Clear(const u32 rect[4], GXColor c, u32 z, bool colorMask, bool alphaMask, bool zMask) {
  u32 x1 = rect[0] + rect[2] < kEfbWidth ? rect[0] + rect[2] : kEfbWidth;
  u32 y1 = rect[1] + rect[3] < kEfbHeight ? rect[1] + rect[3] : kEfbHeight;
  for (u32 y = rect[1]; y < y1; ++y)
    for (u32 x = rect[0]; x < x1; ++x) {
      size_t i = size_t(y) * kEfbWidth + x;
      if (colorMask) color_[i * 4] = c.r, color_[i * 4 + 1] = c.g, color_[i * 4 + 2] = c.b;
      if (alphaMask) color_[i * 4 + 3] = c.a;
      if (zMask) depth_[i] = z & 0xFFFFFF;
    }
}

void RecordingBackend::ReadColor(const u32 rect[4], u8* rgba) {
  for (u32 y = 0; y < rect[3]; ++y) {
    u32 sy = rect[1] + y < kEfbHeight ? rect[1] + y : kEfbHeight - 1;
    for (u32 x = 0; x < rect[2]; ++x) {
      u32 sx = rect[0] + x < kEfbWidth ? rect[0] + x : kEfbWidth - 1;
      std::memcpy(rgba + (size_t(y) * rect[2] + x) * 4, &color_[(size_t(sy) * kEfbWidth + sx) * 4], 4);
    }
  }
}

u32 RecordingBackend::ReadZ(u32 x, u32 y) { return depth_[size_t(y) * kEfbWidth + x]; }

void RecordingBackend::ClearJournal() {
  drawCount = 0;
  calls.clear();
  draws.clear();
}

}  // namespace plat::gx
