// Event observers: objects that see race events of chosen types the moment
// they are posted, before the frame's dispatch, lower priority values first.
#pragma once
#include "game/race/eventqueue.h"

class CEventObserver {
 public:
  CEventObserver() = default;
  CEventObserver(EQEventType_e* eventList, u32 numEvents) : m_pEventList(eventList), m_uNumEvents(numEvents) {}
  virtual ~CEventObserver();
  // The record lives in the queue's buffer: read it, never keep it past the frame.
  virtual void Notify(_VeltraEvent_t* event) = 0;

  void SetEventList(EQEventType_e* eventList, u32 numEvents) {
    m_pEventList = eventList;
    m_uNumEvents = numEvents;
  }
  EQEventType_e* GetEventList() const { return m_pEventList; }
  u32 GetNumEvents() const { return m_uNumEvents; }

 private:
  EQEventType_e* m_pEventList = nullptr;
  u32 m_uNumEvents = 0;
};

inline constexpr u32 EQ_NUM_OBSERVED_TYPES = 27;  // types 0 to 26
inline constexpr u32 EQ_NUM_OBSERVER_NODES = 37;

// The registry: one list per type, kept in ascending priority; equal
// priorities are told in reverse order of registration.
class CEventObserverHandler {
 public:
  struct Node {
    CEventObserver* observer;  // null: free
    u8 priority;
    Node* next;
  };

  static CEventObserverHandler* Instantiate();
  static CEventObserverHandler* Instance();
  static void Destroy();

  // 0 added; 1 refused (no free node, or a type nobody can post).
  u32 AddObserver(CEventObserver* observer, EQEventType_e type, u8 priority);
  // Unlinks the observer's first node from every type's list.
  void RemoveObserver(const CEventObserver* observer);
  void NotifyAll(_VeltraEvent_t* event);
  u32 NumFreeNodes() const;
  const Node* Head(u32 type) const { return type < EQ_NUM_OBSERVED_TYPES ? m_apHeads[type] : nullptr; }
  void Clear();

 private:
  Node* m_apHeads[EQ_NUM_OBSERVED_TYPES] = {};
  Node m_aNodes[EQ_NUM_OBSERVER_NODES] = {};
};

// Registers the observer for every type of its list, or, when the pool
// cannot take them all, for none: returns 0 registered, 1 refused.
u32 EQObserverRegister(CEventObserver* observer, u8 priority);
// Does nothing for an observer that is not registered.
void EQObserverUnRegister(const CEventObserver* observer);
