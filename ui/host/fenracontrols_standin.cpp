// The interface video and swappable-image controls are not built yet: they
// take no variable, command or drawing, so everything goes on to the game.
#include "ui/host/fenra.h"

namespace {
u8 TakeNoVariable(const char*, const char*) { return 0; }
const char* KnowNoVariable(const char*) { return nullptr; }
void TakeNoAction(const char*) {}
void DrawNothing(const IvoxCXForm&, const char*, const char*, FenraRenderUnit*) {}

constexpr FenraControlT kVideo = {"fenraFmv", TakeNoVariable, KnowNoVariable, TakeNoAction, DrawNothing};
constexpr FenraControlT kSwappable = {"fenraImage", TakeNoVariable, KnowNoVariable, TakeNoAction, DrawNothing};
}  // namespace

const FenraControlT& FenraBuiltInVideoControl() { return kVideo; }
const FenraControlT& FenraBuiltInSwappableControl() { return kSwappable; }
