// Swappable images: screens reserve a slot, then controls of type
// "fenraImage" name the slot, a texture library and an item; the item loads
// through the layer's library slots and fades in over the control's shape.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/tmrender/tmrender.h"
#include "platform/gx.h"
#include "ui/host/fenracontrols.h"

// Draws library textures as blended quads in place of interface controls, using a fixed table of
// slots built by Init. A screen sends the action "init" to claim a slot, reads the slot number
// once, and writes it back later to choose the slot whose corners and fade it wants to set. When a
// control is rendered, its property string names slot, library and item; the slot swaps its loaded
// item if that changed, then draws once the texture is there. The chosen slot and chosen corner
// are kept between calls, so the order of variable writes matters.
FenraSwappableC FenraSwappableC::s_Instance;
f32 FenraSwappableImageC::s_fLastScale[4] = {};
u32 FenraSwappableImageC::s_uDraws = 0;

namespace {
constexpr char kType[] = "fenraImage";
constexpr size_t kTypeLen = sizeof kType - 1;

// The variable's name after the type name, or null when it is not ours.
const char* Suffix(const char* name) {
  // Compares the prefix alone, so "fenraImageU" yields "U" and a bare "fenraImage" yields an empty
  // string, which the callers match to no variable.
  return name && std::strncmp(name, kType, kTypeLen) == 0 ? name + kTypeLen : nullptr;
}

// Null covers both a missing interface and a library number past the end, so callers test the
// result and nothing else.
FenraLibraryC* LibrarySlot(u16 lib) {
  Fenra* f = Fenra::Instance();
  return f && lib < FenraLibraryCount() ? f->Library(lib) : nullptr;
}

// The limits are tested before the cast because converting an out-of-range float to u8 is
// undefined. Fractions are cut, not rounded.
u8 ClampByte(f32 v) { return v <= 0.0f ? 0 : v >= 255.0f ? 255 : u8(v); }
}  // namespace

// ---------------------------------------------------------------------------
// Shared drawing of the two controls
// ---------------------------------------------------------------------------
void FenraControlColour(const IvoxCXForm& cx, const FenraRenderUnitColor& c, f32 scale[4], f32 add[4], u8 out[4]) {
  // The runtime keeps alpha first; the vector is red, green, blue, alpha.
  scale[0] = cx.scale[1], scale[1] = cx.scale[2], scale[2] = cx.scale[3], scale[3] = cx.scale[0];
  add[0] = cx.translate[1], add[1] = cx.translate[2], add[2] = cx.translate[3];
  // The alpha offset is stored one too high: 1.0 means no change and 0.75 means -0.25. An exact 0
  // is taken as no offset instead of -1, which would hide the control.
  add[3] = cx.translate[0] != 0.0f ? cx.translate[0] - 1.0f : 0.0f;
  const u8 bytes[4] = {c.m_uRed, c.m_uGreen, c.m_uBlue, c.m_uAlpha};
  // For example, byte 200 with scale 0.5 and offset 0.1 gives 100 + 25.5, stored as 125.
  for (int k = 0; k < 4; ++k) out[k] = ClampByte(f32(bytes[k]) * scale[k] + 255.0f * add[k]);
}

// Draws with whatever texture the caller has bound to map 0. With indirect set, the caller must
// also have set up the texture coordinates and stage order, because those calls are skipped here.
void FenraControlQuad(const FenraRenderUnitBounds& b, const u8 col[4], const FenraUV uvs[4], u8 indirect) {
  FenraRenderState::Set(FenraRenderState::CONFIG_CUSTOMDRAW);
  f32 mtx[3][4];
  std::memcpy(mtx, MatGetCurMatrixPtr()->m, sizeof mtx);
  GXLoadPosMtxImm(mtx, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_CLEAR);
  // Depth is neither tested nor written, so the quad covers what was drawn before it and leaves
  // the depth buffer as it was.
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXSetAlphaCompare(GX_GREATER, 0, GX_AOP_AND, GX_ALWAYS, 0);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTevStages(1);
  if (!indirect) {
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
  }
  // Modulate multiplies texture by vertex colour, so a faded alpha in col also fades the texture's
  // own alpha.
  GXSetTevOp(GX_TEVSTAGE0, GX_MODULATE);
  // Strip order is left-top, right-top, left-bottom, right-bottom, and uvs must follow it. The
  // count of 4 must match the vertices sent before GXEnd.
  GXBegin(GX_TRIANGLESTRIP, GX_VTXFMT0, 4);
  const f32 xs[4] = {b.m_fLeft, b.m_fRight, b.m_fLeft, b.m_fRight};
  const f32 ys[4] = {b.m_fTop, b.m_fTop, b.m_fBottom, b.m_fBottom};
  for (int i = 0; i < 4; ++i) {
    GXPosition3f32(xs[i], ys[i], 0.0f);
    GXColor4u8(col[0], col[1], col[2], col[3]);
    GXTexCoord2f32(uvs[i].u, uvs[i].v);
  }
  GXEnd();
  // Shapes drawn next expect no alpha test and no indirect stage.
  GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
  if (indirect) {
    GXSetNumIndStages(0);
    GXSetTevDirect(GX_TEVSTAGE0);
  }
}

