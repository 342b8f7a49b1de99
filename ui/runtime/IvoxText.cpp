// Text fields: start values, the variable binding, the host string with its
// change flags, the text-field members and the text-format methods.
#include "ui/runtime/IvoxText.h"

#include <cstring>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxCharacter.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxMemberNames.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

using namespace ivoximg;

namespace {
// A text field's text, script variable and look are kept here and turned into a string object that
// the host allocates. Init copies the start values from the record, and SetText ties the field to
// its variable. Member writes and setTextFormat change fields and record what changed in m_uFlags.
// ensureStringAllocated first fetches the variable's current value through UpdateText; if
// kIvoxTextAllocated is then clear, it replaces the host string and takes the measured box, sizes
// and scroll limit back into the field. Lookups that need measured sizes run that same step first
// when settings are pending.
const char* Str(u32 address) {
  const char* s = reinterpret_cast<const char*>(uintptr_t(address));
  return s ? s : "";
}
const char* InitialText(const IvoxCharacter* c) { return c ? Str(c->Word(kTextInitial)) : ""; }

// The object a field's variable lives in: the nearest defined sprite or
// animation above the field, else the topmost ancestor.
IvoxValue* Scope(IvoxCIH* handle) {
  // A field without a parent is its own scope.
  IvoxCIH* top = handle;
  for (IvoxCIH* h = handle->m_pParent; h; h = h->m_pParent) {
    if (h->isDefined() && (h->isKind(IvoxVFT_CharacterSpriteInst) || h->isKind(IvoxVFT_CharacterAnimationInst)))
      return h;
    top = h;
  }
  return top;
}
// An empty name means no variable. SetText shows a name that starts with '$' as the text itself,
// so such a name must not be read or written as a variable.
bool Bound(const KivStringC& v) { return v.Size() && v.c_str()[0] != '$'; }
// The field stores colours with a full top byte, and the member reads mask it off again: a
// script's 0x00FF00 is kept as 0xFF00FF00 and read back as 0x00FF00.
u32 Opaque(u32 colour) { return colour | 0xFF000000u; }
}  // namespace

IvoxCharacterTextInst* IvoxTextOf(const IvoxCIH* h) {
  if (!h || !h->isKind(IvoxVFT_CharacterTextInst) || !h->isDefined()) return nullptr;
  // The head marker is not null but is no instance either, so it must be turned away before the
  // cast.
  if (!h->m_pInstance || h->m_pInstance == kIvoxHeadMarker) return nullptr;
  return static_cast<IvoxCharacterTextInst*>(h->m_pInstance);
}

const IvoxCharacter* IvoxFontRecord(const IvoxCharacter* root, s32 index) {
  if (!root || index < 0 || u32(index) >= root->Word(kRootCharCount)) return nullptr;
  // The root's table has one 4-byte address word for each character. An empty slot gives null,
  // which the type test below also covers.
  const IvoxCharacter* f = IvoxCharacter::At(W(root->Pointer(kRootCharTable) + 4 * u32(index)));
  return f && f->Type() == kFont ? f : nullptr;
}

IvoxCharacter* IvoxNewTextRecord(IvoxCharacter* root, float width, float height) {
  u8* rec = static_cast<u8*>(IvoxMemAlloc(RecordSize(kEditText)));
  // Words not written below stay 0. Among them are the box's left and top, which is why width and
  // height can be stored directly as its right and bottom.
  std::memset(rec, 0, RecordSize(kEditText));
  s32 font = -1;
  // Takes the first font among the root's characters. With no root or no font the index stays -1,
  // which Init reads back as -1 from the unsigned word.
  for (u32 i = 0, n = root ? root->Word(kRootCharCount) : 0; i < n && font < 0; ++i)
    if (IvoxFontRecord(root, s32(i))) font = s32(i);
  SetW(rec + kType, kEditText);
  SetW(rec + kRoot, root ? root->Address() : 0);
  plat::put_bef32(rec + kTextBox + 8, width);
  plat::put_bef32(rec + kTextBox + 12, height);
  SetW(rec + kTextFont, u32(font));
  SetW(rec + kTextAlign, IvoxStringAlignment_Left);
  plat::put_bef32(rec + kTextHeight, 12.0f);
  // Both texts get an allocation of their own, because the destructor frees them one by one. The
  // record keeps addresses in 32-bit words, so the allocator's addresses must fit.
  for (u32 field : {kTextInitial, kTextVariable}) {
    char* s = static_cast<char*>(IvoxMemAlloc(1));
    s[0] = 0;
    SetW(rec + field, u32(reinterpret_cast<uintptr_t>(s)));
  }
  return reinterpret_cast<IvoxCharacter*>(rec);
}

