// Vector-UI runtime internals shared by its files.
#pragma once
#include "ui/runtime/ivox.h"

// Stops the program with a message: the runtime cannot go on (a host that
// gave no memory, a block outside the console map).
[[noreturn]] void IvoxFatal(const char* what, ...) __attribute__((format(printf, 1, 2)));

// Host memory through a table: every block must be non-null and lie in the
// low console map, so that 32-bit fields can point at it.
void* IvoxHostAlloc(const IvoxUserFunctions* table, u32 size);
inline void* IvoxMemAlloc(u32 size) { return IvoxHostAlloc(&gIvoxFuncs, size); }
void IvoxMemFree(void* block);
void IvoxMemFreeSize(void* block, u32 size);

// One report line through pfnDebugPrint, when the host gives one.
void IvoxReport(const char* format, ...) __attribute__((format(printf, 1, 2)));

extern s32 bInitialized;
// How many file records the last update pinned.
int IvoxLastUpdatePins();
extern u32 gnCurTick;
extern s32 gbBackgroundColorSet;
extern s32 gbSavedInputsEnabled;
extern s32 gbGarbageCollectThisFrame;

// The frame clock: runs every whole frame of `duration` ms (at least 1) that
// fits into ms plus *remainder; with oneFrame set, at most one. runFrame
// returns false when the clock movie went away, which drops the remainder.
// Returns the number of frames run.
template <class F>
u32 IvoxRunFrames(u32* remainder, u32 ms, u32 duration, bool oneFrame, F&& runFrame) {
  if (duration == 0) duration = 1;
  u64 acc = u64(ms) + *remainder;
  u32 frames = 0;
  while (acc >= duration) {
    acc -= duration;
    ++frames;
    if (!runFrame(duration)) {
      *remainder = 0;
      return frames;
    }
    if (oneFrame) break;
  }
  *remainder = acc > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(acc);
  return frames;
}

// The frame clock of the clock movie; 1 when it ran a frame.
int IvoxTickClock(unsigned int ms);

// Puts the script random numbers back to their never-seeded state, as at
// program start (tests).
void IvoxRandForgetSeed();
