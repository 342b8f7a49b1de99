// Peripheral manager: one device record per controller port, drivers that
// claim ports, packets of axis bytes and button bits, and output packets.
#pragma once
#include "platform/types.h"

inline constexpr u32 PER_MODULE_ID = 0x18;
inline constexpr u32 PER_ERR_ACTIVE = 0x180001;
inline constexpr u32 PER_ERR_NOT_ACTIVE = 0x180002;
inline constexpr u32 PER_ERR_REMAP_RANGE = 0x180003;
inline constexpr u32 PER_ERR_POLL = 0x180004;
inline constexpr u32 PER_ERR_RELEASE = 0x180005;
inline constexpr u32 PER_ERR_DEVICE = 0x180006;
inline constexpr u32 PER_ERR_NULL = 0x180007;

// Device status.
inline constexpr u32 PER_STATUS_NONE = 0;
inline constexpr u32 PER_STATUS_PRESENT = 1;
inline constexpr u32 PER_STATUS_VALID = 2;

// Device type word: type << 16 | subtype.
inline constexpr u32 PER_TYPE_NONE = 0;
inline constexpr u32 PER_TYPE_PAD = 1;
inline constexpr u32 PER_TYPE_UNSUPPORTED = 2;
inline constexpr u32 PER_TYPE_WHEEL = 8;
inline constexpr u32 PER_SUBTYPE_RUMBLE = 0x0200;  // pad motor, wheel force
inline constexpr u32 PER_SUBTYPE_LINK = 0x0800;    // a handheld link, not a controller

struct PerDataHdr_t {
  u32 DeviceNum;
  u32 SequenceNum;
};
// A packet: the header, then the axis bytes (signed), the button bytes and
// padding to a multiple of 4; its size is fixed when the manager starts.
struct PerData_t {
  PerDataHdr_t Info;
  u8 Data[4];
};
inline constexpr u32 PER_DATA_HEADER = 8;
inline s8* PerDataAxes(PerData_t* p) { return reinterpret_cast<s8*>(reinterpret_cast<u8*>(p) + PER_DATA_HEADER); }
inline const s8* PerDataAxes(const PerData_t* p) {
  return reinterpret_cast<const s8*>(reinterpret_cast<const u8*>(p) + PER_DATA_HEADER);
}

struct PerDriverInitData_t {
  u8 NGCDevice;
};
using PerSeqGenFunc = u32 (*)(u32 device);
struct PerDriverStruct_t {
  u8 (*Init)(u32 device, PerDriverInitData_t data);
  u8 (*Shutdown)(u32 device);
  u8 (*Poll)(u32 device, PerSeqGenFunc seqGen);
  u8 (*GetData)(u32 device, PerData_t* dest);
  u8 (*SendData)(u32 device, const PerData_t* src);
};
struct PerLLInitParm_t {
  void* hWndMain;
  void* hInst;
};
struct PerInitParms_t {
  u32 MaxDevices;
  u32 MaxButtons;
  u32 MaxAxis;
  PerSeqGenFunc SeqGenFunc;
  const PerDriverStruct_t* const* pDriverList;
  PerLLInitParm_t* pLLInitParms;
};
struct PerDriverInfo_t {
  void* pDriverData;
};
struct PerDevSpecs_t {
  u16 Buttons;
  u16 Axis;
};
struct PerDevice_t {
  u32 DeviceNum;
  const PerDriverStruct_t* pDriver;
  PerDriverInfo_t LLInfo;
  u32 Status;
  u32 Type;
  PerDevSpecs_t Specs;
  u32 LastUsed;
  PerData_t* Data;
};

// Module state other parts read.
extern u8 Per_ModuleActive;
extern PerDevice_t* Per_DeviceArray;
extern u32 Per_MaxAxis;
extern u32 Per_MaxButtons;
extern u32 Per_NumDevices;
extern const u8 Per_BtnMask[8];

// Button b of a packet's data area.
inline bool PerDataButton(const PerData_t* p, u32 b) {
  return (reinterpret_cast<const u8*>(p)[PER_DATA_HEADER + Per_MaxAxis + b / 8] & Per_BtnMask[b % 8]) != 0;
}
inline void PerDataSetButton(PerData_t* p, u32 b, bool on) {
  u8& byte = reinterpret_cast<u8*>(p)[PER_DATA_HEADER + Per_MaxAxis + b / 8];
  byte = u8(on ? (byte | Per_BtnMask[b % 8]) : (byte & ~Per_BtnMask[b % 8]));
}

u32 PerInit(const PerInitParms_t* parms);
u32 PerShutdown();
u8 PerIsActive();
u32 PerPollSingleDevice(u32 device);
u32 PerReleaseSingleDevice(u32 device);
u32 PerReleaseDevices();
u32 PerGetDeviceData(u32 device, PerData_t* dest);
u32 PerSendDeviceData(u32 device, const PerData_t* src);
// Packet size minus the header; the whole packet.
u32 PerGetDataSize();
u32 PerSizeofPerDataT();
u32 PerGetNumDevices();
u32 PerGetDeviceStatus(u32 device);
u32 PerGetDeviceTypeT(u32 device);
// The device's own latest packet (null out of range or inactive).
const PerData_t* PerGetDevicePacket(u32 device);
