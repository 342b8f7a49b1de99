// The interface video control: scripts choose a video item of the global
// items library (and a follow-up), start and stop it and set its texture
// corners; each draw decodes the due frame and draws it over the shape.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/host/fenracontrols.h"

// Plays one library video at a time through a single shared instance. Script variables choose the
// current item and an optional follow-up, and actions load, start, stop and unload the current
// one. Each render call advances decoding, switches to the follow-up once playback has finished,
// and draws the frame with the stored corner coordinates. The library and item pair is checked
// against the global items table before it is passed to the video library. The wrappers at the end
// expose this instance and the swappable-image one as tables of plain functions.
FenraFmv FenraFmv::s_fmvInstance;

namespace {
constexpr char kType[] = "fenraFmv";
constexpr size_t kTypeLen = sizeof kType - 1;
// Shared between _LLSetColorScale, which writes them, and _LLDraw, which reads them, so the set
// must come first in each draw.
f32 _FenraFMV_ColorScale[4] = {1, 1, 1, 1};
f32 _FenraFMV_ColorAdd[4] = {};

// Gives the part after the control's prefix, so "fenraFmvItem" yields "Item"; a null or foreign
// name yields null.
const char* Suffix(const char* name) {
  return name && std::strncmp(name, kType, kTypeLen) == 0 ? name + kTypeLen : nullptr;
}

UIGLibraryInfo_t* Table() { return UIGLibraryGetGlobal(UIGLIBRARY_GLOBAL_ITEMS); }

// The pair names an item of the table's libraries (the game has one).
bool InTable(u16 lib, u16 item) {
  UIGLibraryInfo_t* t = Table();
  if (!t || lib >= t->uiMaxLibrary) return false;
  const UIGLibraryEntry_t& e = t->pEntries[lib];
  // An item of 0xFFFF never passes, because a 16-bit count is at most 65535.
  return e.eType && e.pItems && item < u16(e.nItems);
}

// Limits to 0..255 and drops the fraction, so 125.5 becomes 125.
u8 ClampByte(f32 v) { return v <= 0.0f ? 0 : v >= 255.0f ? 255 : u8(v); }
}  // namespace

bool FenraFmv::IsTypeOf(const char* type) { return type && std::strcmp(type, kType) == 0; }

void FenraFmv::_Init() {
  // m_bInited matches one load to one unload, so a repeated init takes no second load.
  if (!Valid() || m_bInited) return;
  if (!InTable(m_uFmvLibrary, m_uFmvItem)) {
    FenraReport("fenraFmv: no video %u/%u", unsigned(m_uFmvLibrary), unsigned(m_uFmvItem));
    // The flag stays 0 and the pair stays chosen, so a later "init" action tries again.
    return;
  }
  UIGLibraryLoadItem(Table(), m_uFmvLibrary, m_uFmvItem);
  m_bInited = 1;
}

// Must run while the pair still names the loaded item; callers change the pair only afterwards.
void FenraFmv::_Shutdown() {
  if (!Valid() || !m_bInited) return;
  if (InTable(m_uFmvLibrary, m_uFmvItem)) UIGLibraryUnLoadItem(Table(), m_uFmvLibrary, m_uFmvItem);
  m_bInited = 0;
}

void FenraFmv::_Play() {
  if (!Valid() || !InTable(m_uFmvLibrary, m_uFmvItem)) return;
  // Stopping first makes "play" during playback a restart.
  UIGFmvStop(Table(), m_uFmvLibrary, m_uFmvItem);
  UIGFmvStart(Table(), m_uFmvLibrary, m_uFmvItem);
}

void FenraFmv::_Stop() {
  if (Valid() && InTable(m_uFmvLibrary, m_uFmvItem)) UIGFmvStop(Table(), m_uFmvLibrary, m_uFmvItem);
}

void FenraFmv::Reset() {
  // Stop and unload both need the current pair, so they come before it is cleared.
  _Stop();
  _Shutdown();
  m_uFmvLibrary = m_uFmvItem = m_uFmvNextLibrary = m_uFmvNextItem = kNone;
  m_bInited = 0;
  // With all corners at 0 the shape would sample a single texture point, so scripts set the
  // corners before drawing.
  for (FenraUV& uv : m_UVs) uv = {0, 0};
  m_uCurrentVtx = 0;
}

