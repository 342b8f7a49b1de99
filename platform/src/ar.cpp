/*
 * Moves blocks between main memory and auxiliary RAM, one transfer at a time, for callers that
 * queue requests at two priorities. ARQPostRequest appends to a queue; StartNext takes the next
 * request, copies it at once and raises an interrupt whose handler, Complete, frees the slot, runs
 * the callback and calls StartNext again. The requests belong to the callers and are linked
 * through their own next fields, so one must stay alive until it is idle. g_lock guards the
 * queues, the slot and the hold flag.
 */
#include "platform/ar.h"
#include "platform/hostalloc.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/interrupt.h"
#include "platform/memmap.h"

namespace {

enum : u32 { kIdle = 0, kQueued = 1, kInFlight = 2 };

std::mutex g_lock;
ARQRequest* g_queue[2] = {nullptr, nullptr};  // by priority
ARQRequest* g_inFlight = nullptr;
bool g_hold = false;

void StartNext();

void Complete(void* arg) {
  auto* r = static_cast<ARQRequest*>(arg);
  {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::mutex> l(g_lock);
    if (g_inFlight == r) g_inFlight = nullptr;
    // Idle before the callback, which runs without the lock, so the callback can post this same
    // request again.
    r->state = kIdle;
  }
  // The request is the caller's again from here: nothing touches it after.
  if (r->callback) r->callback(reinterpret_cast<uintptr_t>(r));
  StartNext();
}

void Copy(const ARQRequest* r) {
  const bool toAux = r->type == ARQ_TYPE_MRAM_TO_ARAM;
  const uintptr_t aram = toAux ? r->dest : r->source;
  // Compares length with the room left after aram, so no sum can wrap. A skipped transfer still
  // completes and gets its callback.
  if (aram > plat::kAuxRamSize || r->length > plat::kAuxRamSize - aram) {
    std::fprintf(stderr, "veltra: aux-RAM transfer outside aux RAM (%08lx, %u bytes) skipped\n",
                 static_cast<unsigned long>(aram), r->length);
    return;
  }
  u8* aux = plat::AuxRamBuffer() + aram;
  if (toAux)
    std::memmove(aux, reinterpret_cast<const void*>(r->source), r->length);
  else
    std::memmove(reinterpret_cast<void*>(r->dest), aux, r->length);
}

void StartNext() {
  ARQRequest* r = nullptr;
  {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::mutex> l(g_lock);
    if (g_inFlight || g_hold) return;
    // Low priority is served only when the high queue is empty.
    for (int p = ARQ_PRIORITY_HIGH; p >= 0 && !r; --p) {
      if ((r = g_queue[p]) != nullptr) g_queue[p] = r->next;
    }
    if (!r) return;
    r->next = nullptr;
    r->state = kInFlight;
    g_inFlight = r;
  }
  // The lock is released, but g_inFlight keeps other calls from starting a second copy. The data
  // is in place before Complete is raised.
  Copy(r);
  PlatRaiseInterrupt(Complete, r);
}

// The caller holds g_lock.
bool Unqueue(ARQRequest* r) {
  for (ARQRequest*& head : g_queue) {
    for (ARQRequest** pp = &head; *pp; pp = &(*pp)->next) {
      if (*pp == r) {
        *pp = r->next;
        r->next = nullptr;
        r->state = kIdle;
        return true;
      }
    }
  }
  return false;
}

}  // namespace

u32 ARInit(u32*, u32) {
  plat::MemMapInit();
  return AR_SYSTEM_RESERVED;
}

u32 ARGetBaseAddress() { return AR_SYSTEM_RESERVED; }

u32 ARGetSize() { return plat::kAuxRamSize; }

// Drops queued requests without their callbacks and lifts the hold; one in flight still completes.
void ARQInit() {
  {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::mutex> l(g_lock);
    for (ARQRequest*& head : g_queue) {
      while (head) {
        ARQRequest* r = head;
        head = r->next;
        r->next = nullptr;
        r->state = kIdle;
      }
    }
    g_hold = false;
  }
  StartNext();
}

void ARQPostRequest(ARQRequest* r, u32 owner, u32 type, u32 priority, uintptr_t source, uintptr_t dest, u32 length,
                    ARQCallback callback) {
  {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::mutex> l(g_lock);
    // Posting a busy request again changes nothing: linking it twice would corrupt the queue.
    if (r->state == kQueued || r->state == kInFlight || r == g_inFlight) return;
    r->next = nullptr;
    r->owner = owner;
    r->type = type;
    r->priority = priority ? ARQ_PRIORITY_HIGH : ARQ_PRIORITY_LOW;
    r->source = source;
    r->dest = dest;
    r->length = length;
    r->callback = callback;
    r->state = kQueued;
    ARQRequest** pp = &g_queue[r->priority];
    while (*pp) pp = &(*pp)->next;
    *pp = r;
  }
  StartNext();
}

bool ARQRemoveRequest(ARQRequest* r) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> l(g_lock);
  // A request in flight gives false, and its callback still comes.
  return r->state == kQueued && Unqueue(r);
}

void ARQRemoveOwnerRequest(u32 owner) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> l(g_lock);
  for (ARQRequest*& head : g_queue) {
    for (ARQRequest** pp = &head; *pp;) {
      ARQRequest* r = *pp;
      if (r->owner == owner) {
        *pp = r->next;
        r->next = nullptr;
        r->state = kIdle;
      } else {
        // Advances only past a kept request; after a removal *pp is already the next one.
        pp = &r->next;
      }
    }
  }
}

u32 ARQPending() {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> l(g_lock);
  u32 n = g_inFlight ? 1 : 0;
  for (ARQRequest* head : g_queue)
    for (ARQRequest* r = head; r; r = r->next) ++n;
  return n;
}

void ARQSetHold(bool hold) {
  {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::mutex> l(g_lock);
    // A hold stops new starts only: posts still queue, and lifting it lets StartNext resume.
    g_hold = hold;
  }
  StartNext();
}
