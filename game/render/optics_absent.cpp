// Optics are not built yet: effect requests answer null (every caller skips
// a null effect), and the two lamp blocks are plain white with no size.
#include <cstring>

#include "Source/Common/absent/absent.h"
#include "game/render/optics.h"

OpticsParmBlock_t OPTICS_PARM_EFFECT_LIGHT = {0, {0, 0}, {1, 1, 1, 1}, {}, {0, 0, 1}};
OpticsParmBlock_t OPTICS_PARM_EFFECT_VOLUMETRIC = {1, {0, 0}, {1, 1, 1, 1}, {}, {0, 0, 1}};

namespace {
constexpr AbsentCallT kCalls[] = {
    {"OpticsAddEffect", ABSENT_FREE, "Optics"},
    {"OpticsRemoveEffect", ABSENT_FREE, "Optics"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);
}  // namespace

OpticsEffect_t* OpticsAddEffect(const OpticsParmBlock_t*) {
  g_absent.Call("OpticsAddEffect");
  return nullptr;
}
void OpticsRemoveEffect(OpticsEffect_t*) { g_absent.Call("OpticsRemoveEffect"); }
void OpticsCopyEffectParmBlock(OpticsParmBlock_t* dst, const OpticsParmBlock_t* src) {
  if (dst && src) std::memcpy(dst, src, sizeof *dst);
}