void FenraFmv::ProcessAction(const char* action) {
  if (!action) return;
  if (std::strcmp(action, "init") == 0) _Init();
  else if (std::strcmp(action, "shutdown") == 0) _Shutdown();
  else if (std::strcmp(action, "play") == 0) _Play();
  else if (std::strcmp(action, "stop") == 0) _Stop();
}

u8 FenraFmv::SetExternVariable(const char* name, const char* value) {
  const char* s = Suffix(name);
  if (!s) return 0;
  const char* v = value ? value : "";
  // The value packs library and item: 65541 is 0x10005, library 1 and item 5. "-1" wraps to
  // 0xFFFFFFFF, which sets both halves to kNone.
  const u32 n = u32(std::strtoll(v, nullptr, 10));
  if (std::strcmp(s, "Item") == 0) {
    const u16 lib = u16(n >> 16), item = u16(n & 0xFFFF);
    // Naming the current pair again leaves a running video undisturbed. A new pair is loaded but
    // not started; that takes a "play" action.
    if (lib != m_uFmvLibrary || item != m_uFmvItem) {
      _Shutdown();
      m_uFmvLibrary = lib;
      m_uFmvItem = item;
      _Init();
    }
    return 1;
  }
  if (std::strcmp(s, "NextItem") == 0) {
    m_uFmvNextLibrary = u16(n >> 16);
    m_uFmvNextItem = u16(n & 0xFFFF);
    return 1;
  }
  // These act but are offered on, to the swappable control and the game.
  if (std::strcmp(s, "Loop") == 0) {
    if (Valid() && InTable(m_uFmvLibrary, m_uFmvItem)) UigFmvSetLooping(Table(), m_uFmvLibrary, m_uFmvItem, u8(n));
  } else if (std::strcmp(s, "VtxId") == 0) {
    // Larger numbers, and negative ones after wrapping, keep the previous corner, so the index
    // always fits m_UVs.
    if (n <= 3) m_uCurrentVtx = u8(n);
  } else if (std::strcmp(s, "U") == 0) {
    m_UVs[m_uCurrentVtx].u = std::strtof(v, nullptr);
  } else if (std::strcmp(s, "V") == 0) {
    m_UVs[m_uCurrentVtx].v = std::strtof(v, nullptr);
  }
  return 0;
}

// Answers are written to one member buffer, so a later read overwrites the text returned by an
// earlier one.
const char* FenraFmv::GetExternVariable(const char* name) {
  const char* s = Suffix(name);
  if (!s) return nullptr;
  auto flag = [&](bool b) {
    std::snprintf(m_szReadBuffer, sizeof m_szReadBuffer, "%s", b ? "1" : "0");
    return m_szReadBuffer;
  };
  if (std::strcmp(s, "IsDone") == 0) return flag(UIGFmvIsFinished() != 0);
  if (std::strcmp(s, "HasNext") == 0) return flag(m_uFmvNextLibrary != kNone && m_uFmvNextItem != kNone);
  if (std::strcmp(s, "Item") == 0) return flag(m_uFmvLibrary != 0 || m_uFmvItem != 0);
  if (std::strcmp(s, "NextItem") == 0) return flag(m_uFmvNextLibrary != 0 || m_uFmvNextItem != 0);
  if (std::strcmp(s, "U") == 0 || std::strcmp(s, "V") == 0) {
    const FenraUV& uv = m_UVs[m_uCurrentVtx];
    std::snprintf(m_szReadBuffer, sizeof m_szReadBuffer, "%f", double(s[0] == 'U' ? uv.u : uv.v));
    return m_szReadBuffer;
  }
  return nullptr;
}

void FenraFmv::CustomRender(const IvoxCXForm& cx, FenraRenderUnit* unit, const char*, const char*, const char*) {
  if (!Valid()) return;
  UIGLibraryInfo_t* t = Table();
  if (!t || !InTable(m_uFmvLibrary, m_uFmvItem)) return;  // no video table in this mode
  // Updating before the finished test lets the follow-up start in the same draw in which the
  // current video ends.
  if (!UIGFmvIsFinished()) UIGFmvUpdate(t, m_uFmvLibrary, m_uFmvItem);
  if (UIGFmvIsFinished() && m_uFmvNextLibrary != kNone && m_uFmvNextItem != kNone) {
    _Shutdown();
    m_uFmvLibrary = m_uFmvNextLibrary;
    m_uFmvItem = m_uFmvNextItem;
    // Clearing the follow-up makes it play once; a script has to set NextItem again for another.
    m_uFmvNextLibrary = m_uFmvNextItem = kNone;
    _Init();
    _Play();
  }
  // Checked again because the switch above may have chosen a pair that the table does not hold.
  if (!InTable(m_uFmvLibrary, m_uFmvItem)) return;
  auto* inst = static_cast<UIGFmvInstance_t*>(UIGLibraryIsItemDataAvailable(t, m_uFmvLibrary, m_uFmvItem));
  if (!inst || UIGFmvIsFinished()) return;
  _Draw(cx, unit, &inst->TexNode);
}

