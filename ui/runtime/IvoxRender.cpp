// Drawing: the rendering context, the clip-transform stack, the two instance
// drawers, what each kind of instance hands the host, and bounds.
#include "ui/runtime/IvoxRender.h"

#include <immintrin.h>

#include <cstring>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxCharacter.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

using namespace ivoximg;

IvoxRenderingContext* gpRenderingContext = nullptr;

namespace {
u32 s_skipped = 0;
void SkipDeep(const IvoxCIH* h) {
  if (s_skipped++ == 0) IvoxReport("instances nested too deep to draw are skipped (depth %d)", h->m_iDepth);
}
}  // namespace
u32 IvoxSkippedDeepInstances() { return s_skipped; }

// ---------------------------------------------------------------------------
// Rendering context
// ---------------------------------------------------------------------------
IvoxRenderingContext::IvoxRenderingContext() : m_colour{{1, 1, 1, 1}, {0, 0, 0, 0}}, m_matrix{1, 0, 0, 1, 0, 0} {}

bool IvoxRenderingContext::pushColourTransform() {
  if (m_uColourDepth >= kStackSize) return false;
  m_colourStack[m_uColourDepth++] = m_colour;
  return true;
}
void IvoxRenderingContext::popColourTransform() {
  if (m_uColourDepth) m_colour = m_colourStack[--m_uColourDepth];
}
void IvoxRenderingContext::appendColourTransform(const IvoxCXForm* x) {
  for (int i = 0; i < 4; ++i) {
    m_colour.scale[i] *= x->scale[i];
    m_colour.translate[i] += x->translate[i];
  }
  if (gIvoxFuncs.pfnSetColourTransform) gIvoxFuncs.pfnSetColourTransform(&m_colour);
}
void IvoxRenderingContext::getVertexMatrix(IvoxMatrix* out) const {
  *out = m_uMatrixDepth ? m_matrix : IvoxMatrix{1, 0, 0, 1, 0, 0};
}
bool IvoxRenderingContext::pushVertexMatrix() {
  if (m_uMatrixDepth >= kStackSize) return false;
  m_matrixStack[m_uMatrixDepth++] = m_matrix;
  return true;
}
void IvoxRenderingContext::popVertexMatrix() {
  if (!m_uMatrixDepth) return;
  m_matrix = m_matrixStack[--m_uMatrixDepth];
  if (gIvoxFuncs.pfnSetVertexMatrix) gIvoxFuncs.pfnSetVertexMatrix(&m_matrix);
}
void IvoxRenderingContext::multMatrix(const IvoxMatrix* a, const IvoxMatrix* b, IvoxMatrix* out) {
  const IvoxMatrix A = *a, B = *b;
  out->a = B.a * A.a + B.b * A.c;
  out->b = B.a * A.b + B.b * A.d;
  out->c = B.c * A.a + B.d * A.c;
  out->d = B.c * A.b + B.d * A.d;
  out->tx = B.tx * A.a + B.ty * A.c + A.tx;
  out->ty = B.tx * A.b + B.ty * A.d + A.ty;
}
void IvoxRenderingContext::appendVertexMatrix(const IvoxMatrix* local) {
  multMatrix(&m_matrix, local, &m_matrix);
  if (gIvoxFuncs.pfnSetVertexMatrix) gIvoxFuncs.pfnSetVertexMatrix(&m_matrix);
}
void IvoxRenderingContext::expandBoundingRect(IvoxRect* rect, const IvoxRect* l) const {
  const float xs[4] = {l->fLeft, l->fRight, l->fRight, l->fLeft};
  const float ys[4] = {l->fTop, l->fTop, l->fBottom, l->fBottom};
  const IvoxMatrix& m = m_matrix;
  for (int i = 0; i < 4; ++i) {
    const float x = m.a * xs[i] + m.c * ys[i] + m.tx;
    const float y = m.b * xs[i] + m.d * ys[i] + m.ty;
    if (x < rect->fLeft) rect->fLeft = x;
    if (x > rect->fRight) rect->fRight = x;
    if (y < rect->fTop) rect->fTop = y;
    if (y > rect->fBottom) rect->fBottom = y;
  }
}

