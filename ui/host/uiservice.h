// The service registry, the UI-operation handler that routes script
// messages no screen took to a module, and the on-screen keyboard services.
//
// Service ids: module in the high 16 bits, service type in bits 8..15, number
// in bits 0..7.
#pragma once
#include <new>

#include "platform/types.h"

struct FenraMessage;

namespace AccessList {
enum PositionE : u32 { POSITION_FIRST = 0, POSITION_LAST = 1, POSITION_NEXT = 2, POSITION_PREVIOUS = 3, POSITION_BOOKMARK = 4 };
}  // namespace AccessList

namespace Service {

class InterfaceC {
 public:
  virtual ~InterfaceC() = default;
};
class CreateInstanceDataInterfaceC {
 public:
  virtual ~CreateInstanceDataInterfaceC() = default;
};
using CreateInstanceFn = InterfaceC* (*)(const CreateInstanceDataInterfaceC* data);

enum StartupE : u32 { STARTUP_ON_REGISTER = 0, STARTUP_ON_USE = 1 };

// SetCurrentPosition's results.
constexpr u32 kPositionFound = 0x40020100u;
constexpr u32 kPositionNotFound = 0x40030181u;
constexpr u32 kPositionNotPerformed = 0x40030180u;

// Service objects live on the online heap (the default heap while the online
// heap is down); objects a create function makes come from here, so the
// registry can delete them.
void* AllocMem(u32 size);
void FreeMem(void* p);
template <class T, class... A>
T* New(A&&... args) {
  void* p = AllocMem(u32(sizeof(T)));
  return p ? new (p) T(static_cast<A&&>(args)...) : nullptr;
}
template <class T>
void Delete(T* p) {
  if (!p) return;
  p->~T();
  FreeMem(p);
}

struct ServiceNodeT {
  u32 ID;
  InterfaceC* pService;
  CreateInstanceFn pCreateInstanceCB;
  const CreateInstanceDataInterfaceC* pCreateInstanceData;
  int iRef;
};

class ManagerInterfaceC {
 public:
  virtual ~ManagerInterfaceC() = default;
  virtual void RegisterService(u32 id, CreateInstanceFn create, const CreateInstanceDataInterfaceC* data,
                               StartupE startup) = 0;
  virtual void RegisterServiceInterface(u32 id, InterfaceC* service) = 0;
  virtual void UnregisterService(u32 id) = 0;
  virtual void UnregisterModule(u16 moduleID) = 0;
  virtual InterfaceC* GetService(u32 id) = 0;
  virtual u8 IsServiceRegistered(u32 id) = 0;
  virtual u32 SetCurrentPosition(u8 typeID, AccessList::PositionE position) = 0;
  virtual InterfaceC* GetCurrentService() = 0;
  virtual u32 GetCurrentServiceID() = 0;
  virtual u8 IsCurrentServiceValid() = 0;
  virtual void DumpServiceList() = 0;
};

// Nodes stay sorted by ascending id.
class ManagerConcreteC : public ManagerInterfaceC {
 public:
  // Creates the registry with room for maxServices ids (a second call keeps
  // the first registry).
  static void CreateInstance(u32 maxServices);
  static ManagerConcreteC* GetInstance() { return s_pServiceManager; }
  static void DestroyInstance();

  // An id already present counts one more registration and keeps its object;
  // a full registry adds nothing.
  void RegisterService(u32 id, CreateInstanceFn create, const CreateInstanceDataInterfaceC* data,
                       StartupE startup) override;
  void RegisterServiceInterface(u32 id, InterfaceC* service) override;
  // The last unregistration deletes an object the registry created.
  void UnregisterService(u32 id) override;
  void UnregisterModule(u16 moduleID) override;
  // Null for an unknown id; creates the object on first use.
  InterfaceC* GetService(u32 id) override;
  u8 IsServiceRegistered(u32 id) override;
  // Walks the services of one type: kPositionFound, kPositionNotFound, or
  // kPositionNotPerformed for next/previous without a current node and for
  // bookmarks.
  u32 SetCurrentPosition(u8 typeID, AccessList::PositionE position) override;
  InterfaceC* GetCurrentService() override;
  // 0 without a current node.
  u32 GetCurrentServiceID() override;
  u8 IsCurrentServiceValid() override;
  void DumpServiceList() override {}

  u32 NumServices() const { return m_uNumNodes; }

  static ManagerConcreteC* s_pServiceManager;

  // Through CreateInstance.
  explicit ManagerConcreteC(u32 maxServices);
  ~ManagerConcreteC() override;

 private:
  // The index of the id, or where it would go (found says which).
  u32 Find(u32 id, bool* found) const;
  void Register(u32 id, CreateInstanceFn create, const CreateInstanceDataInterfaceC* data, InterfaceC* service,
                bool createNow);
  void Release(u32 index);