IvoxCharacterTextInst::~IvoxCharacterTextInst() {
  delete m_pTextFormat;
  // emptyAssetString is a shared marker for empty text and did not come from the host, so it must
  // not be handed back to it.
  if (m_pHostString && m_pHostString != &IvoxCIH::emptyAssetString && gIvoxFuncs.pfnDeallocateString)
    gIvoxFuncs.pfnDeallocateString(m_pHostString, 2);
  m_pHostString = nullptr;
  // A record from a movie belongs to the movie; one made for this field goes with it. The texts
  // are freed first because their addresses are read from the record.
  if (m_uOwnsCharacter && m_pCharacter) {
    IvoxMemFree(reinterpret_cast<void*>(uintptr_t(m_pCharacter->Word(kTextInitial))));
    IvoxMemFree(reinterpret_cast<void*>(uintptr_t(m_pCharacter->Word(kTextVariable))));
    IvoxMemFree(m_pCharacter);
    m_pCharacter = nullptr;
    ++gIvoxImageGeneration;
  }
}

void IvoxCharacterTextInst::Init(IvoxCIH* handle) {
  const IvoxCharacter* c = m_pCharacter;
  if (!c) return;
  m_text = InitialText(c);
  m_variable = Str(c->Word(kTextVariable));
  m_uTextColour = c->Word(kTextColour);
  m_eAlignment = IvoxStringAlignment(c->Word(kTextAlign));
  m_x0 = c->Float(kTextBox);
  m_y0 = c->Float(kTextBox + 4);
  m_x1 = c->Float(kTextBox + 8);
  m_y1 = c->Float(kTextBox + 12);
  m_fFontHeight = c->Float(kTextHeight);
  m_iFont = s32(c->Word(kTextFont));
  // Runs after the record's text is in place, since a variable that already has a value replaces
  // that text.
  SetText(handle);
  // 6 is kIvoxTextChanged and kIvoxTextSettings without kIvoxTextAllocated, so the first
  // ensureStringAllocated with a text builds a host string.
  m_uFlags = 6;
}

void IvoxCharacterTextInst::SetText(IvoxCIH* handle) {
  if (m_variable.Size() == 0) return;
  if (m_variable.c_str()[0] == '$') {
    m_text = m_variable;
    return;
  }
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  IvoxValue* scope = Scope(handle);
  const KivStringC name = m_variable;
  IvoxValue* v = in.getVariable(scope, nullptr, &name, 1, 0);
  // A missing variable is created with the record's starting text, so scripts can read it from
  // then on. A variable that is already defined wins over the record.
  if (!v || v->isUndefined()) {
    IvoxString* s = IvoxString::Create(InitialText(m_pCharacter));
    m_text = s->str;
    in.setVariable(scope, nullptr, &name, s, 1, 0);
  } else {
    v->toString(m_text);
  }
}

void IvoxCharacterTextInst::UpdateText(IvoxCIH* handle) {
  if (!Bound(m_variable)) return;
  const KivStringC name = m_variable;
  IvoxValue* v = gIvoxActionInterpreter.getVariable(Scope(handle), nullptr, &name, 1, 0);
  KivStringC text;
  if (v && !v->isUndefined()) {
    v->toString(text);
  } else {
    // Falls back to the record's text for display and, unlike SetText, does not create the
    // variable.
    text = InitialText(m_pCharacter);
  }
  // Sizes are compared first so that memcmp runs over equal lengths. An unchanged text leaves the
  // flags alone, which keeps the present host string.
  if (text.Size() != m_text.Size() || std::memcmp(text.c_str(), m_text.c_str(), text.Size()) != 0) {
    m_text = text;
    m_uFlags = (m_uFlags & ~kIvoxTextAllocated) | kIvoxTextChanged;
  }
}

