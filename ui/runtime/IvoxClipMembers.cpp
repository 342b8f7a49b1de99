// Movie-clip members of instance handles: the properties (`_x`, `_alpha`,
// ...), the global functions reachable as members and the movie-clip methods.
//
// [SECTION] reading and writing properties
// [SECTION] methods
#include <cmath>
#include <cstring>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxCharacter.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxLoad.h"
#include "ui/runtime/IvoxMemberNames.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/IvoxText.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

using namespace ivoximg;

// Serves the properties and methods that scripts reach through a movie-clip handle. A member name
// is turned into a numeric id by SpriteMembersIndex; property ids are read or written in a switch,
// while method ids lead to native functions created on first use and kept in s_methods until
// CleanNativeFunctions. Each routine first turns its self value into a handle, takes its arguments
// from the interpreter's stack through Arg, and usually answers undefined when the handle or
// argument count does not fit. Placing, removing and reordering go through the display list of the
// sprite concerned or of its parent.
void _doCloneSprite(IvoxCIH* context, IvoxValue* target, IvoxValue* source, IvoxValue* newName, int depth,
                    IvoxValue* initObject);

namespace {
// Added to the depth a script gives when a clip is placed, and subtracted again by GetDepth, so
// script depth 0 is stored as kScriptDepth.
constexpr int kScriptDepth = int(kMaxTimelineDepth);
constexpr int kNumMethods = 26;  // codes 100 to 125
// Indexed by method code minus kFirstMethod. A filled slot owns one reference and keeps its
// function marked as a collector root.
IvoxNativeFunction* s_methods[kNumMethods] = {};

// The range test relies on the instance kinds being consecutive in the IvoxVFT numbering; a kind
// added outside that range would not be served. An undefined handle is refused before its kind is
// looked at.
bool Served(const IvoxValue* context) {
  if (!context || !context->isDefined()) return false;
  const u32 k = context->getVtblIndex();
  return k >= IvoxVFT_CharacterShapeInst && k <= IvoxVFT_CharacterLevelInst;
}
IvoxCIH* HandleOf(IvoxValue* v) { return Served(v) ? static_cast<IvoxCIH*>(v) : nullptr; }
// The head marker is a sentinel and not an instance, so it has to be filtered out before anything
// dereferences the pointer.
IvoxCharacterInst* InstOf(const IvoxCIH* h) {
  return h && h->m_pInstance && h->m_pInstance != kIvoxHeadMarker ? h->m_pInstance : nullptr;
}

float Extent(IvoxCIH* h, bool width) {
  IvoxRect r;
  h->getBoundingRect(&r);
  const float e = width ? r.fRight - r.fLeft : r.fBottom - r.fTop;
  return e < 0 ? 0 : e;
}

// A missing argument reads as the undefined value, which lets callers convert the result without a
// null test.
IvoxValue* Arg(int i) {
  IvoxValue* v = gIvoxActionInterpreter.at(i);
  return v ? v : gpUndefinedValue;
}

IvoxValue* MethodValue(int code);
}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] reading and writing properties
// ---------------------------------------------------------------------------
bool IvoxCharacterInst::ServesMemberWord(const char* text, unsigned int length) {
  return SpriteMembersIndex::in_word_set(text, length) || TextMembersIndex::in_word_set(text, length);
}

