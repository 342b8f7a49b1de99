// Object module ("OBJECT.LIB"): typed engine objects drawn from per-type
// fixed pools, and process lists: ordered lists of object references with a
// table of processing functions per object type, run with tick accounting.
#pragma once
#include "Source/Common/ds/ds.h"
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

enum ObjErrCode_t : u32 {
  OBJ_ERROR_OBJACTIVE = 0x90001,
  OBJ_ERROR_OBJINACTIVE = 0x90002,
  OBJ_ERROR_BADTYPE = 0x90003,    // the object type is out of range or not registered
  OBJ_ERROR_NOTINLIST = 0x90004,  // the object is not in that list
};

enum ObjProcMode_t : u32 {
  OBJ_PROCMODE_OBJSFIRST = 0,  // each object, all its functions
  OBJ_PROCMODE_FUNCSFIRST = 1,  // each function, all objects
  OBJ_PROCMODE_SINGLEFUNC = 2,  // one function, all objects
  OBJ_PROCMODE_NONE = 3,
  OBJ_PROCMODE_NUMMODES = 4,
};

// The head of every object; the type's own fields follow.
struct ObjHdr_t {
  u8 Type;      // index into the type table
  u8 SubType;
  u8 NumLists;  // process lists holding the object: its reference count
  u8 Flags;
  Vec3_t Pos;
  u16 SortPriority;
  u16 Pad;
};

using ObjNewFunc_t = void (*)(ObjHdr_t* pObj, void* pParms);
using ObjDelFunc_t = void (*)(ObjHdr_t* pObj);
using ObjProcFunc_t = s32 (*)(ObjHdr_t* pObj, s32 NumTicks);

struct ObjTypeDef_t {
  u32 ObjSize;  // 0: type not registered
  u32 NumObjs;
  ObjNewFunc_t pNewFunc;  // after creation, with the caller's parameters
  ObjDelFunc_t pDelFunc;  // before deletion
  DSNodeHPriv_t* pNodeHandler;
};

// A process list. Its elements each hold one object pointer.
struct ObjListHdr_t {
  DSListHdr_t* pList;
  DSListType_t ListType;
  DSInsertFunc_t pInsertFunc;
  DSSearchFunc_t pSearchFunc;
  ObjProcMode_t ProcMode;
  u32 NumProcFuncs;
  u32 HeapID;
  s32 ProcRate;    // ticks per processing pass; -1: one pass per call
  u32 LastTicks;   // ticks carried to the next call
  ObjProcFunc_t* ProcFuncList;  // [type * NumProcFuncs + function index]
};

extern u8 _Obj_ModuleActive;
extern u32 _Obj_NumTypes;
extern ObjTypeDef_t* _Obj_pTypeList;

// Allocates the type table (heap 1). OBJ_ERROR_OBJACTIVE when active; the last
// error (or OBJ_ERROR_OBJINACTIVE) when the table cannot be had.
u32 ObjInit(u32 NumObjTypes);
// Deletes every type and frees the table; OBJ_ERROR_OBJINACTIVE when inactive.
u32 ObjShutdown();
// Registers a type with a pool of NumNodes objects of SizeNodes bytes on heap
// 1. Returns 0 or the error (recorded as the last error); a type whose pool
// cannot be had stays unregistered.
u32 ObjNewType_(u32 ObjType, u32 SizeNodes, u32 NumNodes, ObjNewFunc_t New, ObjDelFunc_t Del);
// Whether a type is registered now: a second registration would replace the
// owner's pool, so shared types are asked first.
u8 ObjTypeInUse(u32 ObjType);
// Unregisters a type and frees its pool; result recorded and returned.
u32 ObjDelType(u32 ObjType);
// A zeroed object of the type with priority 2, passed to the type's new
// function; null when the pool is empty (last error DS_ERROR_OUTOFNODES) or
// the type is not registered (last error OBJ_ERROR_BADTYPE).
ObjHdr_t* ObjNew(u32 ObjType, u32 ObjSubType, void* pParms);
// Calls the type's delete function and returns the object to its pool,
// whatever its reference count; any process list still holding it lets go
// of it first.
u32 ObjDel(ObjHdr_t* pObj);

// A process list of NumNodes references (ordered by pInsertFunc, by ascending
// SortPriority when none) with NumFuncs functions per type, all unset; null
// when the module is inactive or there is no room.
ObjListHdr_t* ObjNewList(u32 HeapID, u32 NumNodes, u32 ListType, DSInsertFunc_t pInsertFunc,
                         DSSearchFunc_t pSearchFunc, u32 NumFuncs, u32 ProcMode, s32 ProcRate);
void ObjSetListObjFunc(ObjListHdr_t* pList, u32 ObjType, u32 FuncType, ObjProcFunc_t pProcFunc);
// Adds a reference (no duplicate filter); the last error when the list is full.
u32 ObjAddToList(ObjListHdr_t* pList, ObjHdr_t* pObj);
// Drops the list's reference to the object, which is not deleted;
// OBJ_ERROR_NOTINLIST when the list does not hold it.
u32 ObjRemoveFromList(ObjListHdr_t* pList, ObjHdr_t* pObj);
// ObjRemoveFromList, then ObjDel.
u32 ObjDelFromList(ObjListHdr_t* pList, ObjHdr_t* pObj);
// Drops every reference; objects no other list holds are deleted.
void ObjClearList(ObjListHdr_t* pList);
// ObjClearList, then deletes the list.
void ObjDelList(ObjListHdr_t* pList);
// Runs function FuncIndex over every object, in passes of the list's rate.
void ObjProcessListFunc(ObjListHdr_t* pList, u32 NumTicks, u32 FuncIndex);
// The processing behind ObjProcessListFunc, in any of the processing orders:
// passes of the list's rate (or one pass of NumTicks for rate -1).
void _ObjProcessList(ObjListHdr_t* pList, u32 NumTicks, u32 ProcMode, u32 FuncIndex);
