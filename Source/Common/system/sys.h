// System services: system time in retraces, timers, last-error codes,
// recursive critical sections, semaphores, the reset button and the clock.
#pragma once
#include "platform/types.h"

// Module ids for last-error codes (id * 65536 + number; 1 = already active,
// 2 = not active).
enum : u32 {
  SYS_MODULE_MEMORY = 1,
  SYS_MODULE_SYSTEM = 2,
  SYS_MODULE_DS = 3,
  SYS_MODULE_MATHS = 4,
  SYS_MODULE_MATRIX = 5,
  SYS_MODULE_VIEWPORT = 8,
  SYS_MODULE_OBJECT = 9,
  SYS_MODULE_FILE = 0xA,
  SYS_MODULE_CAMERA = 0xB,
  SYS_MODULE_GLIB = 0xE,
  SYS_MODULE_RESOURCE = 0xF,
  SYS_MODULE_TEXTURE = 0x10,
  SYS_MODULE_FONT = 0x11,
  SYS_MODULE_ANIM = 0x14,
  SYS_MODULE_GCMP = 0x15,
  SYS_MODULE_SORT = 0x17,
  SYS_MODULE_PERIPHERAL = 0x18,
  SYS_MODULE_RENDERCONTEXT = 0x1A,
  SYS_MODULE_ANIMSEQ = 0x1D,
  SYS_MODULE_CURVE = 0x1E,
};
inline constexpr u32 SysErrCode(u32 module, u32 number) { return module * 65536u + number; }

struct SysLLInitParms_t {
  u32 Pad1;
};
struct SysInitParms_t {
  u8 NumTimers;
  u8 NumCallbacks;
  u8 NumThreads;
  u8 Pad2;
  SysLLInitParms_t LLSystemInfo;
};

enum SysTimerMode_e : u32 {
  SYS_TIMERMODES_COUNTER = 0,
  SYS_TIMERMODES_TIMED = 1,
  SYS_TIMERMODES_TIMEDREPEAT = 2,
};
enum SysTimerLength_e : u32 {
  SYS_TIMERLENGTH_NANOSECOND = 0,
  SYS_TIMERLENGTH_MILLISECOND = 1,
  SYS_TIMERLENGTH_MICROSECOND = 2,
  SYS_TIMERLENGTH_SIXTIETHSOFASECOND = 3,
};

struct SysLLTimer_t {
  u32 TimerID;
  u32 SystemTime;
};
struct SysTimer_t {
  u32 TimerMode;
  u32 TimerLength;
  u32 CurrentCount;
  u16 TimerStatus;
  u16 Pad1;
  void (*CallbackFunction)(SysTimer_t*, void*);
  void* pUserData;
  u32 CallbackTime;
  SysLLTimer_t LLTimerInfo;
};

struct SysCriticalSection_t {
  void* Mutex;
  void* ThreadId;
  s32 Count;
};

struct SysClock_t {
  u8 Second;
  u8 Minute;
  u8 Hour;
  u8 Day;
  u8 Month;
  u16 Year;
  u32 Hundredths;
};

u32 SysInit(const SysInitParms_t* parms);
u32 SysShutdown();

u32 SysGetSystemTime();
void SysSetSystemTime(u32 time);
void SysIncSystemTime();
void SysIncVsyncCounter();
u32 SysGetVsyncCounter();

SysTimer_t* SysAllocTimer(u32 mode, u32 length);
void SysStartTimer(SysTimer_t* timer);
void SysStopTimer(SysTimer_t* timer);
void SysFreeTimer(SysTimer_t* timer);

u32 SysSetLastErrorFunc(u32 errorNum);
u32 SysGetLastError();

void SysInitCriticalSectionFunc(SysCriticalSection_t* cs);
void SysEnterCriticalSectionFunc(SysCriticalSection_t* cs);
void SysExitCriticalSectionFunc(SysCriticalSection_t* cs);
void SysShutdownCriticalSectionFunc(SysCriticalSection_t* cs);
void* SysGetThreadID();

void SysInitSemaphore(void** semaphore);
u32 SysLockSemaphore(void** semaphore);
void SysUnlockSemaphore(void** semaphore);
void SysShutdownSemaphore(void** semaphore);

// Called from every blocking wait: reset check, disc-error check, yield.
void SysReleaseTimeFunc();

u32 SysEnableReset(u32 enable);
void SysCheckReset();
void SysResetSystem(u32 forceMenu);

void SysInitRealTimeClock();
void SysUpdateRealTimeClock();
const SysClock_t* SysGetClock();

u32 DateIsYearLeap(u32 year);
u32 DateGetNumDaysInYear(u32 year);
u32 DateGetNumDaysInMonth(u32 month, u32 year);