  ServiceNodeT* m_pNodes = nullptr;
  u32 m_uMaxNodes = 0;
  u32 m_uNumNodes = 0;
  s32 m_iCurrent = -1;  // index of the current node, -1 none
};

}  // namespace Service

namespace SCOpHandler {

using CallbackFn = bool (*)(u16 messageID, const FenraMessage* in, FenraMessage* out);

class ConcreteC : public Service::InterfaceC {
 public:
  explicit ConcreteC(CallbackFn cb) : m_pCallback(cb) {}
  CallbackFn m_pCallback;
};
class CreateInstanceDataConcreteC : public Service::CreateInstanceDataInterfaceC {
 public:
  explicit CreateInstanceDataConcreteC(CallbackFn cb) : m_pCallback(cb) {}
  CallbackFn m_pCallback;
};

// The handler's service id of a module: module x 65536 + 0x300.
constexpr u32 ServiceID(u16 moduleID) { return u32(moduleID) << 16 | 0x300u; }
void RegisterModule(u16 moduleID, CallbackFn cb);
void UnregisterModule(u16 moduleID);
// 0 when the module has no handler (or no registry runs), else the
// callback's answer.
u8 HandleFenraMessage(u16 moduleID, u16 messageID, const FenraMessage* in, FenraMessage* out);

}  // namespace SCOpHandler

namespace Keyboard {

enum CapitalSettingE : u32 { CAPTIAL_NONE = 0, CAPITAL_SENTENCE = 1, CAPTIAL_WORD = 2, CAPTIAL_NOINITIALCAPS = 4 };
enum EntryModeE : u32 { ENTRYMODE_EXAMPLE = 0, ENTRYMODE_CONTINUED = 1 };
enum ModeE : u32 { MODE_ONLINECHAT = 0, MODE_NONONLINECHAT = 1, MODE_OFFLINE = 2 };

struct DataT {
  char* strTitle;
  char* strDefault;
  u32 uCharMaxNum;
  u32 uCharMinNum;
  CapitalSettingE eCapitalSetting;
  EntryModeE eEntryMode;
  ModeE eMode;
};

// The keyboard message interface's module.
constexpr u16 kModuleID = 0x4005;
// A rejected key in KeyEnabledString's answer.
constexpr char kRejectedKey = 0x18;

class AbstractC : public Service::InterfaceC {
 public:
  explicit AbstractC(const DataT* data);
  ~AbstractC() override;
  virtual u8 IsKeyEnabled(char key, u8 position) = 0;
  // The keyboard's verdict, with up to three texts (null: unset).
  virtual int ValidateText(char** a, char** b, char** c) = 0;

  const DataT* GetKeyboardData() const { return &m_Data; }
  // Keeps at most uCharMaxNum characters.
  void SetText(const char* text);
  char* GetText() { return m_pText ? m_pText : const_cast<char*>(""); }
  // Replaces every rejected key of keys in place by kRejectedKey.
  void KeyEnabledString(char* keys, u8 position);

 protected:
  DataT m_Data;
  char* m_pText = nullptr;
};

void Register(u32 keyboardID, Service::CreateInstanceFn create, const Service::CreateInstanceDataInterfaceC* data);
void Unregister(u32 keyboardID);
// Null for an unknown id, no registry, or a service that is no keyboard.
AbstractC* Get(u32 keyboardID);

// The keyboard screen's messages: operations 0..6 on the selected keyboard.
class USPIAbstractC {
 public:
  virtual ~USPIAbstractC() = default;
  virtual void SetKeyboardID(const FenraMessage* in, FenraMessage* out);
  virtual void GetKeyboardData(const FenraMessage* in, FenraMessage* out);
  virtual void IsKeyEnabled(const FenraMessage* in, FenraMessage* out);
  virtual void KeyEnabledString(const FenraMessage* in, FenraMessage* out);
  virtual void SetText(const FenraMessage* in, FenraMessage* out);
  virtual void GetText(const FenraMessage* in, FenraMessage* out);
  virtual void ValidateText(const FenraMessage* in, FenraMessage* out);

  // Creates the interface and registers module 0x4005's handler.
  static void CreateInstance();
  static void DestroyInstance();
  static USPIAbstractC* GetInstance() { return pKeyboardSPI; }
  // 1 for operations 0..6, 0 otherwise.
  static u8 Handle(u16 operation, const FenraMessage* in, FenraMessage* out);

  u32 m_uKeyboardID = 0;
  static USPIAbstractC* pKeyboardSPI;

 protected:
  // The selected keyboard; null when none is registered under the id.
  AbstractC* Selected() const { return Get(m_uKeyboardID); }
};
class USPIConcreteC : public USPIAbstractC {};

}  // namespace Keyboard
