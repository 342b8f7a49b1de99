// System services: system time in retraces, timers, last-error codes,
// recursive critical sections, semaphores, the reset button and the clock.
#pragma once
#include "Source/Common/date/date.h"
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

// The system module's own codes.
enum : u32 {
  SYS_ERR_ALREADY_ACTIVE = 0x20001,
  SYS_ERR_NOT_ACTIVE = 0x20002,
  SYS_ERR_NO_TIMER = 0x20003,
};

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

// TimerStatus bits.
enum : u16 {
  SYS_TIMERSTATUS_TIMED = 2,
  SYS_TIMERSTATUS_RUNNING = 4,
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

struct SysErrorInfo_t {
  u32 ErrorNum;  // 0x8000FFFF while the node is free
  void* ThreadID;
};
struct SysThreadIndex_t {
  void* ThreadID;
  u32 ThreadIndex;
};
struct SysCallbackInfo_t {
  u16 CallbackVector;
  u16 Priority;
  void (*pCallbackFunction)();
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

// Starts the module; 0x20001 when already active. Records and returns the code.
u32 SysInit(const SysInitParms_t* parms);
// Stops the module; 0x20002 when not active.
u32 SysShutdown();

// System time: retraces since SysInit, from 1 (0 without a system timer).
u32 SysGetSystemTime();
void SysSetSystemTime(u32 time);
void SysIncSystemTime();
// The graphics library's own retrace count.
void SysIncVsyncCounter();
u32 SysGetVsyncCounter();

// Null with 0x20003 when the pool is empty.
SysTimer_t* SysAllocTimer(u32 mode, u32 length);
void SysStartTimer(SysTimer_t* timer);
void SysStopTimer(SysTimer_t* timer);
void SysFreeTimer(SysTimer_t* timer);

// Records a last-error code for the calling thread and returns it.
u32 SysSetLastErrorFunc(u32 errorNum);
// The calling thread's last code, 0 when it has none.
u32 SysGetLastError();

// Recursive per thread: a section entered n times is left after n exits.
void SysInitCriticalSectionFunc(SysCriticalSection_t* cs);
void SysEnterCriticalSectionFunc(SysCriticalSection_t* cs);
void SysExitCriticalSectionFunc(SysCriticalSection_t* cs);
void SysShutdownCriticalSectionFunc(SysCriticalSection_t* cs);
// How many times the calling thread holds the section (0: not held); safe to
// ask from any thread.
s32 SysCriticalSectionDepth(SysCriticalSection_t* cs);
void* SysGetThreadID();

void SysInitSemaphore(void** semaphore);
u32 SysLockSemaphore(void** semaphore);  // returns 1
void SysUnlockSemaphore(void** semaphore);
void SysShutdownSemaphore(void** semaphore);

// Called from every blocking wait: reset check, disc-error check, yield.
void SysReleaseTimeFunc();
// The file layer installs its disc-error check (FileAsyncCheckError) here;
// SysReleaseTimeFunc calls it when set. Returns the one it replaces.
using SysDiscErrorCheckFunc = void (*)();
SysDiscErrorCheckFunc SysSetDiscErrorCheck(SysDiscErrorCheckFunc fn);

// Returns the previous setting.
u32 SysEnableReset(u32 enable);
// Acts on a latched reset request; once per frame and inside blocking waits.
void SysCheckReset();
// Prepares the hardware and restarts the system; does not return.
[[noreturn]] void SysResetSystem(u32 forceMenu);

// Sets the clock from the console's time base.
void SysInitRealTimeClock();
// Advances the clock by one retrace.
void SysUpdateRealTimeClock();
const SysClock_t* SysGetClock();
// Seconds since 1970-01-01 00:00:00 as the clock counts them.
u32 SysGetClockSeconds();
