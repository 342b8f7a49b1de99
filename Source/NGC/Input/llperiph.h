// Console layer of the peripheral manager: the ports, the connection check,
// the pad and steering-wheel drivers and the handheld link state.
#pragma once
#include "Source/Common/Input/periph.h"
#include "platform/pad.h"
#include "platform/types.h"

inline constexpr u32 PER_NGCDEVICE_MAX = 4;

enum PerJoyInitStatusEnumT : u32 {
  PERJOY_UNINITIALIZED = 0,
  PERJOY_INITIALIZED = 1,
  PERJOY_GBAACTIVE = 2,
};
enum PerJoyAxisT : u32 {
  PERJOY_XAXIS = 0,
  PERJOY_YAXIS = 1,
  PERJOY_RXAXIS = 2,
  PERJOY_RYAXIS = 3,
  PERJOY_MAX_DIRECTION_AXES = 4,
  PERJOY_ANALOG_L = 4,
  PERJOY_ANALOG_R = 5,
  PERJOY_ANALOG_A = 6,
  PERJOY_ANALOG_B = 7,
  PERJOY_MAX_AXES = 8,
};
enum PerLGWheelAxisT : u32 {
  PERLGWHEEL_WHEEL = 0,
  PERLGWHEEL_ACCELBRAKE = 1,
  PERLGWHEEL_ACCEL = 2,
  PERLGWHEEL_BRAKE = 3,
  PERLGWHEEL_MAXAXIS = 4,
};

struct PerJoyDriverData_t {
  s16 port;
  s16 slot;
  u32 initState;
  u32 uType;
  u8 bProbed;
  u8 actuatorAlign;
  u8 actuatorData;
  u8 pad;
};
struct PerLGWheelDriverData_t {
  s32 lgDevice;
};
// One 16-byte record per port, used by whichever driver holds the port.
union PerLLDriverData_t {
  PerJoyDriverData_t joy;
  PerLGWheelDriverData_t wheel;
  u8 bytes[16];
};
static_assert(sizeof(PerLLDriverData_t) == 16);

extern PADStatus padStatus[PAD_MAX_CONTROLLERS];
extern const PerDriverStruct_t PerDriver_JoyDriver;
extern const PerDriverStruct_t PerDriver_LGWheelDriver;

// The manager's copy of the driver list (null-terminated by a zero record).
const PerDriverStruct_t* PerGetDriverList();

u32 PerSystemInit(const PerLLInitParm_t* parms);
u32 PerSystemShutdown();
u32 PerRegisterDevices();
u32 PerRegisterSingleDevice(u32 device);
u32 PerUnRegisterDevices();
void PerCheckConnectAll();
void PerCheckConnectSingle(u32 port);
u8 PerIsDeviceConnected(u32 port);
u8 PerIsMultitapConnected(u32 port);
void* PerSystemGetLLDriverData(u32 port);
u32 PerSystemGetDriverDataSize();
// The retrace work: reads and clamps the four pads.
void PerJoyDriverPollPADs();
// Does nothing (force feedback calls it when it stops).
void PerLGWheelDriverRefreshDevices();
// The wheel library handle of a port's wheel, -1 when none.
s32 PerLGWheelGetDevice(u32 port);

// Handheld link.
void Init_GFLink();
u32 GetState_GFLink(u32 port);
void GBAFanServiceLink();
