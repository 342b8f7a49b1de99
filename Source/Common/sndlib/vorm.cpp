// Audio-core interface registry: systems published in place from their
// descriptors, handles resolved once and checked by key, function, class and
// global-variable clients linked without allocation.
#include <cstdio>
#include <cstring>

#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/byteorder.h"

namespace Vorm {

// Last stamp handed out by NextStamp. System::Init does not reset it, so stamps keep advancing
// across an Init and keys made before it do not match freshly stamped entries until the counter
// wraps.
u16 gUniqueKeyId = 0;
u8 gIsInited = 0;

namespace {

// Descriptor offsets.
constexpr u32 kNumFunctions = 10, kNumClasses = 12, kNumGlobals = 14, kSystemId = 16, kRelocated = 18;
// These fields are 32-bit words. The two links hold absolute addresses, not offsets, which is why
// Subscribe refuses a descriptor outside low memory.
constexpr u32 kFunctionTable = 20, kClassTable = 24, kGlobalTable = 28, kNext = 32, kPrev = 36, kEntries = 40;

u8* gSystems = nullptr;  // newest descriptor
Kiv::Allocator::IAllocator* gpAllocator = nullptr;
OSMutex gMutexHandle;

// ---- declared callbacks --------------------------------------------------
struct TableRef {
  const CallbackDecl* decls;
  u32 count;
};
// Filled by CallbackTable constructors. A table that arrives when 64 are already held is dropped,
// and FindCallback does not see its ids.
TableRef g_tables[64];
u32 g_numTables = 0;

u32& Word(u8* d, u32 at) { return *reinterpret_cast<u32*>(d + at); }
u8* Next(u8* d) { return reinterpret_cast<u8*>(static_cast<uintptr_t>(Word(d, kNext))); }
u8* Prev(u8* d) { return reinterpret_cast<u8*>(static_cast<uintptr_t>(Word(d, kPrev))); }
u32 Count(u8* d, u32 at) { return *reinterpret_cast<u16*>(d + at); }
s16 SystemIdOf(u8* d) { return *reinterpret_cast<s16*>(d + kSystemId); }
template <class E>
E* Table(u8* d, u32 at) {
  return reinterpret_cast<E*>(static_cast<uintptr_t>(Word(d, at)));
}

// Stamps run from 1 to 0x7FFF and then start at 1 again, so a live entry is never given 0xFFFF,
// the stamp Unsubscribe writes into dead entries.
u16 NextStamp() {
  u16 s = u16(gUniqueKeyId + 1);
  if (s & 0x8000) s = 1;
  gUniqueKeyId = s;
  return s;
}

// The interface id fills the high half and the stamp the low half: id 3 with stamp 5 gives
// 0x00030005. An id of -1 makes the key negative, which ValidImpl returns as an error code.
s32 KeyOf(s16 id, u16 stamp) { return s32(u32(u16(id)) << 16 | stamp); }

template <class E>
bool Inside(const E* e, u8* d, u32 tableAt, u32 countAt) {
  const E* t = Table<E>(d, tableAt);
  // The remainder test rejects an address inside the table that is not the start of an entry. With
  // two 12-byte entries, offset 18 is in range, but 18 % 12 is 6.
  return e >= t && e < t + Count(d, countAt) && (reinterpret_cast<uintptr_t>(e) - reinterpret_cast<uintptr_t>(t)) %
                                                         sizeof(E) ==
                                                     0;
}
// Whether an entry lies in a subscribed system; a handle into a system that
// was unsubscribed (its memory perhaps freed) must not be read.
template <class E>
bool Subscribed(const E* e, u32 tableAt, u32 countAt) {
  for (u8* d = gSystems; d; d = Next(d))
    if (Inside(e, d, tableAt, countAt)) return true;
  return false;
}

template <class H, class E>
s32 ValidImpl(H& h, u32 tableAt, u32 countAt) {
  // A negative key is already an error code and goes back without a look at the registry.
  if (h.key < 0) return h.key;
  E* e = h.entry.get();
  if (!e) return kMissing;
  // Subscribed must come first: it compares addresses only, while KeyOf reads the entry. The key
  // then catches an entry that is still listed but was stamped again since the handle was set.
  if (Subscribed(e, tableAt, countAt) && KeyOf(e->interfaceId, e->stamp) == h.key) return 0;
  // Clearing the entry means later calls cannot reach the old address; the handle has to be set
  // again before it can be used.
  h.entry = nullptr;
  h.key = kStale;
  return kStale;
}

template <class E>
E* FindIn(u8* d, u32 tableAt, u32 countAt, const InterfaceId& id) {
  E* t = Table<E>(d, tableAt);
  // Id and name must both match. A null name in the request matches nothing.
  for (u32 i = 0, n = Count(d, countAt); i < n; ++i)
    if (t[i].interfaceId == id.interfaceId && id.name && std::strcmp(t[i].name.get(), id.name) == 0) return &t[i];
  return nullptr;
}

template <class H, class E>
s32 SetImpl(H& h, const InterfaceId& id, u32 tableAt, u32 countAt) {
  // The first pass takes only systems with the requested system id, the second accepts any system.
  // Within a pass the newest subscription wins, as the list starts with it. When neither pass
  // finds an entry, the handle keeps its previous contents.
  for (int pass = 0; pass < 2; ++pass) {
    for (u8* d = gSystems; d; d = Next(d)) {
      if (pass == 0 && SystemIdOf(d) != id.systemId) continue;
      if (E* e = FindIn<E>(d, tableAt, countAt, id)) {
        h.entry = e;
        h.key = KeyOf(e->interfaceId, e->stamp);
        return 0;
      }
    }
  }
  return kNotFound;
}

bool FitsLow(const void* p, const char* what) {
  if (Ptr32<const void>::fits(p)) return true;
  std::fprintf(stderr, "veltra: audio-core %s outside the low memory map refused\n", what);
  return false;
}

template <class C>
s32 Link(Ptr32<C>& head, C* c) {
  // Checked before any link changes, so a refused client leaves the list as it was. The client's
  // own links are overwritten below, so it must not be in a list already. New clients go to the
  // front and are called first.
  if (!FitsLow(c, "client")) return kMissing;
  c->previous = nullptr;
  c->next = head.get();
  if (C* h = head.get()) h->previous = c;
  head = c;
  return 0;
}
template <class C>
void Unlink(Ptr32<C>& head, C* c) {
  // The head moves on before the client's links are cleared. A client with null links that is not
  // the head changes nothing here, so unlinking the same client twice in a row has no further
  // effect.
  if (head.get() == c) head = c->next.get();
  if (C* p = c->previous.get()) p->next = c->next.get();
  if (C* n = c->next.get()) n->previous = c->previous.get();
  c->next = nullptr;
  c->previous = nullptr;
}

void CallFunctionClients(FunctionClient* c, Parameter parameter) {
  while (c) {
    // Read before the call, because the callback may unlink its own client and that clears next. A
    // client added during the walk goes to the front and is not reached in this round.
    FunctionClient* next = c->next.get();
    if (const CallbackDecl* d = FindCallback(c->callback); d && d->function) d->function(parameter, c->user);
    c = next;
  }
}

void FreeInstance(Class* instance) {
  // Uses the allocator set at this moment, not the one that made the instance, so the allocator
  // should stay the same while instances live. With none set, the memory is not returned.
  if (gpAllocator) gpAllocator->Free(instance, 0);
}

}  // namespace

CallbackTable::CallbackTable(const CallbackDecl* decls, u32 count) {
  if (g_numTables < 64) g_tables[g_numTables++] = {decls, count};
}

const CallbackDecl* FindCallback(u32 id) {
  // Tables are searched in order of registration, so the first declaration of a duplicated id is
  // the one used.
  for (u32 t = 0; t < g_numTables; ++t)
    for (u32 i = 0; i < g_tables[t].count; ++i)
      if (g_tables[t].decls[i].id == id) return &g_tables[t].decls[i];
  return nullptr;
}

// ---- system ---------------------------------------------------------------------

void System::Init() {
  // The mutex is set up here, so Init has to run before the first Lock. Handles into systems
  // listed earlier fail the Subscribed check once the list is emptied.
  OSInitMutex(&gMutexHandle);
  gSystems = nullptr;
  gIsInited = 1;
}
void System::Restore() { gIsInited = 0; }
void System::Lock() { OSLockMutex(&gMutexHandle); }
void System::Unlock() { OSUnlockMutex(&gMutexHandle); }
// Hands out the mutex without locking it.
OSMutex* System::LockMutex() { return &gMutexHandle; }
void System::SetAllocator(Kiv::Allocator::IAllocator* allocator) { gpAllocator = allocator; }
s32 System::GetAllocator(Kiv::Allocator::IAllocator** out) {
  *out = gpAllocator;
  return gpAllocator ? 0 : kMissing;
}

// Edits the descriptor in place and keeps its address, so the memory must be writable and stay put
// while subscribed. No lock is taken here; callers that share the registry between threads hold
// System::Lock around it.
s32 System::Subscribe(void* descriptor) {
  u8* d = static_cast<u8*>(descriptor);
  if (!d || !FitsLow(d, "descriptor")) return kMissing;
  for (u8* s = gSystems; s; s = Next(s))
    if (s == d) return kMissing;  // twice in the list would link it to itself
  // The file's counts, system id, names and values are big-endian; the
  // first subscription turns them to host order and marks the descriptor.
  const bool relocate = plat::be16(d + kRelocated) == 0;
  // Zero reads the same in either byte order, so the test works on fresh and converted descriptors
  // alike. Converting twice would swap the values back and add the base to the names again.
  if (relocate) {
    for (u32 at : {kNumFunctions, kNumClasses, kNumGlobals, kSystemId})
      *reinterpret_cast<u16*>(d + at) = plat::be16(d + at);
    *reinterpret_cast<u16*>(d + kRelocated) = 1;
  }
  // Readable only after the swap above, since Count reads host order. With 2 functions and 1 class
  // the tables start at offsets 40, 64 and 76.
  const u32 nf = Count(d, kNumFunctions), nc = Count(d, kNumClasses), ng = Count(d, kNumGlobals);
  const u32 base = u32(reinterpret_cast<uintptr_t>(d));
  Word(d, kFunctionTable) = base + kEntries;
  Word(d, kClassTable) = base + kEntries + 12 * nf;
  Word(d, kGlobalTable) = base + kEntries + 12 * nf + 12 * nc;
  // Names turn from offsets into absolute addresses once, so a descriptor must not move after its
  // first subscription. The stamp, right behind the id, is renewed on every subscription.
  auto entry = [&](u8* e, u32 nameAt, u32 idAt) {
    if (relocate) {
      Word(e, nameAt) = base + plat::be32(e + nameAt);
      *reinterpret_cast<s16*>(e + idAt) = s16(plat::be16(e + idAt));
    }
    *reinterpret_cast<u16*>(e + idAt + 2) = NextStamp();
  };
  for (u32 i = 0; i < nf; ++i) entry(d + kEntries + 12 * i, 4, 8);
  for (u32 i = 0; i < nc; ++i) entry(d + kEntries + 12 * nf + 12 * i, 4, 8);
  for (u32 i = 0; i < ng; ++i) {
    u8* e = d + kEntries + 12 * (nf + nc) + 16 * i;
    // The value is swapped only on the first subscription; a later one keeps whatever value the
    // variable holds by then.
    if (relocate) Word(e, 4) = plat::be32(e + 4);
    entry(e, 8, 12);
  }
  Word(d, kNext) = u32(reinterpret_cast<uintptr_t>(gSystems));
  Word(d, kPrev) = 0;
  if (gSystems) Word(gSystems, kPrev) = base;
  gSystems = d;
  return 0;
}

// A descriptor that is not in the list is never read, and the call still returns 0. Clients of its
// entries are neither notified nor unlinked.
s32 System::Unsubscribe(void* descriptor) {
  u8* d = static_cast<u8*>(descriptor);
  bool listed = false;
  for (u8* s = gSystems; s; s = Next(s)) listed = listed || s == d;
  if (!listed) return 0;
  // Id -1 with stamp 0xFFFF forms the key -1, which cannot equal the non-negative key ValidImpl
  // compares.
  auto dead = [](auto* t, u32 n) {
    for (u32 i = 0; i < n; ++i) {
      t[i].interfaceId = -1;
      t[i].stamp = 0xFFFF;
    }
  };
  dead(Table<FunctionEntry>(d, kFunctionTable), Count(d, kNumFunctions));
  dead(Table<ClassEntry>(d, kClassTable), Count(d, kNumClasses));
  dead(Table<GlobalVariableEntry>(d, kGlobalTable), Count(d, kNumGlobals));
  u8* next = Next(d);
  u8* prev = Prev(d);
  if (gSystems == d) gSystems = next;
  if (prev) Word(prev, kNext) = Word(d, kNext);
  if (next) Word(next, kPrev) = Word(d, kPrev);
  Word(d, kNext) = Word(d, kPrev) = 0;
  return 0;
}

s32 System::FindClassId(const char* name, s16 systemId, s16* id) {
  if (!name) return kNotFound;
  Lock();
  s32 r = kNotFound;
  // Same preference as SetImpl: the given system first, then any. The output id is written only on
  // success.
  for (int pass = 0; pass < 2 && r != 0; ++pass)
    for (u8* d = gSystems; d && r != 0; d = Next(d)) {
      if (pass == 0 && SystemIdOf(d) != systemId) continue;
      ClassEntry* t = Table<ClassEntry>(d, kClassTable);
      for (u32 i = 0, n = Count(d, kNumClasses); i < n; ++i)
        if (t[i].interfaceId != -1 && std::strcmp(t[i].name.get(), name) == 0) {
          *id = t[i].interfaceId;
          r = 0;
          // Leaves only the entry loop; r being 0 ends the two outer ones.
          break;
        }
    }
  Unlock();
  return r;
}

// ---- handles ----------------------------------------------------------------------

s32 FunctionHandle::SetFast(const InterfaceId& id) {
  return SetImpl<FunctionHandle, FunctionEntry>(*this, id, kFunctionTable, kNumFunctions);
}
s32 FunctionHandle::Set(const InterfaceId& id) {
  System::Lock();
  const s32 r = SetFast(id);
  System::Unlock();
  return r;
}
s32 FunctionHandle::Valid() { return ValidImpl<FunctionHandle, FunctionEntry>(*this, kFunctionTable, kNumFunctions); }

s32 ClassHandle::SetFast(const InterfaceId& id) {
  return SetImpl<ClassHandle, ClassEntry>(*this, id, kClassTable, kNumClasses);
}
s32 ClassHandle::Set(const InterfaceId& id) {
  System::Lock();
  const s32 r = SetFast(id);
  System::Unlock();
  return r;
}
s32 ClassHandle::Valid() { return ValidImpl<ClassHandle, ClassEntry>(*this, kClassTable, kNumClasses); }

s32 GlobalVariableHandle::SetFast(const InterfaceId& id) {
  return SetImpl<GlobalVariableHandle, GlobalVariableEntry>(*this, id, kGlobalTable, kNumGlobals);
}
s32 GlobalVariableHandle::Valid() {
  return ValidImpl<GlobalVariableHandle, GlobalVariableEntry>(*this, kGlobalTable, kNumGlobals);
}

// ---- functions ------------------------------------------------------------------------

s32 Function::CallFast(FunctionHandle& handle, Parameter parameter) {
  if (s32 r = handle.Valid()) return r;
  FunctionClient* c = handle.entry->clients.get();
  // Only an empty list counts as no subscriber. Clients whose callback id is not declared are
  // skipped and the call still returns 0.
  if (!c) return kNoSubscriber;
  CallFunctionClients(c, parameter);
  return 0;
}
s32 Function::SubscribeFast(FunctionHandle& handle, FunctionClient* client) {
  if (s32 r = handle.Valid()) return r;
  return Link(handle.entry->clients, client);
}
s32 Function::Subscribe(FunctionHandle& handle, FunctionClient* client) {
  System::Lock();
  const s32 r = SubscribeFast(handle, client);
  System::Unlock();
  return r;
}
s32 Function::UnsubscribeFast(FunctionHandle& handle, FunctionClient* client) {
  // The list head lives in the entry, so with a stale handle the client is not unlinked and keeps
  // its links.
  if (s32 r = handle.Valid()) return r;
  Unlink(handle.entry->clients, client);
  return 0;
}

// ---- classes ------------------------------------------------------------------------------

s32 Class::CreateInstanceFast(ClassHandle& handle, Parameter parameter, Class** out) {
  *out = nullptr;
  if (s32 r = handle.Valid()) return r;
  if (!gpAllocator) return kMissing;
  Kiv::TagValuePair tag;
  auto* c = static_cast<Class*>(gpAllocator->Alloc(16, tag));
  if (!c) return kNoMemory;
  if (!FitsLow(c, "instance")) {
    gpAllocator->Free(c, 0);
    return kNoMemory;
  }
  // No constructor runs on the allocated block, so each field is set by hand before a client sees
  // the instance. The count of 1 is the creator's reference, given up through Release.
  c->classEntry = handle.entry.get();
  c->refCount = 1;
  c->memberDataClients = nullptr;
  c->destructorClients = nullptr;
  for (ClassConstructorClient* k = handle.entry->clients.get(); k;) {
    ClassConstructorClient* next = k->next.get();
    if (const CallbackDecl* d = FindCallback(k->callback); d && d->constructor) d->constructor(c, parameter, k->user);
    k = next;
  }
  // Runs after the constructor clients, so one that subscribes to member data while constructing
  // receives this first parameter too.
  c->SetMemberDataFast(parameter);
  *out = c;
  return 0;
}
s32 Class::CreateInstance(ClassHandle& handle, Parameter parameter, Class** out) {
  System::Lock();
  const s32 r = CreateInstanceFast(handle, parameter, out);
  System::Unlock();
  return r;
}
s32 Class::SubscribeConstructorFast(ClassHandle& handle, ClassConstructorClient* client) {
  if (s32 r = handle.Valid()) return r;
  return Link(handle.entry->clients, client);
}
s32 Class::UnsubscribeConstructorFast(ClassHandle& handle, ClassConstructorClient* client) {
  if (s32 r = handle.Valid()) return r;
  Unlink(handle.entry->clients, client);
  return 0;
}

// Destructor clients run on each release, whatever the count. With one destructor and one member
// data subscription the count is 3; if the clients drop both, it is 1 when the walk ends, and
// DecRef frees the instance. The creator's reference keeps it alive until then.
s32 Class::ReleaseFast() {
  for (ClassDestructorClient* k = destructorClients.get(); k;) {
    ClassDestructorClient* next = k->next.get();  // a client may unsubscribe itself
    if (const CallbackDecl* d = FindCallback(k->callback); d && d->destructor) d->destructor(this, k->user);
    k = next;
  }
  return DecRef();
}
s32 Class::Release() {
  System::Lock();
  const s32 r = ReleaseFast();
  System::Unlock();
  return r;
}
s32 Class::AddRef() {
  ++refCount;
  return 0;
}
s32 Class::DecRef() {
  // The instance may be gone after this, and the result does not tell, so callers must not touch
  // it without a reference of their own.
  if (--refCount == 0) FreeInstance(this);
  return 0;
}
s32 Class::GetRefCount(s32* out) {
  *out = refCount;
  return 0;
}
s32 Class::SetMemberDataFast(Parameter parameter) {
  // The instance stores no copy of the parameter, so a client that subscribes later does not learn
  // of it.
  CallFunctionClients(memberDataClients.get(), parameter);
  return 0;
}
s32 Class::SetMemberData(Parameter parameter) {
  System::Lock();
  const s32 r = SetMemberDataFast(parameter);
  System::Unlock();
  return r;
}
s32 Class::SubscribeDestructorFast(ClassDestructorClient* client) {
  // The reference is taken only once the client is linked; a refused client holds none.
  if (s32 r = Link(destructorClients, client)) return r;
  ++refCount;
  return 0;
}
s32 Class::UnsubscribeDestructorFast(ClassDestructorClient* client) {
  // Drops a reference even if the client was not linked, so call it exactly once per successful
  // subscription.
  Unlink(destructorClients, client);
  return DecRef();
}
s32 Class::SubscribeMemberDataFast(FunctionClient* client) {
  if (s32 r = Link(memberDataClients, client)) return r;
  ++refCount;
  return 0;
}
s32 Class::UnsubscribeMemberDataFast(FunctionClient* client) {
  Unlink(memberDataClients, client);
  return DecRef();
}

// ---- global variables -----------------------------------------------------------------------

s32 GlobalVariable::SetFast(GlobalVariableHandle& handle, const u32* value) {
  if (s32 r = handle.Valid()) return r;
  GlobalVariableEntry* e = handle.entry.get();
  // Setting an equal value notifies nobody, which also stops a callback that sets the same value
  // again from recursing.
  if (e->value == *value) return 0;
  // Stored before the calls, so callbacks that read the variable see the new value. They are
  // passed the entry's own copy, not the caller's pointer.
  e->value = *value;
  CallFunctionClients(e->clients.get(), &e->value);
  return 0;
}
s32 GlobalVariable::SubscribeFast(GlobalVariableHandle& handle, FunctionClient* client) {
  if (s32 r = handle.Valid()) return r;
  GlobalVariableEntry* e = handle.entry.get();
  if (s32 r = Link(e->clients, client)) return r;
  // A new client is told the current value at once, unlike a member data client, which waits for
  // the next set.
  if (const CallbackDecl* d = FindCallback(client->callback); d && d->function) d->function(&e->value, client->user);
  return 0;
}
s32 GlobalVariable::UnsubscribeFast(GlobalVariableHandle& handle, FunctionClient* client) {
  if (s32 r = handle.Valid()) return r;
  Unlink(handle.entry->clients, client);
  return 0;
}

}  // namespace Vorm