void* IvoxCharacterTextInst::DrawableString() const {
  return m_pHostString == &IvoxCIH::emptyAssetString ? nullptr : m_pHostString;
}

void IvoxCharacterTextInst::ensureStringAllocated(IvoxCIH* handle) {
  // Must come before the flag test: a script may have changed the variable since the last call,
  // and this is where that clears kIvoxTextAllocated.
  UpdateText(handle);
  if (m_uFlags & kIvoxTextAllocated) return;
  void* old = m_pHostString;
  if (old && old != &IvoxCIH::emptyAssetString && gIvoxFuncs.pfnDeallocateString)
    gIvoxFuncs.pfnDeallocateString(old, m_uFlags);
  m_pHostString = nullptr;
  // An empty text needs no host string. The flags stay as they are, so the next call passes
  // through here again.
  if (m_text.Size() == 0) {
    m_pHostString = &IvoxCIH::emptyAssetString;
    return;
  }
  IvoxAllocateStringParameters p{};
  IvoxCIH* parent = handle->m_pParent;
  // Font indices count in the character table of one movie root. The parent's root is preferred,
  // and the field's own record supplies it when the parent has none.
  const IvoxCharacter* root = parent && parent->m_pInstance && parent->m_pInstance != kIvoxHeadMarker
                                  ? IvoxRootOf(parent->m_pInstance->m_pCharacter)
                                  : nullptr;
  if (!root) root = IvoxRootOf(m_pCharacter);
  const IvoxCharacter* font = IvoxFontRecord(root, m_iFont);
  p.szFontName = font ? Str(font->Word(kFontName)) : nullptr;
  p.x0 = m_x0;
  p.y0 = m_y0;
  p.x1 = m_x1;
  p.y1 = m_y1;
  p.eAlignment = m_eAlignment;
  p.eBoxAlignment = m_eBoxAlignment;
  p.nMaxScroll = m_iMaxScroll;
  p.fStrLen = m_fStrLen;
  p.bMultiline = m_pCharacter ? s32(m_pCharacter->Word(kTextMultiline)) : 0;
  p.bWordWrap = m_pCharacter ? s32(m_pCharacter->Word(kTextWordWrap)) : 0;
  // A colour from a text format wins over the field's own; -1 means that the format sets none.
  p.nColour = m_pTextFormat && m_pTextFormat->color != -1 ? u32(m_pTextFormat->color) : m_uTextColour;
  p.nBackColor = m_uBackgroundColour;
  p.nBorderColor = m_uBorderColour;
  p.bBackground = m_iBackground;
  p.bBorder = m_iBorder;
  p.fTextWidth = m_fTextWidth;
  p.fTextHeight = m_fTextHeight;
  p.fFontHeight = m_fFontHeight;
  p.nLineOffset = m_iScroll;
  p.pnNumLines = nullptr;
  p.szString = m_text.c_str();
  p.eFlags = m_uFlags;
  p.pCurrString = old;
  const float oldWidth = m_x1 - m_x0;
  m_pHostString = gIvoxFuncs.pfnAllocateString ? gIvoxFuncs.pfnAllocateString(&p) : nullptr;
  if (m_eBoxAlignment != IvoxStringAlignment_None) {
    const float newWidth = p.x1 - p.x0;
    const float tx = handle->m_matrix.tx;
    // setProceduralProperty may change m_iScriptPlaced. Putting the old value back keeps this
    // automatic move from counting as a placement by a script.
    const s32 placed = handle->m_iScriptPlaced;
    if (m_eBoxAlignment == IvoxStringAlignment_Center) {
      // Keeps the middle of the field in place. With tx 10, old width 100 and new width 60, tx
      // becomes 30 and the middle stays at 60. The right-aligned case moves tx to 50, so the right
      // edge stays at 110.
      handle->setProceduralProperty(IvoxCIH::kPropX, tx - (newWidth - oldWidth) * 0.5f, false);
      handle->m_iScriptPlaced = placed;
    } else if (m_eBoxAlignment == IvoxStringAlignment_Right) {
      handle->setProceduralProperty(IvoxCIH::kPropX, tx + oldWidth - newWidth, false);
      handle->m_iScriptPlaced = placed;
    }
  }
  // The parameter block works both ways: the host may change the box and the measures, and the
  // field takes them over.
  m_x0 = p.x0;
  m_y0 = p.y0;
  m_x1 = p.x1;
  m_y1 = p.y1;
  m_iMaxScroll = p.nMaxScroll;
  m_fTextWidth = p.fTextWidth;
  m_fTextHeight = p.fTextHeight;
  m_fStrLen = p.fStrLen;
  // A plain assignment, so the change flags already handed to the host are dropped together.
  m_uFlags = kIvoxTextAllocated;
}

