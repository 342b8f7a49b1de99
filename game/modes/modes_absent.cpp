// Career, season and game modes is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "game/modes/merchandise.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"MerchandiseManagerC::ReloadPaletteWithDriverColors", ABSENT_FREE, "Merchandise"},
};
AbsentTableC g_absent(14, "Career, season and game modes", "game/modes", kCalls);
}  // namespace

void MerchandiseManagerC::ReloadPaletteWithDriverColors(u16, void*) {
  g_absent.Call("MerchandiseManagerC::ReloadPaletteWithDriverColors");
}
