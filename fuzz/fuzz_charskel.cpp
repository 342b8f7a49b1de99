// Character skeletons: relocation, the hierarchy walk, name lookups and a
// model skeleton remapped onto them.
#include <vector>

#include "Source/Common/char/char.h"
#include "fuzz_anim_common.h"

namespace {
// Zeroed before each hierarchy walk, so the limit in Visit holds per input.
u32 g_visits;
void Visit(CharJointHierarchy_t* n, void*) {
  animfuzz::Touch(n, 8);
  // Stops a walk that cyclic links would keep going forever.
  if (++g_visits > 4 * CHAR_MAX_JOINTS) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  animfuzz::Up();
  if (size > (1u << 16)) return 0;
  // Relocation gets a writable copy because the fuzzer's input must stay unchanged.
  u8* img = animfuzz::Copy(data, size);
  if (!img) return 0;
  animfuzz::Range(img, size);
  auto* s = reinterpret_cast<CharSkel_t*>(img);
  if (CharRelocateSkeleton(s, u32(size)) == 0) {
    g_visits = 0;
    CharTraverseSkeleton(s->pJointHierarchy, Visit, nullptr);
    for (u32 j = 0; j < s->NumJoints; ++j) {
      const CharJoint_t& joint = s->pJointList.get()[j];
      animfuzz::Touch(joint.pJointHierarchy.get(), 8);
      // A name may fill all 16 bytes with no terminator; the 17th stays zero.
      char name[17] = {};
      std::memcpy(name, joint.JointName, 16);
      // Only a negative result fails, since duplicate names may resolve to another joint's index.
      if (CharSkelGetJointByName(s, name) < 0) std::abort();
    }
    // A model skeleton of four bones named after the first joints.
    const u32 n = 4;
    // Header, names, bones and angles share one block: 20 + 4 * 38 = 172 bytes.
    auto* mem = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, 20 + n * (16 + 16 + 6), MEM_FLAG_ALIGN32, 0));
    if (mem) {
      std::memset(mem, 0, 20 + n * 38);
      auto* ms = reinterpret_cast<TMSkeleton_t*>(mem);
      ms->NumBones = n;
      ms->pNames = reinterpret_cast<char*>(mem + 20);
      ms->pBones = reinterpret_cast<CharBone_t*>(mem + 20 + n * 16);
      ms->pRefAngles = reinterpret_cast<CharRefAngle_t*>(mem + 20 + n * 32);
      // With fewer than four joints, the remaining names stay empty.
      for (u32 i = 0; i < n && i < s->NumJoints; ++i) std::memcpy(ms->pNames.get() + i * 16, s->pJointList.get()[i].JointName, 16);
      // Parents run -1, 0, 1, 2: a single chain rooted at bone 0.
      for (u32 i = 0; i < n; ++i) ms->pBones.get()[i].iParent = s16(i) - 1;
      if (s16* t = TMSkelBuildRemapTable(ms, s)) {
        TMSkelRemapNodes(ms, t);
        TMSkelFreeRemapTable(t);
      }
      MemFree(mem);
    }
    // Relocates the already relocated image again, ignoring the result.
    CharRelocateSkeleton(s, u32(size));
  }
  MemFree(img);
  return 0;
}