// ---------------------------------------------------------------------------
// Members
// ---------------------------------------------------------------------------
namespace {
const char* AutoSizeWord(IvoxStringAlignment a) {
  switch (a) {
    case IvoxStringAlignment_Left: return "left";
    case IvoxStringAlignment_Right: return "right";
    case IvoxStringAlignment_Center: return "center";
    default: return "none";
  }
}
float Extent(IvoxCIH* h, bool width) {
  IvoxRect r;
  h->getBoundingRect(&r);
  const float e = width ? r.fRight - r.fLeft : r.fBottom - r.fTop;
  return e < 0 ? 0 : e;
}
}  // namespace

IvoxValue* IvoxCharacterTextInst::objectMemberLookup(IvoxValue* context, const KivStringC* name) const {
  // Reading can refresh the text or rebuild the host string, so the const lookup needs a writable
  // view of the field.
  auto* self = const_cast<IvoxCharacterTextInst*>(this);
  auto* h = static_cast<IvoxCIH*>(context);
  const IvoxWordEntry* e = TextMembersIndex::in_word_set(name->c_str(), name->Size());
  if (e && h && h->isDefined()) {
    switch (e->id) {
      case 1: return IvoxString::Create(AutoSizeWord(m_eBoxAlignment));
      case 2: return IvoxBoolean::Create(m_iBackground != 0);
      case 3: return IvoxInteger::Create(int(m_uBackgroundColour & 0xFFFFFF));
      case 4: return IvoxBoolean::Create(m_iBorder != 0);
      case 5: return IvoxInteger::Create(int(m_uBorderColour & 0xFFFFFF));
      // Fetches the variable first; without this a script that has just set it would see the old
      // length.
      case 7: self->UpdateText(h); return IvoxInteger::Create(int(m_text.Size()));
      case 8: return gpUndefinedValue;
      case 9: return IvoxInteger::Create(m_iMaxScroll);
      case 10: return IvoxBoolean::Create(m_pCharacter && (m_pCharacter->Word(kTextMultiline) & 0xFFFFFF));
      case 11: return IvoxInteger::Create(m_iScroll);
      case 12: self->UpdateText(h); return IvoxString::Create(m_text);
      case 13: return IvoxInteger::Create(int(m_uTextColour & 0xFFFFFF));
      case 14:
      case 15:
        // Width and height of the text are measured by the host, so pending settings must be built
        // before they are read.
        if (m_uFlags & kIvoxTextSettings) self->ensureStringAllocated(h);
        return IvoxFloat::Create(e->id == 14 ? m_fTextHeight : m_fTextWidth);
      case 16: return IvoxString::Create("dynamic");
      case 17: return m_variable.Size() ? static_cast<IvoxValue*>(IvoxString::Create(m_variable)) : gpUndefinedValue;
      case 18: return IvoxBoolean::Create(m_pCharacter && m_pCharacter->Word(kTextWordWrap));
      case 19:
      case 20:
        if (m_uFlags & kIvoxTextSettings) self->ensureStringAllocated(h);
        return IvoxFloat::Create(Extent(h, e->id == 20));
      default: break;
    }
  }
  return IvoxCharacterInst::objectMemberLookup(context, name);
}

