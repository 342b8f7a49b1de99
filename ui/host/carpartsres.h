// Car-parts resources: the resources of resource file 0 loaded on demand and
// counted by reference, for the front end's custom-car textures.
#pragma once
#include "Source/Common/Resource/resman.h"
#include "platform/types.h"

// CarPartsResMgrInit() and CarPartsResMgrShutdown() are declared in ui/host/uiservices.h.
// Takes a reference; the first loads the resource. Null (nothing counted) for a file other than
// 0, an id past the file's count or a manager not started.
void* CarPartsResMgrLoad(ResManFileT file, u32 id, u32 flags);
// Drops a reference; the last unloads the resource (the slot keeps its pointer).
void CarPartsResMgrUnLoad(ResManFileT file, u32 id);
u8 CarPartsResMgrIsInitialized();
// The number of resources and a slot's reference count (0 past the count), for tests.
u32 CarPartsResMgrCount();
u32 CarPartsResMgrRefCount(u32 id);
