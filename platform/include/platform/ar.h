// Host auxiliary RAM and its transfer queue.
//
// Auxiliary RAM is the buffer plat::AuxRamBuffer(), addressed by offset. A
// transfer is a copy between main memory and that buffer; its completion
// callback runs on the interrupt dispatcher (PlatRaiseInterrupt). High-priority
// requests go before low ones, first come first served within a priority;
// one transfer is in flight at a time.
#pragma once
#include "platform/types.h"

enum : u32 { ARQ_TYPE_MRAM_TO_ARAM = 0, ARQ_TYPE_ARAM_TO_MRAM = 1 };
enum : u32 { ARQ_PRIORITY_LOW = 0, ARQ_PRIORITY_HIGH = 1 };

// Bytes at the bottom of auxiliary RAM kept for the system.
inline constexpr u32 AR_SYSTEM_RESERVED = 0x4000u;

using ARQCallback = void (*)(uintptr_t request);

// A transfer request (start it zeroed); owned by the caller, which must keep it alive until its
// callback has run or it has been removed.
struct ARQRequest {
  ARQRequest* next;
  u32 owner;
  u32 type;
  u32 priority;
  uintptr_t source;  // main-memory pointer or aux-RAM offset, by type
  uintptr_t dest;
  u32 length;
  ARQCallback callback;
  u32 state;  // host: 0 idle, 1 queued, 2 in flight
};

// Starts auxiliary RAM; the block-length stack is kept for the caller's
// bookkeeping. Returns the first address free for the program.
u32 ARInit(u32* stackIndexAddr, u32 numEntries);
u32 ARGetBaseAddress();
u32 ARGetSize();

// Empties the transfer queue and releases a hold.
void ARQInit();
// Queues a transfer. Posting a request that is still queued or in flight
// does nothing: the pending post completes it.
void ARQPostRequest(ARQRequest* request, u32 owner, u32 type, u32 priority, uintptr_t source, uintptr_t dest,
                    u32 length, ARQCallback callback);
// Drops a request that is still queued; true if it was. A request in flight
// completes as usual.
bool ARQRemoveRequest(ARQRequest* request);
// Drops every queued request of owner.
void ARQRemoveOwnerRequest(u32 owner);
// Number of requests queued or in flight.
u32 ARQPending();

// Host only: while held, queued transfers do not start (models a slow bus).
void ARQSetHold(bool hold);