// Works on the handle in context. Null means the name is not served here, while gpUndefinedValue
// means the name is known but this kind of instance has no such value, as with frames on a shape.
IvoxValue* IvoxCharacterInst::objectMemberLookup(IvoxValue* context, const KivStringC* name) const {
  IvoxCIH* h = HandleOf(context);
  if (!h) return nullptr;
  const IvoxWordEntry* e = SpriteMembersIndex::in_word_set(name->c_str(), name->Size());
  if (!e) return nullptr;
  IvoxCharacterSpriteInst* s = IvoxSpriteOf(h);
  switch (e->id) {
    case 1: return IvoxFloat::Create(h->m_matrix.tx);
    case 2: return IvoxFloat::Create(h->m_matrix.ty);
    // Scales are percentages. The procedural value wins when there is one; otherwise the matrix
    // supplies it, so an entry of 1.5 reads as 150.
    case 3:
      return IvoxFloat::Create(h->HasProcedural() ? h->getProceduralProperty(IvoxCIH::kPropXScale)
                                                  : h->m_matrix.a * 100.0f);
    case 4:
      return IvoxFloat::Create(h->HasProcedural() ? h->getProceduralProperty(IvoxCIH::kPropYScale)
                                                  : h->m_matrix.d * 100.0f);
    // Frames belong to sprites and movies; other kinds have none.
    case 5: return s ? static_cast<IvoxValue*>(IvoxFloat::Create(float(s->m_iCurrentFrame + 1))) : gpUndefinedValue;
    case 6: return s ? static_cast<IvoxValue*>(IvoxFloat::Create(float(s->FrameCount()))) : gpUndefinedValue;
    case 7:
      return IvoxFloat::Create(h->HasProcedural() ? h->getProceduralProperty(IvoxCIH::kPropAlpha)
                                                  : h->m_cxform.scale[0] * 100.0f);
    // Without procedural state nothing has changed the visibility, so the clip reads as visible.
    case 8: return IvoxFloat::Create(h->HasProcedural() ? h->getProceduralProperty(IvoxCIH::kPropVisible) : 1.0f);
    case 9: return IvoxFloat::Create(Extent(h, true));
    case 10: return IvoxFloat::Create(Extent(h, false));
    case 11:
      // Unlike the scales there is no fallback to the matrix, so the procedural state is set up
      // first, even though this is only a read.
      h->setupProceduralProperty();
      return IvoxFloat::Create(h->getProceduralProperty(IvoxCIH::kPropRotation));
    case 12: {
      KivStringC t;
      IvoxActionInterpreter::getName2(h, t);
      return IvoxString::Create(t);
    }
    case 13: return s ? static_cast<IvoxValue*>(IvoxFloat::Create(float(s->FrameCount()))) : IvoxFloat::Create(0);
    case 14: return IvoxString::Create(h->m_name);
    case 16: {
      KivStringC t;
      IvoxActionInterpreter::getName(h, t);
      return IvoxString::Create(t);
    }
    case 21:
    case 22: {
      float gx = 0, gy = 0;
      // The pointer is given relative to the clip's global origin: pointer x 300 with the clip at
      // 120 reads 180. Only the translation is removed, not scale or rotation.
      h->getGlobalTranslation(&gx, &gy);
      const float mouse = float(gpPool ? (e->id == 21 ? gpPool->m_iPointerX : gpPool->m_iPointerY) : 0);
      return IvoxFloat::Create(mouse - (e->id == 21 ? gx : gy));
    }
    case 24: return gpCBsetInterval;
    case 25: return gpCBclearInterval;
    case 26: return gpCBisNaN;
    case 27: return gpCBunescape;
    case 28: return gpCBescape;
    case 29: return gpCBboolean;
    default: break;
  }
  // Code 102 is left out and gives null like an unknown name, although it has a slot in kRoutines.
  // The range test also keeps MethodValue's index inside its tables.
  if (e->id >= SpriteMembersIndex::kFirstMethod && e->id < SpriteMembersIndex::kFirstMethod + kNumMethods &&
      e->id != 102)
    return MethodValue(e->id);
  return nullptr;
}

