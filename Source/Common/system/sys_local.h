// System module state shared with its console layer (Source/NGC/system).
#pragma once
#include <atomic>
#include <vector>

#include "Source/Common/system/sys.h"

struct SysState_t {
  u8 Active = 0;
  // Timer pool: NumTimers nodes, free ones listed in FreeTimers.
  std::vector<SysTimer_t> TimerNodes;
  std::vector<SysTimer_t*> FreeTimers;
  std::atomic<SysTimer_t*> SystemTimer{nullptr};
  std::vector<SysCallbackInfo_t> Callbacks;  // NumCallbacks + 4 nodes
  std::vector<SysThreadIndex_t> ThreadIndex;
  std::vector<SysErrorInfo_t> Errors;  // used when NumThreads > 1
  std::atomic<bool> UseErrorList{false};
  std::atomic<u32> LastError{0};
  std::atomic<u32> VsyncCounter{0};
  void* MainThread = nullptr;
  SysCriticalSection_t CritSec{};
  // Clock, changed with interrupts disabled.
  SysClock_t Clock{};
  u32 ClockTicks = 0;
  u32 ClockSeconds = 0;
  // Reset: the enable switch, the delayed-reset latch, the button-hit latch.
  std::atomic<u8> ResetEnable{0};
  std::atomic<u8> ResetDelayed{0};
  std::atomic<u8> ResetButtonHit{0};
  std::atomic<SysDiscErrorCheckFunc> DiscErrorCheck{nullptr};
};
extern SysState_t _Sys;