// ---------------------------------------------------------------------------
// Clip-transform stack
// ---------------------------------------------------------------------------
namespace IvoxMath {
IvoxClipTransform* m_pStackBase = nullptr;
IvoxClipTransform* m_pStackEnd = nullptr;
IvoxClipTransform* m_pTransformStack = nullptr;

// Every entry starts as the unit, and every writer keeps the parts outside
// the 2D matrix as the unit's, so the clip path writes only the 2D part.
void ClipStackInit(u32 size) {
  m_pStackBase = static_cast<IvoxClipTransform*>(::operator new[](kClipStackBytes));
  m_pStackEnd = reinterpret_cast<IvoxClipTransform*>(reinterpret_cast<u8*>(m_pStackBase) + size);
  for (u32 i = 0; i < kClipStackEntries; ++i) {
    m_pTransformStack = m_pStackBase + i;
    ClipStackMakeUnit();
  }
  m_pTransformStack = m_pStackBase;
}
void ClipStackShutdown() {
  ::operator delete[](m_pStackBase);
  m_pStackBase = m_pStackEnd = m_pTransformStack = nullptr;
}
void ClipStackMakeUnit() {
  IvoxClipTransform& t = *m_pTransformStack;
  std::memset(t.m, 0, sizeof t.m);
  t.m[0] = t.m[5] = t.m[10] = t.m[15] = 1;
  for (int i = 0; i < 4; ++i) {
    t.colorMul[i] = 1;
    t.colorAdd[i] = 0;
  }
}
// The whole block holds the entries: the size given at start-up is not a limit.
bool ClipStackPush() {
  if (!m_pTransformStack || m_pTransformStack + 1 >= m_pStackBase + kClipStackEntries) return false;
  ++m_pTransformStack;
  return true;
}
bool ClipStackPushUnit() {
  if (!ClipStackPush()) return false;
  ClipStackMakeUnit();
  return true;
}
void ClipStackPop() {
  if (m_pTransformStack && m_pTransformStack > m_pStackBase) --m_pTransformStack;
}
}  // namespace IvoxMath

// ---------------------------------------------------------------------------
// The two drawers
// ---------------------------------------------------------------------------
void _drawCharacterInst(IvoxRenderingContext* context, IvoxCIH* h, IvoxMaskRenderOperation op) {
  if (context->m_uMatrixDepth >= IvoxRenderingContext::kStackSize || !context->pushColourTransform()) {
    SkipDeep(h);
    return;
  }
  context->appendColourTransform(&h->m_cxform);
  context->pushVertexMatrix();
  context->appendVertexMatrix(&h->m_matrix);
  h->render(context, nullptr, op);
  context->popVertexMatrix();
  context->popColourTransform();
}

