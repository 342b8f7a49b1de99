// Race event queue.
//
// [SECTION] tables
// [SECTION] delayed list     EventListC
// [SECTION] queue            EventQueueC
// [SECTION] interface        EQ*
#include <cstring>
#include <utility>

#include "Source/Common/Memory/mem.h"
#include "game/race/eventobserver.h"
#include "game/race/eventqueue_local.h"
#include "game/race/raceevents_local.h"
#include "game/race/replay.h"
#include "platform/memmap.h"

// ============================================================================
// [SECTION] tables
// ============================================================================

const u16 EQ_PayloadBytes[EQ_NUM_EVENT_TYPES] = {
    4, 12, 4, 48, 8, 8, 4, 16, 12, 8, 20, 16, 16, 20, 16, 2, 4, 4, 4, 8, 16, 28, 16, 12, 8, 0, 12, 0,
};

void HandleRaceEventScenario(_VeltraEvent_t*) {}
void HandleRaceEventPlayerDisconnect(_VeltraEvent_t*) {}

// Dispatch indexes this table by event type and does not read the row's own type field, so rows
// must stay in enum order: row 3 has to be EQ_Collision.
const EQHandlerEntry_t eventHandleTable[EQ_NUM_EVENT_TYPES] = {
    {EQ_PitStart, 0, HandleRaceEventPitStart},
    {EQ_PitEnd, 0, HandleRaceEventPitEnd},
    {EQ_PitAbort, 0, HandleRaceEventPitAbort},
    {EQ_Collision, 0, HandleRaceEventCollision},
    {EQ_DebrisPart, 0, HandleRaceEventDebrisPart},
    {EQ_FlyingPart, 0, HandleRaceEventFlyingPart},
    {EQ_Skid, 0, HandleRaceEventSkid},
    {EQ_Scuff, 0, HandleRaceEventScuff},
    {EQ_DamageBody, 0, HandleRaceEventDamageBody},
    {EQ_FuelCellDamage, 0, HandleRaceEventFuelCellDamage},
    {EQ_Flag, 0, HandleRaceEventFlag},
    {EQ_CrossLine, 0, HandleRaceEventCrossLine},
    {EQ_CrossTenth, 0, HandleRaceEventCrossTenth},
    {EQ_ChangePlace, 0, HandleRaceEventChangePlace},
    {EQ_Passing, 0, HandleRaceEventPassing},
    {EQ_PitNow, 0, HandleRaceEventPitNow},
    {EQ_PitEnterRow, 0, HandleRaceEventPitEnterRow},
    {EQ_PitExitRow, 0, HandleRaceEventPitExitRow},
    {EQ_PitApproachStall, 0, HandleRaceEventPitApproachStall},
    {EQ_PitRepairBody, 0, HandleRaceEventPitRepairBody},
    {EQ_DriverExpunged, 0, HandleRaceEventDriverExpunged},
    {EQ_CarParticles, 0, HandleRaceEventCarParticles},
    {EQ_RespectChange, 0, HandleRaceEventRespectChange},
    {EQ_RivalActionSpeech, 0, HandleRaceEventRivalActionSpeech},
    {EQ_Scenario, 0, HandleRaceEventScenario},
    {EQ_PlayerDisconnect, 0, HandleRaceEventPlayerDisconnect},
    {EQ_DriverControlChange, 0, nullptr},
    {EQ_NoEvent, 0, nullptr},
};

// The slot is the pointer value itself, so it must fit in 32 bits and lie in mapped memory;
// anything else gives 0, which EQCarFromSlot turns into null.
u32 EQCarToSlot(const Car_t* car) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(car);
  if (!car || p > 0xFFFFFFFFu || !plat::MemMapContains(u32(p), 1)) return 0;
  return u32(p);
}

Car_t* EQCarFromSlot(u32 slot) {
  if (slot == 0 || !plat::MemMapContains(slot, 1)) return nullptr;
  return static_cast<Car_t*>(plat::MemMapPtr(slot));
}

