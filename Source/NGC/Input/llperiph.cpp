// Console layer of the peripheral manager.
#include "Source/NGC/Input/llperiph.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "platform/vi.h"

// Connects the four console ports to the drivers that run them and refreshes the pad states once
// per vertical retrace. Init allocates the port records before offering each port to the drivers,
// takes a first pad reading, then hooks the retrace callback. From then on the callback polls the
// pads, while the connection check binds or releases drivers as probes change. Shutdown unhooks
// the callback before it frees the records.
PADStatus padStatus[PAD_MAX_CONTROLLERS];

namespace {
// One record per port; null before init, after shutdown or when the allocation fails.
PerLLDriverData_t* Per_LLDriverData = nullptr;
VIRetraceCallback _Per_PrevAfterRetrace = nullptr;
bool _Per_RetraceInstalled = false;

// The pads are read after the graphics library's own retrace work.
// The graphics library chains the callbacks it finds and may be chained by
// ours: a call that comes back round, or one after shutdown, only passes on.
bool _Per_bInAfterRetrace = false;
void PerAfterRetrace(u32 retrace) {
  if (_Per_bInAfterRetrace) return;
  _Per_bInAfterRetrace = true;
  if (_Per_PrevAfterRetrace) _Per_PrevAfterRetrace(retrace);
  if (_Per_RetraceInstalled) PerJoyDriverPollPADs();
  _Per_bInAfterRetrace = false;
}
}  // namespace

u32 PerSystemInit(const PerLLInitParm_t*) {
  PADInit();
  Init_GFLink();
  Per_LLDriverData = static_cast<PerLLDriverData_t*>(
      MemHAllocMem(MEM_HEAP_MAIN, u32(sizeof(PerLLDriverData_t)) * PER_NGCDEVICE_MAX, 0, 0));
  if (Per_LLDriverData) std::memset(Per_LLDriverData, 0, sizeof(PerLLDriverData_t) * PER_NGCDEVICE_MAX);
  Per_NumDevices = PER_NGCDEVICE_MAX;
  PerRegisterDevices();
  PerJoyDriverPollPADs();
  if (!_Per_RetraceInstalled) {
    _Per_PrevAfterRetrace = VISetPostRetraceCallback(PerAfterRetrace);
    // Finding our own function as the previous callback would make it chain to itself, so that
    // link is dropped.
    if (_Per_PrevAfterRetrace == PerAfterRetrace) _Per_PrevAfterRetrace = nullptr;
    _Per_RetraceInstalled = true;
  }
  return 0;
}

u32 PerSystemShutdown() {
  if (_Per_RetraceInstalled) {
    VIRetraceCallback current = VISetPostRetraceCallback(_Per_PrevAfterRetrace);
    // Someone installed their own after ours: leave theirs.
    if (current != PerAfterRetrace) VISetPostRetraceCallback(current);
    _Per_PrevAfterRetrace = nullptr;
    _Per_RetraceInstalled = false;
  }
  PerUnRegisterDevices();
  if (Per_LLDriverData) MemFree(Per_LLDriverData);
  Per_LLDriverData = nullptr;
  return 0;
}

// Offers the port to each driver in list order; the first whose Init returns 1 gets it. The result
// is 0 either way, so pDriver shows whether one was found.
u32 PerRegisterSingleDevice(u32 device) {
  if (device >= Per_NumDevices || !Per_DeviceArray) return 0;
  const PerDriverStruct_t* list = PerGetDriverList();
  for (u32 i = 0; list && list[i].Init; ++i) {
    if (list[i].Init(device, PerDriverInitData_t{u8(device)}) == 1) {
      Per_DeviceArray[device].pDriver = &list[i];
      break;
    }
  }
  return 0;
}

u32 PerRegisterDevices() {
  for (u32 i = 0; i < Per_NumDevices; ++i) PerRegisterSingleDevice(i);
  return 0;
}

u32 PerUnRegisterDevices() {
  for (u32 i = 0; Per_DeviceArray && i < Per_NumDevices; ++i) Per_DeviceArray[i].pDriver = nullptr;
  return 0;
}

void PerCheckConnectSingle(u32 port) {
  if (port >= Per_NumDevices || !Per_DeviceArray) return;
  const u32 probe = SIProbe(s32(port));
  // A busy port gives no answer yet, so its state is kept until a later check.
  if (probe == SI_ERROR_BUSY) return;
  PerDevice_t& d = Per_DeviceArray[port];
  if (probe != SI_ERROR_NO_RESPONSE && d.Status == PER_STATUS_NONE) {
    PerRegisterSingleDevice(port);
  } else if (probe == SI_ERROR_NO_RESPONSE && d.Status != PER_STATUS_NONE && !(d.Type & PER_SUBTYPE_LINK)) {
    // Shutdown runs while the port's type and status are still set, and before the pointer to it
    // is cleared.
    if (d.pDriver) d.pDriver->Shutdown(port);
    d.Type = 0;
    d.pDriver = nullptr;
    d.Status = PER_STATUS_NONE;
  }
}

void PerCheckConnectAll() {
  for (u32 i = 0; i < PER_NGCDEVICE_MAX; ++i) PerCheckConnectSingle(i);
}

u8 PerIsDeviceConnected(u32 port) {
  return Per_DeviceArray && port < Per_NumDevices && Per_DeviceArray[port].Status != PER_STATUS_NONE;
}
u8 PerIsMultitapConnected(u32) { return 0; }
void* PerSystemGetLLDriverData(u32 port) {
  return Per_LLDriverData && port < PER_NGCDEVICE_MAX ? &Per_LLDriverData[port] : nullptr;
}
u32 PerSystemGetDriverDataSize() { return sizeof(PerLLDriverData_t); }

void PerJoyDriverPollPADs() {
  // Clearing first keeps old input from surviving into this reading.
  std::memset(padStatus, 0, sizeof padStatus);
  PADRead(padStatus);
  PADClamp(padStatus);
  GBAFanServiceLink();
}