// ---------------------------------------------------------------------------
// What each instance hands the host
// ---------------------------------------------------------------------------
namespace {
// Inline: the clip path's walk draws most shapes through it.
inline __attribute__((always_inline)) void DrawShape(const IvoxCharacter* c, IvoxMaskRenderOperation op) {
  if (c && c->Type() == kShape && gIvoxFuncs.pfnDrawRenderingUnit)
    gIvoxFuncs.pfnDrawRenderingUnit(c->Handle(kShapeHandle), op);
}

IvoxMatrix MatrixAt(const u8* p) {
  return {plat::bef32(p), plat::bef32(p + 4), plat::bef32(p + 8), plat::bef32(p + 12), plat::bef32(p + 16),
          plat::bef32(p + 20)};
}

// Glyph runs: the pen's advance starts over where a run moves.
void DrawStaticText(IvoxRenderingContext* context, const IvoxCharacter* c, IvoxMaskRenderOperation op) {
  IvoxCharacter* root = IvoxRootOf(c);
  if (!root || !context->pushVertexMatrix()) return;
  const IvoxMatrix textMatrix = MatrixAt(c->Bytes() + kStaticMatrix);
  context->appendVertexMatrix(&textMatrix);
  float advance = 0, prevX = -1.0e8f, prevY = -1.0e8f;
  const u8* recs = c->Pointer(kStaticRecords);
  for (u32 r = 0, nr = c->Word(kStaticRecordCount); r < nr; ++r) {
    const u8* rec = recs + r * kStaticRecordSize;
    if (!context->pushColourTransform()) break;
    IvoxCXForm colour;
    for (int k = 0; k < 4; ++k) {
      colour.scale[k] = plat::bef32(rec + 4 + 4 * k);
      colour.translate[k] = plat::bef32(rec + 20 + 4 * k);
    }
    context->appendColourTransform(&colour);
    const u32 fontIndex = W(rec + kStaticRecFont);
    const IvoxCharacter* font = fontIndex < root->Word(kRootCharCount)
                                    ? IvoxCharacter::At(W(root->Pointer(kRootCharTable) + 4 * fontIndex))
                                    : nullptr;
    const float x = plat::bef32(rec + 36), y = plat::bef32(rec + 40), height = plat::bef32(rec + 44);
    if (x != prevX || y != prevY) advance = 0;
    prevX = x;
    prevY = y;
    const u8* glyphs = reinterpret_cast<const u8*>(uintptr_t(W(rec + kStaticRecGlyphs)));
    for (u32 g = 0, ng = W(rec + kStaticRecGlyphCount); g < ng && font && font->Type() == kFont; ++g) {
      const u32 glyph = plat::be16(glyphs + 4 * g);
      const float glyphAdvance = float(plat::be16(glyphs + 4 * g + 2));
      if (glyph < font->Word(kFontGlyphCount) && context->pushVertexMatrix()) {
        const IvoxMatrix m{height, 0, 0, height, x + advance, y};
        context->appendVertexMatrix(&m);
        DrawShape(IvoxCharacter::At(W(font->Pointer(kFontGlyphs) + 4 * glyph)), op);
        context->popVertexMatrix();
      }
      advance += glyphAdvance * 0.05f;
    }
    context->popColourTransform();
  }
  context->popVertexMatrix();
}

// Decides once whether a sprite is a custom control; draws it if so.
bool DrawCustom(IvoxCIH* h, IvoxCharacterSpriteInst* s) {
  if ((s->m_uFlags & kIvoxSpriteRenderMask) == 0) {
    KivStringC type("_type");
    s->m_uFlags |= s->m_pMembers->Lookup(&type) ? kIvoxSpriteRenderCustom : kIvoxSpriteRenderOrdinary;
  }
  if ((s->m_uFlags & kIvoxSpriteRenderMask) != kIvoxSpriteRenderCustom) return false;
  KivStringC typeName("_type"), type, target;
  IvoxValue* t = s->m_pMembers->Lookup(&typeName);
  if (t) t->toString(type);
  // Until the clip properties answer _target, it is the slash-form path; a
  // variable lookup would miss every frame and call the host's miss hook.
  IvoxActionInterpreter::getName2(h, target);
  // A control without a shape first in its list gets no rendering unit.
  IvoxCIH* first = s->m_list.Head() ? s->m_list.Head()->m_pNext : nullptr;
  void* unit = nullptr;
  if (first && first->isKind(IvoxVFT_CharacterShapeInst) && first->m_pInstance && first->m_pInstance->m_pCharacter)
    unit = first->m_pInstance->m_pCharacter->Handle(kShapeHandle);
  KivStringC props = h->urlEncodeCustomRender();
  if (gIvoxFuncs.pfnCustomControlRender)
    gIvoxFuncs.pfnCustomControlRender(const_cast<char*>(type.c_str()), const_cast<char*>(target.c_str()), unit,
                                      props.c_str());
  return true;
}

// The clip-transform path. The walk draws shapes and ordinary sprites itself
// (what IvoxCIH::render does for them) and hands every other kind to it.

// The 2D part of a clip transform: matrix a b c d tx ty as m[0] m[1] m[4]
// m[5] m[12] m[13], then the colour. Held in vector registers: lin is m[0]
// m[1] m[4] m[5], t is m[12] m[13] (two unused lanes). The products and sums
// are the scalar ones, lane by lane, in the same order.
struct Affine {
  __m128 lin, t, mul, add;
};
// A transform as its children's composition reads it: row0 is m[0] m[1]
// twice, row1 m[4] m[5] twice.
struct Parent {
  __m128 row0, row1, t, mul, add;
};
// Lane shuffles by pshufd: it leaves its source as it is.
template <int imm>
inline __attribute__((always_inline)) __m128 Lanes(__m128 v) {
  return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), imm));
}
inline __attribute__((always_inline)) Parent ParentOf(const Affine& a) {
  return {Lanes<_MM_SHUFFLE(1, 0, 1, 0)>(a.lin), Lanes<_MM_SHUFFLE(3, 2, 3, 2)>(a.lin), a.t, a.mul, a.add};
}
inline __attribute__((always_inline)) Parent ParentOf(const IvoxClipTransform* P) {
  const __m128 r0 = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&P->m[0])));
  const __m128 r1 = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&P->m[4])));
  return {_mm_movelh_ps(r0, r0), _mm_movelh_ps(r1, r1),
          _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&P->m[12]))), _mm_loadu_ps(P->colorMul),
          _mm_loadu_ps(P->colorAdd)};
}
// The entry's transform combined with its parent's:
// m0 = a*P0 + b*P4, m1 = a*P1 + b*P5, m4 = c*P0 + d*P4, m5 = c*P1 + d*P5,
// m12 = tx*P0 + ty*P4 + P12, m13 = tx*P1 + ty*P5 + P13; colour scale times
// the parent's, offset plus the parent's.
inline __attribute__((always_inline)) Affine Compose(const IvoxCIH* h, const Parent& P) {
  const __m128 abcd = _mm_loadu_ps(&h->m_matrix.a);
  const __m128 tt = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&h->m_matrix.tx)));
  const __m128 ac = Lanes<_MM_SHUFFLE(2, 2, 0, 0)>(abcd);
  const __m128 bd = Lanes<_MM_SHUFFLE(3, 3, 1, 1)>(abcd);
  const __m128 tx = Lanes<_MM_SHUFFLE(0, 0, 0, 0)>(tt);
  const __m128 ty = Lanes<_MM_SHUFFLE(1, 1, 1, 1)>(tt);
  Affine N;
  N.lin = _mm_add_ps(_mm_mul_ps(ac, P.row0), _mm_mul_ps(bd, P.row1));
  N.t = _mm_add_ps(_mm_add_ps(_mm_mul_ps(tx, P.row0), _mm_mul_ps(ty, P.row1)), P.t);
  N.mul = _mm_mul_ps(_mm_loadu_ps(h->m_cxform.scale), P.mul);
  N.add = _mm_add_ps(_mm_loadu_ps(h->m_cxform.translate), P.add);
  return N;
}
// The rest of the entry already holds the unit's values (see ClipStackInit).
inline __attribute__((always_inline)) void Store(IvoxClipTransform& N, const Affine& a) {
  _mm_storel_pi(reinterpret_cast<__m64*>(&N.m[0]), a.lin);
  _mm_storeh_pi(reinterpret_cast<__m64*>(&N.m[4]), a.lin);
  _mm_storel_pi(reinterpret_cast<__m64*>(&N.m[12]), a.t);
  _mm_storeu_ps(N.colorMul, a.mul);
  _mm_storeu_ps(N.colorAdd, a.add);
}

