// The service registry, the UI-operation handler and the keyboard services.
#include "ui/host/uiservice.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "game/flow/fmmodules.h"
#include "ui/host/fenramessage.h"

// ---------------------------------------------------------------------------
// Service memory
// ---------------------------------------------------------------------------
void* Service::AllocMem(u32 size) {
  // Heap id 0 selects the general allocator. Blocks from either source go back through the same
  // MemFree call in FreeMem.
  const u32 heap = FMOnlineMemory.GetOnlinePermHeapID();
  return heap ? MemHAllocMem(heap, size, 0, 0) : MemAllocMem(size, 0, 0);
}
void Service::FreeMem(void* p) {
  if (p) MemFree(p);
}

// ---------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------
Service::ManagerConcreteC* Service::ManagerConcreteC::s_pServiceManager = nullptr;

Service::ManagerConcreteC::ManagerConcreteC(u32 maxServices) {
  // Room for at least one node is requested so that the size is never 0; the limit below still
  // follows maxServices, so a registry made for 0 services accepts none.
  m_pNodes = static_cast<ServiceNodeT*>(AllocMem(u32(sizeof(ServiceNodeT)) * (maxServices ? maxServices : 1)));
  // If the allocation fails the limit becomes 0, and Register then turns down new ids before it
  // touches the array.
  m_uMaxNodes = m_pNodes ? maxServices : 0;
}

Service::ManagerConcreteC::~ManagerConcreteC() {
  // Objects the registry made go with it; those registered directly stay
  // their owners'.
  for (u32 i = 0; i < m_uNumNodes; ++i)
    if (m_pNodes[i].pCreateInstanceCB) Delete(m_pNodes[i].pService);
  FreeMem(m_pNodes);
}

void Service::ManagerConcreteC::CreateInstance(u32 maxServices) {
  // The first call fixes the capacity; while that registry exists, later calls change nothing.
  if (!s_pServiceManager) s_pServiceManager = New<ManagerConcreteC>(maxServices);
}

void Service::ManagerConcreteC::DestroyInstance() {
  ManagerConcreteC* m = s_pServiceManager;
  // Cleared before the delete, so that a service looking for the registry from its destructor
  // finds none instead of one being torn down.
  s_pServiceManager = nullptr;
  Delete(m);
}

