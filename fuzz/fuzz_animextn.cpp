// Animation files through the game's relocation hook: a file it accepts has
// every frame decoded alone and blended with the next, reading nothing past
// the frame's end.
#include "fuzz_anim_common.h"
#include "game/render/animintf.h"
#include "game/render/motobj.h"

using animfuzz::Touch;

namespace {
// Each input is a flag byte followed by an animation file image. The image is copied and relocated
// with AnimExtnRelocateFile installed, and a return of 0 sends its frame lists to DecodeList: the
// global list, or one list per state group. DecodeList touches the ranges it expects a decode to
// read, then composites each frame into one shared joint buffer.
s16 g_joints[LLMOT_MAX_JOINTS * 3];

// The bytes a frame's decoding may read.
u32 FrameBytes(const u8* frame, u32 cmpTbl) {
  const auto* c = reinterpret_cast<const AnimCmpInfo_t*>(uintptr_t(cmpTbl));
  // Without a compression table the low six bits of the frame's first byte count units of 6 bytes:
  // 0x14 gives 20 units, so 120 bytes after the header.
  return ANIMFRAME_HEADER + (c ? AnimCmpFrameBytes(AnimCmpTotalBits(c)) : (frame[0] & 0x3Fu) * 6);
}

void DecodeList(Ptr32<u8>* frames, u32 n, u32 cmpTbl, u8 flags) {
  if (!frames) return;
  Touch(frames, n * 4u);
  if (const auto* c = reinterpret_cast<const AnimCmpInfo_t*>(uintptr_t(cmpTbl))) {
    // The header is touched before NumChannels is used to size the three arrays, at 2 bytes a
    // channel.
    Touch(c, sizeof *c);
    Touch(c->pBias.get(), c->NumChannels * 2);
    Touch(c->pScale.get(), c->NumChannels * 2);
    Touch(c->pBits.get(), c->NumChannels * 2);
  }
  LLMotObjDef_t d{};
  d.Frame.NumJoints = LLMOT_MAX_JOINTS;
  d.Frame.Src = g_joints;
  for (u32 i = 0; i < n; ++i) {
    u8* a = frames[i].get();
    // The index wraps, so three frames pair as 0-1, 1-2 and 2-0, and a single frame pairs with
    // itself. A null partner leaves one frame in the list.
    u8* b = frames[(i + 1) % n].get();
    if (!a) continue;
    Touch(a, FrameBytes(a, cmpTbl));
    AnimMotFrameList_t l{};
    l.NumFrames = b ? 2 : 1;
    l.Frames[0] = {1.0f, 1.0f, flags, 0, {}, {}, 0, 0, cmpTbl, a};
    l.Frames[1] = {1.0f, 0.5f, flags, 0, {}, {}, 0, 0, cmpTbl, b};
    LLMotAnimCompositeFrame(&d, &l);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  animfuzz::Up();
  if (size < 1 || size > (1u << 20)) return 0;
  u8* img = animfuzz::Copy(data + 1, size - 1);
  if (!img) return 0;
  animfuzz::Range(img, size - 1);
  AnimFileSetCustomRelocateFunc(AnimExtnRelocateFile);
  auto* f = reinterpret_cast<AnimFileFormat_t*>(img);
  if (AnimFileRelocate(f, u32(size - 1)) == 0) {
    const u8 flags = data[0] & 4;  // extended Z or not
    const u32 cmp = f->FileFormat & ANIMFILE_FMT_COMPRESSED ? f->pCompressInfo : 0;
    if (!(f->FileFormat & ANIMFILE_FMT_PERSTATE)) DecodeList(f->pGlobalFrameList.get(), f->NumFrames, cmp, flags);
    // Both format bits and both pointers are needed here, since the group count and the records
    // are read through them.
    if ((f->FileFormat & ANIMFILE_FMT_PERSTATE) && (f->FileFormat & ANIMFILE_FMT_STATEGROUPS) &&
        f->pNumGlobalFramesList && f->pCompressPerStateList) {
      const u32 groups = *f->pNumGlobalFramesList.get();
      for (u32 g = 0; g < groups; ++g) {
        const AnimFileCompressPerStateFrames_t& r = f->pCompressPerStateList.get()[g];
        Touch(&r, sizeof r);
        const u32 c = f->FileFormat & ANIMFILE_FMT_COMPRESSED ? r.pCompressInfo : 0;
        DecodeList(r.pGlobalFrameList.get(), r.uNumFrames, c, flags);
      }
    }
  }
  // This also runs when relocation fails, so the hook does not stay installed for the next input.
  AnimFileSetCustomRelocateFunc(nullptr);
  MemFree(img);
  return 0;
}
