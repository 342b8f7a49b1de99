// Resource manager: resource files, the quick-load index, the file cache and tracking labels.
#pragma once
#include "platform/types.h"
struct ResFileT;

// Starts the resource manager.
u32 ResInit(u32 maxOpenFiles);
// Stops the resource manager.
u32 ResShutdown();
// Starts the quick-load index service.
u32 ResQuickloadInit(u32 maxIndexes);
// Stops the quick-load index service.
u32 ResQuickloadShutdown();
// Opens a quick-load index on a device.
u32 ResQuickloadOpenDevice(const char* pName, s32 device);
// Closes a quick-load index.
u32 ResQuickloadClose(const char* pName);
// Marks a point in the load tracker.
void ResTrackLabel(const char* pLabel);
// Heap flags for resource allocations; returns the previous flags.
u32 ResSetMemAllocFlags(u32 flags);
// Loads a resource; null on failure.
void* ResLoad(ResFileT* pFile, u32 index, u32 heap);
// Unloads a resource.
void ResUnLoad(ResFileT* pFile, u32 index);
// 1 when the resource is loaded.
u32 ResIsLoaded(ResFileT* pFile, u32 index);
