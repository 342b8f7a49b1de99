// The collector: mark and sweep over the collectable values (objects,
// functions, prototypes, frames, instance handles ...), which reference
// counting alone cannot free when they form cycles.
//
// Every collectable value is allocated with a link block of two pointers in
// front of it and sits in one list. Roots are the values with a GC-root count
// and the registered trace objects. A collection marks what the roots reach
// (with an explicit stack, so long chains cannot exhaust the native stack)
// and deletes every unmarked value whatever its count; at shutdown it deletes
// every collectable value.
#pragma once
#include <cstddef>

#include "ui/runtime/IvoxValue.h"

struct IvoxGCLink {
  IvoxValue* previous;
  IvoxValue* next;
};

namespace IvoxGC {
struct RegisteredTraceObject {
  void* object;
  int (*count)(void* object);
  IvoxValue* (*get)(void* object, int index);
};
constexpr int kMaxTraceObjects = 16;

extern IvoxValue* sFirstIvoxValue;
extern RegisteredTraceObject sTraceObjects[kMaxTraceObjects];
extern s32 sNextTraceObject;
// Set while a sweep deletes values: no script runs then.
extern bool sSweeping;

// Forgets the trace registrations; the list is empty at start and after
// every shutdown.
void Initialize();
void Shutdown();

void AddGCIvoxValue(IvoxValue* v);
// Removing a value that is not in the list leaves the list as it is.
void RemoveGCIvoxValue(IvoxValue* v);
IvoxGCLink* GetGCLinkedList(IvoxValue* v);
IvoxValue* GetNextGCIvoxValue(IvoxValue* v);
int IsValueGarbageCollected(const IvoxValue* v);
IvoxValue* GetAsGCPointer(IvoxValue* v);
// A native structure that keeps values alive; more than 16 are refused and
// reported.
void RegisterTraceObject(void* object, int (*count)(void*), IvoxValue* (*get)(void*, int));

// One collection; with shutdown set every collectable value goes.
void GarbageCollection(bool shutdown);
void GarbageCollectionInBetween(bool shutdown);
// The mark phase from one value and from one trace object.
void RecursiveMark(IvoxValue* v);
void RecursiveMark(RegisteredTraceObject* t);

// Values in the list (tests and checks).
int CountValues();

// The memory of a collectable value: size bytes past a link block, linked
// into the list; Free unlinks and returns the whole block with its size.
void* Allocate(std::size_t size);
void Free(void* value, std::size_t size);
}  // namespace IvoxGC

// Gives a collectable class the allocation with the link block.
#define IVOX_GC_ALLOCATED                                                               \
  static void* operator new(std::size_t size) { return IvoxGC::Allocate(size); }       \
  static void operator delete(void* p, std::size_t size) { IvoxGC::Free(p, size); }

extern s32 gbGarbageCollectThisFrame;
