// Optics are not built yet: effect requests answer null (every caller skips
// a null effect), and the two lamp blocks are plain white with no size.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "game/render/optics.h"

OpticsParmBlock_t OPTICS_PARM_EFFECT_LIGHT = {0, {0, 0}, {1, 1, 1, 1}, {}, {0, 0, 1}};
OpticsParmBlock_t OPTICS_PARM_EFFECT_VOLUMETRIC = {1, {0, 0}, {1, 1, 1, 1}, {}, {0, 0, 1}};
OpticsParmBlock_t OPTICS_PARM_EFFECT_HEAD_LIGHT = {8, {10, 10}, {0.5f, 0.75f, 1, 2}, {}, {0, 1, 0}};
OpticsParmBlock_t OPTICS_PARM_EFFECT_BRAKE_LIGHT = {5, {20, 20}, {1, 0, 0, 1}, {}, {1, 0, 0}};
OpticsParmBlock_t OPTICS_PARM_EFFECT_RED_FLASHING_LIGHT = {5, {7, 7}, {1, 0, 0, 1.1f}, {}, {1, 0, 0}};
OpticsParmBlock_t OPTICS_PARM_EFFECT_CAMERA_FLASH = {5, {30, 30}, {1, 1, 1, 1.9f}, {}, {1, 0, 0}};

namespace {
// Both functions report here through g_absent on every call, even when they then do nothing.
constexpr AbsentCallT kCalls[] = {
    {"OpticsAddEffect", ABSENT_FREE, "Optics"},
    {"OpticsRemoveEffect", ABSENT_FREE, "Optics"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);
}  // namespace

namespace {
struct Served {
  OpticsEffect_t effect;
  OpticsParmBlock_t block;
};
// Zero by default, so OpticsAddEffect answers null until OpticsStandInServeEffects raises it.
u32 s_capacity = 0;
// Each entry is allocated separately so its address stays fixed as the vector grows; callers hold
// pointers to the effect, and the effect points to its own block.
std::vector<std::unique_ptr<Served>> s_served;
TMTexLib_t* s_glowLib = nullptr;
}  // namespace

// Zero also destroys every served effect, so pointers handed out earlier become invalid. A lower
// non-zero capacity keeps the existing effects and only refuses new ones.
void OpticsStandInServeEffects(u32 capacity) {
  s_capacity = capacity;
  if (!capacity) s_served.clear();
}
u32 OpticsStandInNumEffects() { return u32(s_served.size()); }
void OpticsStandInSetGlowLib(TMTexLib_t* lib) { s_glowLib = lib; }
// Only the light glow type has a library here, and it is null until one is set.
TMTexLib_t* LLOpticsGetTexLib(u32 type) { return type == 5 ? s_glowLib : nullptr; }

OpticsEffect_t* OpticsAddEffect(const OpticsParmBlock_t* block) {
  g_absent.Call("OpticsAddEffect");
  if (!block || s_served.size() >= s_capacity) return nullptr;
  auto e = std::make_unique<Served>();
  // The effect gets its own copy, so later changes to the caller's block do not reach it.
  e->block = *block;
  e->effect.pFirst = &e->block;
  e->effect.bOn = 1;
  e->effect.vDir = block->vDir;
  s_served.push_back(std::move(e));
  // The move left e empty, so the address is taken from the stored entry.
  return &s_served.back()->effect;
}
void OpticsRemoveEffect(OpticsEffect_t* effect) {
  g_absent.Call("OpticsRemoveEffect");
  // Matches by address, so a null or unknown pointer removes nothing; a match frees the effect and
  // its block together.
  std::erase_if(s_served, [&](const std::unique_ptr<Served>& e) { return &e->effect == effect; });
}
void OpticsCopyEffectParmBlock(OpticsParmBlock_t* dst, const OpticsParmBlock_t* src) {
  if (dst && src) std::memcpy(dst, src, sizeof *dst);
}
