// Peripheral manager.
#include "Source/Common/Input/periph.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/system/sys.h"
#include "Source/NGC/Input/llperiph.h"

// Manages a fixed array of device records and routes poll, read, send and release calls to the
// driver attached to each. PerInit sizes the packets, gives every record its slice of one shared
// buffer, copies the driver table and then registers devices; PerShutdown undoes this in reverse.
// Most calls first check the active flag, the device number and whether a driver is attached, and
// report through the last error.
u8 Per_ModuleActive = 0;
PerDevice_t* Per_DeviceArray = nullptr;
u32 Per_MaxAxis = 0;
u32 Per_MaxButtons = 0;
u32 Per_NumDevices = 0;
const u8 Per_BtnMask[8] = {1, 2, 4, 8, 16, 32, 64, 128};

namespace {
SysCriticalSection_t _Per_CS;
u8* Per_DeviceDataBuffer = nullptr;
PerDriverStruct_t* _Per_Drivers = nullptr;
u32 _Per_MaxDevices = 0;
u32 _Per_PacketSize = 0;
PerSeqGenFunc _Per_SeqGen = nullptr;

u32 Err(u32 code) { return SysSetLastErrorFunc(code); }

PerDevice_t* Device(u32 n) { return n < Per_NumDevices ? &Per_DeviceArray[n] : nullptr; }

// Copes with a partly finished PerInit, and clears the pointers so that none is freed twice.
void FreeAll() {
  if (Per_DeviceArray) MemFree(Per_DeviceArray);
  if (Per_DeviceDataBuffer) MemFree(Per_DeviceDataBuffer);
  if (_Per_Drivers) MemFree(_Per_Drivers);
  Per_DeviceArray = nullptr;
  Per_DeviceDataBuffer = nullptr;
  _Per_Drivers = nullptr;
}
}  // namespace

const PerDriverStruct_t* PerGetDriverList() { return _Per_Drivers; }

u32 PerInit(const PerInitParms_t* parms) {
  if (Per_ModuleActive) return Err(PER_ERR_ACTIVE);
  if (!parms) return Err(PER_ERR_NULL);
  SysInitCriticalSectionFunc(&_Per_CS);
  SysEnterCriticalSectionFunc(&_Per_CS);
  _Per_MaxDevices = parms->MaxDevices;
  Per_MaxAxis = parms->MaxAxis;
  Per_MaxButtons = parms->MaxButtons;
  // Button bits round up to whole bytes and the packet to a multiple of 4, keeping each record's
  // packet word-aligned in the buffer: 6 axes and 17 buttons need 8 + 6 + 3 = 17 bytes, so 20.
  _Per_PacketSize = (PER_DATA_HEADER + Per_MaxAxis + (Per_MaxButtons + 7) / 8 + 3) & ~3u;
  u32 numDrivers = 0;
  while (parms->pDriverList && parms->pDriverList[numDrivers]) ++numDrivers;
  Per_DeviceArray = static_cast<PerDevice_t*>(MemHAllocMem(MEM_HEAP_MAIN, u32(sizeof(PerDevice_t)) * (_Per_MaxDevices ? _Per_MaxDevices : 1), 0, 0));
  Per_DeviceDataBuffer = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, _Per_PacketSize * (_Per_MaxDevices ? _Per_MaxDevices : 1), 0, 0));
  _Per_Drivers = static_cast<PerDriverStruct_t*>(MemHAllocMem(MEM_HEAP_MAIN, u32(sizeof(PerDriverStruct_t)) * (numDrivers + 1), 0, 0));
  if (!Per_DeviceArray || !Per_DeviceDataBuffer || !_Per_Drivers) {
    const u32 e = SysGetLastError();
    FreeAll();
    SysExitCriticalSectionFunc(&_Per_CS);
    SysShutdownCriticalSectionFunc(&_Per_CS);
    return Err(e ? e : PER_ERR_NULL);
  }
  std::memset(Per_DeviceDataBuffer, 0, _Per_PacketSize * _Per_MaxDevices);
  for (u32 i = 0; i < _Per_MaxDevices; ++i) {
    PerDevice_t& d = Per_DeviceArray[i];
    d = PerDevice_t{};
    d.DeviceNum = i;
    d.Data = reinterpret_cast<PerData_t*>(Per_DeviceDataBuffer + i * _Per_PacketSize);
    d.Data->Info.DeviceNum = i;
  }
  // Copied by value, so the caller's driver structs need not outlive this call; the zeroed entry
  // after them ends the table.
  for (u32 i = 0; i < numDrivers; ++i) _Per_Drivers[i] = *parms->pDriverList[i];
  _Per_Drivers[numDrivers] = PerDriverStruct_t{};
  Per_NumDevices = _Per_MaxDevices;
  PerSystemInit(parms->pLLInitParms);
  _Per_SeqGen = parms->SeqGenFunc;
  // Set before registration, because the device calls refuse to work while it is 0.
  Per_ModuleActive = 1;
  PerRegisterDevices();
  SysExitCriticalSectionFunc(&_Per_CS);
  return Err(0);
}

