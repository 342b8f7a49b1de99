// Input contexts: one channel per controller with its event vectors, update
// function, context (slot -> message rules) and message function.
#pragma once
#include "platform/types.h"

inline constexpr u32 CON_ERR_ACTIVE = 0x1A0001;
inline constexpr u32 CON_ERR_NOT_ACTIVE = 0x1A0002;
inline constexpr u32 CON_ERR_ARG = 0x1A0003;

// Context entry send rules.
inline constexpr u16 CON_DIGITAL = 0x0001;
inline constexpr u16 CON_NONZERO = 0x0002;
inline constexpr u16 CON_ZERO = 0x0004;
inline constexpr u16 CON_CHANGE = 0x0008;
inline constexpr u16 CON_NO_NEGATIVE = 0x0010;
inline constexpr u16 CON_NO_POSITIVE = 0x0020;
inline constexpr u16 CON_END = 0x8000;

// Channel flags.
inline constexpr u32 CON_CHANNEL_ACTIVE = 0x0001;
inline constexpr u32 CON_CHANNEL_LOCKED = 0x0100;

struct ConElement_t {
  u32 MsgNum;
  u16 Flags;
  u16 RCmnd;
  f32 DeadZone;
  f32 Scale;
  f32 InvDeadZone;
};

using ConMsgFunc = void (*)(u32 channel, u32 message, f32 value);
using ConUpdateFunc = void (*)(u32 channel, f32* previous, f32* current);

struct ConChannel_t {
  u32 Flags;
  u32 DeviceNum;
  ConElement_t* pContext;
  ConMsgFunc MsgFunc;
  ConUpdateFunc UpdateFunc;
  f32* pCurrentData;
  f32* pLastData;
};

enum ConInfoT : u32 {
  CON_INFO_DEVICE = 0,
  CON_INFO_MSGFUNC = 1,
  CON_INFO_UPDATEFUNC = 2,
  CON_INFO_CONTEXT = 3,
  CON_INFO_STATE = 4,
  CON_INFO_LOCKED = 5,
};
inline constexpr u32 CON_ALL_CHANNELS = 0xFFFFFFFFu;

u32 ConInit(u32 numChannels, u32 numEvents);
u32 ConShutdown();
u32 ConSetChannelInfo(u32 channel, u32 attribute, uintptr_t value);
uintptr_t ConGetChannelInfo(u32 channel, u32 attribute);
u32 ConUpdateChannel(u32 channel);
u32 ConProcessChannel(u32 channel);
// A channel's current vector (null out of range), for tests and hints.
const f32* ConGetChannelData(u32 channel);