inline bool StackRoomAfter(const IvoxClipTransform* P, int entries) {
  using namespace IvoxMath;
  return P && P + entries < m_pStackBase + kClipStackEntries;
}

// Pushes the entry's combined transform; null when the stack is full.
inline __attribute__((always_inline)) IvoxClipTransform* PushCombined(const IvoxCIH* h) {
  using namespace IvoxMath;
  IvoxClipTransform* const P = m_pTransformStack;
  if (!StackRoomAfter(P, 1)) {
    SkipDeep(h);
    return nullptr;
  }
  IvoxClipTransform& N = *++m_pTransformStack;
  Store(N, Compose(h, ParentOf(P)));
  return &N;
}

inline __attribute__((always_inline)) void PopCombined() {
  using namespace IvoxMath;
  if (m_pTransformStack > m_pStackBase) --m_pTransformStack;
}

inline bool Hidden(const IvoxCIH* h) {
  return h->m_pProcedural && h->m_pProcedural[IvoxCIH::kPropVisible] < 0.5f;
}
// What IvoxCIH::render skips: hidden, undefined or instance-less entries.
inline bool Drawable(const IvoxCIH* h) {
  const IvoxCharacterInst* inst = h->m_pInstance;
  return !Hidden(h) && h->isDefined() && inst && inst != kIvoxHeadMarker;
}

