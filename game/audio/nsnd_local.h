// Shared inside race audio: its trace and its random stream.
#pragma once
#include "platform/types.h"

// One trace entry: the call and its arguments as text (nothing without a
// trace function, NSndSetTrace).
void NSndTracef(const char* call, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
inline void NSndTracef(const char* call) { NSndTracef(call, "%s", ""); }
u8 NSndTraceOn();
// Race audio's own random stream (made at NSndInit; null before).
void* NSndGetRandomStream();
// 0..n-1 from that stream (0 when n < 1 or before NSndInit).
s32 NSndRand32(s32 n);