// ---------------------------------------------------------------------------
// Slots
// ---------------------------------------------------------------------------
void FenraSwappableImageC::SetUnused() {
  // The item goes back before the numbers are cleared, since Unload needs them. An empty slot
  // holds 0xFFFF and skips this, so calling twice does not unload twice.
  if (m_uLibrary != 0xFFFF && m_uItem != 0xFFFF)
    if (FenraLibraryC* l = LibrarySlot(m_uLibrary)) l->Unload(m_uItem);
  m_bUsed = 0;
  m_uLibrary = m_uItem = 0xFFFF;
}

void FenraSwappableImageC::CustomRender(const IvoxCXForm& cx, FenraRenderUnit* unit, u16 library, u16 item) {
  // Rendering the same item every frame costs no library call. Going from item 7 to item 8 unloads
  // 7, loads 8 and restarts the fade.
  if (library != m_uLibrary || item != m_uItem) {
    if (m_uLibrary != 0xFFFF && m_uItem != 0xFFFF)
      if (FenraLibraryC* l = LibrarySlot(m_uLibrary)) l->Unload(m_uItem);
    m_uLibrary = library;
    m_uItem = item;
    if (m_uLibrary != 0xFFFF && m_uItem != 0xFFFF) {
      if (FenraLibraryC* l = LibrarySlot(m_uLibrary)) l->Load(m_uItem);
      m_uFramesLoaded = 0;
    }
  }
  if (m_uLibrary == 0xFFFF || m_uItem == 0xFFFF) return;
  _Draw(cx, unit);
}

void FenraSwappableImageC::_Draw(const IvoxCXForm& cx, FenraRenderUnit* unit) {
  if (!unit) return;
  FenraRenderUnitColor colour;
  unit->GetStyleColor(0, 0, &colour);
  f32 scale[4], add[4];
  u8 unused[4];
  // The finished bytes are dropped: the fade below still changes scale[3], so _LLDraw works the
  // colour out again.
  FenraControlColour(cx, colour, scale, add, unused);
  FenraLibraryC* l = LibrarySlot(m_uLibrary);
  FenraTexture* texture = l ? l->Get(m_uItem) : nullptr;
  if (!texture) return;  // still loading: the fade starts with the first drawn frame
  if (m_uFadeFrames && m_uFramesLoaded < m_uFadeFrames) {
    ++m_uFramesLoaded;
    // Dividing by one more than the fade length keeps the last fade step below full. A length of 3
    // gives 1/4, 2/4 and 3/4, then full alpha from the fourth draw. Steps count draws, not time.
    scale[3] *= f32(m_uFramesLoaded) / f32(m_uFadeFrames + 1);
  }
  texture->BindTexture();
  unit->BindTexture(texture, 0);
  _LLDraw(scale, add, unit->m_LocalBounds, colour, texture, m_UVs);
}

void FenraSwappableImageC::_LLDraw(const f32 scale[4], const f32 add[4], const FenraRenderUnitBounds& b,
                                   const FenraRenderUnitColor& c, FenraTexture* texture, const FenraUV uvs[4]) {
  // The scale and the draw count are recorded before the test for picture output, so they advance
  // even when nothing reaches the screen.
  for (int k = 0; k < 4; ++k) s_fLastScale[k] = scale[k];
  ++s_uDraws;
  if (!PlatGXDrawsPictures()) return;
  const u8 bytes[4] = {c.m_uRed, c.m_uGreen, c.m_uBlue, c.m_uAlpha};
  u8 col[4];
  for (int k = 0; k < 4; ++k) col[k] = ClampByte(f32(bytes[k]) * scale[k] + 255.0f * add[k]);
  auto* tex = static_cast<FenraTextureNGC*>(texture);
  if (!tex->m_pTexture) return;
  TMRenderBindTexture(0, tex->m_pTexture, tex->m_pClut);
  FenraControlQuad(b, col, uvs, 0);
}