// A defined ordinary sprite h with instance inst whose list is one
// plain shape: the shape's entry is composed from the sprite's transform held
// in registers and put where the general path puts it (two entries up from P,
// the top, which has room for them), the sprite's own entry left unwritten
// (nothing reads it while the shape draws). The instances met here were
// dereferenced before, so none is the head marker. False when the
// general path must draw it.
inline __attribute__((always_inline)) bool DrawLoneShapeAt(IvoxCIH* h, IvoxCharacterInst* inst,
                                                           IvoxClipTransform* P, const Parent& parent,
                                                           IvoxMaskRenderOperation op) {
  if (Hidden(h)) return false;
  IvoxCharacterSpriteInst* const s = IvoxSpriteInstOf(h, inst);
  if (!s || (s->m_uFlags & kIvoxSpriteRenderMask) != kIvoxSpriteRenderOrdinary) return false;
  IvoxCIH* const c = s->m_list.Head()->m_pNext;
  if (!c || c->m_pNext || !c->isKind(IvoxVFT_CharacterShapeInst)) return false;
  IvoxCharacterInst* const ci = c->m_pInstance;
  // An instance-less or hidden shape draws nothing; what is above the top
  // is nobody's to read.
  if (!ci) return true;
  if (ci->m_iClipDepth >= 0) return false;
  if (Hidden(c)) return true;
  Store(P[2], Compose(c, ParentOf(Compose(h, parent))));
  IvoxMath::m_pTransformStack = P + 2;
  DrawShape(ci->m_pCharacter, op);
  IvoxMath::m_pTransformStack = P;
  return true;
}
// The same from any caller: the top and the checks of the list walk.
inline __attribute__((always_inline)) bool DrawLoneShape(IvoxCIH* h, IvoxMaskRenderOperation op) {
  IvoxClipTransform* const P = IvoxMath::m_pTransformStack;
  IvoxCharacterInst* const inst = h->m_pInstance;
  if (!h->isKind(IvoxVFT_CharacterSpriteInst) || !inst || inst == kIvoxHeadMarker || !StackRoomAfter(P, 2))
    return false;
  return DrawLoneShapeAt(h, inst, P, ParentOf(P), op);
}
void DrawInstOpti(IvoxRenderingContext* context, IvoxCIH* h, IvoxMaskRenderOperation op);

