// Console interrupt handlers (retrace, disc and aux-RAM completions, audio
// frames, wheel sampling, card detach) run on one dispatcher thread while
// holding the process-wide interrupt lock (see os.h, OSDisableInterrupts).
//
// Time model
//   Events are handlers scheduled at a time base value (OSGetTime ticks).
//   They fire in (time, scheduling order) order.
//   Real clock: the dispatcher sleeps until the wall clock reaches an event.
//   Virtual clock: a baton passes between the game threads (main, disc
//   completion, audio driver, any OSCreateThread thread); only its holder
//   runs. A thread gives the baton away only when it blocks (semaphore,
//   contended mutex, join, retrace or device wait, yield) or when it wakes a
//   thread of higher priority. Events already due fire first at each hand-
//   over; then the ready thread of highest priority (first parked first among
//   equals) runs; when none is ready the clock jumps to the next event. A
//   yield waits for the next batch of events. So the order of everything is a
//   function of the program and its script alone.
//   Handlers must not block.
#pragma once
#include "platform/types.h"

using PlatInterruptHandler = void (*)(void* arg);
using PlatEventId = u64;

// Queues a handler to run on the interrupt dispatcher as soon as possible.
void PlatRaiseInterrupt(PlatInterruptHandler handler, void* arg);
// Schedules a handler at an absolute time base value, or after a delay in
// ticks. Returns an id for PlatCancelInterrupt (never 0).
PlatEventId PlatScheduleInterrupt(s64 when, PlatInterruptHandler handler, void* arg);
PlatEventId PlatScheduleInterruptIn(s64 delayTicks, PlatInterruptHandler handler, void* arg);
// Drops a pending event; false when it already ran or is unknown.
bool PlatCancelInterrupt(PlatEventId id);

// Virtual clock, inside a handler: runs handler(arg) once the events due now
// have all run, before any game thread takes the baton, in the interrupt
// context (it must not block). That is where a thread of the highest
// priority woken by the batch would do the same work, without the hand-over
// to it and back. False (nothing queued) under the real clock or outside a
// handler.
bool PlatRunAfterInterrupts(PlatInterruptHandler handler, void* arg);

// Device wait: blocks the calling game thread until pred(ctx) holds. The
// predicate is evaluated under the scheduler's lock; whoever changes what it
// reads from a handler calls PlatNotifyWaiters afterwards.
void PlatBlockUntil(bool (*pred)(void* ctx), void* ctx);
void PlatNotifyWaiters();

// Waits on a game thread until every handler raised before the call has run
// (device callbacks that a test must see before it goes on). Does nothing
// inside a handler.
void PlatDrainInterrupts();

// Host work the virtual clock must finish before it moves (disc reads): when
// no game thread is ready and no event is due, the scheduler calls fn before
// it advances the clock; fn does one piece of the work and returns true with
// the completion handler it wants run now, or false when nothing is left.
// It runs without the scheduler's lock and must not block on game threads.
using PlatIdleWork = bool (*)(PlatInterruptHandler* handler, void** arg);
void PlatSetIdleWork(PlatIdleWork fn);

// True on the dispatcher thread (inside a handler).
bool PlatInInterrupt();

// Stops the dispatcher, drops pending events and returns the platform (clock
// mode, OS state, video, script) to its start state. Tests call it between
// runs; no game thread other than the caller may exist.
void PlatReset();