// ---------------------------------------------------------------------------
// The control
// ---------------------------------------------------------------------------
void FenraSwappableC::Init(u32 uMaxSwappables, FenraOpaque* opaque) {
  // Running Shutdown first returns the items of an earlier table and frees it, so Init may be
  // called again with another size.
  Shutdown();
  if (uMaxSwappables) {
    m_pNodes = static_cast<FenraSwappableImageC*>(MemAllocMem(u32(sizeof(FenraSwappableImageC) * uMaxSwappables), 0, 0));
    if (m_pNodes) {
      // The memory comes raw from the allocator, so each slot is constructed in place. Shutdown
      // mirrors this with explicit destructor calls before MemFree.
      for (u32 i = 0; i < uMaxSwappables; ++i) new (&m_pNodes[i]) FenraSwappableImageC();
      for (u32 i = 0; i < uMaxSwappables; ++i) m_pNodes[i].SetOpaque(opaque);
      // The count is set only after a successful allocation. Otherwise it stays 0 from Shutdown,
      // and _Init refuses every request.
      m_uMaxSwappables = uMaxSwappables;
    }
  }
  m_uUniqueID = kNone;
  m_uFirstFreeNode = m_uMaxSwappables ? 0 : kNone;
  m_uCurrentVtx = 0;
}

void FenraSwappableC::Shutdown() {
  if (m_pNodes) {
    // Items still shown go back to their libraries.
    for (u32 i = 0; i < m_uMaxSwappables; ++i) m_pNodes[i].SetUnused();
    for (u32 i = 0; i < m_uMaxSwappables; ++i) m_pNodes[i].~FenraSwappableImageC();
    MemFree(m_pNodes);
  }
  m_pNodes = nullptr;
  m_uMaxSwappables = 0;
  m_uUniqueID = m_uFirstFreeNode = kNone;
  m_uCurrentVtx = 0;
}

bool FenraSwappableC::IsTypeOf(const char* type) { return type && std::strcmp(type, kType) == 0; }

void FenraSwappableC::_Init() {
  if (m_uFirstFreeNode >= m_uMaxSwappables) {
    // Every slot is in use: nothing is handed out and the ID reads -1.
    FenraReport("fenraImage: no free image slot of %u", unsigned(m_uMaxSwappables));
    m_uUniqueID = kNone;
    return;
  }
  m_uUniqueID = m_uFirstFreeNode;
  m_pNodes[m_uUniqueID].SetUsed();
  m_uFirstFreeNode = kNone;
  // The search runs after SetUsed, so the slot just given out is not found again. If none is left,
  // the kNone set above stays and the next _Init reports a full table.
  for (u32 i = 0; i < m_uMaxSwappables; ++i)
    if (!m_pNodes[i].IsUsed()) {
      m_uFirstFreeNode = i;
      break;
    }
}

void FenraSwappableC::_Shutdown() {
  // This frees the slot named by the last ID written. A screen must write the ID before sending
  // "shutdown", because reading it clears the choice.
  if (FenraSwappableImageC* s = Slot(m_uUniqueID)) {
    s->SetUnused();
    m_uFirstFreeNode = m_uUniqueID;
  }
  m_uUniqueID = kNone;
}

void FenraSwappableC::ProcessAction(const char* action) {
  if (!action) return;
  if (std::strcmp(action, "init") == 0) _Init();
  else if (std::strcmp(action, "shutdown") == 0) _Shutdown();
}

const char* FenraSwappableC::GetExternVariable(const char* name) {
  const char* s = Suffix(name);
  if (!s || std::strcmp(s, "ID") != 0) return nullptr;
  std::snprintf(m_szReadBuffer, sizeof m_szReadBuffer, "%d", int(s32(m_uUniqueID)));
  m_uUniqueID = kNone;  // read once after "init"
  return m_szReadBuffer;
}

