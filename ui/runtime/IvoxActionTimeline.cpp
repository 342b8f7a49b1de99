// Movie-clip, timeline and host opcodes: frame jumps, play and stop,
// targets, clip properties by number, removal of script-made clips, trace,
// the timer, random numbers and URLs.
#include <cstring>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxDisplayList.h"
#include "ui/runtime/IvoxImage.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxLoad.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/IvoxOpcodes.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

// Runs the timeline and host opcodes of the action interpreter. A static table at the end ties
// opcodes to handlers, which read inline operands at the program counter and take arguments from
// the value stack. Most work on the current clip or target held in the call context: they turn a
// value into a clip, a frame or a property name, then hand over to the display list, the
// interpreter or the linker. Handlers with stack arguments check the stack depth first and pop
// what they used at the end. A frame jump or a placement can replace instances, so pointers to
// them are fetched again afterwards.
const char* const gaszPropertyNames[22] = {
    "_x",        "_y",         "_xscale",       "_yscale",     "_currentframe", "_totalframes",
    "_alpha",    "_visible",   "_width",        "_height",     "_rotation",     "_target",
    "_framesloaded", "_name",  "_droptarget",   "_url",        "_highquality",  "_focusrect",
    "_soundbuftime", "_quality", "_xmouse",     "_ymouse",
};

namespace {
// Used for both the allocation and the raw byte copy in _doCloneSprite, so the two stay in step
// when the record's layout changes.
constexpr u32 kSpriteRecordSize = 20;
}  // namespace

// Places a copy of a clip next to it. A copy of a clip that owns its record
// owns a copy of that record, so that each record is freed once.
void _doCloneSprite(IvoxCIH* context, IvoxValue* target, IvoxValue* source, IvoxValue* newName, int depth,
                    IvoxValue* initObject) {
  // The copy is placed in the display list of the source's parent. A value that is no clip, a clip
  // without a parent sprite, or one without a real instance therefore ends the call with nothing
  // placed.
  IvoxValue* found = nullptr;
  IvoxActionInterpreter::valueToObject(context, target, source, &found);
  if (!found || !found->isMovieClipHandle()) return;
  auto* src = static_cast<IvoxCIH*>(found);
  IvoxCIH* parent = src->m_pParent;
  IvoxCharacterSpriteInst* list = parent ? IvoxSpriteOf(parent) : nullptr;
  IvoxCharacterInst* inst = src->m_pInstance;
  if (!list || !inst || inst == kIvoxHeadMarker) return;
  KivStringC name;
  newName->toString(name);
  IvoxCharacterSpriteInst* srcSprite = IvoxSpriteOf(src);
  const u8* actions = srcSprite ? srcSprite->m_pClipActions : nullptr;
  // Only a morph instance has a ratio; the cast would be wrong for other kinds, which pass 0.
  const float ratio = src->isKind(IvoxVFT_CharacterMorphInst) ? static_cast<IvoxCharacterMorphInst*>(inst)->m_fRatio : 0.0f;
  // Placing at the source's own depth removes the source first, and with it
  // a record it owns: the copy is made before, and the placement reads only
  // what outlives the source.
  IvoxCharacter* character = inst->m_pCharacter;
  void* record = nullptr;
  if (srcSprite && srcSprite->m_uOwnsCharacter) {
    record = IvoxMemAlloc(kSpriteRecordSize);
    std::memcpy(record, character, kSpriteRecordSize);
    character = static_cast<IvoxCharacter*>(record);
  }
  // Taken by value because placeObject receives their addresses and may destroy the source, and
  // the originals with it, while it runs.
  const IvoxCXForm cxform = src->m_cxform;
  const IvoxMatrix matrix = src->m_matrix;
  IvoxCIH* copy =
      list->m_list.placeObject(nullptr, depth, character, &name, parent, true, -1, &cxform, &matrix, actions, ratio,
                               initObject);
  if (record) {
    // The new clip becomes the owner only if it really uses the copied record. If placement
    // failed, or the clip ended up with another character, nobody else will free the record, so it
    // is freed here.
    IvoxCharacterSpriteInst* cs = copy && copy->isDefined() ? IvoxSpriteOf(copy) : nullptr;
    if (cs && cs->m_pCharacter == record)
      cs->m_uOwnsCharacter = 1;
    else
      IvoxMemFree(record);
  }
  // Gives instances put on the new-instance list their first tick now, before the next opcode
  // runs.
  if (gpPool) gpPool->_tickNewInsts();
}

