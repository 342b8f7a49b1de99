// Opcode streams through channels and states: the input makes three
// animations (frame time, flags and words), transition plug-ins, then a
// script of state changes and advances; every frame the weight list is built.
#include <vector>

#include "animfile/animfile.h"
#include "fuzz_anim_common.h"

namespace {
// Builds an animation file in memory from the input, plays it on four channels, and aborts if a
// weight list claims more than ANIMMOT_MAX_FRAMES frames. Reader feeds the file's contents first
// and the script second, so the bytes left after building decide how many steps run. Select starts
// animations when a state begins or an animation ends, and Opcode serves as both user opcode
// callbacks.
struct Reader {
  const uint8_t* p;
  size_t n;
  // An exhausted input yields zeros, so even an empty one builds a complete file.
  u8 U8() { return n ? (--n, *p++) : 0; }
  u16 U16() { return u16(U8() << 8 | U8()); }
};

u32 Select(AnimFileStateAnimList_t* c, u32 state, AnimObjHdr_t* h, AnimChannel_t* ch, void*, u32 type) {
  // An empty list is left alone, because NumAnims - 1 would index outside it. The slot comes from
  // the first entry and the animation number from the last.
  if ((type == ANIMST_CALLBACKTYPE_START || type == ANIMST_CALLBACKTYPE_ENDOFANIM) && c->NumAnims)
    AnimChanStartAnim(h, ch, c->Anims[0].Slot, c->Anims[c->NumAnims - 1].AnimNum, 1.0f, state, nullptr);
  return 0;
}
u32 Opcode(void*, u32 op, u32) {
  // Odd opcodes also consume a parameter: 3 takes one and returns 2, while 4 takes none and
  // returns 0.
  if (op & 1) AnimSeqGetOpcodeParameter();
  return op & 2;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  animfuzz::Up();
  if (size > 4096) return 0;
  Reader r{data, size};
  animfile::File f;
  f.ModelNum = 0;
  f.FileNum = 1;
  for (int a = 0; a < 3; ++a) {
    animfile::Animation anim;
    anim.FrameTime = r.U8();
    anim.Flags = r.U8();
    const u32 n = r.U8() % 24;
    for (u32 i = 0; i < n; ++i) anim.Words.push_back(r.U16());
    f.Anims.push_back(anim);
  }
  for (u16 s = 1; s <= 3; ++s) {
    animfile::State st;
    st.Id = s;
    // States 1, 2 and 3 get animations 0 and 1, 1 and 2, 2 and 0, so each index names one of the
    // three built above.
    st.Anims = {{u16(s - 1), false, {}}, {u16(s % 3), false, {}}};
    animfile::Transition t;
    t.ToFileState = r.U8() & 1 ? 0x8001 : 0;
    // ToAnim can reach 3, one past the last animation index.
    t.ToAnim = r.U8() % 4;
    t.FromAnim = r.U8() & 1 ? 0xFFFF : r.U8() % 3;
    t.HasPlugin = true;
    t.Plugin = {u16(r.U8() % 5), u16(r.U8() % 16), f32(r.U8()) / 255.0f, 1, u16(r.U8() % 3)};
    st.Transitions.push_back(t);
    f.States.push_back(st);
  }
  f.States.push_back([] {
    animfile::State t;
    t.Id = 0x4001;
    return t;
  }());
  for (u32 i = 0; i < 4; ++i) f.Frames.push_back({u8(i)});
  const std::vector<u8> bytes = animfile::Build(f);

  AnimInit(ANIMFILE_SEQVERSION_2_CAMINSEQ);
  AnimWgtInit(4);
  AnimStInit(8);
  AnimSetUserOpcodeCallbacks(Opcode, Opcode);
  static AnimFileDynBufferDef_t dyn = {1u << 16, 0, 0, nullptr};
  AnimFileSetup_t setup{nullptr, MEM_HEAP_MAIN, 1, 1, 2, 0, 2, &dyn};
  if (AnimFileStart(&setup) == 0) {
    if (AnimFileCopySeqDynamic(0, bytes.data(), u32(bytes.size()), nullptr) == 0) {
      static const AnimStSelectFuncT funcs[4] = {nullptr, Select, Select, Select};
      static const AnimStObjectTypeStateDef_t def{4, funcs};
      AnimStSetUpObjectType(0, &def);
      AnimObjHdr_t h;
      AnimChannel_t ch[4];
      AnimStInfo_t st;
      AnimInitHeader(&h, 0, 0, 4);
      AnimChanInitChannels(&h, ch);
      AnimStInitStructure(&st);
      for (int step = 0; step < 64 && r.n; ++step) {
        const u8 op = r.U8();
        // Ops below 64 start a state, so 6 starts state 3; larger ones only advance time. State 4
        // lies beyond the last index of funcs.
        if (op < 64) AnimStStartState(&st, &h, ch, 1 + op % 4, 1.0f, nullptr);
        // The step runs from 0 to just under 8: a byte of 48 gives 1.5.
        const f32 t = f32(r.U8()) / 32.0f;
        AnimStProcess(&st, &h, ch, nullptr, t);
        AnimChanProcess(&h, ch, t, nullptr);
        const AnimMotFrameList_t* l = AnimMotCreateWeightList(&h, ch, &st);
        if (l->NumFrames > ANIMMOT_MAX_FRAMES) std::abort();
      }
    }
    AnimFileStop();
  }
  AnimSetUserOpcodeCallbacks(nullptr, nullptr);
  // Shutdown runs in the reverse order of the Init calls, whether or not the file system started.
  AnimStShutdown();
  AnimWgtShutdown();
  AnimShutdown();
  return 0;
}