// A list from its first entry. Up to the first mask the walk's mask stack
// stays empty: entries are drawn as they come (shapes and lone-shape sprites
// right here), and the walk with the stack takes over at a mask. Every draw
// leaves the top where it found it, so the walk reads it and its transform
// once.
inline __attribute__((always_inline)) void DrawEntriesOpti(IvoxCIH* first, IvoxRenderingContext* context,
                                                           IvoxMaskRenderOperation op) {
  IvoxClipTransform* const P = IvoxMath::m_pTransformStack;
  if (!StackRoomAfter(P, 2)) {
    // Too deep for the shortcuts: the general path skips what has no room.
    IvoxRenderWalk(first, op,
                   [context](IvoxCIH* e, IvoxMaskRenderOperation o) { DrawInstOpti(context, e, o); });
    return;
  }
  const Parent parent = ParentOf(P);
  for (IvoxCIH* h = first; h; h = h->m_pNext) {
    if (h->isUndefined()) continue;
    const u32 kind = h->getVtblIndex();
    IvoxCharacterInst* const inst = h->m_pInstance;
    if (kind == IvoxVFT_CharacterLevelInst) continue;
    if (inst && inst->m_iClipDepth >= 0) {
      IvoxRenderWalk(h, op,
                     [context](IvoxCIH* e, IvoxMaskRenderOperation o) { _drawCharacterInstOpti(context, e, o); });
      return;
    }
    if (kind == IvoxVFT_CharacterSpriteInst) {
      if (!inst || !DrawLoneShapeAt(h, inst, P, parent, op)) DrawInstOpti(context, h, op);
      continue;
    }
    if (kind == IvoxVFT_CharacterShapeInst) {
      if (!inst || Hidden(h)) continue;
      Store(P[1], Compose(h, parent));
      IvoxMath::m_pTransformStack = P + 1;
      DrawShape(inst->m_pCharacter, op);
      IvoxMath::m_pTransformStack = P;
      continue;
    }
    DrawInstOpti(context, h, op);
  }
}

// The general path of an entry that is not a lone-shape sprite.
void DrawInstOpti(IvoxRenderingContext* context, IvoxCIH* h, IvoxMaskRenderOperation op) {
  IvoxClipTransform* N = PushCombined(h);
  if (!N) return;
  if (Drawable(h)) {
    IvoxCharacterInst* const inst = h->m_pInstance;
    const u32 kind = h->getVtblIndex();
    if (kind == IvoxVFT_CharacterShapeInst) {
      DrawShape(inst->m_pCharacter, op);
    } else if (kind == IvoxVFT_CharacterSpriteInst || kind == IvoxVFT_CharacterAnimationInst) {
      IvoxCharacterSpriteInst* s = IvoxSpriteInstOf(h, inst);
      if (s && ((s->m_uFlags & kIvoxSpriteRenderMask) == kIvoxSpriteRenderOrdinary || !DrawCustom(h, s)))
        DrawEntriesOpti(s->m_list.Head()->m_pNext, context, op);
    } else {
      h->render(context, N, op);
    }
  }
  PopCombined();
}
}  // namespace

void _drawCharacterInstOpti(IvoxRenderingContext* context, IvoxCIH* h, IvoxMaskRenderOperation op) {
  if (!DrawLoneShape(h, op)) DrawInstOpti(context, h, op);
}
void IvoxRenderListOpti(IvoxCIH* first, IvoxRenderingContext* context, IvoxMaskRenderOperation op) {
  DrawEntriesOpti(first, context, op);
}

