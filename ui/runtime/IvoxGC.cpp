// The collector: the list of collectable values, trace objects, mark and
// sweep.
#include "ui/runtime/IvoxGC.h"

#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

IvoxValue* IvoxGC::sFirstIvoxValue = nullptr;
IvoxGC::RegisteredTraceObject IvoxGC::sTraceObjects[IvoxGC::kMaxTraceObjects];
s32 IvoxGC::sNextTraceObject = 0;
bool IvoxGC::sSweeping = false;

namespace {
// The mark stack: host memory, doubled when full, freed after each mark.
IvoxValue** s_stack = nullptr;
// Values in the list, and values marked by the collection in progress: when
// every value is marked the sweep's walk is skipped.
int s_listCount = 0;
int s_markedCount = 0;
int s_stackSize = 0;
int s_stackCount = 0;

// Appends v to the stack as it is.
void Append(IvoxValue* v) {
  if (s_stackCount == s_stackSize) {
    const int grown = s_stackSize ? s_stackSize * 2 : 256;
    auto** items = static_cast<IvoxValue**>(IvoxMemAlloc(u32(grown) * u32(sizeof(IvoxValue*))));
    for (int i = 0; i < s_stackCount; ++i) items[i] = s_stack[i];
    if (s_stack) IvoxMemFreeSize(s_stack, u32(s_stackSize) * u32(sizeof(IvoxValue*)));
    s_stack = items;
    s_stackSize = grown;
  }
  s_stack[s_stackCount++] = v;
}

void Push(IvoxValue* v) {
  v->setGCMark(true);
  ++s_markedCount;
  Append(v);
}

// Marks what the stack reaches. Entries are marked when pushed, except the
// roots, which the first walk of a collection appends unmarked; a root met
// again after it was marked is only scanned twice.
void PushUnmarked(IvoxValue* p) {
  if (!p->getGCMark()) Push(p);
}

void Drain() {
  while (s_stackCount) {
    IvoxValue* v = s_stack[--s_stackCount];
    if (!v->getGCMark()) {  // a root
      v->setGCMark(true);
      ++s_markedCount;
    }
    v->VisitGCPointers(PushUnmarked);
  }
}

void FreeStack() {
  if (s_stack) IvoxMemFreeSize(s_stack, u32(s_stackSize) * u32(sizeof(IvoxValue*)));
  s_stack = nullptr;
  s_stackSize = s_stackCount = 0;
}

IvoxGCLink* LinkOf(IvoxValue* v) { return reinterpret_cast<IvoxGCLink*>(v) - 1; }
}  // namespace

void IvoxGC::Initialize() {
  sNextTraceObject = 0;
  for (RegisteredTraceObject& t : sTraceObjects) t = RegisteredTraceObject();
}
void IvoxGC::Shutdown() {
  FreeStack();
  Initialize();
}

void* IvoxGC::Allocate(std::size_t size) {
  auto* link = static_cast<IvoxGCLink*>(IvoxMemAlloc(u32(size + sizeof(IvoxGCLink))));
  auto* v = reinterpret_cast<IvoxValue*>(link + 1);
  AddGCIvoxValue(v);
  return v;
}

void IvoxGC::Free(void* value, std::size_t size) {
  if (!value) return;
  auto* v = static_cast<IvoxValue*>(value);
  RemoveGCIvoxValue(v);
  IvoxMemFreeSize(LinkOf(v), u32(size + sizeof(IvoxGCLink)));
}

void IvoxGC::AddGCIvoxValue(IvoxValue* v) {
  IvoxGCLink* link = LinkOf(v);
  link->previous = nullptr;
  link->next = sFirstIvoxValue;
  if (sFirstIvoxValue) LinkOf(sFirstIvoxValue)->previous = v;
  sFirstIvoxValue = v;
  ++s_listCount;
}

void IvoxGC::RemoveGCIvoxValue(IvoxValue* v) {
  IvoxGCLink* link = LinkOf(v);
  if (link->previous)
    LinkOf(link->previous)->next = link->next;
  else if (sFirstIvoxValue == v)
    sFirstIvoxValue = link->next;
  else
    return;  // already out of the list
  if (link->next) LinkOf(link->next)->previous = link->previous;
  link->previous = link->next = nullptr;
  --s_listCount;
}

