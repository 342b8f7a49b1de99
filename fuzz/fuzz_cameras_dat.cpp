// Fuzz target: the track cameras of "cameras.dat". The first byte picks the
// input's form (even: one entry, odd: a whole resource file whose entries
// are each read); the next two give a segment count for the stretch check.
// Every list that loads is walked: iterator, neighbours both ways with and
// without wrap, stretch tests at positions from the input, the next-camera
// walk round the list and random camera draws.
#include <cstdint>
#include <vector>

#include "game/camera/camdirector.h"
#include "game/camera/cameraman.h"
#include "game/camera/camshaky.h"
#include "resfile/resfile.h"

namespace {
void Walk(const u8* entry, u32 size, u32 segments, const u8* data, size_t n) {
  CameraManC* man = CameraManC::Create();
  _TrackCameraListC& list = man->GetTrackCameraList();
  list.LoadFromMemory(0, entry, size, segments);
  TrackCamIteratorC it = man->GetTrackCamIterator();
  u32 seen = 0;
  for (; it.IsValid(); it.AdvanceForward()) {
    TrackCameraT* c = it.GetCurrent();
    for (bool wrap : {false, true}) {
      (void)it.FindNextNeighbor(c, wrap);
      (void)it.FindPrevNeighbor(c, wrap);
    }
    for (size_t k = 0; k < n && k < 16; ++k) {
      const f32 p = f32(data[k]) * f32(segments ? segments : 64) / 255.0f;
      c->inRange = CamDemoListInStretch(c->start, c->end, p);
      c->allowed = c->inRange;
    }
    ++seen;
  }
  if (seen != list.GetCount()) __builtin_trap();
  (void)list.GetAtIndex(list.GetCount());
  // The next-camera walk goes round the list in count steps.
  s32 id = CamDemoListGetNextCam(-1);
  for (u32 k = 0; k < list.GetCount(); ++k) id = CamDemoListGetNextCam(id);
  for (s32 chance : {0, 50, 100}) (void)CamDemoListGetRandomCamID(chance);
  (void)CamDemoGetTrackCamera(id);
  CameraManC::Destroy();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  CamRandInit(size);
  const u32 segments = u32(data[1]) | (u32(data[2] & 0x01) << 8);
  const std::vector<u8> body(data + 3, data + size);
  if ((data[0] & 1) == 0) {
    Walk(body.data(), u32(body.size()), segments, data + 3, size - 3);
  } else {
    resfile::Listing listing;
    if (resfile::List(body, listing)) {
      for (u32 i = 0; i < listing.Entries.size() && i < 64; ++i) {
        std::vector<u8> entry;
        if (resfile::Extract(body, i, entry)) Walk(entry.data(), u32(entry.size()), segments, data + 3, size - 3);
      }
    }
  }
  CamRandShutdown();
  return 0;
}
