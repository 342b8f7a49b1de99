// Drawing: the rendering context (2D matrix and colour stacks that announce
// their state to the host) and the clip-transform stack that the host reads.
#pragma once
#include "ui/runtime/ivox.h"

class IvoxRenderingContext {
 public:
  static constexpr u32 kStackSize = 16;
  IvoxRenderingContext();

  // Pushes beyond the stacks are refused (false) and reported once.
  bool pushColourTransform();
  void popColourTransform();
  void appendColourTransform(const IvoxCXForm* x);
  void getVertexMatrix(IvoxMatrix* out) const;
  bool pushVertexMatrix();
  void popVertexMatrix();
  static void multMatrix(const IvoxMatrix* a, const IvoxMatrix* b, IvoxMatrix* out);
  void appendVertexMatrix(const IvoxMatrix* local);
  void expandBoundingRect(IvoxRect* rect, const IvoxRect* local) const;

  IvoxCXForm m_colour;
  IvoxMatrix m_matrix;
  IvoxCXForm m_colourStack[kStackSize];
  IvoxMatrix m_matrixStack[kStackSize];
  u32 m_uColourDepth = 0;
  u32 m_uMatrixDepth = 0;
};
extern IvoxRenderingContext* gpRenderingContext;

struct IvoxClipTransform {
  float m[16];        // row-major; 2D part in m[0], m[1], m[4], m[5], translation m[12], m[13]
  float colorMul[4];  // alpha, red, green, blue
  float colorAdd[4];
};

namespace IvoxMath {
using ClipTransform_t = IvoxClipTransform;
constexpr u32 kClipStackBytes = 16384;
constexpr u32 kClipStackEntries = kClipStackBytes / sizeof(IvoxClipTransform);
extern IvoxClipTransform* m_pStackBase;
extern IvoxClipTransform* m_pStackEnd;
extern IvoxClipTransform* m_pTransformStack;
void ClipStackInit(u32 size);
void ClipStackShutdown();
// False when the stack is full.
bool ClipStackPushUnit();
void ClipStackMakeUnit();
bool ClipStackPush();
void ClipStackPop();
inline IvoxClipTransform* ClipStackGetTop() { return m_pTransformStack; }
inline bool ClipStackIsEmpty() { return m_pTransformStack == m_pStackBase; }
}  // namespace IvoxMath

// Instances nested deeper than the stacks hold are not drawn; how many were
// skipped since start-up (reported once).
u32 IvoxSkippedDeepInstances();