// Returns 1 when the name belongs to this control, even if its value is ignored, and 0 when it
// does not.
u8 FenraSwappableC::SetExternVariable(const char* name, const char* value) {
  const char* s = Suffix(name);
  if (!s) return 0;
  const char* v = value ? value : "";
  if (std::strcmp(s, "ID") == 0) {
    const long id = std::strtol(v, nullptr, 10);
    // A slot past the table addresses nothing.
    m_uUniqueID = id >= 0 && u64(id) < m_uMaxSwappables ? u32(id) : kNone;
    return 1;
  }
  if (std::strcmp(s, "VtxId") == 0) {
    const long c = std::strtol(v, nullptr, 10);
    // A corner outside 0 to 3 leaves the earlier choice in place.
    if (c >= 0 && c <= 3) m_uCurrentVtx = u8(c);
    return 1;
  }
  if (std::strcmp(s, "U") == 0 || std::strcmp(s, "V") == 0) {
    // The value goes to the slot set by ID and the corner set by VtxId, so both must be written
    // first. Without a chosen slot it is dropped.
    if (FenraSwappableImageC* slot = Slot(m_uUniqueID)) {
      const f32 f = std::strtof(v, nullptr);
      if (s[0] == 'U') slot->SetU(m_uCurrentVtx, f);
      else slot->SetV(m_uCurrentVtx, f);
    }
    return 1;
  }
  if (std::strcmp(s, "FadeFrames") == 0) {
    const long n = std::strtol(v, nullptr, 10);
    // The number is limited before it is narrowed: 70000 becomes 65535 instead of wrapping to
    // 4464.
    if (FenraSwappableImageC* slot = Slot(m_uUniqueID)) slot->SetFadeFrames(u16(n < 0 ? 0 : n > 0xFFFF ? 0xFFFF : n));
    return 1;
  }
  return 0;
}

// Reads text such as "_nID=2&_nLib=3&_nItem=14" and succeeds only when all three fields were seen.
// A repeated field keeps its last value. On failure the outputs may already be partly written, so
// the caller must not use them.
bool FenraSwappableC::ParseProperties(const char* p, u32* id, u16* library, u16* item) {
  static const char* const kFields[3] = {"_nID", "_nLib", "_nItem"};
  bool seen[3] = {};
  if (!p) return false;
  for (;;) {
    const char* eq = std::strchr(p, '=');
    const char* amp = std::strchr(p, '&');
    if (!eq || (amp && amp < eq)) return false;  // a pair without '='
    const char* end = std::strchr(eq + 1, '&');
    const size_t keyLen = size_t(eq - p), valueLen = end ? size_t(end - eq - 1) : std::strlen(eq + 1);
    // An overlong value is refused, not shortened, which also keeps the copy and its terminator
    // inside the buffer.
    if (valueLen > kMaxValueChars) return false;
    char value[kMaxValueChars + 1];
    std::memcpy(value, eq + 1, valueLen);
    value[valueLen] = 0;
    for (int f = 0; f < 3; ++f) {
      if (std::strncmp(kFields[f], p, keyLen) != 0) continue;
      // Negative numbers wrap in the casts below: a library or item of -1 becomes 0xFFFF, the mark
      // for no image, which makes the slot release what it holds.
      const long long n = std::strtoll(value, nullptr, 10);
      if (f == 0) *id = u32(n);
      else if (f == 1) *library = u16(n);
      else *item = u16(n);
      seen[f] = true;
      break;
    }
    if (!end) break;
    p = end + 1;
  }
  return seen[0] && seen[1] && seen[2];
}

void FenraSwappableC::CustomRender(const IvoxCXForm& cx, FenraRenderUnit* unit, const char*, const char*,
                                   const char* properties) {
  u32 id = kNone;
  u16 library = 0xFFFF, item = 0xFFFF;
  if (!ParseProperties(properties, &id, &library, &item)) {
    FenraReport("fenraImage: properties \"%.40s\" refused", properties ? properties : "");
    return;
  }
  FenraSwappableImageC* slot = Slot(id);
  if (!slot) return;
  // A library past the layer's slots shows nothing (the slot lets go of
  // what it showed).
  if (library != 0xFFFF && library >= FenraLibraryCount()) library = item = 0xFFFF;
  slot->CustomRender(cx, unit, library, item);
}