namespace {
EventQueueC g_queue;
u8 g_queueLive = 0;
EventListC g_list;
u8 g_listLive = 0;
// Set while due delayed events are handled: a purge from a handler then
// leaves the records where they are until the walk is over.
u8 g_dispatchingDelayed = 0;

EQHandlerFuncT g_dispatchFunc = nullptr;

// A function set through EQSetDispatchFunc replaces the table entirely and also gets types the
// table would reject.
void Dispatch(_VeltraEvent_t* event) {
  if (g_dispatchFunc) {
    g_dispatchFunc(event);
    return;
  }
  if (event->type >= EQ_NUM_EVENT_TYPES) return;
  const EQHandlerFuncT handler = eventHandleTable[event->type].handler;
  if (handler) handler(event);
}
}  // namespace

void EQSetDispatchFunc(EQHandlerFuncT func) { g_dispatchFunc = func; }

// ============================================================================
// [SECTION] delayed list
// ============================================================================

EventListC* EventListC::Instantiate() {
  if (!g_listLive) {
    g_list.Clear();
    g_listLive = 1;
  }
  return &g_list;
}
EventListC* EventListC::Instance() { return g_listLive ? &g_list : nullptr; }
void EventListC::Destroy() {
  g_list.Clear();
  g_listLive = 0;
}

void EventListC::Clear() {
  for (auto& n : m_aNodes) n = {nullptr, nullptr};
  m_pHead = nullptr;
}

u8 EventListC::HasFreeNode() const {
  for (const auto& n : m_aNodes)
    if (!n.event) return 1;
  return 0;
}

u32 EventListC::NumHeld() const {
  u32 n = 0;
  for (const _VeltraEventList_t* p = m_pHead; p; p = p->next) ++n;
  return n;
}

// The due tick must already be in the record, since it decides the place: with 100, 105, 105 held,
// a new 105 goes last and a new 103 second. The node stores only the address, so a record that
// moves needs Relocate.
u32 EventListC::EventAdd(_VeltraEvent_t* event) {
  _VeltraEventList_t* node = nullptr;
  for (auto& n : m_aNodes)
    if (!n.event) {
      node = &n;
      break;
    }
  if (!node) return 1;
  node->event = event;
  node->next = nullptr;
  // Before the first strictly later event, so equal ticks keep posting order.
  _VeltraEventList_t** link = &m_pHead;
  while (*link && (*link)->event->dueTick <= event->dueTick) link = &(*link)->next;
  node->next = *link;
  *link = node;
  return 0;
}

// Matches by address, not content. The record's bytes stay in place until DelayedEventsDefrag,
// which lets ProcessEvents unlink a record and then hand it to its handler.
u32 EventListC::EventRemove(const _VeltraEvent_t* event) {
  for (_VeltraEventList_t** link = &m_pHead; *link; link = &(*link)->next) {
    if ((*link)->event != event) continue;
    _VeltraEventList_t* node = *link;
    *link = node->next;
    node->event = nullptr;
    node->next = nullptr;
    return 0;
  }
  return 4;
}

void EventListC::Relocate(const _VeltraEvent_t* from, _VeltraEvent_t* to) {
  for (_VeltraEventList_t* p = m_pHead; p; p = p->next)
    if (p->event == from) p->event = to;
}

// ============================================================================
// [SECTION] queue
// ============================================================================

EventQueueC* EventQueueC::Instantiate() {
  if (!g_queueLive) {
    g_queue = EventQueueC();
    g_queueLive = 1;
  }
  return &g_queue;
}
EventQueueC* EventQueueC::Instance() { return g_queueLive ? &g_queue : nullptr; }
void EventQueueC::Destroy() {
  if (!g_queueLive) return;
  g_queue.Free();
  g_queueLive = 0;
}

// Freeing first also destroys the delayed list and the observer registry, so observers have to
// register after this call. If the allocation fails, the pointers are null and FindAvailableSpace
// refuses posts.
u8 EventQueueC::InitializeSize(u32 bytes) {
  Free();
  // Record lengths are multiples of 4. Keeping the size one too means any gap left between the two
  // areas can hold the 4-byte end marker.
  bytes &= ~3u;
  m_pBuffer = bytes ? static_cast<u8*>(MemAllocMem(bytes, 0, 0)) : nullptr;
  m_uSize = m_pBuffer ? bytes : 0;
  if (m_pBuffer) std::memset(m_pBuffer, 0, bytes);
  m_pWrite = m_pRead = m_pBuffer;
  m_pDelayedFloor = m_pBuffer + m_uSize;
  m_bOverflow = 0;
  m_uDropped = 0;
  EventListC::Instantiate()->Clear();
  CEventObserverHandler::Instantiate();
  return m_pBuffer ? 1 : 0;
}

