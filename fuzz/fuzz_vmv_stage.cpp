// Fuzzes the stage: the input chooses a valid movie (shapes, clips with
// timelines of places, moves and removes at a few depths, frame actions),
// compiled with vmvc, and what happens between its 120 frames (frame jumps of
// clips, clones placed and removed, renders on either path). Between frames
// the interpreter's stacks must be empty; after shutdown every block must be
// back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_ivox_host.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/ivox.h"
#include "vmvc/vmvc.h"

namespace {
using namespace fuzzivox;

// Aborts rather than returning, so the fuzzer records the current input as a crash.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_vmv_stage: %s\n", what);
  std::abort();
}

// Depths are drawn without tracking which ones are occupied, so a place can hit a taken depth and
// a move or remove an empty one. clipsBefore limits which sprites may be named.
std::string Timeline(Bytes& in, int shapes, int clipsBefore, int frames) {
  std::string s;
  for (int f = 0; f < frames; ++f) {
    s += " frame {";
    // nk is drawn once, before the loop; zero gives a frame without display commands.
    for (int k = 0, nk = in.Pick(4); k < nk; ++k) {
      const int depth = in.Pick(8);
      switch (in.Pick(4)) {
        case 0:
        case 1: {
          // One draw covers shapes and clips: with 2 shapes and 1 earlier clip, 1 gives s1 and 2
          // gives c0.
          const int c = in.Pick(shapes + clipsBefore);
          const std::string what = c < shapes ? "s" + std::to_string(c) : "c" + std::to_string(c - shapes);
          s += " place " + what + " depth " + std::to_string(depth) + " at " + std::to_string(in.Pick(50)) + " " +
               std::to_string(in.Pick(50));
          // The clip depth is built upwards from the object's own depth, so it is never below it.
          if (in.Pick(4) == 0) s += " clipdepth " + std::to_string(depth + in.Pick(4));
          if (in.Pick(3) == 0) s += " name \"n" + std::to_string(in.Pick(4)) + "\"";
          s += ";";
          break;
        }
        case 2: s += " move depth " + std::to_string(depth) + " at 1 2;"; break;
        default: s += " remove " + std::to_string(depth) + ";"; break;
      }
    }
    // Both pushed values have to be gone once SetVariable has run, or the stack check after the
    // update fails.
    if (in.Pick(2)) s += " actions { Push \"v" + std::to_string(in.Pick(4)) + "\" " + std::to_string(in.Pick(100)) + "; SetVariable }";
    s += " }\n";
  }
  return s;
}

std::string Scene(Bytes& in) {
  std::string s = "movie \"fuzz\"\nms 10\n";
  // At least one shape keeps the range of Timeline's draw above zero even for the first sprite,
  // which has no earlier clips.
  const int shapes = 1 + in.Pick(3);
  for (int i = 0; i < shapes; ++i) s += "shape s" + std::to_string(i) + " rect 0 0 8 8\n";
  const int clips = in.Pick(4);
  // Passing i lets sprite i place only c0 to c(i-1), so no clip can contain itself, directly or
  // through others.
  for (int i = 0; i < clips; ++i) s += "sprite c" + std::to_string(i) + " {" + Timeline(in, shapes, i, 1 + in.Pick(4)) + "}\n";
  s += Timeline(in, shapes, clips, 1 + in.Pick(4));
  return s;
}


// A clip handle of the stage, chosen by the input, or null.
IvoxCIH* AnyClip(Bytes& in, IvoxCIH* root) {
  std::vector<IvoxCIH*> clips;
  IvoxCharacterSpriteInst* s = IvoxSpriteOf(root);
  if (!s) return nullptr;
  // Only direct children of the root are collected; clips nested deeper are not candidates.
  for (IvoxCIH* e = s->m_list.Head()->m_pNext; e; e = e->m_pNext)
    if (IvoxSpriteOf(e)) clips.push_back(e);
  if (clips.empty()) return root;
  // The extra slot stands for the root: with two clips, 0 is the root, 1 is clips[0] and 2 is
  // clips[1].
  const int k = in.Pick(int(clips.size()) + 1);
  return k == 0 ? root : clips[size_t(k - 1)];
}