u32 PerShutdown() {
  if (!Per_ModuleActive) return Err(PER_ERR_NOT_ACTIVE);
  SysEnterCriticalSectionFunc(&_Per_CS);
  // Must come first: releasing needs the active flag, the device records and their drivers, all of
  // which go away below.
  PerReleaseDevices();
  PerSystemShutdown();
  FreeAll();
  Per_NumDevices = 0;
  Per_ModuleActive = 0;
  SysExitCriticalSectionFunc(&_Per_CS);
  SysShutdownCriticalSectionFunc(&_Per_CS);
  return Err(0);
}

u8 PerIsActive() { return Per_ModuleActive; }

u32 PerPollSingleDevice(u32 device) {
  if (!Per_ModuleActive) return Err(PER_ERR_NOT_ACTIVE);
  PerDevice_t* d = Device(device);
  if (!d || d->Status == PER_STATUS_NONE || !d->pDriver) return Err(PER_ERR_DEVICE);
  if (!d->pDriver->Poll(device, _Per_SeqGen)) return Err(PER_ERR_POLL);
  return Err(0);
}

u32 PerReleaseSingleDevice(u32 device) {
  if (!Per_ModuleActive) return Err(PER_ERR_NOT_ACTIVE);
  PerDevice_t* d = Device(device);
  if (!d || d->Status == PER_STATUS_NONE || !d->pDriver) return Err(PER_ERR_DEVICE);
  // Status and pDriver are not touched here; any change to them is left to the driver.
  if (!d->pDriver->Shutdown(device)) return Err(PER_ERR_RELEASE);
  return Err(0);
}

// A failed release does not stop the loop; the result is that of the last device tried, or 0 when
// no port was occupied.
u32 PerReleaseDevices() {
  u32 r = 0;
  for (u32 i = 0; i < Per_NumDevices; ++i)
    if (Per_DeviceArray[i].Status != PER_STATUS_NONE) r = PerReleaseSingleDevice(i);
  return r;
}

u32 PerGetDeviceData(u32 device, PerData_t* dest) {
  if (!Per_ModuleActive) return Err(PER_ERR_NOT_ACTIVE);
  if (!dest) return Err(PER_ERR_NULL);
  PerDevice_t* d = Device(device);
  if (!d) return Err(PER_ERR_DEVICE);
  // An empty port counts as success but leaves dest unwritten, so callers should not take a 0
  // result as proof of fresh data.
  if (d->Status == PER_STATUS_NONE || !d->pDriver) return Err(0);
  if (!d->pDriver->GetData(device, dest)) return Err(PER_ERR_DEVICE);
  return Err(0);
}

u32 PerSendDeviceData(u32 device, const PerData_t* src) {
  if (!Per_ModuleActive) return Err(PER_ERR_NOT_ACTIVE);
  if (!src) return Err(PER_ERR_NULL);
  PerDevice_t* d = Device(device);
  if (!d) return Err(PER_ERR_DEVICE);
  if (d->Status == PER_STATUS_NONE || !d->pDriver) return Err(0);
  // SendData is the one driver function that may be null, and its result is ignored.
  if (d->pDriver->SendData) d->pDriver->SendData(device, src);
  return Err(0);
}

// Includes the padding: a 20-byte packet gives 12.
u32 PerGetDataSize() { return _Per_PacketSize - PER_DATA_HEADER; }
u32 PerSizeofPerDataT() { return _Per_PacketSize; }
u32 PerGetNumDevices() { return Per_NumDevices; }

u32 PerGetDeviceStatus(u32 device) {
  if (!Per_ModuleActive) return 0;
  PerDevice_t* d = Device(device);
  return d ? d->Status : 0;
}

// Returns 0 for an empty port and for a bad number alike; only the latter sets the last error.
u32 PerGetDeviceTypeT(u32 device) {
  PerDevice_t* d = Per_ModuleActive ? Device(device) : nullptr;
  if (!d) {
    Err(PER_ERR_DEVICE);
    return 0;
  }
  return d->Status == PER_STATUS_NONE ? 0 : d->Type;
}

// Points into the shared buffer, so the contents can change later and the pointer dies with
// PerShutdown.
const PerData_t* PerGetDevicePacket(u32 device) {
  PerDevice_t* d = Per_ModuleActive ? Device(device) : nullptr;
  return d ? d->Data : nullptr;
}