void IvoxCIH::render(IvoxRenderingContext* context, IvoxClipTransform*, IvoxMaskRenderOperation op) {
  if (m_pProcedural && m_pProcedural[kPropVisible] < 0.5f) return;
  if (isUndefined() || !m_pInstance || m_pInstance == kIvoxHeadMarker) return;
  const IvoxCharacter* c = m_pInstance->m_pCharacter;
  switch (getVtblIndex()) {
    case IvoxVFT_CharacterSpriteInst:
    case IvoxVFT_CharacterAnimationInst: {
      IvoxCharacterSpriteInst* s = m_pInstance->AsSprite();
      if (s && !DrawCustom(this, s)) s->m_list.render(context, op);
      break;
    }
    case IvoxVFT_CharacterButtonInst: {
      IvoxMatrix m;
      context->getVertexMatrix(&m);
      if (gpPool) gpPool->appendButtonToBIL(this, &m);
      static_cast<IvoxCharacterButtonInst*>(m_pInstance)->m_list.render(context, op);
      break;
    }
    case IvoxVFT_CharacterTextInst: {
      auto* t = static_cast<IvoxCharacterTextInst*>(m_pInstance);
      t->ensureStringAllocated(this);
      if (m_pInstance != t) break;
      void* s = t->DrawableString();
      if (s && gIvoxFuncs.pfnDrawString) gIvoxFuncs.pfnDrawString(s, op);
      break;
    }
    // A placement at an occupied depth swaps the character and keeps the
    // kind: an instance whose character is not of its kind draws nothing.
    case IvoxVFT_CharacterMorphInst: {
      if (!c || c->Type() != kMorph || !context->pushColourTransform()) break;
      const float ratio = static_cast<IvoxCharacterMorphInst*>(m_pInstance)->m_fRatio;
      context->m_colour.scale[0] = 1 - ratio;
      if (gIvoxFuncs.pfnSetColourTransform) gIvoxFuncs.pfnSetColourTransform(&context->m_colour);
      DrawShape(c->Reference(kMorphStart), op);
      context->m_colour.scale[0] = ratio;
      if (gIvoxFuncs.pfnSetColourTransform) gIvoxFuncs.pfnSetColourTransform(&context->m_colour);
      DrawShape(c->Reference(kMorphEnd), op);
      context->popColourTransform();
      break;
    }
    case IvoxVFT_CharacterShapeInst: DrawShape(c, op); break;
    case IvoxVFT_CharacterStaticTextInst:
      if (c && c->Type() == kStaticText) DrawStaticText(context, c, op);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Bounds
// ---------------------------------------------------------------------------
void IvoxCIH::_getBoundingRect(IvoxRenderingContext* context, IvoxRect* rect) {
  if (isKind(IvoxVFT_CharacterLevelInst) || !m_pInstance || m_pInstance == kIvoxHeadMarker) return;
  if (!context->pushVertexMatrix()) {
    SkipDeep(this);
    return;
  }
  context->appendVertexMatrix(&m_matrix);
  const IvoxCharacter* c = m_pInstance->m_pCharacter;
  switch (getVtblIndex()) {
    case IvoxVFT_CharacterSpriteInst:
    case IvoxVFT_CharacterAnimationInst:
      if (IvoxCharacterSpriteInst* s = m_pInstance->AsSprite()) s->m_list._getBoundingRect(context, rect);
      break;
    case IvoxVFT_CharacterButtonInst:
      static_cast<IvoxCharacterButtonInst*>(m_pInstance)->m_list._getBoundingRect(context, rect);
      break;
    case IvoxVFT_CharacterTextInst: {
      const auto* t = static_cast<IvoxCharacterTextInst*>(m_pInstance);
      const IvoxRect box = {t->m_x0, t->m_y0, t->m_x1, t->m_y1};
      context->expandBoundingRect(rect, &box);
      break;
    }
    case IvoxVFT_CharacterShapeInst:
    case IvoxVFT_CharacterStaticTextInst:
      if (c) {
        const IvoxRect local = c->Bounds();
        context->expandBoundingRect(rect, &local);
      }
      break;
    default: break;
  }
  context->popVertexMatrix();
}

void IvoxCIH::getBoundingRect(IvoxRect* out) {
  *out = {1.0e9f, 1.0e9f, -1.0e9f, -1.0e9f};
  if (gpRenderingContext) _getBoundingRect(gpRenderingContext, out);
}

void IvoxCIH::getGlobalTranslation(float* x, float* y) {
  IvoxMatrix m{1, 0, 0, 1, 0, 0};
  for (IvoxCIH* h = this; h; h = h->m_pParent) IvoxRenderingContext::multMatrix(&m, &h->m_matrix, &m);
  if (x) *x = m.tx;
  if (y) *y = m.ty;
}

void IvoxCIH::getGlobalBoundingRect(IvoxRect* out) {
  IvoxMatrix m{1, 0, 0, 1, 0, 0};
  for (IvoxCIH* h = m_pParent; h; h = h->m_pParent) IvoxRenderingContext::multMatrix(&m, &h->m_matrix, &m);
  *out = {1.0e9f, 1.0e9f, -1.0e9f, -1.0e9f};
  if (!gpRenderingContext || !gpRenderingContext->pushVertexMatrix()) return;
  gpRenderingContext->appendVertexMatrix(&m);
  getBoundingRect(out);
  gpRenderingContext->popVertexMatrix();
}