IvoxGCLink* IvoxGC::GetGCLinkedList(IvoxValue* v) { return LinkOf(v); }
IvoxValue* IvoxGC::GetNextGCIvoxValue(IvoxValue* v) { return LinkOf(v)->next; }
int IvoxGC::IsValueGarbageCollected(const IvoxValue* v) { return v ? v->IsGarbageCollected() : 0; }
IvoxValue* IvoxGC::GetAsGCPointer(IvoxValue* v) { return IsValueGarbageCollected(v) ? v : nullptr; }

void IvoxGC::RegisterTraceObject(void* object, int (*count)(void*), IvoxValue* (*get)(void*, int)) {
  if (sNextTraceObject >= kMaxTraceObjects) {
    IvoxReport("trace object refused: all %d registrations are taken", kMaxTraceObjects);
    return;
  }
  sTraceObjects[sNextTraceObject++] = {object, count, get};
}

int IvoxGC::CountValues() {
  int n = 0;
  for (IvoxValue* v = sFirstIvoxValue; v; v = GetNextGCIvoxValue(v)) ++n;
  return n;
}

void IvoxGC::RecursiveMark(IvoxValue* v) {
  if (!v || v->getGCMark()) return;
  Push(v);
  Drain();
}

void IvoxGC::RecursiveMark(RegisteredTraceObject* t) {
  const int n = t->count(t->object);
  for (int i = 0; i < n; ++i) {
    IvoxValue* p = t->get(t->object, i);
    if (p && !p->getGCMark() && p->IsGarbageCollected()) {  // only listed values count as marked
      Push(p);
      Drain();
    }
  }
}

// The unmarked values are gathered before any is deleted, and each is set
// release-at-end first: a release that reaches one of them during the sweep
// neither queues nor deletes it, so no deletion frees a value the sweep has
// still to visit. Handles leave their display lists while every doomed
// value still exists.
void IvoxGC::GarbageCollection(bool shutdown) {
  if (gpValuesToRelease) gpValuesToRelease->ReleaseValues();
  // One walk clears the marks and gathers the roots.
  s_markedCount = 0;
  for (IvoxValue* v = sFirstIvoxValue; v; v = GetNextGCIvoxValue(v)) {
    v->setGCMark(false);
    if (!shutdown && v->getGCRoot() != 0) Append(v);
  }
  if (!shutdown) {
    Drain();
    for (int i = 0; i < sNextTraceObject; ++i) RecursiveMark(&sTraceObjects[i]);
  }

  // One walk gathers the unmarked values (the emptied stack holds them).
  if (s_markedCount != s_listCount) {
    for (IvoxValue* v = sFirstIvoxValue; v; v = GetNextGCIvoxValue(v))
      if (!v->getGCMark()) Append(v);
  }
  const int count = s_stackCount;
  if (count) {
    IvoxValue** doomed = s_stack;
    sSweeping = true;
    for (int i = 0; i < count; ++i) {
      IvoxValue* v = doomed[i];
      v->SetReleaseAtEnd();
      RemoveGCIvoxValue(v);
      const u32 kind = v->getVtblIndex();
      if (kind >= IvoxVFT_CharacterShapeInst && kind <= IvoxVFT_CharacterLevelInst)
        static_cast<IvoxCIH*>(v)->DetachForSweep();
    }
    for (int i = 0; i < count; ++i) doomed[i]->DeleteThis();
    sSweeping = false;
    if (gIvoxFuncs.pfnDebugPrint)
      gIvoxFuncs.pfnDebugPrint("Ivox-GC---------------------- Sweeping of %d objects\n", count);
  }
  FreeStack();
  if (gpValuesToRelease) gpValuesToRelease->ReleaseValues();
  IvoxBoolean::ClearPool();
  IvoxInteger::ClearPool();
  IvoxFloat::ClearPool();
  StringPool::ClearTemporaryPool();
}

void IvoxGC::GarbageCollectionInBetween(bool shutdown) { GarbageCollection(shutdown); }
