// Input routing, listeners, focus navigation over grid-named buttons, button
// states and actions, and pointer hit tests.
//
// [SECTION] button states and handler flags
// [SECTION] routing
// [SECTION] listeners
// [SECTION] focus and navigation
// [SECTION] best button
// [SECTION] button actions
// [SECTION] hit tests
#include "ui/runtime/IvoxInput.h"

#include <cstring>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxCharacter.h"
#include "ui/runtime/IvoxFunction.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxRender.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

using namespace ivoximg;

namespace {
// Null, another kind, an undefined value or a handle whose instance is the head marker gives null,
// so callers may pass whatever they hold and test one result before touching button fields.
IvoxCharacterButtonInst* ButtonOf(const IvoxCIH* h) {
  if (!h || !h->isKind(IvoxVFT_CharacterButtonInst) || !h->isDefined()) return nullptr;
  if (!h->m_pInstance || h->m_pInstance == kIvoxHeadMarker) return nullptr;
  return static_cast<IvoxCharacterButtonInst*>(h->m_pInstance);
}
bool IsDefinedHandle(const IvoxValue* v) { return v && v->isDefined() && v->isMovieClipHandle(); }
// These three kinds are what a navigation step may land on. _handleAutoNav then focuses a button
// directly but treats the other two as containers to search.
bool IsNavigable(const IvoxValue* v) {
  return v && v->isDefined() &&
         (v->isKind(IvoxVFT_CharacterButtonInst) || v->isKind(IvoxVFT_CharacterSpriteInst) ||
          v->isKind(IvoxVFT_CharacterAnimationInst));
}
bool IsButton(const IvoxValue* v) { return v && v->isDefined() && v->isKind(IvoxVFT_CharacterButtonInst); }

// The string pool's fixed name for a text, found once per call site.
const KivStringC* Fixed(const char* text, int* index) {
  // -2 means not searched yet and -1 searched without a match, so a miss is remembered and the
  // pool is scanned once per index. The caller's index must start at -2 and outlive the call.
  if (*index == -2) {
    *index = -1;
    for (int i = 0; i < StringPool::kNumConstants; ++i)
      if (std::strcmp(StringPool::saConstant[i].c_str(), text) == 0) *index = i;
  }
  // On null the caller has to build the string itself, as _handleFocusButton does.
  return *index >= 0 ? &StringPool::saConstant[*index] : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] button states and handler flags
// ---------------------------------------------------------------------------
namespace {
// Six floats fill bytes 12 to 35 of the 68-byte button record. RecordColour reads on from there:
// scale at 36 to 51, translate at 52 to 67.
IvoxMatrix RecordMatrix(const u8* r) {
  const u8* mp = r + 12;
  return {plat::bef32(mp),      plat::bef32(mp + 4),  plat::bef32(mp + 8),
          plat::bef32(mp + 12), plat::bef32(mp + 16), plat::bef32(mp + 20)};
}
IvoxCXForm RecordColour(const u8* r) {
  IvoxCXForm x;
  for (int k = 0; k < 4; ++k) {
    x.scale[k] = plat::bef32(r + 36 + 4 * u32(k));
    x.translate[k] = plat::bef32(r + 52 + 4 * u32(k));
  }
  return x;
}

// Whether the list already holds exactly what placing the records of state
// would make: only shapes (no scripts, no host calls, nothing of their own),
// held by the list alone, as placed. Rebuilding such a list swaps handles
// nobody can see, so a state change between states sharing their records
// (up and over, mostly) keeps it.
bool ShowsRecordsOf(const IvoxCharacterButtonInst* b, const IvoxCIH* button, u32 state) {
  const IvoxCharacter* c = b->m_pCharacter;
  const IvoxCIH* head = b->m_list.Head();
  const u8* records = c ? c->Pointer(kButtonRecords) : nullptr;
  if (!records || !head) return false;
  // The head is a marker, so the first real child is the one after it.
  const IvoxCIH* h = head->m_pNext;
  for (u32 i = 0, n = c->Word(kButtonRecordCount); i < n; ++i) {
    const u8* r = records + i * kButtonRecordSize;
    // The first word of a record is a mask of the button states that show it.
    if (!(W(r) & state)) continue;
    const IvoxCharacter* child = IvoxCharacter::At(W(r + kButtonRecordChar));
    // The depth must equal the record's index because gotoState places record i at depth i. A
    // changed name, parent, flag or extra reference means that something other than the list could
    // notice a swap.
    if (!child || child->Type() != kShape || !h || h->m_iDepth != int(i) ||
        !h->isKind(IvoxVFT_CharacterShapeInst) || h->getRefCount() != 1 || h->HasProcedural() ||
        h->m_pParent != button || h->m_name.Size() != 0 || h->m_iScriptPlaced != 0 || h->m_uFlags != 0)
      return false;
    const IvoxCharacterInst* inst = h->m_pInstance;
    if (!inst || inst == kIvoxHeadMarker || inst->m_pCharacter != child || inst->m_iClipDepth != -1 ||
        inst->m_iPlacementFrame != -1)
      return false;
    const IvoxMatrix m = RecordMatrix(r);
    const IvoxCXForm x = RecordColour(r);
    // The comparison is bitwise, so 0.0 and -0.0 differ. That costs a needless rebuild but cannot
    // keep a wrong list.
    if (std::memcmp(&m, &h->m_matrix, sizeof m) != 0 || std::memcmp(&x, &h->m_cxform, sizeof x) != 0) return false;
    h = h->m_pNext;
  }
  // Children left over after the last matching record belong to another state and force a rebuild.
  // A state without records matches a list that is already empty.
  return h == nullptr;
}
}  // namespace

// Replaces the button's children with the records whose mask contains the new state. On anything
// but a live button it does nothing, so input code can call it on a focus that scripts may have
// changed.
void IvoxCIH::gotoState(u32 state) {
  IvoxCharacterButtonInst* b = ButtonOf(this);
  if (!b || b->m_uState == state) return;
  // Stored before any child is placed, so a script that asks for the same state during placement
  // returns at the check above instead of starting over.
  b->m_uState = state;
  if (ShowsRecordsOf(b, this, state)) {
    // What clearing a non-empty list would have flushed.
    if (m_pInstance == b && b->m_list.Head() && b->m_list.Head()->m_pNext && gpValuesToRelease &&
        gpValuesToRelease->Count() && gIvoxActionInterpreter.StackCount() == 0)
      gpValuesToRelease->ReleaseValues();
    return;
  }
  b->m_list.clear();
  const IvoxCharacter* c = b->m_pCharacter;
  if (!c) return;
  const u8* records = c->Pointer(kButtonRecords);
  for (u32 i = 0, n = c->Word(kButtonRecordCount); i < n && records; ++i) {
    const u8* r = records + i * kButtonRecordSize;
    // Records outside the state are skipped but still use up their index, so depths have gaps:
    // with records 0 and 2 showing, the children sit at depths 0 and 2.
    if (!(W(r) & state)) continue;
    IvoxCharacter* child = IvoxCharacter::At(W(r + kButtonRecordChar));
    const IvoxMatrix m = RecordMatrix(r);
    const IvoxCXForm x = RecordColour(r);
    b->m_list.placeObject(nullptr, int(i), child, nullptr, this, false, -1, &x, &m, nullptr, 0, nullptr);
    // A child's placement may run scripts that take the button away.
    if (m_pInstance != b || !isDefined()) return;
  }
}

u32 IvoxButtonState(const IvoxCIH* h) {
  const IvoxCharacterButtonInst* b = ButtonOf(h);
  return b ? b->m_uState : 0;
}

namespace {
// The flags for the seven pointer handlers must agree with those in kConditions, since
// _doButtonActions tests that table's flags against the bits set from this one. onLoad and
// onUnload have no row there.
constexpr struct {
  const char* name;
  u32 flag;
} kButtonHandlers[9] = {{"onPress", 0x400},     {"onRelease", 0x800},   {"onReleaseOutside", 0x1000},
                        {"onRollOver", 0x2000}, {"onRollOut", 0x4000},  {"onDragOut", 0x10000},
                        {"onDragOver", 0x8000}, {"onLoad", 0x1},        {"onUnload", 0x4}};

// Conditions in table order with the event flag, handler and input state.
constexpr struct {
  u32 condition;
  u32 flag;
  const char* handler;
  u32 state;
} kConditions[7] = {{0x01, 0x2000, "onRollOver", 1},  {0x02, 0x4000, "onRollOut", 1},
                    {0x04, 0x400, "onPress", 0},      {0x08, 0x800, "onRelease", 1},
                    {0x10, 0x10000, "onDragOut", 0},  {0x20, 0x8000, "onDragOver", 0},
                    {0x40, 0x1000, "onReleaseOutside", 1}};
}  // namespace

// Keeps m_uHandlerFlags in step as a member is set or deleted, so that _doButtonActions can skip
// the lookup of handlers a button lacks. Returns 0 when the name is one of the handlers and also
// when h is no button; otherwise the last comparison's nonzero result.
int IvoxButtonUpdateObjectMethods(IvoxCIH* h, const KivStringC* name, bool deleting) {
  IvoxCharacterButtonInst* b = ButtonOf(h);
  if (!b) return 0;
  u32 flag = 0;
  int cmp = 1;
  for (const auto& e : kButtonHandlers) {
    cmp = Ivox_stricmp(name->c_str(), e.name);
    if (cmp == 0) {
      flag = e.flag;
      break;
    }
  }
  // An unknown name leaves flag at 0, so both branches then change nothing.
  if (deleting) {
    b->m_uHandlerFlags &= ~flag;
  } else {
    b->m_uHandlerFlags |= flag;
  }
  return cmp;
}

// ---------------------------------------------------------------------------
// [SECTION] routing
// ---------------------------------------------------------------------------
namespace {
constexpr int kPressed = IvoxInputState_Pressed;
constexpr int kReleased = IvoxInputState_Released;

IvoxAnimationPoolData& Pool() { return *gpPool; }

// Raises clip events on every unmasked instance of the input set; answers
// whether any accepted it.
template <class F>
void ForInputSet(F&& f) {
  // The template returns nothing itself; a caller that needs an answer captures it, as
  // _processKeyboardInput does with accepted.
  auto& set = Pool().m_inputSet;
  // The walk ends once as many occupied slots as the set counts have been seen, so a sparse set
  // costs no full scan. gpPool comes first in the condition because f can run scripts that take
  // the pool away, and set lies inside that pool.
  for (int i = 0, seen = 0; gpPool && i < IvoxAnimationPoolData::kSetSize && seen < set.count; ++i) {
    IvoxValue* v = set.slots[i];
    if (!v) continue;
    ++seen;
    if (!v->isMovieClipHandle()) continue;
    auto* h = static_cast<IvoxCIH*>(v);
    if (!h->isDefined() || Pool().isInputMasked(h)) continue;
    // The reference keeps the handle alive through f even if a script removes the clip from the
    // stage and the set.
    h->AddRef();
    f(h);
    h->Release();
  }
}
}  // namespace

void IvoxAnimationPoolData::processInputs() { IvoxInput::processInputs(this); }

void IvoxInput::processInputs(IvoxAnimationPoolData* pool) {
  // Routed from a copy: the queue is emptied afterwards, and inputs queued
  // while scripts run go with it.
  const int n = pool->QueuedInputs();
  u32 words[64];
  // The count is fixed before the first input runs, and words are copied in batches of 64 to bound
  // the stack buffer: 100 inputs are routed as 64 and then 36.
  for (int base = 0; base < n; base += 64) {
    const int k = n - base < 64 ? n - base : 64;
    for (int i = 0; i < k; ++i) words[i] = pool->QueuedInput(base + i);
    // A script may destroy or replace the pool in the middle of a batch. The remaining words were
    // meant for the old pool, so routing stops.
    for (int i = 0; i < k && gpPool == pool; ++i) _processInput(words[i]);
  }
  if (gpPool == pool) pool->DiscardInputs();
}

// The low two bits select the kind: 0 is a pointer move, 1 a button or stick. For kind 1 the type
// sits from bit 17 up and the state in bits 10 to 16. Clip events and listeners are served first,
// and focus handling comes last.
void IvoxInput::_processInput(u32 word) {
  if (!gpPool) return;
  switch (word & 3) {
    case 0: _processMouseInput(word); break;
    case 1: {
      const int type = int(word >> 17);
      // Stick words carry no pressed or released state to act on here, so they bypass the
      // listeners' press and release paths and do not move the focus.
      if (type == IvoxInputType_LeftAnalogStick || type == IvoxInputType_RightAnalogStick) {
        _processAnalogInput(type, word);
        break;
      }
      const int state = int((word >> 10) & 0x7F);
      _processKeyboardInput(type, state, word);
      _processListenerEvents(type, state, word);
      _processMouseListenerEvents(type, state, word);
      IvoxCIH* newFocus = nullptr;
      bool handled = false;
      // A non-null newFocus comes back with a reference taken for this caller, released below.
      // handled is set when a script function dealt with the direction itself, and automatic
      // navigation must then stay out.
      _handleFocusButton(type, state, &newFocus, &handled);
      if (!handled) _handleAutoNav(newFocus, type, state);
      if (newFocus) newFocus->Release();
      break;
    }
    default: break;
  }
}

// Tests the last pointer position against the instance's global bounding box, edges included. This
// is coarser than the triangle test used for buttons.
int IvoxInput::_pointHits(IvoxCIH* instance, u32) {
  IvoxRect r;
  instance->getGlobalBoundingRect(&r);
  const float x = float(Pool().m_iPointerX), y = float(Pool().m_iPointerY);
  return x >= r.fLeft && x <= r.fRight && y >= r.fTop && y <= r.fBottom;
}

// Type 0 is treated as the pointer's button and raises mouse events; other types raise key events.
// A key press that no clip accepts then goes to the key codes stored in button records.
void IvoxInput::_processKeyboardInput(int type, int state, u32 word) {
  bool accepted = false;
  ForInputSet([&](IvoxCIH* h) {
    if (state == kPressed && type != 0) {
      h->queueClipEvents(0x40, word, 1);
      // The key press event is offered until one clip accepts it, while 0x40 above still reaches
      // the rest. isDefined is checked again because the first event may have removed the clip.
      if (!accepted && h->isDefined()) accepted = h->queueClipEvents(kIvoxEventKeyPress, word, 1) != 0;
    } else if (state == kPressed) {
      h->queueClipEvents(0x10, word, 1);
      if (h->isDefined() && _pointHits(h, word)) h->queueClipEvents(0x400, word, 1);
    } else if (state == kReleased && type != 0) {
      h->queueClipEvents(0x80, word, 1);
    } else if (state == kReleased) {
      h->queueClipEvents(0x20, word, 1);
      // A release is reported as inside or outside by where the pointer is now, without regard to
      // where the press began.
      if (h->isDefined()) h->queueClipEvents(_pointHits(h, word) ? 0x800 : 0x1000, word, 1);
    }
  });
  // Key codes are 7 bits wide: other inputs cannot match one.
  if (state != kPressed || accepted || !gpPool || type <= 0 || type > 0x7F) return;
  auto& set = Pool().m_buttonSet;
  // Without a mask root no button can be masked out here, so the per-button check is skipped.
  const bool masking = Pool().m_pInputMaskRoot != nullptr;
  for (int i = 0, seen = 0; i < IvoxAnimationPoolData::kSetSize && seen < set.count; ++i) {
    IvoxValue* v = set.slots[i];
    if (v) ++seen;
    if (!IsButton(v)) continue;
    auto* h = static_cast<IvoxCIH*>(v);
    const IvoxCharacter* c = h->m_pInstance->m_pCharacter;
    const u32 n = c ? c->Word(kButtonActionCount) : 0;
    if (n == 0 || (masking && Pool().isInputMasked(h))) continue;
    const u8* actions = n ? c->Pointer(kButtonActions) : nullptr;
    for (u32 a = 0; a < n && actions; ++a) {
      const u8* e = actions + a * kButtonActionSize;
      // The key code occupies bits 9 to 15 of the condition word, above the seven condition bits:
      // 0x1A00 holds key 13. Zero means that the record has no key.
      const u32 key = (W(e) >> 9) & 0x7F;
      if (key == 0 || int(key) != type) continue;
      // The action is queued on the clip that contains the button, not on the button. The first
      // matching record ends the search, so one key press triggers at most one button action.
      if (h->m_pParent) Pool().addActionBack(e + kButtonActionStream, h->m_pParent, gNullInput);
      return;
    }
  }
}

// Stick movement is delivered as the key-down event, 0x40, to both clips and key listeners. The
// whole word travels along, so the stick's data is not lost.
void IvoxInput::_processAnalogInput(int, u32 word) {
  ForInputSet([&](IvoxCIH* h) { h->queueClipEvents(0x40, word, 1); });
  auto& set = Pool().m_keyListeners;
  for (int i = 0; i < IvoxAnimationPoolData::kListenerSetSize; ++i)
    if (IvoxValue* l = set.slots[i]) _addListenerToQueue(l, 0x40, word);
}

// ---------------------------------------------------------------------------
// [SECTION] listeners
// ---------------------------------------------------------------------------
namespace {
constexpr struct {
  u32 flag;
  const char* name;
} kListenerEvents[5] = {
    {0x80, "onKeyUp"}, {0x40, "onKeyDown"}, {0x10, "onMouseDown"}, {0x20, "onMouseUp"}, {0x08, "onMouseMove"}};
}  // namespace

// Type 0 is left to _processMouseListenerEvents, which turns the other types away, so one input
// reaches one of the two listener sets at most.
void IvoxInput::_processListenerEvents(int type, int state, u32 word) {
  if (type == 0 || (state != kPressed && state != kReleased)) return;
  auto& set = Pool().m_keyListeners;
  for (int i = 0; i < IvoxAnimationPoolData::kListenerSetSize; ++i)
    if (IvoxValue* l = set.slots[i]) _addListenerToQueue(l, state == kPressed ? 0x40 : 0x80, word);
}

void IvoxInput::_processMouseListenerEvents(int type, int state, u32 word) {
  if (type != 0 || (state != kPressed && state != kReleased)) return;
  auto& set = Pool().m_mouseListeners;
  for (int i = 0; i < IvoxAnimationPoolData::kListenerSetSize; ++i)
    if (IvoxValue* l = set.slots[i]) _addListenerToQueue(l, state == kPressed ? 0x10 : 0x20, word);
}

// The handler is looked up by name at each event, so a listener may gain, lose or replace it
// between inputs. A member that is missing or is not a script function is passed over without
// error.
void IvoxInput::_addListenerToQueue(IvoxValue* listener, u32 events, u32 word) {
  for (const auto& e : kListenerEvents) {
    if (!(e.flag & events)) continue;
    KivStringC name(e.name);
    IvoxValue* f = listener->findChild(&name, nullptr);
    if (!f || !f->isDefined() || !f->isKind(IvoxVFT_ScriptFunction)) continue;
    auto* fn = static_cast<IvoxScriptFunction*>(f);
    // A function defined elsewhere runs on the listener clip; a plain object
    // listener cannot be a defining instance and gets the function as it is.
    if (fn->m_pInstance == listener || !listener->isMovieClipHandle()) {
      Pool().addFunctionBack(listener, f, 0, word);
      continue;
    }
    // The bound copy shares the original's frame, so a count is taken for it before construction;
    // without it, two functions would rely on one count.
    if (fn->m_pFrame) fn->m_pFrame->AddRef();
    auto* bound = new IvoxScriptFunction(fn->m_pDefinition, fn->m_pFrame, fn->m_pCharacter,
                                         static_cast<IvoxCIH*>(listener));
    Pool().addFunctionBack(listener, bound, 0, word);
  }
}

void IvoxInput::_processMouseInput(u32 word) {
  IvoxAnimationPoolData& pool = Pool();
  // A move word holds x from bit 17 up and y in bits 2 to 16: x 100 and y 50 make 100 * 131072 +
  // 50 * 4 = 13107400, with the low bits 00 marking the kind.
  pool.m_iPointerX = s32(word >> 17);
  pool.m_iPointerY = s32((word >> 2) & 0x7FFF);
  ForInputSet([&](IvoxCIH* h) { h->queueClipEvents(0x08, word, 1); });
  // The move events may have run scripts that ended the pool; from here on the code needs its
  // focus and button list.
  if (!gpPool) return;
  IvoxCIH* hit = _getButton(pool.m_iPointerX, pool.m_iPointerY);
  // A masked button counts as empty space, so moving onto it also rolls out the focused one.
  if (hit && pool.isInputMasked(hit)) hit = nullptr;
  if (hit) hit->AddRef();
  IvoxCIH* focus = pool.Focus();
  if (!pool.m_iSelectPressed) {
    // Nothing happens while the pointer stays on the same button. Otherwise the old one rolls out,
    // the focus moves and the new one rolls over, in that order, so roll-over scripts find the new
    // focus already set.
    if (hit != focus) {
      if (focus) focus->AddRef();
      // The state changes before the actions run, because _doButtonActions runs scripts at once
      // and they may remove the button.
      if (focus && focus->isDefined()) {
        focus->gotoState(kIvoxButtonUp);
        _doButtonActions(focus, kIvoxCondRollOut);
      }
      // Actions of the old button may have destroyed the pool, so gpPool is read afresh instead of
      // using the reference taken at the top.
      if (gpPool) gpPool->SetFocus(hit);
      if (focus) focus->Release();
      if (hit && hit->isDefined()) {
        hit->gotoState(kIvoxButtonOver);
        _doButtonActions(hit, kIvoxCondRollOver);
      }
    }
  } else if (!focus || !focus->isDefined()) {
    // With the button held and no live focus, a button under the pointer gets its drag-over
    // actions on each move, but neither its state nor the focus changes.
    if (hit && hit->isDefined()) _doButtonActions(hit, kIvoxCondDragOver);
  } else {
    focus->AddRef();
    // While select is held the focus stays put and its state records where the pointer is: Down on
    // the button, Over once dragged off it. _handleAutoNav reads that state at release to tell a
    // release inside from one outside.
    if (hit == focus && IvoxButtonState(focus) == kIvoxButtonOver) {
      focus->gotoState(kIvoxButtonDown);
      _doButtonActions(focus, kIvoxCondDragOver);
    } else if (hit != focus && IvoxButtonState(focus) == kIvoxButtonDown) {
      focus->gotoState(kIvoxButtonOver);
      _doButtonActions(focus, kIvoxCondDragOut);
    }
    focus->Release();
  }
  if (hit) hit->Release();
}

// ---------------------------------------------------------------------------
// [SECTION] focus and navigation
// ---------------------------------------------------------------------------
namespace {
const char* DirectionMember(int type) {
  switch (type) {
    case IvoxInputType_Right: return "_right";
    case IvoxInputType_Left: return "_left";
    case IvoxInputType_Up: return "_up";
    case IvoxInputType_Down: return "_down";
    default: return nullptr;
  }
}
bool IsDirection(int type) { return DirectionMember(type) != nullptr; }
}  // namespace

// Lets the movie override navigation: the focused button's parent may hold a member named after
// the direction, which can be a path string, a function or a clip reference. No member, or an
// answer that cannot be navigated to, leaves newFocus null, and automatic navigation chooses
// unless handled is set.
void IvoxInput::_handleFocusButton(int type, int state, IvoxCIH** newFocus, bool* handled) {
  *newFocus = nullptr;
  *handled = false;
  IvoxCIH* focus = Pool().Focus();
  const char* member = DirectionMember(type);
  if (state != kPressed || !member || !focus || !focus->isDefined()) return;
  IvoxCIH* parent = focus->m_pParent;
  IvoxNativeHash* table = parent ? parent->getNativeHash() : nullptr;
  // One remembered pool index per direction, each starting at the not-searched value Fixed
  // expects.
  static int fixed[4] = {-2, -2, -2, -2};
  const int which = type == IvoxInputType_Right ? 0 : type == IvoxInputType_Left ? 1 : type == IvoxInputType_Up ? 2 : 3;
  const KivStringC* key = Fixed(member, &fixed[which]);
  IvoxValue* m = table ? (key ? table->Lookup(key) : table->Lookup(KivStringC(member))) : nullptr;
  if (!m) return;
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  IvoxValue* candidate = nullptr;
  IvoxValue* held = nullptr;  // a function's answer, kept until it is taken
  if (m->isDefined() && m->isString()) {
    IvoxValue* owner = nullptr;
    KivStringC leaf;
    in.getContext(parent, nullptr, &static_cast<IvoxString*>(m)->str, &owner, leaf);
    // An empty leaf means that the path named the owner itself; otherwise the leaf is looked up as
    // a member of that clip.
    if (leaf.Size() == 0) {
      candidate = owner;
    } else if (owner && owner->isDefined() &&
               (owner->isKind(IvoxVFT_CharacterSpriteInst) || owner->isKind(IvoxVFT_CharacterAnimationInst))) {
      IvoxNativeHash* t = owner->getNativeHashVirtual();
      candidate = t ? t->Lookup(&leaf) : nullptr;
    }
  } else if (m->isDefined() && m->isKind(IvoxVFT_ScriptFunction)) {
    // The depth before the call tells whether an answer was pushed, and the stack is brought back
    // to it on both paths, so stray values cannot pile up from input to input.
    const int base = in.StackCount();
    parent->AddRef();
    in.callFunction(parent, m, 0);
    IvoxValue* r = in.StackCount() > base ? in.top() : nullptr;
    // A clip handle becomes the candidate and gets a reference before the pops let go of it. Any
    // other answer, or none, means that the function did the work, so handled is set.
    if (r && IsDefinedHandle(r)) {
      candidate = held = r;
      held->AddRef();
      while (in.StackCount() > base) in.pop();
    } else {
      while (in.StackCount() > base) in.pop();
      *handled = true;
    }
    parent->Release();
  } else {
    candidate = m;
  }
  if (IsNavigable(candidate)) {
    *newFocus = static_cast<IvoxCIH*>(candidate);
    (*newFocus)->AddRef();
  }
  if (held) held->Release();
}

namespace {
// Moves the focus from the old button to the target.
void MoveFocus(IvoxCIH* target) {
  // Both buttons are referenced first because the actions of either can remove the other. Both
  // also show their new state before any script runs.
  IvoxCIH* old = Pool().Focus();
  if (old) old->AddRef();
  target->AddRef();
  if (old) old->gotoState(kIvoxButtonUp);
  target->gotoState(kIvoxButtonOver);
  if (old) IvoxInput::_doButtonActions(old, kIvoxCondRollOut);
  IvoxInput::_doButtonActions(target, kIvoxCondRollOver);
  // Unlike the pointer path, the focus moves after both sets of actions, so their scripts still
  // find the old one. A target that did not survive its own roll-over clears the focus.
  if (gpPool) gpPool->SetFocus(target->isDefined() ? target : nullptr);
  target->Release();
  if (old) old->Release();
}
}  // namespace

// Type 0 is the select button and works on the current focus; directions move the focus. newFocus
// stays the caller's to release.
void IvoxInput::_handleAutoNav(IvoxCIH* newFocus, int type, int state) {
  IvoxAnimationPoolData& pool = Pool();
  if (type == 0) {
    IvoxCIH* focus = pool.Focus();
    if (!focus) {
      // Without a focus the flag still follows the button, so a later pointer move onto a button
      // is taken as a drag and not as a roll-over.
      pool.m_iSelectPressed = state == kReleased ? 0 : 1;
      return;
    }
    focus->AddRef();
    // Presses repeated before a release are ignored, so the press actions run once per hold.
    if (!pool.m_iSelectPressed && state == kPressed) {
      pool.m_iSelectPressed = 1;
      focus->gotoState(kIvoxButtonDown);
      _doButtonActions(focus, kIvoxCondPress);
    }
    if (gpPool && pool.m_iSelectPressed && state == kReleased) {
      pool.m_iSelectPressed = 0;
      // A held button in the Over state was dragged off, so this is a release outside. Whatever
      // has the focus after those scripts is then shown rolled over. In the ordinary case the
      // state is Down, and the button returns to Over with its release actions.
      if (IvoxButtonState(focus) == kIvoxButtonOver) {
        focus->gotoState(kIvoxButtonUp);
        _doButtonActions(focus, kIvoxCondReleaseOutside);
        if (IvoxCIH* f = gpPool ? gpPool->Focus() : nullptr) {
          f->AddRef();
          f->gotoState(kIvoxButtonOver);
          _doButtonActions(f, kIvoxCondRollOver);
          f->Release();
        }
      } else {
        focus->gotoState(kIvoxButtonOver);
        _doButtonActions(focus, kIvoxCondRelease);
      }
    }
    focus->Release();
    return;
  }
  // Directions are ignored while select is held; moving the focus then would send the release to a
  // different button from the press.
  if (!IsDirection(type) || pool.m_iSelectPressed || state != kPressed) return;
  // Must come before the focus is read: it may clear an unusable focus and choose another, or
  // leave none.
  setValidFocusButton();
  IvoxCIH* focus = gpPool ? gpPool->Focus() : nullptr;
  if (!focus) return;
  IvoxCIH* target = nullptr;
  const auto dir = IvoxInputType(type);
  // A button named by the movie is taken as it is, whatever its position. A named clip is searched
  // for its first usable child. With no override, the best sibling in the pressed direction is
  // sought.
  if (IsButton(newFocus)) {
    target = newFocus;
  } else if (IsNavigable(newFocus)) {
    target = _getBestButton(dir, newFocus, nullptr);
  } else if (!newFocus) {
    target = _getBestButton(dir, focus->m_pParent, focus);
  }
  if (target) MoveFocus(target);
}

// Makes sure that navigation starts from a button whose name gives a grid position. A usable focus
// is kept; otherwise it is rolled out and the first named, unmasked grid button in set order takes
// over. If none qualifies, the focus stays empty.
void IvoxInput::setValidFocusButton() {
  IvoxAnimationPoolData& pool = Pool();
  int x, y;
  if (IvoxCIH* focus = pool.Focus()) {
    if (focus->GridPosition(&x, &y)) return;
    focus->AddRef();
    focus->gotoState(kIvoxButtonUp);
    _doButtonActions(focus, kIvoxCondRollOut);
    if (gpPool) gpPool->SetFocus(nullptr);
    focus->Release();
  }
  if (!gpPool) return;
  auto& set = gpPool->m_buttonSet;
  for (int i = 0; i < IvoxAnimationPoolData::kSetSize; ++i) {
    IvoxValue* v = set.slots[i];
    if (!IsButton(v)) continue;
    auto* h = static_cast<IvoxCIH*>(v);
    if (h->m_name.Size() == 0 || !h->GridPosition(&x, &y) || gpPool->isInputMasked(h)) continue;
    gpPool->SetFocus(h);
    h->AddRef();
    h->gotoState(kIvoxButtonOver);
    _doButtonActions(h, kIvoxCondRollOver);
    h->Release();
    return;
  }
}

// ---------------------------------------------------------------------------
// [SECTION] best button
// ---------------------------------------------------------------------------
int IvoxInput::_getCharacterGridPosition(const KivStringC& name, int* x, int* y) {
  // Reads two numbers joined by an underscore at the end of the name: "btn_12_3" gives x 12 and y
  // 3, and so does "btn12_3", as nothing is asked of the text before x. On failure 0 is returned
  // and x and y are left untouched.
  const char* s = name.c_str();
  int i = int(name.Size()) - 1;
  // The shortest match, such as "1_2", has three characters. The cast to u8 turns characters below
  // '0' into large values, so one comparison covers both ends of the digit range.
  if (i < 2 || u8(s[i] - '0') > 9) return 0;
  auto digit = [&](int k) { return k >= 0 && u8(s[k] - '0') <= 9; };
  auto number = [&](int from, int to) {  // saturates instead of wrapping
    int v = 0;
    // Nine digits are kept exactly: 12345678 is still below the limit, so a following 9 gives
    // 123456789. One digit more gives 1000000000, where the value stays.
    for (int k = from; k <= to; ++k) v = v < 100000000 ? v * 10 + (s[k] - '0') : 1000000000;
    return v;
  };
  const int yEnd = i;
  while (digit(i)) --i;
  if (i == yEnd || i < 0 || s[i] != '_') return 0;
  const int yStart = i + 1;
  const int xEnd = --i;
  while (digit(i)) --i;
  if (i == xEnd) return 0;
  *x = number(i + 1, xEnd);
  *y = number(yStart, yEnd);
  return 1;
}

void IvoxCIH::ParseGridPosition() {
  // The text a name refers to is never changed in place (SetName swaps it and
  // drops the cache), so the representation identifies the parse.
  m_iGridOk = IvoxInput::_getCharacterGridPosition(m_name, &m_iGridX, &m_iGridY);
  // A failed parse is recorded like a good one. It leaves the old coordinates in place, so
  // m_iGridOk must be consulted before them.
  m_pGridName = m_name.Data();
}

namespace {
// Distance across the direction weighs ten times the distance along it. Going right from (2,2),
// (5,2) scores 3 and (3,3) scores 10 + 1 = 11, so the farther button in the same row wins. y grows
// downwards, and a target not strictly ahead gives -1.
inline float Score(IvoxInputType direction, int x0, int y0, int x1, int y1) {
  // Converting before subtracting avoids integer overflow for extreme coordinates.
  const float dx = float(x1) - float(x0), dy = float(y1) - float(y0);
  const float ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  switch (direction) {
    case IvoxInputType_Right:
      if (dx > 0) return 10 * ay + ax;
      break;
    case IvoxInputType_Left:
      if (dx < 0) return 10 * ay + ax;
      break;
    case IvoxInputType_Down:
      if (dy > 0) return 10 * ax + ay;
      break;
    case IvoxInputType_Up:
      if (dy < 0) return 10 * ax + ay;
      break;
    default: break;
  }
  return -1;
}
}  // namespace

float IvoxInput::_getButtonScore(IvoxInputType direction, int x0, int y0, int x1, int y1) {
  return Score(direction, x0, y0, x1, y1);
}

// Searches one container at a time. With a current item it scores the siblings; without one it
// takes the first usable child. Finding nothing widens to the parent, and finding a sprite
// descends into it, until some other kind is found or the parents run out.
IvoxCIH* IvoxInput::_getBestButton(IvoxInputType direction, IvoxCIH* container, IvoxCIH* current) {
  // Widening and descending alternate at most this often: two empty clips
  // that are each other's best neighbour would otherwise never end.
  for (int steps = 0; container && steps < 256; ++steps) {
    int cx = 0, cy = 0;
    // An item without a grid position, possible after widening to a clip with an ordinary name, is
    // scored as if it stood at (0,0).
    if (current && !current->GridPosition(&cx, &cy)) cx = cy = 0;
    IvoxNativeHash* table = container->getNativeHash();
    const bool masking = Pool().m_pInputMaskRoot != nullptr;
    IvoxCIH* chosen = nullptr;
    float best = 1000000000.0f;
    if (!current) {
      // Here the direction plays no part: the first child in slot order wins, which depends on the
      // table's layout and not on grid coordinates.
      for (IvoxHashItem* it = table ? table->getFirstItem() : nullptr; it; it = table->getNextItem(it)) {
        IvoxValue* v = it->Value();
        if (!IsNavigable(v)) continue;
        auto* h = static_cast<IvoxCIH*>(v);
        int x, y;
        if (!h->GridPosition(&x, &y) || (masking && Pool().isInputMasked(h))) continue;
        chosen = h;
        break;
      }
    } else if (table) {
      // Scores every sibling per input: kept free of calls.
      table->ForEachLiveItem([&](const IvoxHashItem& it) {
        IvoxValue* v = it.Value();
        if (!IsNavigable(v) || v == current) return;
        auto* h = static_cast<IvoxCIH*>(v);
        int x, y;
        if (!h->GridPosition(&x, &y) || (masking && Pool().isInputMasked(h))) return;
        const float score = Score(direction, cx, cy, x, y);
        // Negative scores lie in the wrong direction. The strict comparison leaves a tie with the
        // earlier slot.
        if (score >= 0 && score < best) {
          best = score;
          chosen = h;
        }
      });
    }
    if (!chosen) {
      // The exhausted container becomes the item to leave, so the next round looks for its
      // neighbours in the same direction.
      current = container;
      container = container->m_pParent;
    } else if (chosen->isKind(IvoxVFT_CharacterSpriteInst)) {
      container = chosen;
      current = nullptr;
    } else {
      return chosen;
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// [SECTION] button actions
// ---------------------------------------------------------------------------
void IvoxInput::_doButtonActions(IvoxCIH* button, u32 condition) {
  IvoxCharacterButtonInst* b = ButtonOf(button);
  if (!b || !gpPool) return;
  button->AddRef();
  IvoxCIH* parent = button->m_pParent;
  const IvoxCharacter* c = b->m_pCharacter;
  const u8* actions = c ? c->Pointer(kButtonActions) : nullptr;
  for (u32 a = 0, n = actions ? c->Word(kButtonActionCount) : 0; a < n && parent; ++a) {
    const u8* e = actions + a * kButtonActionSize;
    // The mask keeps to the seven condition bits, so the key code higher up in the word cannot
    // match by accident.
    if (W(e) & condition & 0x7F) gpPool->addActionBack(e + kButtonActionStream, parent, gNullInput);
  }
  IvoxNativeHash* table = parent ? parent->getNativeHash() : nullptr;
  for (const auto& row : kConditions) {
    // The handler flag is checked first, sparing the string construction and lookup for handlers
    // that were not registered.
    if (!(row.condition & condition) || !(b->m_uHandlerFlags & row.flag) || !table) continue;
    // The handler receives a word shaped like a kind 1 input of type 0 carrying the row's state:
    // state 1 gives 1024 + 4 + 1 = 1029.
    if (IvoxValue* handler = table->Lookup(KivStringC(row.handler)))
      gpPool->addFunctionFront(button, handler, 0, (row.state << 10) | (1u << 2) | 1u);
  }
  int slot = -1;
  // The sound table has four entries in this order. Drag conditions and a release outside have no
  // slot and stay silent.
  switch (condition) {
    case kIvoxCondRollOut: slot = 0; break;
    case kIvoxCondRollOver: slot = 1; break;
    case kIvoxCondPress: slot = 2; break;
    case kIvoxCondRelease: slot = 3; break;
    default: break;
  }
  if (const u8* sounds = slot >= 0 && c ? c->Pointer(kButtonSounds) : nullptr) {
    const IvoxCharacter* sound = IvoxCharacter::At(W(sounds + 4 * u32(slot)));
    if (sound && sound->Type() == kSound && gIvoxFuncs.pfnStartSound)
      gIvoxFuncs.pfnStartSound(sound->Handle(kHandle), nullptr);
  }
  gpPool->runActions();
  button->Release();
}

// ---------------------------------------------------------------------------
// [SECTION] hit tests
// ---------------------------------------------------------------------------
void IvoxInput::_matrix_vecMult(const float* p, const IvoxMatrix* m, float* out) {
  // Both inputs are copied first, so out may be the same array as p.
  const float x = p[0], y = p[1];
  out[0] = m->a * x + m->c * y + m->tx;
  out[1] = m->b * x + m->d * y + m->ty;
}

// Counts the edges crossed by a ray towards larger x; an odd count is inside. For (0,0), (10,0),
// (0,10) and the point (2,3), the slanted edge crosses at x 7 and the upright one at 0, so one
// crossing lies to the right and the point is inside.
int IvoxInput::_pointInTri(const float* t, float x, float y) {
  int crossings = 0;
  for (int i = 0, j = 2; i < 3; j = i++) {
    const float px = t[2 * i], py = t[2 * i + 1], qx = t[2 * j], qy = t[2 * j + 1];
    // One end of an edge is included and the other excluded, so a ray through a corner is not
    // counted twice. Level edges fail both tests, which also keeps the division below from meeting
    // zero.
    if ((py <= y && qy > y) || (qy <= y && py > y)) {
      const float ex = px + (y - py) / (qy - py) * (qx - px);
      if (x < ex) ++crossings;
    }
  }
  return crossings & 1;
}

// The button's hit mesh has vertices of two floats, 8 bytes each, and triangles of three 16-bit
// indices, 6 bytes each. Vertices are moved into pointer space, so the matrix need not be
// invertible. A missing mesh is never hit.
int IvoxInput::_isPointInButtonHitTestRegion(const IvoxCharacter* button, const IvoxMatrix* m, int x, int y) {
  const u8* verts = button->Pointer(kButtonVerts);
  const u8* tris = button->Pointer(kButtonTris);
  const u32 nv = button->Word(kButtonVertCount);
  if (!verts || !tris) return 0;
  for (u32 t = 0, n = button->Word(kButtonTriCount); t < n; ++t) {
    float tri[6];
    bool ok = true;
    for (int k = 0; k < 3 && ok; ++k) {
      const u32 v = plat::be16(tris + t * 6 + 2 * u32(k));
      // An index past the vertex count drops this triangle alone, instead of reading beyond the
      // vertex array.
      if (v >= nv) {
        ok = false;
        break;
      }
      const float p[2] = {plat::bef32(verts + v * 8), plat::bef32(verts + v * 8 + 4)};
      _matrix_vecMult(p, m, tri + 2 * k);
    }
    if (ok && _pointInTri(tri, float(x), float(y))) return 1;
  }
  return 0;
}

// Walks the recorded button instances from the last to the first, so of overlapping buttons the
// one recorded later wins. The result carries no added reference; _processMouseInput takes its own
// before scripts can run.
IvoxCIH* IvoxInput::_getButton(int x, int y) {
  IvoxAnimationPoolData& pool = Pool();
  for (int i = pool.ButtonInstances() - 1; i >= 0; --i) {
    const IvoxAnimationPoolData::DrawnButton& d = pool.ButtonInstance(i);
    // An entry that no longer holds a live button yields no records and is passed over.
    IvoxCharacterButtonInst* b = ButtonOf(d.button);
    const IvoxCharacter* c = b ? b->m_pCharacter : nullptr;
    const u8* records = c ? c->Pointer(kButtonRecords) : nullptr;
    for (u32 r = 0, n = records ? c->Word(kButtonRecordCount) : 0; r < n; ++r) {
      const u8* rec = records + r * kButtonRecordSize;
      // Only records marked for hit testing count, whatever state the button currently shows.
      if (!(W(rec) & kIvoxButtonHitTest)) continue;
      const u8* mp = rec + 12;
      const IvoxMatrix rm = {plat::bef32(mp),      plat::bef32(mp + 4),  plat::bef32(mp + 8),
                             plat::bef32(mp + 12), plat::bef32(mp + 16), plat::bef32(mp + 20)};
      IvoxMatrix m;
      IvoxRenderingContext::multMatrix(&d.matrix, &rm, &m);
      const IvoxCharacter* child = IvoxCharacter::At(W(rec + kButtonRecordChar));
      if (!child) continue;
      if (child->Type() == kShape) {
        // For a shape record the mesh comes from the button's own character c; the child supplies
        // just its type, and the record its matrix.
        if (_isPointInButtonHitTestRegion(c, &m, x, y)) return d.button;
      } else if (child->Type() == kEditText) {
        const float x0 = child->Float(kTextBox), y0 = child->Float(kTextBox + 4);
        const float x1 = child->Float(kTextBox + 8), y1 = child->Float(kTextBox + 12);
        const float fx = float(x), fy = float(y);
        if (m.a * x0 + m.b * y0 + m.tx < fx && fx < m.a * x1 + m.b * y1 + m.tx && m.c * x0 + m.d * y0 + m.ty < fy &&
            fy < m.c * x1 + m.d * y1 + m.ty)
          return d.button;
      }
    }
  }
  return nullptr;
}