int IvoxCharacterTextInst::objectMemberSet(IvoxValue* context, const KivStringC* name, IvoxValue* value) {
  auto* h = static_cast<IvoxCIH*>(context);
  const IvoxWordEntry* e = TextMembersIndex::in_word_set(name->c_str(), name->Size());
  if (!e || !h || !h->isDefined() || !value) return IvoxCharacterInst::objectMemberSet(context, name, value);
  // Adds to the flags already pending, so several writes before the next build reach the host
  // together.
  auto change = [&](u32 set) { m_uFlags = (m_uFlags & ~kIvoxTextAllocated) | set; };
  switch (e->id) {
    case 1: {
      // Must look at the old alignment, before it is replaced below, to tell a first switch to
      // automatic sizing from a repeated one.
      m_uFlags |= m_eBoxAlignment == IvoxStringAlignment_None ? kIvoxTextAutoSizeNew : kIvoxTextAutoSizeAgain;
      KivStringC t;
      value->toString(t);
      const char* s = t.c_str();
      // "true" means the same as "left". An unknown word keeps the present alignment.
      if (!std::strcmp(s, "left") || !std::strcmp(s, "true")) m_eBoxAlignment = IvoxStringAlignment_Left;
      else if (!std::strcmp(s, "center")) m_eBoxAlignment = IvoxStringAlignment_Center;
      else if (!std::strcmp(s, "right")) m_eBoxAlignment = IvoxStringAlignment_Right;
      else if (!std::strcmp(s, "false") || !std::strcmp(s, "none")) m_eBoxAlignment = IvoxStringAlignment_None;
      change(kIvoxTextSettings);
      return 1;
    }
    case 2: m_iBackground = value->toInteger(); change(kIvoxTextBackground); return 1;
    case 3: m_uBackgroundColour = Opaque(u32(value->toInteger())); change(kIvoxTextBackgroundColour); return 1;
    case 4: m_iBorder = value->toInteger(); change(kIvoxTextBorder); return 1;
    case 5: m_uBorderColour = Opaque(u32(value->toInteger())); change(kIvoxTextBorderColour); return 1;
    case 6:
    case 8:
    case 16: return 1;
    case 10:
      // The setting lives in the record, not in the instance, so fields that use the same record
      // share it.
      if (m_pCharacter) SetW(m_pCharacter->Bytes() + kTextMultiline, u32(value->toInteger()));
      return 0;
    case 11: {
      int s = value->toInteger();
      if (s != m_iScroll) {
        // The upper limit comes first, so the result is at least 1 even if the limit is lower.
        // With a limit of 5, 9 becomes 5 and -2 becomes 1.
        if (s > m_iMaxScroll) s = m_iMaxScroll;
        if (s < 1) s = 1;
        m_iScroll = s;
        m_uFlags = kIvoxTextTextOrScroll | kIvoxTextSettings;
      }
      return 0;
    }
    case 12: {
      KivStringC t;
      value->toString(t);
      if (t.Size() != m_text.Size() || std::memcmp(t.c_str(), m_text.c_str(), t.Size()) != 0) {
        m_text = t;
        // The variable must follow the text, or the next UpdateText would bring the old value
        // back.
        if (Bound(m_variable)) {
          const KivStringC var = m_variable;
          gIvoxActionInterpreter.setVariable(Scope(h), nullptr, &var, IvoxString::Create(t), 1, 0);
        }
        m_uFlags = kIvoxTextTextOrScroll | kIvoxTextSettings;
      }
      return 1;
    }
    case 13: m_uTextColour = Opaque(u32(value->toInteger())); change(kIvoxTextColour); return 1;
    case 17: {
      KivStringC t;
      value->toString(t);
      if (t.Size() != m_variable.Size() || std::memcmp(t.c_str(), m_variable.c_str(), t.Size()) != 0) {
        m_variable = t;
        // The new variable's value replaces the text, or the variable is created with the record's
        // starting text.
        SetText(h);
        change(kIvoxTextTextOrScroll | kIvoxTextSettings);
      }
      return 1;
    }
    case 18:
      if (m_pCharacter) SetW(m_pCharacter->Bytes() + kTextWordWrap, u32(value->toInteger()));
      change(kIvoxTextWordWrap | kIvoxTextSettings);
      return 1;
    case 19:
    case 20: {
      const float v = value->toFloat();
      // A negative size is taken without any change. Otherwise the top left corner stays and the
      // far edge moves: top 5 and height 20 put the bottom at 25.
      if (v < 0) return 1;
      if (e->id == 19) {
        m_y1 = m_y0 + v;
        change(kIvoxTextHeight | kIvoxTextSettings);
      } else {
        m_x1 = m_x0 + v;
        change(kIvoxTextWidth | kIvoxTextSettings);
      }
      return 1;
    }
    default: break;
  }
  return IvoxCharacterInst::objectMemberSet(context, name, value);
}