void EventQueueC::Free() {
  if (m_pBuffer) MemFree(m_pBuffer);
  m_pBuffer = m_pWrite = m_pRead = m_pDelayedFloor = nullptr;
  m_uSize = 0;
  m_bOverflow = 0;
  EventListC::Destroy();
  CEventObserverHandler::Destroy();
}

// Free space is the gap between the write position and the delayed floor, and an exact fit is
// allowed. With 40 bytes left, a 60-byte record is refused and sets the overflow flag, so a
// 16-byte record after it is refused too although it would fit.
u8* EventQueueC::FindAvailableSpace(u32 length, u8 delayed) {
  if (m_bOverflow || !m_pBuffer) return nullptr;
  if (u32(m_pDelayedFloor - m_pWrite) < length) {
    // Every later post of this frame fails too, until the next dispatch.
    m_bOverflow = 1;
    return nullptr;
  }
  if (delayed) {
    m_pDelayedFloor -= length;
    return m_pDelayedFloor;
  }
  u8* record = m_pWrite;
  m_pWrite += length;
  // The marker sits where the next record will start and is overwritten by it. With no gap left it
  // has no room, and EventDequeue stops on its position checks instead.
  if (m_pWrite != m_pDelayedFloor) std::memcpy(m_pWrite, &EQ_END_MARKER, 4);
  return record;
}

namespace {
EQTraceFuncT g_eqTrace = nullptr;
}  // namespace
void EQSetTraceFunc(EQTraceFuncT func) { g_eqTrace = func; }

// The order matters: refusals come before space is taken, the header is filled before EventAdd
// sorts by due tick, and observers are called once the record is complete and queued, so an
// immediate event they post lands behind it.
u32 EventQueueC::EventEnqueue(u16 payloadBytes, u16 type, const void* payload, u16 delay, s32 source) {
  if (type >= EQ_NUM_EVENT_TYPES) {
    ++m_uDropped;
    return EQ_NO_SPACE;
  }
  EventListC* list = EventListC::Instance();
  // A delayed event that could not be listed would never be handled: refuse
  // it before it takes space or reaches an observer.
  if (delay && (!list || !list->HasFreeNode())) {
    ++m_uDropped;
    return EQ_NO_LIST_NODE;
  }
  const u32 length = EQRecordBytes(payloadBytes);
  u8* at = FindAvailableSpace(length, delay ? 1 : 0);
  if (!at) {
    ++m_uDropped;
    return EQ_NO_SPACE;
  }
  // The record is zeroed first: no stale byte reaches a replay reel.
  std::memset(at, 0, length);
  auto* event = reinterpret_cast<_VeltraEvent_t*>(at);
  event->type = type;
  event->payloadBytes = payloadBytes;
  // Posted at tick 500 with delay 30, the record is due at 530 and is handled by the first
  // ProcessEvents that sees the clock there or later.
  event->dueTick = _RM_uActualTicks + delay;
  event->source = source;
  if (payload && payloadBytes) std::memcpy(EQPayload(event), payload, payloadBytes);
  if (delay) list->EventAdd(event);
  if (CEventObserverHandler* observers = CEventObserverHandler::Instance()) observers->NotifyAll(event);
  if (g_eqTrace) g_eqTrace(event);
  return EQ_OK;
}

_VeltraEvent_t* EventQueueC::EventDequeue() {
  // These checks must precede the marker read: when the two areas meet, the bytes at the read
  // position belong to a delayed record or lie past the buffer.
  if (!m_pBuffer || m_pRead == m_pWrite || m_pRead >= m_pDelayedFloor) return nullptr;
  u32 word;
  std::memcpy(&word, m_pRead, 4);
  if (word == EQ_END_MARKER) return nullptr;
  auto* event = reinterpret_cast<_VeltraEvent_t*>(m_pRead);
  m_pRead += EQRecordBytes(event->payloadBytes);
  return event;
}

