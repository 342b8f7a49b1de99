// Internals of the race event queue, for its own files and its tests.
#pragma once
#include "game/race/eventqueue.h"

inline constexpr u32 EQ_BUFFER_BYTES = 25600;
inline constexpr u32 EQ_REPLAY_BUFFER_BYTES = 1792;
inline constexpr u32 EQ_NUM_LIST_NODES = 10;
inline constexpr u32 EQ_END_MARKER = 0xFFFFFFFFu;

struct _VeltraEventList_t {
  _VeltraEvent_t* event;  // null: free node
  _VeltraEventList_t* next;
};

// The held delayed events, sorted by due tick; equal due ticks keep their
// posting order.
class EventListC {
 public:
  static EventListC* Instantiate();
  static EventListC* Instance();
  static void Destroy();

  void Clear();
  u8 HasFreeNode() const;
  // 0 added, 1 no free node.
  u32 EventAdd(_VeltraEvent_t* event);
  // 0 removed, 4 the event is not held.
  u32 EventRemove(const _VeltraEvent_t* event);
  _VeltraEventList_t* Head() const { return m_pHead; }
  u32 NumHeld() const;
  // Points the node that holds `from` at `to` (the record moved).
  void Relocate(const _VeltraEvent_t* from, _VeltraEvent_t* to);

 private:
  _VeltraEventList_t m_aNodes[EQ_NUM_LIST_NODES] = {};
  _VeltraEventList_t* m_pHead = nullptr;
};

// The race queue: immediate records grow up from the buffer start, delayed
// records are carved down from its end.
class EventQueueC {
 public:
  static EventQueueC* Instantiate();
  static EventQueueC* Instance();
  static void Destroy();

  // Allocates and zeroes the buffer; 0 when the memory manager refuses it.
  u8 InitializeSize(u32 bytes);
  void Free();
  u32 EventEnqueue(u16 payloadBytes, u16 type, const void* payload, u16 delay, s32 source);
  // The next immediate record, or null.
  _VeltraEvent_t* EventDequeue();
  void ProcessEvents();
  void DelayedEventsPurge();
  // Packs the held delayed records against the buffer end, so the bytes of
  // dispatched ones go back to the immediate area at once.
  void DelayedEventsDefrag();

  u8* Buffer() const { return m_pBuffer; }
  u32 Size() const { return m_uSize; }
  u8* WritePos() const { return m_pWrite; }
  // 1 from a refused post until the next dispatch.
  u8 Overflowed() const { return m_bOverflow; }
  u8* ReadPos() const { return m_pRead; }
  u8* DelayedFloor() const { return m_pDelayedFloor; }
  u32 NumDropped() const { return m_uDropped; }

 private:
  u8* FindAvailableSpace(u32 length, u8 delayed);

  u8* m_pBuffer = nullptr;
  u32 m_uSize = 0;
  u8* m_pWrite = nullptr;
  u8* m_pRead = nullptr;
  u8* m_pDelayedFloor = nullptr;
  u8 m_bOverflow = 0;
  u32 m_uDropped = 0;
};

// Where dispatch sends each record: the handler table, or a test's function
// (null restores the table).
void EQSetDispatchFunc(EQHandlerFuncT func);

inline u32 EQRecordBytes(u32 payloadBytes) { return (EQ_HEADER_BYTES + payloadBytes + 3u) & ~3u; }

// The race clock the due ticks are counted in.
extern u32 _RM_uActualTicks;