// ---------------------------------------------------------------------------
// Text formats
// ---------------------------------------------------------------------------
IvoxValue* IvoxCharacterTextInst::setTextFormat(int argc) {
  IvoxValue* f = gIvoxActionInterpreter.top();
  if (argc < 1 || argc > 3 || !f || !f->isDefined() || !f->isKind(IvoxVFT_TextFormat)) return gpUndefinedValue;
  // Made on first use and kept for later calls; the destructor deletes it.
  if (!m_pTextFormat) m_pTextFormat = new TextFormat();
  TextFormat& t = *m_pTextFormat;
  t.copyTextFormatObj(static_cast<IvoxTextFormat*>(f)->m_format);
  if (t.font.Size()) {
    const IvoxCharacter* root = IvoxRootOf(m_pCharacter);
    for (u32 i = 0, n = root ? root->Word(kRootCharCount) : 0; i < n; ++i) {
      const IvoxCharacter* rec = IvoxFontRecord(root, s32(i));
      // The name must match exactly, including case, and the first match ends the search. With no
      // match the field keeps its font.
      if (!rec || std::strcmp(Str(rec->Word(kFontName)), t.font.c_str()) != 0) continue;
      if (m_iFont != s32(i)) {
        m_iFont = s32(i);
        m_uFlags = (m_uFlags & ~kIvoxTextAllocated) | kIvoxTextFont | kIvoxTextSettings;
      }
      break;
    }
  }
  if (t.size != -1.0f) {
    m_fFontHeight = t.size;
    m_uFlags = (m_uFlags & ~kIvoxTextAllocated) | kIvoxTextFontHeight | kIvoxTextSettings;
  }
  if (t.align != IvoxStringAlignment_None) {
    m_eAlignment = IvoxStringAlignment(t.align);
    m_uFlags = (m_uFlags & ~kIvoxTextAllocated) | kIvoxTextAlignment | kIvoxTextSettings;
  }
  // The colour itself stays in the kept format, where ensureStringAllocated looks for it first;
  // the flag is what causes the rebuild.
  if (t.color != -1) m_uFlags = (m_uFlags & ~kIvoxTextAllocated) | kIvoxTextColour;
  return gpUndefinedValue;
}

// A new TextFormat with the field's settings; a record without a font gives
// an empty font name. The colour keeps its low 24 bits, so opaque white is
// not taken for "not set".
IvoxValue* IvoxCharacterTextInst::getTextFormat(int argc) const {
  if (argc != 0) return gpUndefinedValue;
  const IvoxCharacter* root = IvoxRootOf(m_pCharacter);
  const IvoxCharacter* font = IvoxFontRecord(root, m_pCharacter ? s32(m_pCharacter->Word(kTextFont)) : -1);
  auto* obj = new IvoxTextFormat();
  if (gpGlobalObjectPrototype) obj->m_hash.SetProtoGC(gpGlobalObjectPrototype);
  TextFormat& f = obj->m_format;
  f.font = font ? Str(font->Word(kFontName)) : "";
  f.size = m_fFontHeight;
  // The same choice of colour as in ensureStringAllocated, so scripts read back the one that is
  // drawn.
  const u32 colour = m_pTextFormat && m_pTextFormat->color != -1 ? u32(m_pTextFormat->color) : m_uTextColour;
  f.color = s32(colour & 0xFFFFFF);
  f.align = m_eAlignment;
  return obj;
}
