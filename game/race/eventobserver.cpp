// Event observers and their registry.
#include "game/race/eventobserver.h"

namespace {
// One registry serves the whole process. Its nodes come from a single fixed pool and are linked
// into one list per event type, which NotifyAll walks as an event is posted. The live flag decides
// whether Instance returns it or null, so registration is refused until Instantiate has run.
CEventObserverHandler g_handler;
u8 g_handlerLive = 0;
}  // namespace

// The event list is borrowed and is not freed here. Nothing here leaves the registry either, so
// EQObserverUnRegister has to run first: the nodes hold a bare pointer that NotifyAll would still
// call.
CEventObserver::~CEventObserver() {
  m_pEventList = nullptr;
  m_uNumEvents = 0;
}

CEventObserverHandler* CEventObserverHandler::Instantiate() {
  if (!g_handlerLive) {
    g_handler.Clear();
    g_handlerLive = 1;
  }
  return &g_handler;
}
CEventObserverHandler* CEventObserverHandler::Instance() { return g_handlerLive ? &g_handler : nullptr; }
void CEventObserverHandler::Destroy() {
  g_handler.Clear();
  g_handlerLive = 0;
}

void CEventObserverHandler::Clear() {
  for (auto& h : m_apHeads) h = nullptr;
  for (auto& n : m_aNodes) n = {nullptr, 0, nullptr};
}

u32 CEventObserverHandler::NumFreeNodes() const {
  u32 n = 0;
  for (const auto& node : m_aNodes) n += node.observer ? 0 : 1;
  return n;
}

u32 CEventObserverHandler::AddObserver(CEventObserver* observer, EQEventType_e type, u8 priority) {
  if (!observer || type >= EQ_NUM_OBSERVED_TYPES) return 1;
  Node* node = nullptr;
  for (auto& n : m_aNodes)
    if (!n.observer) {
      node = &n;
      break;
    }
  if (!node) return 1;
  node->observer = observer;
  node->priority = priority;
  // Before the first node of equal or greater priority.
  Node** link = &m_apHeads[type];
  while (*link && (*link)->priority < priority) link = &(*link)->next;
  node->next = *link;
  *link = node;
  return 0;
}

void CEventObserverHandler::RemoveObserver(const CEventObserver* observer) {
  if (!observer) return;
  // A node does not record its type, so all the lists have to be searched.
  for (auto& head : m_apHeads) {
    for (Node** link = &head; *link; link = &(*link)->next) {
      if ((*link)->observer != observer) continue;
      Node* node = *link;
      *link = node->next;
      node->observer = nullptr;
      // The next link stays, so a walk that stood on this node goes on.
      break;
    }
  }
}

void CEventObserverHandler::NotifyAll(_VeltraEvent_t* event) {
  if (!event || event->type >= EQ_NUM_OBSERVED_TYPES) return;
  // If an observer removes itself and then the next one, the walk still steps onto that next node;
  // its null observer is skipped and its kept link leads on.
  for (Node* n = m_apHeads[event->type]; n; n = n->next)
    if (CEventObserver* observer = n->observer) observer->Notify(event);
}

u32 EQObserverRegister(CEventObserver* observer, u8 priority) {
  CEventObserverHandler* handler = CEventObserverHandler::Instance();
  if (!handler || !observer) return 1;
  const EQEventType_e* list = observer->GetEventList();
  const u32 count = list ? observer->GetNumEvents() : 0;
  u32 wanted = 0;
  // Counting first makes the registration all or nothing. A list of three types, one of them 27,
  // wants two nodes and is refused when only one is free.
  for (u32 i = 0; i < count; ++i) wanted += list[i] < EQ_NUM_OBSERVED_TYPES ? 1 : 0;
  if (wanted > handler->NumFreeNodes()) return 1;
  for (u32 i = 0; i < count; ++i)
    if (list[i] < EQ_NUM_OBSERVED_TYPES) handler->AddObserver(observer, list[i], priority);
  return 0;
}

void EQObserverUnRegister(const CEventObserver* observer) {
  if (CEventObserverHandler* handler = CEventObserverHandler::Instance()) handler->RemoveObserver(observer);
}