// Answers 1 when the assignment has been dealt with, even if it changed nothing, and 0 when the
// name is not writable here. Names that can only be read, such as the frame numbers, fall to the
// default and give 0.
int IvoxCharacterInst::objectMemberSet(IvoxValue* context, const KivStringC* name, IvoxValue* value) {
  IvoxCIH* h = HandleOf(context);
  if (!h || !value) return 0;
  const IvoxWordEntry* e = SpriteMembersIndex::in_word_set(name->c_str(), name->Size());
  if (!e) return 0;
  switch (e->id) {
    case 1:
    case 2:
      // An undefined position is not converted to a number; the clip stays where it is and the
      // answer is 0.
      if (value->isUndefined()) return 0;
      h->setProceduralProperty(e->id == 1 ? IvoxCIH::kPropX : IvoxCIH::kPropY, value->toFloat(), true);
      return 1;
    case 3: h->setProceduralProperty(IvoxCIH::kPropXScale, value->toFloat(), true); return 1;
    case 4: h->setProceduralProperty(IvoxCIH::kPropYScale, value->toFloat(), true); return 1;
    case 7: h->setProceduralProperty(IvoxCIH::kPropAlpha, value->toFloat(), true); return 1;
    case 8: h->setProceduralProperty(IvoxCIH::kPropVisible, value->toFloat(), false); return 1;
    case 9:
    case 10: {
      float w = value->toFloat();
      if (w < 0) return 1;
      // A zero size is replaced by a tiny one, because a scale of 0 would leave no extent for a
      // later resize to work from.
      if (w == 0) w = 0.0001f;
      const float extent = Extent(h, e->id == 9);
      if (extent == 0) return 1;
      // A size is applied by adjusting the scale: an extent of 50 set to 100 gives ratio 2, and a
      // matrix entry of 1 becomes 200 percent. The floor on the ratio keeps the scale from
      // collapsing when the extent is very large.
      float ratio = w / extent;
      if (ratio < 0.0001f) ratio = 0.0001f;
      if (e->id == 9) {
        h->setProceduralProperty(IvoxCIH::kPropXScale, h->m_matrix.a * ratio * 100.0f, true);
      } else {
        h->setProceduralProperty(IvoxCIH::kPropYScale, h->m_matrix.d * ratio * 100.0f, true);
      }
      return 1;
    }
    case 11: {
      float r = value->toFloat();
      // Brings the angle into -180 to 180: 270 becomes -90, -200 becomes 160, and 540 becomes 180.
      if (r > 180 || r < -180) r = std::fmod(r, 360.0f);
      if (r > 180) r -= 360;
      if (r < -180) r += 360;
      h->setProceduralProperty(IvoxCIH::kPropRotation, r, true);
      return 1;
    }
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// [SECTION] methods
// ---------------------------------------------------------------------------
namespace {
// A zero address reads as empty text, so the name comparisons never receive null.
const char* CStr(u32 address) {
  const char* s = reinterpret_cast<const char*>(uintptr_t(address));
  return s ? s : "";
}

IvoxCharacter* FileRootOf(IvoxCIH* h) {
  IvoxCharacterInst* inst = InstOf(h);
  return inst ? IvoxRootOf(inst->m_pCharacter) : nullptr;
}

// The linkage name among a file's exports (any case), then, in the first
// file only, its imports.
IvoxCharacter* FindLinkage(IvoxCharacter* root, const char* name, bool imports) {
  const u8* table = root->Pointer(kRootCharTable);
  const u32 count = root->Word(kRootCharCount);
  const u8* exports = root->Pointer(kRootExports);
  for (u32 e = 0, n = root->Word(kRootExportCount); e < n; ++e) {
    const u8* x = exports + e * kExportSize;
    if (Ivox_stricmp(CStr(W(x + kExportName)), name) != 0) continue;
    const u32 index = W(x + kExportIndex);
    // An index beyond the character table does not end the search, so a later export of the same
    // name can still be found.
    if (index < count) return IvoxCharacter::At(W(table + 4 * index));
  }
  if (!imports) return nullptr;
  const u8* list = root->Pointer(kRootImports);
  for (u32 i = 0, n = root->Word(kRootImportCount); i < n; ++i) {
    const u8* x = list + i * kImportSize;
    // Imports must match exactly, unlike the exports above, where case is ignored.
    if (std::strcmp(CStr(W(x + kImportName)), name) != 0) continue;
    const u32 index = W(x + kImportIndex);
    if (index < count) return IvoxCharacter::At(W(table + 4 * index));
  }
  return nullptr;
}

IvoxValue* AttachMovie(IvoxValue* self, int argc) {
  IvoxCIH* h = HandleOf(self);
  IvoxCharacterSpriteInst* s = IvoxSpriteOf(h);
  if (!s || argc < 3) return gpUndefinedValue;
  KivStringC linkage, newName;
  Arg(0)->toString(linkage);
  Arg(1)->toString(newName);
  const int depth = Arg(2)->toInteger();
  // Null stands for no init object at all, which stays distinct from an argument that was passed
  // as undefined.
  IvoxValue* init = argc >= 4 ? Arg(3) : nullptr;
  IvoxCharacter* found = nullptr;
  bool first = true;
  // Searches the clip's own file first, then those of its parents outwards, stopping at the first
  // match. The first flag is true for the clip itself only, so outer files are searched by their
  // exports alone.
  for (IvoxCIH* at = h; at && !found; at = at->m_pParent, first = false)
    if (IvoxCharacter* root = FileRootOf(at)) found = FindLinkage(root, linkage.c_str(), first);
  if (!found) return gpUndefinedValue;
  s->m_list.placeObject(nullptr, depth + kScriptDepth, found, &newName, h, true, -1, nullptr, nullptr, nullptr, 0,
                        init);
  if (gpPool) gpPool->_tickNewInsts();
  return gpUndefinedValue;
}

IvoxValue* DuplicateMovieClip(IvoxValue* self, int argc) {
  IvoxCIH* h = HandleOf(self);
  if (!h || argc < 2) return gpUndefinedValue;
  _doCloneSprite(h, nullptr, h, Arg(0), Arg(1)->toInteger() + kScriptDepth, argc >= 3 ? Arg(2) : nullptr);
  return gpUndefinedValue;
}

IvoxValue* GotoAndPlay(IvoxValue* self, int argc) { return IvoxGotoAndX(HandleOf(self), argc, true); }
IvoxValue* GotoAndStop(IvoxValue* self, int argc) { return IvoxGotoAndX(HandleOf(self), argc, false); }

IvoxValue* LoadMovie(IvoxValue* self, int argc) {
  IvoxCIH* h = HandleOf(self);
  if (!h || argc < 1 || !gpLinker) return gpUndefinedValue;
  KivStringC url;
  Arg(0)->toString(url);
  const u32 n = url.Size();
  // The length test comes first because n - 4 would wrap for a shorter url. "menu.VMV" passes in
  // any case and is cut to "menu"; an empty url is let through, and any other ending is ignored.
  const bool vmv = n >= 4 && url.c_str()[n - 4] == '.' && Ivox_stricmp(url.c_str() + n - 3, "vmv") == 0;
  if (n != 0 && !vmv) return gpUndefinedValue;
  KivStringC name(url);
  if (vmv) name.Delete(int(n) - 4, 4);
  KivStringC target;
  // The linker is given the clip's name rather than its handle, so no reference to the clip is
  // passed along with the request.
  IvoxActionInterpreter::getName(h, target);
  gpLinker->Load(name, target);
  return gpUndefinedValue;
}

IvoxValue* LoadVariables(IvoxValue* self, int argc) {
  IvoxCIH* h = HandleOf(self);
  if (!h || argc < 1) return gpUndefinedValue;
  KivStringC url;
  Arg(0)->toString(url);
  gIvoxActionInterpreter.loadVariables(h, nullptr, &url);
  return gpUndefinedValue;
}

IvoxValue* Play(IvoxValue* self, int) {
  if (IvoxCharacterSpriteInst* s = IvoxSpriteOf(HandleOf(self))) s->SetPlaying(true);
  return gpUndefinedValue;
}
IvoxValue* Stop(IvoxValue* self, int) {
  if (IvoxCharacterSpriteInst* s = IvoxSpriteOf(HandleOf(self))) s->SetPlaying(false);
  return gpUndefinedValue;
}
// Both the current frame and the target count from 0, and the target is not clamped here: stepping
// back from frame 0 asks for -1 and leaves the limit to jumpToFrame.
IvoxValue* StepFrame(IvoxValue* self, int step) {
  IvoxCIH* h = HandleOf(self);
  IvoxCharacterSpriteInst* s = IvoxSpriteOf(h);
  if (!s) return gpUndefinedValue;
  // The reference keeps the handle alive through the jump, so it can still be examined afterwards.
  h->AddRef();
  h->jumpToFrame(s->m_iCurrentFrame + step);
  // If the jump left the handle with another instance or none, s may be gone; playback is stopped
  // only when it is still the same one.
  if (IvoxSpriteOf(h) == s) s->SetPlaying(false);
  h->Release();
  return gpUndefinedValue;
}
IvoxValue* PrevFrame(IvoxValue* self, int) { return StepFrame(self, -1); }
IvoxValue* NextFrame(IvoxValue* self, int) { return StepFrame(self, 1); }

IvoxValue* RemoveMovieClip(IvoxValue* self, int) {
  IvoxCIH* h = HandleOf(self);
  // The parent's display list does the removal, so a clip without a sprite parent is left alone.
  IvoxCharacterSpriteInst* parent = h ? IvoxSpriteOf(h->m_pParent) : nullptr;
  if (parent) parent->m_list.removeClonedObject(h);
  return gpUndefinedValue;
}

IvoxValue* Bytes(IvoxValue* self, bool loaded) {
  IvoxCIH* h = HandleOf(self);
  // Byte counts are kept per file, so only a file's root instance asks the host, by file name.
  // Other clips, and a host without the callback, give 0.
  if (!h || !h->isKind(IvoxVFT_CharacterAnimationInst) || !InstOf(h)) return IvoxFloat::Create(0);
  auto* a = static_cast<IvoxCharacterAnimationInst*>(h->m_pInstance);
  const char* name = a->m_file ? a->m_file->name.c_str() : "";
  auto fn = loaded ? gIvoxFuncs.pfnGetBytesLoaded : gIvoxFuncs.pfnGetBytesTotal;
  return IvoxFloat::Create(fn ? float(fn(name, IvoxGetBytesEnum_MovieClip)) : 0.0f);
}
IvoxValue* GetBytesLoaded(IvoxValue* self, int) { return Bytes(self, true); }
IvoxValue* GetBytesTotal(IvoxValue* self, int) { return Bytes(self, false); }

// Needs exactly six arguments: name, depth, x, y, width and height. The text record is made here,
// and it ends up either owned by the placed field or freed.
IvoxValue* CreateTextField(IvoxValue* self, int argc) {
  IvoxCIH* h = HandleOf(self);
  IvoxCharacterSpriteInst* s = IvoxSpriteOf(h);
  if (!s || argc != 6) return gpUndefinedValue;
  KivStringC name;
  Arg(0)->toString(name);
  const int depth = Arg(1)->toInteger();
  const float x = Arg(2)->toFloat(), y = Arg(3)->toFloat();
  const float w = Arg(4)->toFloat(), hgt = Arg(5)->toFloat();
  IvoxCharacter* rec = IvoxNewTextRecord(FileRootOf(h), w, hgt);
  IvoxCIH* field =
      s->m_list.placeObject(nullptr, depth + kScriptDepth, rec, &name, h, true, -1, nullptr, nullptr, nullptr, 0, nullptr);
  IvoxCharacterTextInst* t = IvoxTextOf(field);
  if (!t) {
    // Placement gave no text instance, so the record is still owned here. Its two buffers go
    // first, because their addresses are read out of the record.
    IvoxMemFree(reinterpret_cast<void*>(uintptr_t(rec->Word(kTextInitial))));
    IvoxMemFree(reinterpret_cast<void*>(uintptr_t(rec->Word(kTextVariable))));
    IvoxMemFree(rec);
    return gpUndefinedValue;
  }
  // From here on the instance owns the record, which belongs to no file.
  t->m_uOwnsCharacter = 1;
  t->m_uBorderColour = 0xFF000000u;
  t->m_uBackgroundColour = 0xFFFFFFFFu;
  t->m_iBorder = t->m_iBackground = 0;
  // The box is local, from (0, 0) to the given width and height; x and y are applied to the handle
  // at the end.
  t->m_x0 = t->m_y0 = 0;
  t->m_x1 = w;
  t->m_y1 = hgt;
  t->m_fFontHeight = 12;
  t->m_uTextColour = 0;
  t->m_eAlignment = IvoxStringAlignment(rec->Word(kTextAlign));
  t->m_iFont = s32(rec->Word(kTextFont));
  delete t->m_pTextFormat;
  t->m_pTextFormat = nullptr;
  t->m_uFlags = 6;
  field->setProceduralProperty(IvoxCIH::kPropX, x, false);
  field->setProceduralProperty(IvoxCIH::kPropY, y, false);
  return gpUndefinedValue;
}

// Gives back the depth a script passed in when placing the clip. Clips at depths below
// kScriptDepth read as negative.
IvoxValue* GetDepth(IvoxValue* self, int) {
  IvoxCIH* h = HandleOf(self);
  return h ? static_cast<IvoxValue*>(IvoxInteger::Create(h->m_iDepth - kScriptDepth)) : gpUndefinedValue;
}

IvoxValue* CreateEmptyMovieClip(IvoxValue* self, int argc) {
  IvoxCIH* h = HandleOf(self);
  IvoxCharacterSpriteInst* s = IvoxSpriteOf(h);
  if (!s || argc != 2) return gpUndefinedValue;
  KivStringC name;
  Arg(0)->toString(name);
  const int depth = Arg(1)->toInteger();
  u8* rec = static_cast<u8*>(IvoxMemAlloc(RecordSize(kSprite)));
  // Zeroed fields make a sprite with no frames and a null label table, which Labels and FrameCount
  // then report as such.
  std::memset(rec, 0, RecordSize(kSprite));
  SetW(rec + kType, kSprite);
  IvoxCharacter* root = FileRootOf(h);
  // Ties the new record to the file of the clip that holds it, since it is not in any file's
  // character table.
  SetW(rec + kRoot, root ? root->Address() : 0);
  auto* c = reinterpret_cast<IvoxCharacter*>(rec);
  IvoxCIH* clip =
      s->m_list.placeObject(nullptr, depth + kScriptDepth, c, &name, h, true, -1, nullptr, nullptr, nullptr, 0, nullptr);
  // As with text fields, the record passes to the instance when placement succeeds and is freed
  // here otherwise.
  if (IvoxCharacterSpriteInst* made = IvoxSpriteOf(clip)) {
    made->m_uOwnsCharacter = 1;
  } else {
    IvoxMemFree(rec);
  }
  return gpUndefinedValue;
}

// With no argument the clip itself serves as the reference space; an argument that is not a movie
// clip gives undefined.
IvoxValue* GetBounds(IvoxValue* self, int argc) {
  IvoxCIH* h = HandleOf(self);
  if (!h || argc >= 2) return gpUndefinedValue;
  IvoxCIH* space = h;
  if (argc == 1) {
    IvoxValue* a = Arg(0);
    if (a->isUndefined() || !a->isMovieClipHandle()) return gpUndefinedValue;
    space = static_cast<IvoxCIH*>(a);
  }
  IvoxRect r;
  h->getBoundingRect(&r);
  auto* obj = new IvoxObject();
  if (gpGlobalObjectPrototype) obj->m_hash.SetProtoGC(gpGlobalObjectPrototype);
  // Only the reference clip's translation is taken off: a left edge of 130 with tx 100 gives xMin
  // 30. Its scale and rotation play no part.
  const float tx = space->m_matrix.tx, ty = space->m_matrix.ty;
  obj->m_hash.Set(KivStringC("xMin"), IvoxFloat::Create(r.fLeft - tx));
  obj->m_hash.Set(KivStringC("xMax"), IvoxFloat::Create(r.fRight - tx));
  obj->m_hash.Set(KivStringC("yMin"), IvoxFloat::Create(r.fTop - ty));
  obj->m_hash.Set(KivStringC("yMax"), IvoxFloat::Create(r.fBottom - ty));
  return obj;
}

// The render unit of the instance's first shape: the instance itself when it
// is one, else the first shape of its display list.
void* FirstShapeUnit(IvoxCIH* h) {
  if (h->isKind(IvoxVFT_CharacterShapeInst)) {
    IvoxCharacterInst* inst = InstOf(h);
    return inst && inst->m_pCharacter ? inst->m_pCharacter->Handle(kShapeHandle) : nullptr;
  }
  IvoxCharacterInst* inst = InstOf(h);
  IvoxCIH* head = inst ? inst->DisplayListHead() : nullptr;
  // Starts after the head, which is only the list's sentinel. Just this one level is searched, so
  // shapes inside nested sprites are not found.
  for (IvoxCIH* e = head ? head->m_pNext : nullptr; e; e = e->m_pNext) {
    IvoxCharacterInst* ei = InstOf(e);
    if (e->isDefined() && e->isKind(IvoxVFT_CharacterShapeInst) && ei && ei->m_pCharacter)
      return ei->m_pCharacter->Handle(kShapeHandle);
  }
  return nullptr;
}

IvoxValue* HitTest(IvoxValue* self, int argc) {
  IvoxCIH* h = HandleOf(self);
  if (!h) return IvoxInteger::Create(0);
  IvoxRect r;
  if (argc == 1) {
    IvoxCIH* other = HandleOf(Arg(0));
    if (!other) return IvoxInteger::Create(0);
    IvoxRect o;
    h->getBoundingRect(&r);
    other->getBoundingRect(&o);
    // Touching edges count as a hit: spans 0 to 10 and 10 to 20 overlap at 10.
    const bool hit = r.fLeft <= o.fRight && o.fLeft <= r.fRight && r.fTop <= o.fBottom && o.fTop <= r.fBottom;
    return IvoxInteger::Create(hit ? 1 : 0);
  }
  if (argc == 2 || argc == 3) {
    const float x = Arg(0)->toFloat(), y = Arg(1)->toFloat();
    // A nonzero third argument asks the host to test the point against the actual shape instead of
    // the bounding box. Without that callback the answer is 0.
    if (argc == 3 && Arg(2)->toInteger() != 0)
      return IvoxInteger::Create(gIvoxFuncs.pfnPointHitTest ? gIvoxFuncs.pfnPointHitTest(x, y, FirstShapeUnit(h)) : 0);
    h->getBoundingRect(&r);
    return IvoxInteger::Create(x >= r.fLeft && x <= r.fRight && y >= r.fTop && y <= r.fBottom ? 1 : 0);
  }
  return IvoxInteger::Create(0);
}

IvoxValue* SwapDepths(IvoxValue* self, int argc) {
  IvoxCIH* h = HandleOf(self);
  IvoxCharacterSpriteInst* parent = h ? IvoxSpriteOf(h->m_pParent) : nullptr;
  if (!parent || argc != 1) return gpUndefinedValue;
  IvoxDisplayListState* list = parent->m_list.getState();
  IvoxValue* a = Arg(0);
  IvoxCIH* other = nullptr;
  int depth = 0;
  bool number = false;
  if (a->isMovieClipHandle()) {
    other = static_cast<IvoxCIH*>(a);
  } else if (a->isString()) {
    // Text names a sibling, so it is looked up among the parent's members. If no clip has that
    // name, nothing moves.
    IvoxValue* v = parent->m_pMembers->Lookup(&static_cast<IvoxString*>(a)->str);
    if (v && v->isMovieClipHandle()) other = static_cast<IvoxCIH*>(v);
  } else if (a->isDefined()) {
    number = true;
    depth = a->toInteger();
    IvoxCIH* prev;
    list->findInst(depth, &prev, &other);
    // The search can return an entry at a different depth when the wanted one is free, so the
    // match is confirmed here.
    if (other && other->m_iDepth != depth) other = nullptr;
  }
  // Both clips must be in the same parent's list, as the exchange below edits that list alone.
  if (other && (!other->isDefined() || other->m_pParent != h->m_pParent)) other = nullptr;
  if (other == h) return gpUndefinedValue;
  if (other) {
    // Both clips leave the list before their depths change and are inserted again afterwards, so
    // the list is not left with entries at positions that no longer match their depths.
    list->remove(h);
    list->remove(other);
    const int d = h->m_iDepth;
    h->m_iDepth = other->m_iDepth;
    other->m_iDepth = d;
    list->insert(h->m_iDepth, h);
    list->insert(other->m_iDepth, other);
  } else if (number) {
    // No clip to exchange with at that depth, so this one simply moves there.
    list->remove(h);
    h->m_iDepth = depth;
    list->insert(depth, h);
  }
  return gpUndefinedValue;
}

IvoxValue* UnloadMovie(IvoxValue* self, int) {
  IvoxCIH* h = HandleOf(self);
  IvoxCharacterSpriteInst* parent = h ? IvoxSpriteOf(h->m_pParent) : nullptr;
  // Uses removeObject, where RemoveMovieClip goes through removeClonedObject.
  if (parent) parent->m_list.removeObject(h);
  return gpUndefinedValue;
}

IvoxValue* SetMask(IvoxValue* self, int argc) {
  IvoxCIH* h = HandleOf(self);
  IvoxCharacterInst* inst = InstOf(h);
  if (!inst || argc != 1) return gpUndefinedValue;
  IvoxValue* a = Arg(0);
  if (a->isUndefined()) {
    inst->m_iClipDepth = -1;
  } else if (IvoxCIH* mask = HandleOf(a)) {
    // The mask's depth is saved before being overwritten, because the clip depth is derived from
    // the old value.
    const int old = mask->m_iDepth;
    mask->m_iDepth = h->m_iDepth;
    inst->m_iClipDepth = old + 1;
  }
  return gpUndefinedValue;
}

IvoxValue* GetTextFormat(IvoxValue* self, int argc) {
  IvoxCharacterTextInst* t = IvoxTextOf(HandleOf(self));
  return t ? t->getTextFormat(argc) : gpUndefinedValue;
}
IvoxValue* SetTextFormat(IvoxValue* self, int argc) {
  IvoxCharacterTextInst* t = IvoxTextOf(HandleOf(self));
  return t ? t->setTextFormat(argc) : gpUndefinedValue;
}

// Fills the slot of code 102, so that the entries after it keep their positions.
IvoxValue* NotServed(IvoxValue*, int) { return gpUndefinedValue; }

// Order matters: entry i serves code kFirstMethod + i, so an entry added or dropped in the middle
// would shift the methods after it. A routine listed twice serves two codes.
constexpr IvoxNativeRoutine kRoutines[kNumMethods] = {
    AttachMovie,    DuplicateMovieClip, NotServed,      GotoAndPlay,     GotoAndStop,   LoadMovie,
    LoadVariables,  Play,               PrevFrame,      RemoveMovieClip, Stop,          GetBytesLoaded,
    GetBytesTotal,  NextFrame,          CreateTextField, GetDepth,       CreateEmptyMovieClip,
    GetBounds,      HitTest,            RemoveMovieClip, SwapDepths,     UnloadMovie,   SetMask,
    GetTextFormat,  GetTextFormat,      SetTextFormat};

// The caller must have checked that code is in range. The function is built on first request and
// the same object is returned afterwards, so scripts comparing a method with itself find it equal.
IvoxValue* MethodValue(int code) {
  int i = code - SpriteMembersIndex::kFirstMethod;
  if (code == 124) i = 123 - SpriteMembersIndex::kFirstMethod;  // one function for both names
  if (!s_methods[i]) {
    auto* f = new IvoxNativeFunction(kRoutines[i]);
    // The root mark and the extra reference keep the cached function alive while no script holds
    // it; CleanNativeFunctions undoes both.
    f->setGCRoot(1);
    f->AddRef();
    s_methods[i] = f;
  }
  return s_methods[i];
}
}  // namespace

void IvoxCharacterInst::CleanNativeFunctions() {
  for (IvoxNativeFunction*& f : s_methods) {
    IvoxNativeFunction* gone = f;
    // The slot is emptied before the release, so it never points at a freed function, and a later
    // lookup builds a new one.
    f = nullptr;
    if (!gone) continue;
    gone->setGCRoot(0);
    gone->Release();
  }
}