void EventQueueC::ProcessEvents() {
  if (!m_pBuffer) return;
  // Handlers may post more; they are appended and handled in this pass.
  while (_VeltraEvent_t* event = EventDequeue()) Dispatch(event);
  // Immediate records are read in place, so the rewind waits until they are handled. An immediate
  // event posted by a delayed handler below starts the buffer afresh and waits for the next call.
  m_pWrite = m_pRead = m_pBuffer;
  m_bOverflow = 0;

  EventListC* list = EventListC::Instance();
  if (!list) return;
  g_dispatchingDelayed = 1;
  for (;;) {
    // The search restarts at the head each time because the last handler may have added or purged
    // events, leaving a saved node stale.
    _VeltraEvent_t* due = nullptr;
    for (_VeltraEventList_t* n = list->Head(); n && !due; n = n->next)
      if (n->event->dueTick <= _RM_uActualTicks) due = n->event;
    if (!due) break;
    // Off the list before its handler runs, so a purge from the handler
    // cannot touch it twice.
    list->EventRemove(due);
    Dispatch(due);
  }
  // Packing waits until here because a running handler still reads its record from the delayed
  // area.
  g_dispatchingDelayed = 0;
  DelayedEventsDefrag();
}

// With nothing held, the defrag puts the floor back at the buffer end. Called from a delayed
// handler, this only empties the list, and ProcessEvents resets the floor after its walk.
void EventQueueC::DelayedEventsPurge() {
  if (EventListC* list = EventListC::Instance())
    while (list->Head()) list->EventRemove(list->Head()->event);
  DelayedEventsDefrag();
}

// In a 25600-byte buffer with 16-byte records at offsets 25584 and 25568, once the first is
// dispatched the second moves to 25584 and the floor follows. Pointers to delayed records kept
// outside the list do not survive this.
void EventQueueC::DelayedEventsDefrag() {
  if (!m_pBuffer || g_dispatchingDelayed) return;
  EventListC* list = EventListC::Instance();
  _VeltraEvent_t* held[EQ_NUM_LIST_NODES];
  u32 n = 0;
  // The list is in due order, which need not be address order. Moving a lower record up first
  // could overwrite one above it, so the addresses are collected and sorted.
  for (_VeltraEventList_t* p = list ? list->Head() : nullptr; p && n < EQ_NUM_LIST_NODES; p = p->next)
    held[n++] = p->event;
  // Highest address first, each moved up against the one above it.
  for (u32 i = 1; i < n; ++i)
    for (u32 j = i; j > 0 && held[j] > held[j - 1]; --j) std::swap(held[j], held[j - 1]);
  u8* top = m_pBuffer + m_uSize;
  for (u32 i = 0; i < n; ++i) {
    const u32 length = EQRecordBytes(held[i]->payloadBytes);
    u8* to = top - length;
    if (to != reinterpret_cast<u8*>(held[i])) {
      // Old and new places overlap when the gap is smaller than the record, hence memmove rather
      // than memcpy.
      std::memmove(to, held[i], length);
      list->Relocate(held[i], reinterpret_cast<_VeltraEvent_t*>(to));
    }
    top = to;
  }
  m_pDelayedFloor = top;
}

// ============================================================================
// [SECTION] interface
// ============================================================================

void EQInitEventQueueSystem() {
  // A race starts with no crash shown: the last one of an earlier race in
  // this process must not hold back the first of this one.
  _uiLastCrashEventTime = 0;
  EventQueueC::Instantiate()->InitializeSize(EQ_BUFFER_BYTES);
  RQInitReplayEventQueue(EQ_REPLAY_BUFFER_BYTES);
}

void EQKillEventQueueSystem() {
  EventQueueC::Destroy();
  RQKillReplayEventQueue();
}

u32 EQEnqueueEvent(u16 payloadBytes, u16 type, const void* payload, u16 delay) {
  EventQueueC* q = EventQueueC::Instance();
  if (!q) return EQ_NO_SPACE;
  return q->EventEnqueue(payloadBytes, type, payload, delay, -1);
}

void EQProcessEvents() {
  if (EventQueueC* q = EventQueueC::Instance()) q->ProcessEvents();
}

void EQFlushDelayedEvents() {
  if (EventQueueC* q = EventQueueC::Instance()) q->DelayedEventsPurge();
}

// Counts bad types and a full delayed list as well as a full buffer. It restarts in InitializeSize
// and reads 0 when no queue is live.
u32 EQGetNumDropped() {
  const EventQueueC* q = EventQueueC::Instance();
  return q ? q->NumDropped() : 0;
}