void Check(const char* when) { fuzzivox::CheckStacks("fuzz_vmv_stage", when); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = fuzzivox::HostUp("FUZZSTAGE");
  (void)up;
  // Scene reads from this first; the bytes it leaves steer the frame loop.
  Bytes in{data, size};
  std::string error;
  g_image = vmvc::Image();
  if (!vmvc::Compile(Scene(in), &g_image, &error)) return 0;

  gIvoxFuncs.pfnLoadAnimation = LoadAnimation;
  gIvoxFuncs.pfnFreeAnimation = FreeBlock;
  gIvoxFuncs.pfnFreeConstantTable = FreeBlock;
  gIvoxFuncs.pfnLoadRenderingUnit = Handle;
  gIvoxFuncs.pfnFreeRenderingUnit = FreeHandle;
  gIvoxFuncs.pfnDrawRenderingUnit = Draw;
  gIvoxFuncs.pfnSetVertexMatrix = Matrix;
  gIvoxFuncs.pfnSetColourTransform = Colour;
  IvoxInitialize(nullptr);
  IvoxLoadAnimation("fuzz", "_level0");
  IvoxUpdate(0);
  Check("placing");
  IvoxCIH* root = _IvoxGetAnimationAtLevel(0);
  if (!root->isKind(IvoxVFT_CharacterAnimationInst)) Fail("a valid movie did not reach its level");
  IvoxActionInterpreter& interp = gIvoxActionInterpreter;
  for (int frame = 0; frame < 120; ++frame) {
    switch (in.Pick(6)) {
      case 0: {  // a jump
        if (IvoxCIH* c = AnyClip(in, root)) {
          // IvoxGotoAndX takes its target from the interpreter's stack, and the pop below keeps
          // the stack balanced for Check. Targets reach 5 while timelines have at most 4 frames,
          // so jumps past the end occur too.
          interp.push(IvoxInteger::Create(1 + in.Pick(5)));
          IvoxGotoAndX(c, 1, in.Pick(2) != 0);
          interp.pop();
        }
        break;
      }
      case 1: {  // a clone
        IvoxCIH* c = AnyClip(in, root);
        IvoxCharacterSpriteInst* s = IvoxSpriteOf(c);
        IvoxCIH* parent = c && c->m_pParent ? c->m_pParent : root;
        IvoxCharacterSpriteInst* ps = IvoxSpriteOf(parent);
        // Clones go into the original's own parent list at depths from 16384, far above the 0 to 7
        // used by Timeline. Four depths mean that repeated clones can collide.
        if (s && ps && c != root)
          ps->m_list.placeObject(nullptr, 16384 + in.Pick(4), s->m_pCharacter, nullptr, parent, in.Pick(2) != 0, -1,
                                 nullptr, nullptr, nullptr, 0, nullptr);
        break;
      }
      case 2: {  // a clone removed
        IvoxCIH* c = AnyClip(in, root);
        // The depth alone tells a clone from an object placed by a timeline.
        if (c && c != root && c->m_iDepth >= 16384)
          if (IvoxCharacterSpriteInst* ps = IvoxSpriteOf(c->m_pParent)) ps->m_list.removeClonedObject(c);
        break;
      }
      default: break;
    }
    Check("a change");
    // The step equals the "ms 10" that Scene writes.
    IvoxUpdate(10);
    Check("a frame");
    // Redrawn before every render, so one input can mix both paths.
    gIvoxOptFlags = in.Pick(2) ? 4u : 0u;
    IvoxRender();
    Check("a render");
  }
  IvoxShutdown(0);
  // The flags are global and would otherwise carry over into the next input run by this process.
  gIvoxOptFlags = 0;
  if (g_live != 0) {
    std::fprintf(stderr, "fuzz_vmv_stage: %ld blocks left after shutdown\n", g_live);
    std::abort();
  }
  return 0;
}
