// The visibility-test module: a started flag and eight request counters;
// its request table is never filled (the polls do the work).
#include "game/render/poll.h"

namespace {
u8 _VisTestStarted = 0;
u32 _VisTestCounts[8] = {};
}  // namespace

void VisTestInit() {
  _VisTestStarted = 1;
  for (u32& c : _VisTestCounts) c = 0;
}
void VisTestShutdown() {
  _VisTestStarted = 0;
  for (u32& c : _VisTestCounts) c = 0;
}
u8 VisTestIsStarted() { return _VisTestStarted; }
