// The steering-wheel driver: opens the port's wheel in the wheel library and
// turns its published position into a packet.
#include <cstring>

#include "Source/NGC/Input/lgwheel.h"
#include "Source/NGC/Input/llperiph.h"

namespace {
// The positions read at the last poll: a poll reports what the one before read.
LGPosition _PerLGWheelPositions[LG_MAX_DEVICES];

struct ButtonMap {
  u16 bit;
  u32 button;
};
// Maps the library's button bits to packet button numbers; the 12 entries match the count given in
// Specs.
constexpr ButtonMap kButtons[] = {
    {PAD_BUTTON_UP, 0}, {PAD_BUTTON_DOWN, 1}, {PAD_BUTTON_LEFT, 2}, {PAD_BUTTON_RIGHT, 3},
    {PAD_BUTTON_A, 4},  {PAD_BUTTON_B, 5},    {PAD_BUTTON_X, 6},    {PAD_BUTTON_Y, 7},
    {PAD_TRIGGER_Z, 8}, {PAD_TRIGGER_R, 9},   {PAD_TRIGGER_L, 10},  {PAD_BUTTON_START, 11},
};

// Null until the init call attaches a record, and again after a failed init or a shutdown.
PerLGWheelDriverData_t* Record(u32 device) {
  return static_cast<PerLGWheelDriverData_t*>(Per_DeviceArray[device].LLInfo.pDriverData);
}

void _PerLGWheelOpenDevice(u32 device) {
  PerLGWheelDriverData_t* rec = Record(device);
  if (!rec) return;
  // The result is not needed: LGOpen writes the handle on success and also when the wheel is
  // already open, and on other failures leaves it untouched.
  LGOpen(s32(device), &rec->lgDevice);
  if (rec->lgDevice != -1) Per_DeviceArray[device].Type |= 0x0201;
}

void _PerLGWheelCloseDevice(u32 device) {
  PerLGWheelDriverData_t* rec = Record(device);
  if (!rec || rec->lgDevice == -1) return;
  LGClose(rec->lgDevice);
  rec->lgDevice = -1;
  Per_DeviceArray[device].Type = 0;
  Per_DeviceArray[device].Status = PER_STATUS_NONE;
}

u8 _PerLGWheelDriverInit(u32 device, PerDriverInitData_t data) {
  u32 probe;
  // Waits in place until the port has finished its transfer and can name its device.
  do probe = SIProbe(data.NGCDevice);
  while (probe == SI_ERROR_BUSY);
  if (probe != SI_TYPE_STEERING) return 0;
  auto* rec = static_cast<PerLLDriverData_t*>(PerSystemGetLLDriverData(data.NGCDevice));
  if (!rec) return 0;
  PerDevice_t& d = Per_DeviceArray[device];
  // Must be set before opening, since a failed LGOpen writes no handle and -1 is how the failure
  // is recognised.
  rec->wheel.lgDevice = -1;
  d.Status = PER_STATUS_PRESENT;
  d.LLInfo.pDriverData = &rec->wheel;
  _PerLGWheelOpenDevice(device);
  if (rec->wheel.lgDevice == -1) {
    d.Type = 0;
    d.LLInfo.pDriverData = nullptr;
    return 0;
  }
  // Replaces the type bits set while opening: wheel type in the upper half, one bit per device
  // below, so device 2 gives 4.
  d.Type = PER_TYPE_WHEEL << 16 | ((1u << device) & 0xFFFF);
  d.Specs = {12, PERLGWHEEL_MAXAXIS};
  return 1;
}

u8 _PerLGWheelDriverShutdown(u32 device) {
  if (Record(device)) _PerLGWheelCloseDevice(device);
  Per_DeviceArray[device].LLInfo.pDriverData = nullptr;
  return 1;
}

u8 _PerLGWheelDriverPoll(u32 device, PerSeqGenFunc) {
  PerDevice_t& d = Per_DeviceArray[device];
  PerLGWheelDriverData_t* rec = Record(device);
  if (!rec) return 0;
  // Retries the opening on each poll while there is no handle.
  if (d.Status == PER_STATUS_PRESENT || rec->lgDevice == -1) _PerLGWheelOpenDevice(device);
  // Cleared first, so a port without an open wheel reports zeros.
  std::memset(PerDataAxes(d.Data), 0, PerGetDataSize());
  if (rec->lgDevice == -1) {
    d.Status = PER_STATUS_PRESENT;
  } else {
    const LGPosition pos = _PerLGWheelPositions[device];
    d.Status = PER_STATUS_VALID;
    for (const ButtonMap& b : kButtons) PerDataSetButton(d.Data, b.button, (pos.button & b.bit) != 0);
    s8* axes = PerDataAxes(d.Data);
    axes[PERLGWHEEL_WHEEL] = pos.wheel;
    // The sign is turned, so braking is positive; -128 would become 128 and is held at 127.
    axes[PERLGWHEEL_ACCELBRAKE] = s8(-s32(pos.combined) < 127 ? -s32(pos.combined) : 127);
    // Halving brings 0..255 into the 0..127 that a signed axis can hold.
    axes[PERLGWHEEL_ACCEL] = s8(pos.accelerator / 2);
    axes[PERLGWHEEL_BRAKE] = s8(pos.brake / 2);
    // Refreshes the positions of all ports, not just this one, after the packet has been filled.
    LGRead(_PerLGWheelPositions);
  }
  return 1;
}

// Copies the packet built by the last poll; with no status the axes are zeroed and 0 is returned.
u8 _PerLGWheelDriverGetData(u32 device, PerData_t* dest) {
  PerDevice_t& d = Per_DeviceArray[device];
  if (d.Status != PER_STATUS_NONE) {
    std::memcpy(dest, d.Data, PerSizeofPerDataT());
    return 1;
  }
  std::memset(PerDataAxes(dest), 0, PerGetDataSize());
  return 0;
}

// Sends nothing and only reports whether the device has a status.
u8 _PerLGWheelDriverSendData(u32 device, const PerData_t*) { return Per_DeviceArray[device].Status != 0; }
}  // namespace

const PerDriverStruct_t PerDriver_LGWheelDriver = {_PerLGWheelDriverInit, _PerLGWheelDriverShutdown,
                                                   _PerLGWheelDriverPoll, _PerLGWheelDriverGetData,
                                                   _PerLGWheelDriverSendData};

void PerLGWheelDriverRefreshDevices() {}

// Gives the handle that the library's force calls take, or -1 when the port has no wheel driven
// from here.
s32 PerLGWheelGetDevice(u32 port) {
  if (!Per_DeviceArray || port >= Per_NumDevices) return -1;
  const PerDevice_t& d = Per_DeviceArray[port];
  // The manager keeps its own copy of each driver: compare by operation.
  if (!d.pDriver || d.pDriver->Init != PerDriver_LGWheelDriver.Init || !d.LLInfo.pDriverData) return -1;
  return static_cast<const PerLGWheelDriverData_t*>(d.LLInfo.pDriverData)->lgDevice;
}