void FenraFmv::_Draw(const IvoxCXForm& cx, FenraRenderUnit* unit, UIGTexNode_t* node) {
  if (!unit) return;
  FenraRenderUnitColor colour;
  unit->GetStyleColor(0, 0, &colour);
  f32 scale[4], add[4];
  u8 unused[4];
  FenraControlColour(cx, colour, scale, add, unused);
  _LLSetColorScale(scale, add);
  _LLDraw(unit->m_LocalBounds, colour, node);
}

void FenraFmv::_LLSetColorScale(const f32 scale[4], const f32 add[4]) {
  std::memcpy(_FenraFMV_ColorScale, scale, sizeof _FenraFMV_ColorScale);
  std::memcpy(_FenraFMV_ColorAdd, add, sizeof _FenraFMV_ColorAdd);
}

void FenraFmv::_LLDraw(const FenraRenderUnitBounds& b, const FenraRenderUnitColor& c, UIGTexNode_t* node) {
  if (!node || !node->Texture.pTexData || !PlatGXDrawsPictures()) return;
  const u8 bytes[4] = {c.m_uRed, c.m_uGreen, c.m_uBlue, c.m_uAlpha};
  u8 col[4];
  // A byte of 200 with scale 0.5 and add 0.1 gives 100 + 25.5, stored as 125.
  for (int k = 0; k < 4; ++k) col[k] = ClampByte(f32(bytes[k]) * _FenraFMV_ColorScale[k] + 255.0f * _FenraFMV_ColorAdd[k]);
  LLUIGSetClamp(GX_CLAMP, GX_CLAMP, &node->Texture);
  // Registering has to precede the quad, which expects its texture state to be loaded already.
  const u8 indirect = LLUIGTexNodeRegisterObj(node);
  FenraControlQuad(b, col, m_UVs, indirect);
}

// ---------------------------------------------------------------------------
// The two controls as the layer's dispatch sees them
// ---------------------------------------------------------------------------
namespace {
u8 VideoSet(const char* n, const char* v) { return FenraFmv::GetInstance()->SetExternVariable(n, v); }
const char* VideoGet(const char* n) { return FenraFmv::GetInstance()->GetExternVariable(n); }
void VideoAction(const char* a) { FenraFmv::GetInstance()->ProcessAction(a); }
// The layer passes the unit last and no type, so the wrapper reorders the arguments and supplies
// the type name.
void VideoRender(const IvoxCXForm& cx, const char* target, const char* props, FenraRenderUnit* unit) {
  FenraFmv::GetInstance()->CustomRender(cx, unit, kType, target, props);
}
u8 ImageSet(const char* n, const char* v) { return FenraSwappableC::GetInstance()->SetExternVariable(n, v); }
const char* ImageGet(const char* n) { return FenraSwappableC::GetInstance()->GetExternVariable(n); }
void ImageAction(const char* a) { FenraSwappableC::GetInstance()->ProcessAction(a); }
void ImageRender(const IvoxCXForm& cx, const char* target, const char* props, FenraRenderUnit* unit) {
  FenraSwappableC::GetInstance()->CustomRender(cx, unit, "fenraImage", target, props);
}
// These have static lifetime, so the references handed out below stay valid.
constexpr FenraControlT kVideo = {"fenraFmv", VideoSet, VideoGet, VideoAction, VideoRender};
constexpr FenraControlT kSwappable = {"fenraImage", ImageSet, ImageGet, ImageAction, ImageRender};
}  // namespace

const FenraControlT& FenraBuiltInVideoControl() { return kVideo; }
const FenraControlT& FenraBuiltInSwappableControl() { return kSwappable; }
