// Visibility polls: small requests that read the depth buffer back at a
// screen position, so an effect hidden behind scenery can fade out.
#pragma once
#include "platform/types.h"

enum PollType : u32 { POLL_TYPE_DEPTH = 0 };

struct PollRequest {
  u32 uType;
  u8 bActive;
  f32 fX, fY;  // whole-screen coordinates, -1 to 1, y up
  u32 uDepth;  // the last depth read back; 0 before the first
};

void PollInit();
void PollShutdown();
// The next request never handed out; null once all 512 are taken or
// before PollInit.
PollRequest* PollAddRequest(PollType type);
void PollSetCoords(PollRequest* req, f32 x, f32 y);
void PollSetActiveState(PollRequest* req, u8 active);
// Reads the depth under every active request (after the frame's drawing).
void PollProcessActiveRequests();
u32 PollGetNumRequests();

// The visibility-test module: a started flag and eight request counters.
void VisTestInit();
void VisTestShutdown();
u8 VisTestIsStarted();