// A frame named by a value: a label (looked up in the clip its path names) or
// a number; -1 when neither finds one.
int IvoxFrameOfValue(IvoxValue* v, IvoxActionInterpreter::LocalContextT* c) {
  using In = IvoxActionInterpreter;
  // -1 doubles as the failure value, so a number of -1 is treated by callers as no frame. A value
  // that is neither a string nor an integer gives -1 too.
  int frame = -1;
  if (v->isString()) {
    IvoxValue* clip = nullptr;
    KivStringC label;
    // Splits the string into the clip its path names and the label left over; the label is then
    // searched in that clip's own movie, not in the running one.
    In::getContext(c->thisInstance, c->target, &static_cast<IvoxString*>(v)->str, &clip, label);
    if (clip && (clip->isKind(IvoxVFT_CharacterSpriteInst) || clip->isKind(IvoxVFT_CharacterAnimationInst)))
      if (IvoxCharacterSpriteInst* s = IvoxSpriteOf(static_cast<IvoxCIH*>(clip)))
        frame = IvoxMovie(s->m_pCharacter).labelToFrame(&label);
  } else if (v->isInteger()) {
    frame = v->toInteger();
  }
  return frame;
}

namespace {
using In = IvoxActionInterpreter;
using Ctx = IvoxActionInterpreter::LocalContextT;
constexpr u32 kUrlBuffer = 1024;

// Words in the action data are 32-bit addresses, widened here without sign extension.
u8* Ptr(u32 a) { return reinterpret_cast<u8*>(uintptr_t(a)); }
// Returns the operand's aligned address and leaves pc just past its 4 bytes. Handlers with a
// longer operand must advance pc over the rest themselves.
u8* Aligned(Ctx* c) {
  u8* o = ivoximg::AlignedOperand(c->pc);
  c->pc = o + 4;
  return o;
}
// A zero word stands for no text and becomes an empty string, so callers can use strlen and
// comparisons without a null test.
const char* TextAt(const u8* word) {
  const char* t = reinterpret_cast<const char*>(Ptr(ivoximg::W(word)));
  return t ? t : "";
}
// Aborts the interpreter when fewer than n values are on the stack. The handler must then return
// at once, without popping.
bool Need(In* in, int n) {
  if (in->StackCount() >= n) return true;
  in->Abort("value stack empty");
  return false;
}
void Flush(In* in) { in->FlushTemporaries(); }
// Swaps the top n values for one result. The result may be kept alive only by a value about to be
// popped, so it is held until the push has taken it; one marked release-at-end is not counted
// here.
void Replace(In* in, int n, IvoxValue* result) {
  const bool hold = !result->IsReleaseAtEnd();
  if (hold) result->AddRef();
  for (int i = 0; i < n; ++i) in->pop();
  in->push(result);
  if (hold) result->Release();
}
// The property's fixed name, so that member keys share it.
KivStringC PropertyName(int index) {
  // Numbers index gaszPropertyNames, so 0 gives "_x" and 21 gives "_ymouse". Anything outside 0 to
  // 21 gives an empty name, which callers take to mean no such property.
  if (index < 0 || index >= 22) return KivStringC();
  for (const KivStringC& s : StringPool::saConstant)
    if (std::strcmp(s.c_str(), gaszPropertyNames[index]) == 0) return s;
  return KivStringC(gaszPropertyNames[index]);
}

// Null when there is no running clip or it has no sprite instance. Handlers use it as their test
// that a timeline exists.
IvoxCharacterSpriteInst* Timeline(Ctx* c) { return c->thisInstance ? IvoxSpriteOf(c->thisInstance) : nullptr; }
// Goes to a frame and stops there. The timeline is asked for again after the jump because the jump
// can change or remove the instance.
void Jump(Ctx* c, int frame) {
  if (IvoxCharacterSpriteInst* s = Timeline(c)) {
    c->thisInstance->jumpToFrame(frame);
    if (IvoxCharacterSpriteInst* again = Timeline(c)) again->SetPlaying(false);
    (void)s;
  }
}
void _FunctionIvoxActionNextFrame(In*, Ctx* c) {
  if (IvoxCharacterSpriteInst* s = Timeline(c)) Jump(c, s->m_iCurrentFrame + 1);
}
void _FunctionIvoxActionPrevFrame(In*, Ctx* c) {
  if (IvoxCharacterSpriteInst* s = Timeline(c)) Jump(c, s->m_iCurrentFrame - 1);
}
// Play and stop act only on a defined clip that is not a bare level handle.
bool Playable(Ctx* c) {
  return c->thisInstance && c->thisInstance->isDefined() && !c->thisInstance->isKind(IvoxVFT_CharacterLevelInst);
}
void _FunctionIvoxActionPlay(In*, Ctx* c) {
  if (IvoxCharacterSpriteInst* s = Playable(c) ? Timeline(c) : nullptr) s->SetPlaying(true);
}
void _FunctionIvoxActionStop(In*, Ctx* c) {
  if (IvoxCharacterSpriteInst* s = Playable(c) ? Timeline(c) : nullptr) s->SetPlaying(false);
}
void _FunctionIvoxActionGotoFrame(In* in, Ctx* c) {
  const s32 frame = s32(ivoximg::W(Aligned(c)));
  Jump(c, frame);
  Flush(in);
}
// The play flag is read before the stack check so that pc has passed the operand even if the check
// fails. Unlike Jump, a nonzero flag leaves the clip playing on the new frame.
void _FunctionIvoxActionGotoFrame2(In* in, Ctx* c) {
  const u32 play = ivoximg::W(Aligned(c));
  if (!Need(in, 1)) return;
  IvoxValue* v = in->top();
  const int frame = IvoxFrameOfValue(v, c);
  if (frame != -1 && Timeline(c)) {
    c->thisInstance->jumpToFrame(frame);
    if (IvoxCharacterSpriteInst* s = Timeline(c)) s->SetPlaying(play != 0);
  }
  in->pop();
}

// An empty path, or one that finds nothing defined, clears the target. The path is resolved
// against the old target, and the new one gains its reference before the old one is released, so
// choosing the same clip again cannot free it.
void Retarget(In* in, Ctx* c, const KivStringC& path) {
  IvoxValue* old = c->target;
  IvoxValue* next = nullptr;
  if (path.Size()) {
    next = In::getObject(c->thisInstance, c->target, &path);
    if (next && next->isUndefined()) next = nullptr;
    if (next) next->AddRef();
  }
  c->target = next;
  c->targetEnd = nullptr;
  if (old) old->Release();
  (void)in;
}
void _FunctionIvoxActionSetTarget(In* in, Ctx* c) {
  const KivStringC path(TextAt(Aligned(c)));
  Retarget(in, c, path);
}
void _FunctionIvoxActionSetTarget2(In* in, Ctx* c) {
  if (!Need(in, 1)) return;
  KivStringC path;
  in->top()->toString(path);
  Retarget(in, c, path);
  in->pop();
}

// Stack from the top: property number, then clip. An unknown clip or number yields the undefined
// value, so two values are replaced by one in either case.
void _FunctionIvoxActionGetProperty(In* in, Ctx* c) {
  if (!Need(in, 2)) return;
  IvoxValue* obj = nullptr;
  In::valueToObject(c->thisInstance, c->target, in->at(1), &obj);
  const KivStringC name = PropertyName(in->at(0)->toInteger());
  IvoxValue* v = obj && name.Size() ? in->getVariable(obj, c->target, &name, 1, 1) : gpUndefinedValue;
  Replace(in, 2, v);
}
// Stack from the top: new value, property number, clip. An unknown clip or number changes nothing,
// but the three values are still popped.
void _FunctionIvoxActionSetProperty(In* in, Ctx* c) {
  if (!Need(in, 3)) return;
  IvoxValue* obj = nullptr;
  In::valueToObject(c->thisInstance, c->target, in->at(2), &obj);
  const KivStringC name = PropertyName(in->at(1)->toInteger());
  if (obj && name.Size()) in->setVariable(obj, c->target, &name, in->at(0), 1, 1);
  in->pop();
  in->pop();
  in->pop();
}
// The parent's list does the removal, so a clip without a parent sprite stays where it is.
void _FunctionIvoxActionRemoveSprite(In* in, Ctx* c) {
  if (!Need(in, 1)) return;
  IvoxValue* obj = nullptr;
  In::valueToObject(c->thisInstance, c->target, in->top(), &obj);
  if (obj && obj->isMovieClipHandle()) {
    auto* h = static_cast<IvoxCIH*>(obj);
    if (IvoxCharacterSpriteInst* parent = h->m_pParent ? IvoxSpriteOf(h->m_pParent) : nullptr)
      parent->m_list.removeClonedObject(h);
  }
  in->pop();
}
// Stack from the top: depth, new name, source clip.
void _FunctionIvoxActionCloneSprite(In* in, Ctx* c) {
  if (!Need(in, 3)) return;
  _doCloneSprite(c->thisInstance, c->target, in->at(2), in->at(1), in->at(0)->toInteger(), nullptr);
  in->pop();
  in->pop();
  in->pop();
}
void _FunctionIvoxActionTrace(In* in, Ctx*) {
  if (!Need(in, 1)) return;
  KivStringC text;
  in->top()->toString(text);
  KivStringC line("IvoxTrace: ");
  line += text;
  line += "\n";
  // The text goes through "%s", so a percent sign in it is printed and not read as a format.
  if (gIvoxFuncs.pfnDebugPrint) gIvoxFuncs.pfnDebugPrint("%s", line.c_str());
  in->pop();
}
void _FunctionIvoxActionGetTimer(In* in, Ctx*) { in->push(IvoxInteger::Create(s32(gnCurTick))); }
// The result lies between 0 and max - 1: with a maximum of 6, a raw number of 20 gives 20 % 6 = 2.
// An undefined maximum gives 0; a zero one skips the division and returns the raw number.
void _FunctionIvoxActionRandom(In* in, Ctx*) {
  if (!Need(in, 1)) return;
  IvoxValue* max = in->top();
  u32 r = 0;
  if (max->isDefined()) {
    r = IvoxRand();
    const u32 m = u32(max->toInteger());
    if (m) r %= m;
  }
  Replace(in, 1, IvoxInteger::Create(s32(r)));
}

// OR with 0x20 folds capitals to lower case, so ".VMV" matches as well as ".vmv".
bool MovieSuffix(const char* url, size_t n) {
  if (n < 4 || url[n - 4] != '.') return false;
  return (url[n - 3] | 0x20) == 'v' && (url[n - 2] | 0x20) == 'm' && (url[n - 1] | 0x20) == 'v';
}
void Load(const char* name, const char* target) {
  if (gpLinker) gpLinker->Load(KivStringC(name), KivStringC(target));
}
// A host command is passed on whole. Otherwise a movie name loses its 4-character suffix, so
// "menu.vmv" loads "menu", and an empty URL asks for an empty name on the target. Other URLs are
// ignored.
void _FunctionIvoxActionGetUrl(In*, Ctx* c) {
  const u8* o = Aligned(c);
  c->pc += 4;  // two pointers
  const char* url = TextAt(o);
  const char* target = TextAt(o + 4);
  if (In::isFSCommand(url)) {
    In::doFSCommand(url, target);
    return;
  }
  const size_t n = std::strlen(url);
  if (n >= kUrlBuffer) return;  // past the work buffer: ignored
  char buffer[kUrlBuffer];
  std::memcpy(buffer, url, n + 1);
  if (MovieSuffix(buffer, n)) {
    buffer[n - 4] = 0;
    Load(buffer, target);
  } else if (n == 0) {
    Load("", target);
  }
}
// Stack from the top: target, then URL. Host commands go first; a non-empty URL without the movie
// suffix loads variables into the target; the rest loads a movie.
void _FunctionIvoxActionGetUrl2(In* in, Ctx* c) {
  if (!Need(in, 2)) return;
  IvoxValue* b = in->at(0);
  KivStringC url;
  in->at(1)->toString(url);
  if (In::isFSCommand(url.c_str())) {
    KivStringC t;
    b->toString(t);
    In::doFSCommand(url.c_str(), t.c_str());
  } else if (url.Size() && !MovieSuffix(url.c_str(), url.Size())) {
    // A string names the variable that holds the destination; another kind of value is itself the
    // destination. It is held during the load, which might otherwise drop its last reference.
    IvoxValue* where = b->isString() ? in->getVariable(c->thisInstance, c->target, &static_cast<IvoxString*>(b)->str, 1, 1) : b;
    where->AddRef();
    in->loadVariables(where, c->target, &url);
    where->Release();
  } else {
    KivStringC target;
    b->toString(target);
    KivStringC name = url.Size() > 3 ? url.Left(int(url.Size()) - 4) : url;
    IvoxValue* t = in->getVariable(c->thisInstance, c->target, &target, 1, 1);
    // A target that resolves to a clip is replaced by that clip's own name before the linker sees
    // it.
    if (t->isMovieClipHandle()) In::getName(static_cast<IvoxCIH*>(t), target);
    if (gpLinker) gpLinker->Load(name, target);
  }
  in->pop();
  in->pop();
}

// The opcodes this runtime leaves out have the shared empty handler.
const IvoxActionInterpreter::RegisterHandlers s_timelineHandlers{
    {IvoxActionNextFrame, _FunctionIvoxActionNextFrame},
    {IvoxActionPrevFrame, _FunctionIvoxActionPrevFrame},
    {IvoxActionPlay, _FunctionIvoxActionPlay},
    {IvoxActionStop, _FunctionIvoxActionStop},
    {IvoxActionGotoFrame, _FunctionIvoxActionGotoFrame},
    {IvoxActionGotoFrame2, _FunctionIvoxActionGotoFrame2},
    {IvoxActionSetTarget, _FunctionIvoxActionSetTarget},
    {IvoxActionSetTarget2, _FunctionIvoxActionSetTarget2},
    {IvoxActionGetProperty, _FunctionIvoxActionGetProperty},
    {IvoxActionSetProperty, _FunctionIvoxActionSetProperty},
    {IvoxActionCloneSprite, _FunctionIvoxActionCloneSprite},
    {IvoxActionRemoveSprite, _FunctionIvoxActionRemoveSprite},
    {IvoxActionTrace, _FunctionIvoxActionTrace},
    {IvoxActionGetTimer, _FunctionIvoxActionGetTimer},
    {IvoxActionRandom, _FunctionIvoxActionRandom},
    {IvoxActionGetUrl, _FunctionIvoxActionGetUrl},
    {IvoxActionGetUrl2, _FunctionIvoxActionGetUrl2},
};
}  // namespace
