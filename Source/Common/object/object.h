// Object types and process lists.
#pragma once
#include "platform/types.h"
struct ObjListHdr_t;

// Starts the object module with that many object types.
u32 ObjInit(u32 NumObjTypes);
// Stops the object module.
u32 ObjShutdown();
// A process list; null when there is no room.
ObjListHdr_t* ObjNewList(u32 HeapID, u32 NumNodes, u32 ListType, const void* pInsertFunc, const void* pSearchFunc, u32 NumFuncs, u32 ProcMode, s32 ProcRate);
// Deletes a process list.
void ObjDelList(ObjListHdr_t* pList);
