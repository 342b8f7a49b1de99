// Visibility polls. Requests are handed out once and only returned all
// together at shutdown.
#include "game/render/poll.h"

#include "Source/Common/Memory/mem.h"
#include "Source/Common/glib/glib.h"
#include "game/render/optics.h"
#include "platform/gx.h"

namespace {
PollRequest* _pReqBlock = nullptr;
PollRequest* PollReqList[kOpticsMaxPolls] = {};
u32 PollNumPollReqs = 0;
u8 _PollInit = 0;
}  // namespace

void PollInit() {
  // A repeated init reuses the block but clears each request and restarts the count, so pointers
  // handed out earlier will be handed out again.
  if (!_pReqBlock)
    _pReqBlock = static_cast<PollRequest*>(
        MemHAllocMem(MEM_HEAP_DEFAULT, sizeof(PollRequest) * kOpticsMaxPolls, MEM_FLAG_ALIGN32, 0));
  for (u32 i = 0; i < kOpticsMaxPolls; ++i) {
    if (_pReqBlock) _pReqBlock[i] = {};
    PollReqList[i] = _pReqBlock ? &_pReqBlock[i] : nullptr;
  }
  PollNumPollReqs = 0;
  // Stays 0 when the allocation failed, which makes PollAddRequest return null and keeps the
  // processing loop away from null list entries.
  _PollInit = _pReqBlock ? 1 : 0;
}

void PollShutdown() {
  if (_pReqBlock) MemFree(_pReqBlock);
  _pReqBlock = nullptr;
  for (PollRequest*& r : PollReqList) r = nullptr;
  PollNumPollReqs = 0;
  _PollInit = 0;
}

PollRequest* PollAddRequest(PollType type) {
  if (!_PollInit || PollNumPollReqs >= kOpticsMaxPolls) return nullptr;
  PollRequest* r = PollReqList[PollNumPollReqs++];
  *r = {type, 0, 0.0f, 0.0f, 0};
  return r;
}

void PollSetCoords(PollRequest* req, f32 x, f32 y) {
  if (req) req->fX = x, req->fY = y;
}
void PollSetActiveState(PollRequest* req, u8 active) {
  if (req) req->bActive = active;
}
u32 PollGetNumRequests() { return PollNumPollReqs; }

void PollProcessActiveRequests() {
  if (!_PollInit) return;
  const f32 w = f32(GlibGetScreenWidth()), h = f32(GlibGetScreenHeight());
  for (u32 i = 0; i < PollNumPollReqs; ++i) {
    PollRequest* r = PollReqList[i];
    if (!r->bActive) continue;
    // Off-screen positions, the exact edges and NaN fail this test; such a request keeps its last
    // depth.
    if (!(r->fX > -1.0f && r->fX < 1.0f && r->fY > -1.0f && r->fY < 1.0f)) continue;
    // Y is flipped because pixel rows count downwards: at 640 by 480, (0.5, 0.5) gives pixel (480,
    // 120).
    const u16 px = u16(s32((r->fX + 1.0f) * w * 0.5f)), py = u16(s32((1.0f - r->fY) * h * 0.5f));
    u32 z = 0;
    GXPeekZ(px, py, &z);
    // A zero reading is dropped, so the previous depth stands.
    if (z) r->uDepth = z;
  }
}
