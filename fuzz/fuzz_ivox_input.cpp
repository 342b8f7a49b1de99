// Fuzzes input routing: random key, pad, select, stick and pointer words on a
// menu of grid buttons in clips (with direction overrides and clips that take
// keys), rendered between frames, with buttons taken away now and then.
// After every frame the focus is a defined button or none; after shutdown
// every block is back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_ivox_host.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/ivox.h"
#include "vmvc/vmvc.h"

namespace {
using namespace fuzzivox;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_ivox_input: %s\n", what);
  std::abort();
}

// The `_down` override names `b9_9`, which is placed nowhere, so routing also meets a target that
// does not exist, while `_right` names the placed `panel3_0`. Button `x` has no number pair in its
// name, unlike the other buttons.
const char kMenu[] = R"(movie "menu"
ms 10
shape box rect 0 0 40 20
button item { record up+over+down+hit box; action 1 { PushString "o"; Trace }; action 4 { Push "n" 1; SetVariable }
  action 6656 { Push "k" 1; SetVariable } }
sprite panel { frame { place item depth 1 name "p0_0"; place item depth 2 name "p1_0" at 50 0;
  place item depth 3 name "p0_1" at 0 30 } }
sprite taker { frame { } }
frame {
  place item depth 1 name "b0_0"; place item depth 2 name "b1_0" at 50 0; place item depth 3 name "b2_1" at 100 30
  place panel depth 4 name "panel3_0" at 150 0; place item depth 5 name "x"
  place taker depth 6 name "t" clip { event 131072 key 13 { Push "t" 1; SetVariable } event 64 { Push "d" 1; SetVariable } }
  actions { Push "_right" "panel3_0"; SetVariable; Push "_down" "b9_9"; SetVariable; Stop }
}
)";


constexpr IvoxInputType kTypes[] = {IvoxInputType_MouseButton0, IvoxInputType_Left,  IvoxInputType_Right,
                                    IvoxInputType_Up,           IvoxInputType_Down,  IvoxInputType_Enter,
                                    IvoxInputType_PadA,         IvoxInputType_PadB,  IvoxInputType_LeftAnalogStick};

// No focus at all passes. Stack values left behind fail here without exception, because the
// compiled menu script balances its pushes and pops.
void CheckFocus() {
  IvoxCIH* f = gpPool->Focus();
  if (f && (!f->isDefined() || !f->isKind(IvoxVFT_CharacterButtonInst))) Fail("the focus is not a defined button");
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  if (in.StackCount() || in.ThisCount() || in.LocalFrameCount()) Fail("stacks not empty between frames");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = fuzzivox::HostUp("FUZZINPUT");
  // Compiled once per process: each input's load copies `g_image` into fresh heap blocks, so the
  // image itself must stay unchanged between inputs.
  static bool compiled = [] {
    std::string error;
    if (!vmvc::Compile(kMenu, &g_image, &error)) Fail(error.c_str());
    return true;
  }();
  (void)up;
  (void)compiled;
  Bytes in{data, size};
  // The loader takes the movie and constants from the counted `Alloc`, so both free callbacks must
  // go through `Free` or the block count at the end would not return to zero.
  gIvoxFuncs.pfnLoadAnimation = LoadAnimation;
  gIvoxFuncs.pfnFreeAnimation = FreeBlock;
  gIvoxFuncs.pfnFreeConstantTable = FreeBlock;
  gIvoxFuncs.pfnLoadRenderingUnit = Handle;
  gIvoxFuncs.pfnFreeRenderingUnit = FreeHandle;
  gIvoxFuncs.pfnDrawRenderingUnit = Draw;
  gIvoxFuncs.pfnSetVertexMatrix = Matrix;
  gIvoxFuncs.pfnSetColourTransform = Colour;
  IvoxInitialize(nullptr);
  IvoxLoadAnimation("menu", "_level0");
  IvoxUpdate(0);
  IvoxCIH* root = _IvoxGetAnimationAtLevel(0);
  if (!root->isKind(IvoxVFT_CharacterAnimationInst)) Fail("the menu did not reach its level");
  // Input is tested only at the start of a frame. One that runs dry midway finishes on zeros, and
  // a zero at the removal pick takes out the first entry after the list head.
  for (int frame = 0; frame < 200 && in.n; ++frame) {
    for (int k = 0, nk = in.Pick(5); k < nk; ++k) {
      switch (in.Pick(4)) {
        case 0: {  // a pointer word: bits 0-1 clear
          // `x` fills bits 17 to 24 and `y` bits 2 to 8, so they never overlap: x 3 and y 5 give
          // 393216 + 20 = 393236.
          const u32 x = u32(in.Pick(256)), y = u32(in.Pick(128));
          gpPool->addInput((x << 17) | (y << 2));
          break;
        }
        case 1: {  // any word at all
          u32 w = 0;
          for (int b = 0; b < 4; ++b) w = (w << 8) | in.Next();
          gpPool->addInput(w);
          break;
        }
        // Picks 2 and 3 both land here, so typed input is as likely as the two raw word cases
        // together.
        default: {
          const IvoxInputType t = kTypes[in.Pick(int(sizeof kTypes / sizeof kTypes[0]))];
          if (t == IvoxInputType_LeftAnalogStick) {
            IvoxAddToInputAnalogQueue({float(in.Pick(3)) - 1, 0, 2, t});
          } else {
            IvoxAddToInputQueue(t, IvoxInputState(in.Pick(2)), IvoxInputController(in.Pick(3)));
          }
          break;
        }
      }
    }
    // Removal comes after this frame's input is queued and before the update, so the update must
    // route input on a menu that has just changed.
    if (in.Pick(16) == 0) {  // a button leaves the stage
      IvoxCharacterSpriteInst* s = IvoxSpriteOf(root);
      int n = in.Pick(6), i = 0;
      // The index counts any list entry, so the panel or `t` can go too. An index past the end
      // removes nothing, and the loop stops at once because `e` may no longer be valid.
      for (IvoxCIH* e = s->m_list.Head()->m_pNext; e; e = e->m_pNext, ++i)
        if (i == n) {
          s->m_list.removeObject(e);
          break;
        }
    }
    IvoxUpdate(10);
    CheckFocus();
    IvoxRender();
    CheckFocus();
  }
  // Shutdown must precede the count, since the runtime holds blocks until then.
  IvoxShutdown(0);
  if (g_live != 0) {
    std::fprintf(stderr, "fuzz_ivox_input: %ld blocks left after shutdown\n", g_live);
    std::abort();
  }
  return 0;
}