// Binary search over nodes sorted by id. When the id is missing, the result is the place where it
// must be inserted: among 10, 20 and 30, asking for 20 gives 1 with found set, and 25 gives 2 with
// found clear.
u32 Service::ManagerConcreteC::Find(u32 id, bool* found) const {
  u32 lo = 0, hi = m_uNumNodes;
  while (lo < hi) {
    const u32 mid = (lo + hi) / 2;
    if (m_pNodes[mid].ID < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  *found = lo < m_uNumNodes && m_pNodes[lo].ID == id;
  return lo;
}

void Service::ManagerConcreteC::Register(u32 id, CreateInstanceFn create, const CreateInstanceDataInterfaceC* data,
                                         InterfaceC* service, bool createNow) {
  bool found = false;
  const u32 at = Find(id, &found);
  if (found) {
    // A repeated id only counts one more user. The service, create function and data passed this
    // time are ignored, and every registration needs its own unregistration.
    ++m_pNodes[at].iRef;
    return;
  }
  // With the registry full the id is left out and nothing is returned; IsServiceRegistered shows
  // whether it went in.
  if (m_uNumNodes >= m_uMaxNodes) return;
  if (createNow && create) {
    // Created now, the object never needs its set-up again (callers pass set-ups
    // that live only for the call); one that cannot be created is not added.
    service = create(data);
    if (!service) return;
    data = nullptr;
  }
  // Moves the later nodes up by one to keep the ids sorted, which Find depends on: with 3 nodes
  // and position 1, nodes 1 and 2 move to 2 and 3. The limit test above guarantees the room.
  std::memmove(&m_pNodes[at + 1], &m_pNodes[at], sizeof(ServiceNodeT) * (m_uNumNodes - at));
  ++m_uNumNodes;
  // m_iCurrent is an index and has to follow its node: with 2 current, an insertion at 1 makes it
  // 3. The value -1 for no position is never changed here.
  if (m_iCurrent >= s32(at)) ++m_iCurrent;
  m_pNodes[at] = ServiceNodeT{id, service, create, data, 1};
}

// With any startup but STARTUP_ON_REGISTER the object is made by the first GetService, so data
// must stay valid until then.
void Service::ManagerConcreteC::RegisterService(u32 id, CreateInstanceFn create,
                                                const CreateInstanceDataInterfaceC* data, StartupE startup) {
  Register(id, create, data, nullptr, startup == STARTUP_ON_REGISTER);
}

void Service::ManagerConcreteC::RegisterServiceInterface(u32 id, InterfaceC* service) {
  // Having no create function marks the object as its owner's: neither Release nor the destructor
  // deletes it.
  Register(id, nullptr, nullptr, service, false);
}

void Service::ManagerConcreteC::Release(u32 at) {
  ServiceNodeT& n = m_pNodes[at];
  if (--n.iRef > 0) return;
  // Losing the current node leaves no position, and losing an earlier one moves the index down
  // with its node.
  if (m_iCurrent == s32(at))
    m_iCurrent = -1;
  else if (m_iCurrent > s32(at))
    --m_iCurrent;
  // Comes before the memmove, because n refers to the slot that the move overwrites with the next
  // node.
  if (n.pCreateInstanceCB) Delete(n.pService);
  std::memmove(&m_pNodes[at], &m_pNodes[at + 1], sizeof(ServiceNodeT) * (m_uNumNodes - at - 1));
  --m_uNumNodes;
}

void Service::ManagerConcreteC::UnregisterService(u32 id) {
  bool found = false;
  const u32 at = Find(id, &found);
  if (found) Release(at);
}

// Takes one reference from each service of the module, so those registered more than once remain.
void Service::ManagerConcreteC::UnregisterModule(u16 moduleID) {
  for (u32 i = 0; i < m_uNumNodes;) {
    // The upper 16 bits of an id are its module: module 0x0012 covers 0x00120000 to 0x0012FFFF.
    if ((m_pNodes[i].ID >> 16) != moduleID) {
      ++i;
      continue;
    }
    // A removed node is replaced by its successor at the same index, so i moves on only if the
    // count did not change; otherwise that successor would be skipped.
    const u32 before = m_uNumNodes;
    Release(i);
    if (m_uNumNodes == before) ++i;  // still registered by someone else
  }
}

Service::InterfaceC* Service::ManagerConcreteC::GetService(u32 id) {
  bool found = false;
  const u32 at = Find(id, &found);
  if (!found) return nullptr;
  ServiceNodeT& n = m_pNodes[at];
  // Makes a service whose creation was put off. If the create function returns null, nothing is
  // kept and the next call tries again.
  if (!n.pService && n.pCreateInstanceCB) n.pService = n.pCreateInstanceCB(n.pCreateInstanceData);
  return n.pService;
}

u8 Service::ManagerConcreteC::IsServiceRegistered(u32 id) {
  bool found = false;
  Find(id, &found);
  return found ? 1 : 0;
}

// Moves the current position to a service of the given type. m_iCurrent keeps the place between
// calls, and Register and Release adjust it as nodes shift.
u32 Service::ManagerConcreteC::SetCurrentPosition(u8 typeID, AccessList::PositionE position) {
  // Bits 8 to 15 of an id are its type: 0x00120305 is of type 3.
  auto ofType = [&](s32 i) { return ((m_pNodes[i].ID >> 8) & 0xFFu) == typeID; };
  // A current node of another type is dropped first.
  if (m_iCurrent >= 0 && !ofType(m_iCurrent)) m_iCurrent = -1;
  s32 from, step;
  switch (position) {
    case AccessList::POSITION_FIRST:
      from = 0, step = 1;
      break;
    case AccessList::POSITION_LAST:
      // In an empty registry this starts at -1, and the search ends at once.
      from = s32(m_uNumNodes) - 1, step = -1;
      break;
    case AccessList::POSITION_NEXT:
    case AccessList::POSITION_PREVIOUS:
      // Next and previous need a node to start from; this answer is kept apart from a search that
      // ran and found nothing.
      if (m_iCurrent < 0) return Service::kPositionNotPerformed;
      step = position == AccessList::POSITION_NEXT ? 1 : -1;
      from = m_iCurrent + step;
      break;
    default:
      return Service::kPositionNotPerformed;
  }
  // Every search skips the current node itself.
  const s32 skip = m_iCurrent;
  // With types 3, 5, 3 and node 0 current, a search for the next type 3 starts at 1, passes the 5
  // and stops at 2. One more starts at 3, past the end, and finds nothing.
  for (s32 i = from; i >= 0 && i < s32(m_uNumNodes); i += step) {
    if (i == skip || !ofType(i)) continue;
    m_iCurrent = i;
    return Service::kPositionFound;
  }
  // A failed search also gives up the old position, so next and previous are not performed until
  // first or last finds a node.
  m_iCurrent = -1;
  return Service::kPositionNotFound;
}

Service::InterfaceC* Service::ManagerConcreteC::GetCurrentService() {
  // Goes through GetService, so a service not yet created is made here.
  return m_iCurrent >= 0 ? GetService(m_pNodes[m_iCurrent].ID) : nullptr;
}
u32 Service::ManagerConcreteC::GetCurrentServiceID() { return m_iCurrent >= 0 ? m_pNodes[m_iCurrent].ID : 0; }
u8 Service::ManagerConcreteC::IsCurrentServiceValid() { return m_iCurrent >= 0 ? 1 : 0; }

// ---------------------------------------------------------------------------
// UI-operation handler
// ---------------------------------------------------------------------------
namespace {
Service::InterfaceC* CreateOpHandler(const Service::CreateInstanceDataInterfaceC* data) {
  const auto* d = static_cast<const SCOpHandler::CreateInstanceDataConcreteC*>(data);
  // Without data the handler gets no callback, and HandleFenraMessage then answers 0 for its
  // module.
  return Service::New<SCOpHandler::ConcreteC>(d ? d->m_pCallback : nullptr);
}
}  // namespace

void SCOpHandler::RegisterModule(u16 moduleID, CallbackFn cb) {
  Service::ManagerConcreteC* m = Service::ManagerConcreteC::GetInstance();
  if (!m) return;
  // The create function runs at registration: the callback is copied out.
  const CreateInstanceDataConcreteC data(cb);
  // If the module already has a handler, that handler and its callback stay, and only the
  // reference count rises.
  m->RegisterService(ServiceID(moduleID), CreateOpHandler, &data, Service::STARTUP_ON_REGISTER);
}

void SCOpHandler::UnregisterModule(u16 moduleID) {
  if (Service::ManagerConcreteC* m = Service::ManagerConcreteC::GetInstance()) m->UnregisterService(ServiceID(moduleID));
}

u8 SCOpHandler::HandleFenraMessage(u16 moduleID, u16 messageID, const FenraMessage* in, FenraMessage* out) {
  Service::ManagerConcreteC* m = Service::ManagerConcreteC::GetInstance();
  if (!m || !m->IsServiceRegistered(ServiceID(moduleID))) return 0;
  // The cast gives null for a service of another kind under this id, which then counts as
  // unhandled.
  auto* h = dynamic_cast<ConcreteC*>(m->GetService(ServiceID(moduleID)));
  if (!h || !h->m_pCallback) return 0;
  return h->m_pCallback(messageID, in, out) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Keyboards
// ---------------------------------------------------------------------------
Keyboard::AbstractC::AbstractC(const DataT* data) : m_Data(*data) {
  // One byte more than the character limit, for the end mark.
  m_pText = static_cast<char*>(Service::AllocMem(m_Data.uCharMaxNum + 1));
  if (m_pText) m_pText[0] = 0;
  SetText(m_Data.strDefault);
}

Keyboard::AbstractC::~AbstractC() { Service::FreeMem(m_pText); }

void Keyboard::AbstractC::SetText(const char* text) {
  if (!m_pText) return;
  if (!text) text = "";
  // Counts at most uCharMaxNum characters and reads none beyond them: with a limit of 4, "HELLO"
  // becomes "HELL".
  u32 n = 0;
  while (n < m_Data.uCharMaxNum && text[n]) ++n;
  // memmove, as text may point into m_pText itself; the end mark is written only after the move.
  std::memmove(m_pText, text, n);
  m_pText[n] = 0;
}

// Works in place and keeps the length, so each character still stands for the key it came from: if
// only b is refused, "abc" keeps its a and c around kRejectedKey. Every key is tested for the same
// position.
void Keyboard::AbstractC::KeyEnabledString(char* keys, u8 position) {
  if (!keys) return;
  for (char* k = keys; *k; ++k)
    if (!IsKeyEnabled(*k, position)) *k = kRejectedKey;
}

void Keyboard::Register(u32 id, Service::CreateInstanceFn create, const Service::CreateInstanceDataInterfaceC* data) {
  if (Service::ManagerConcreteC* m = Service::ManagerConcreteC::GetInstance())
    m->RegisterService(id, create, data, Service::STARTUP_ON_REGISTER);
}
void Keyboard::Unregister(u32 id) {
  if (Service::ManagerConcreteC* m = Service::ManagerConcreteC::GetInstance()) m->UnregisterService(id);
}
Keyboard::AbstractC* Keyboard::Get(u32 id) {
  Service::ManagerConcreteC* m = Service::ManagerConcreteC::GetInstance();
  // Null covers three cases alike: no registry, an unknown id, and a service that is not a
  // keyboard.
  return m ? dynamic_cast<AbstractC*>(m->GetService(id)) : nullptr;
}

Keyboard::USPIAbstractC* Keyboard::USPIAbstractC::pKeyboardSPI = nullptr;

namespace {
bool HandleKeyboard(u16 operation, const FenraMessage* in, FenraMessage* out) {
  return Keyboard::USPIAbstractC::Handle(operation, in, out) != 0;
}
}  // namespace

void Keyboard::USPIAbstractC::CreateInstance() {
  if (pKeyboardSPI) return;
  pKeyboardSPI = Service::New<USPIConcreteC>();
  SCOpHandler::RegisterModule(kModuleID, HandleKeyboard);
}

void Keyboard::USPIAbstractC::DestroyInstance() {
  if (!pKeyboardSPI) return;
  // The route is removed before the object it leads to is deleted.
  SCOpHandler::UnregisterModule(kModuleID);
  Service::Delete(pKeyboardSPI);
  pKeyboardSPI = nullptr;
}

u8 Keyboard::USPIAbstractC::Handle(u16 operation, const FenraMessage* in, FenraMessage* out) {
  USPIAbstractC* k = pKeyboardSPI;
  // The operations below use in and out without testing them, so this check must stay ahead of the
  // switch. Anything above 6 is refused.
  if (!k || operation > 6 || !in || !out) return 0;
  switch (operation) {
    case 0: k->SetKeyboardID(in, out); break;
    case 1: k->GetKeyboardData(in, out); break;
    case 2: k->IsKeyEnabled(in, out); break;
    case 3: k->SetText(in, out); break;
    case 4: k->GetText(in, out); break;
    case 5: k->ValidateText(in, out); break;
    case 6: k->KeyEnabledString(in, out); break;
  }
  // Says that the operation was known, not that a keyboard was selected or a text accepted.
  return 1;
}

// Without a keyboard under the selected id every operation answers neutral
// fields in the usual order, so the screen reads what it expects.
void Keyboard::USPIAbstractC::SetKeyboardID(const FenraMessage* in, FenraMessage*) {
  // The id is stored unchecked; whether a keyboard answers to it shows in the later operations,
  // through Selected.
  m_uKeyboardID = u32(in->GetIntField(0));
}

void Keyboard::USPIAbstractC::GetKeyboardData(const FenraMessage*, FenraMessage* out) {
  AbstractC* k = Selected();
  static const DataT kNone = {nullptr, nullptr, 0, 0, CAPTIAL_NONE, ENTRYMODE_EXAMPLE, MODE_ONLINECHAT};
  const DataT& d = k ? *k->GetKeyboardData() : kNone;
  out->AddString(d.strTitle ? d.strTitle : const_cast<char*>(""));
  out->AddString(d.strDefault ? d.strDefault : const_cast<char*>(""));
  out->AddInt(int(d.uCharMaxNum));
  out->AddInt(int(d.eCapitalSetting));
  out->AddInt(int(d.eEntryMode));
  out->AddInt(int(d.eMode));
  // The minimum length comes last, apart from the maximum; the order of these calls is the order
  // of the fields.
  out->AddInt(int(d.uCharMinNum));
}

void Keyboard::USPIAbstractC::IsKeyEnabled(const FenraMessage* in, FenraMessage* out) {
  AbstractC* k = Selected();
  // Only the first character counts; for an empty text the key is the end mark, 0.
  const char key = in->GetText(0)[0];
  out->AddBool(k ? k->IsKeyEnabled(key, u8(in->GetIntField(1))) : 0);
}

void Keyboard::USPIAbstractC::SetText(const FenraMessage* in, FenraMessage*) {
  if (AbstractC* k = Selected()) k->SetText(in->GetText(0));
}

void Keyboard::USPIAbstractC::GetText(const FenraMessage*, FenraMessage* out) {
  AbstractC* k = Selected();
  out->AddString(k ? k->GetText() : const_cast<char*>(""));
}

void Keyboard::USPIAbstractC::ValidateText(const FenraMessage*, FenraMessage* out) {
  AbstractC* k = Selected();
  // Null at first, so that texts the keyboard does not set, or a missing keyboard, still give
  // three string fields after the result.
  char *a = nullptr, *b = nullptr, *c = nullptr;
  out->AddInt(k ? k->ValidateText(&a, &b, &c) : 0);
  out->AddString(a ? a : const_cast<char*>(""));
  out->AddString(b ? b : const_cast<char*>(""));
  out->AddString(c ? c : const_cast<char*>(""));
}

void Keyboard::USPIAbstractC::KeyEnabledString(const FenraMessage* in, FenraMessage* out) {
  AbstractC* k = Selected();
  char* keys = in->GetStringField(0);
  // The keys are marked in the string taken from the request and then copied to the answer.
  // Without a keyboard they go back unchanged, so none is shown as rejected.
  if (k && keys) k->KeyEnabledString(keys, u8(in->GetIntField(1)));
  out->AddStringCopy(keys ? keys : "");
}
