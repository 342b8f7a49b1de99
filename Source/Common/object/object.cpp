// Object module: the type table and its pools, process lists and their
// processing with tick accounting.
//
// [SECTION] Module and types
// [SECTION] Objects
// [SECTION] Process lists
// [SECTION] Processing
#include "Source/Common/object/object.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/system/sys.h"

u8 _Obj_ModuleActive = 0;
u32 _Obj_NumTypes = 0;
ObjTypeDef_t* _Obj_pTypeList = nullptr;

namespace {

// Every live process list is chained so that deleting an object can take it
// out of the lists that still hold it.
struct ObjListPriv_t {
  ObjListHdr_t Hdr;
  ObjListPriv_t* pPrevList;
  ObjListPriv_t* pNextList;
};
ObjListPriv_t* _Obj_pLists = nullptr;

inline ObjListPriv_t* Priv(ObjListHdr_t* l) { return reinterpret_cast<ObjListPriv_t*>(l); }
inline ObjHdr_t*& Slot(void* pElement) { return *static_cast<ObjHdr_t**>(pElement); }

ObjTypeDef_t* TypeOf(u32 type) {
  if (!_Obj_ModuleActive || type >= _Obj_NumTypes || _Obj_pTypeList[type].ObjSize == 0) return nullptr;
  return &_Obj_pTypeList[type];
}

// Frees one element of a list. The slot is cleared once the element is out of
// the list (a tree still compares it while unlinking) so that a pass in
// progress sees the reference is gone.
void DropElement(ObjListHdr_t* l, void* pElement) {
  DSRemoveListNode(l->pList, pElement);
  Slot(pElement) = nullptr;
  DSDelListNode(l->pList, pElement);
}

// Takes the object out of every list that still holds it.
void LetGoEverywhere(ObjHdr_t* pObj) {
  for (ObjListPriv_t* p = _Obj_pLists; p && pObj->NumLists; p = p->pNextList) {
    for (void* e = DSGetListNode(p->Hdr.pList, DS_LIST_START); e && pObj->NumLists;) {
      void* next = DSNextListNode(p->Hdr.pList, e);
      if (Slot(e) == pObj) {
        DropElement(&p->Hdr, e);
        --pObj->NumLists;
      }
      e = next;
    }
  }
  pObj->NumLists = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Module and types
// ---------------------------------------------------------------------------
u32 ObjInit(u32 NumObjTypes) {
  if (_Obj_ModuleActive) return OBJ_ERROR_OBJACTIVE;
  u32 bytes = NumObjTypes * u32(sizeof(ObjTypeDef_t));
  auto* table = static_cast<ObjTypeDef_t*>(MemHAllocMem(MEM_HEAP_MAIN, bytes ? bytes : 1, 0, 0));
  if (!table) {
    u32 err = SysGetLastError();
    return err ? err : OBJ_ERROR_OBJINACTIVE;
  }
  std::memset(table, 0, bytes);
  _Obj_pTypeList = table;
  _Obj_NumTypes = NumObjTypes;
  _Obj_ModuleActive = 1;
  return 0;
}

u32 ObjShutdown() {
  if (!_Obj_ModuleActive) return OBJ_ERROR_OBJINACTIVE;
  for (u32 t = 0; t < _Obj_NumTypes; ++t) ObjDelType(t);
  MemFree(_Obj_pTypeList);
  _Obj_pTypeList = nullptr;
  _Obj_NumTypes = 0;
  _Obj_ModuleActive = 0;
  return 0;
}

u32 ObjNewType_(u32 ObjType, u32 SizeNodes, u32 NumNodes, ObjNewFunc_t New, ObjDelFunc_t Del) {
  if (!_Obj_ModuleActive) return SysSetLastErrorFunc(OBJ_ERROR_OBJINACTIVE);
  if (ObjType >= _Obj_NumTypes) return SysSetLastErrorFunc(OBJ_ERROR_BADTYPE);
  DSNodeHPriv_t* pool = DSNewNodeHandler(MEM_HEAP_MAIN, NumNodes, SizeNodes, nullptr);
  if (!pool) return SysSetLastErrorFunc(DS_ERROR_OUTOFNODES);
  ObjTypeDef_t& t = _Obj_pTypeList[ObjType];
  t.ObjSize = SizeNodes;
  t.NumObjs = NumNodes;
  t.pNewFunc = New;
  t.pDelFunc = Del;
  t.pNodeHandler = pool;
  return SysSetLastErrorFunc(0);
}

u8 ObjTypeInUse(u32 ObjType) {
  return _Obj_ModuleActive && _Obj_pTypeList && ObjType < _Obj_NumTypes && _Obj_pTypeList[ObjType].ObjSize != 0;
}

u32 ObjDelType(u32 ObjType) {
  ObjTypeDef_t* t = TypeOf(ObjType);
  u32 result = 0;
  if (t) {
    t->ObjSize = 0;
    result = DSDelNodeHandler(t->pNodeHandler);
    t->pNodeHandler = nullptr;
  }
  return SysSetLastErrorFunc(result);
}

// ---------------------------------------------------------------------------
// [SECTION] Objects
// ---------------------------------------------------------------------------
ObjHdr_t* ObjNew(u32 ObjType, u32 ObjSubType, void* pParms) {
  ObjTypeDef_t* t = TypeOf(ObjType);
  if (!t) {
    SysSetLastErrorFunc(OBJ_ERROR_BADTYPE);
    return nullptr;
  }
  auto* obj = static_cast<ObjHdr_t*>(DSNewNode(t->pNodeHandler));
  if (!obj) return nullptr;
  std::memset(obj, 0, t->ObjSize);
  obj->Type = u8(ObjType);
  obj->SubType = u8(ObjSubType);
  obj->SortPriority = 2;
  if (t->pNewFunc) t->pNewFunc(obj, pParms);
  return obj;
}

u32 ObjDel(ObjHdr_t* pObj) {
  if (!pObj) return 0;
  ObjTypeDef_t* t = TypeOf(pObj->Type);
  if (!t) return OBJ_ERROR_BADTYPE;
  if (t->pDelFunc) t->pDelFunc(pObj);
  // A list must never keep a reference to an object back in its pool.
  if (pObj->NumLists) LetGoEverywhere(pObj);
  DSDelNode(t->pNodeHandler, pObj);
  return 0;
}

// ---------------------------------------------------------------------------
// [SECTION] Process lists
// ---------------------------------------------------------------------------
// Ascending SortPriority; with the linked list's rule, newest first among equals.
static s32 _ObjDefaultInsertFunc(void* pExisting, void* pNew) {
  u16 a = Slot(pExisting)->SortPriority;
  u16 b = Slot(pNew)->SortPriority;
  if (a == b) return 0;
  return a < b ? -1 : 1;
}

ObjListHdr_t* ObjNewList(u32 HeapID, u32 NumNodes, u32 ListType, DSInsertFunc_t pInsertFunc,
                         DSSearchFunc_t pSearchFunc, u32 NumFuncs, u32 ProcMode, s32 ProcRate) {
  if (!_Obj_ModuleActive) return nullptr;
  u32 numFuncs = NumFuncs * _Obj_NumTypes;
  u32 bytes = u32(sizeof(ObjListPriv_t)) + numFuncs * u32(sizeof(ObjProcFunc_t));
  auto* p = static_cast<ObjListPriv_t*>(MemHAllocMem(HeapID, bytes, 0, 0));
  if (!p) return nullptr;
  DSListHdr_t* list = DSNewList(HeapID, ListType, NumNodes, u32(sizeof(ObjHdr_t*)),
                                pInsertFunc ? pInsertFunc : _ObjDefaultInsertFunc, nullptr);
  if (!list) {
    MemFree(p);
    return nullptr;
  }
  ObjListHdr_t& l = p->Hdr;
  l.pList = list;
  l.ListType = DSListType_t(ListType);
  l.pInsertFunc = pInsertFunc;
  l.pSearchFunc = pSearchFunc;
  l.ProcMode = ObjProcMode_t(ProcMode);
  l.NumProcFuncs = NumFuncs;
  l.HeapID = HeapID;
  l.ProcRate = ProcRate;
  l.LastTicks = 0;
  l.ProcFuncList = reinterpret_cast<ObjProcFunc_t*>(p + 1);
  for (u32 i = 0; i < numFuncs; ++i) l.ProcFuncList[i] = nullptr;
  p->pPrevList = nullptr;
  p->pNextList = _Obj_pLists;
  if (_Obj_pLists) _Obj_pLists->pPrevList = p;
  _Obj_pLists = p;
  return &l;
}

void ObjSetListObjFunc(ObjListHdr_t* pList, u32 ObjType, u32 FuncType, ObjProcFunc_t pProcFunc) {
  if (ObjType >= _Obj_NumTypes || FuncType >= pList->NumProcFuncs) return;
  pList->ProcFuncList[ObjType * pList->NumProcFuncs + FuncType] = pProcFunc;
}

u32 ObjAddToList(ObjListHdr_t* pList, ObjHdr_t* pObj) {
  void* e = DSNewListNode(pList->pList);
  if (!e) return SysGetLastError();
  Slot(e) = pObj;
  DSAddListNode(pList->pList, e, 0);
  ++pObj->NumLists;
  return 0;
}

u32 ObjRemoveFromList(ObjListHdr_t* pList, ObjHdr_t* pObj) {
  void* found = nullptr;
  if (pList->pSearchFunc) {
    void* key = pObj;  // the search function replaces it with the element
    if (DSSearchList(pList->pList, DS_LIST_START, &key, nullptr, pList->pSearchFunc) == DS_LIST_FOUND &&
        key != pObj && Slot(key) == pObj)
      found = key;
  } else {
    for (void* e = DSGetListNode(pList->pList, DS_LIST_START); e; e = DSNextListNode(pList->pList, e)) {
      if (Slot(e) == pObj) {
        found = e;
        break;
      }
    }
  }
  if (!found) return OBJ_ERROR_NOTINLIST;
  DropElement(pList, found);
  if (pObj->NumLists) --pObj->NumLists;
  return 0;
}

u32 ObjDelFromList(ObjListHdr_t* pList, ObjHdr_t* pObj) {
  u32 removed = ObjRemoveFromList(pList, pObj);
  u32 deleted = ObjDel(pObj);
  return removed ? removed : deleted;
}

void ObjClearList(ObjListHdr_t* pList) {
  for (void* e = DSGetListNode(pList->pList, DS_LIST_START); e;) {
    void* next = DSNextListNode(pList->pList, e);
    ObjHdr_t* obj = Slot(e);
    DropElement(pList, e);
    if (obj && obj->NumLists && --obj->NumLists == 0) ObjDel(obj);
    e = next;
  }
}

void ObjDelList(ObjListHdr_t* pList) {
  if (!pList) return;
  ObjClearList(pList);
  DSDelList(pList->pList);
  ObjListPriv_t* p = Priv(pList);
  if (p->pPrevList)
    p->pPrevList->pNextList = p->pNextList;
  else
    _Obj_pLists = p->pNextList;
  if (p->pNextList) p->pNextList->pPrevList = p->pPrevList;
  MemFree(p);
}

// ---------------------------------------------------------------------------
// [SECTION] Processing
// ---------------------------------------------------------------------------
namespace {

inline ObjProcFunc_t FuncFor(ObjListHdr_t* l, const ObjHdr_t* obj, u32 index) {
  if (obj->Type >= _Obj_NumTypes || index >= l->NumProcFuncs) return nullptr;
  return l->ProcFuncList[obj->Type * l->NumProcFuncs + index];
}

// The next element is taken before an object's functions run, and a function
// is only called while the element still holds the object, so processing
// survives an object taking itself out of the list.
void RunPass(ObjListHdr_t* l, u32 mode, u32 funcIndex, u32 passTicks) {
  DSListHdr_t* list = l->pList;
  auto eachObject = [&](auto&& visit) {
    for (void* e = DSGetListNode(list, DS_LIST_START); e;) {
      void* next = DSNextListNode(list, e);
      visit(e);
      e = next;
    }
  };
  auto call = [&](void* e, u32 index) {
    ObjHdr_t* obj = Slot(e);
    if (!obj) return false;
    if (ObjProcFunc_t f = FuncFor(l, obj, index)) f(obj, s32(passTicks));
    return Slot(e) == obj;
  };
  switch (mode) {
    case OBJ_PROCMODE_OBJSFIRST:
      eachObject([&](void* e) {
        for (u32 i = 0; i < l->NumProcFuncs; ++i)
          if (!call(e, i)) break;
      });
      break;
    case OBJ_PROCMODE_FUNCSFIRST:
      for (u32 i = 0; i < l->NumProcFuncs; ++i) eachObject([&](void* e) { call(e, i); });
      break;
    case OBJ_PROCMODE_SINGLEFUNC: eachObject([&](void* e) { call(e, funcIndex); }); break;
    default: break;
  }
}

}  // namespace

void _ObjProcessList(ObjListHdr_t* l, u32 NumTicks, u32 ProcMode, u32 FuncIndex) {
  u32 pass;
  if (l->ProcRate == -1) {
    pass = NumTicks;
  } else {
    pass = u32(l->ProcRate);
    NumTicks += l->LastTicks;
  }
  if (DSGetListNode(l->pList, DS_LIST_START) == nullptr) return;
  if (pass == 0) {
    // A pass of no ticks would never use the ticks up: run it once.
    RunPass(l, ProcMode, FuncIndex, 0);
    l->LastTicks = 0;
    return;
  }
  while (NumTicks >= pass) {
    NumTicks -= pass;
    RunPass(l, ProcMode, FuncIndex, pass);
  }
  l->LastTicks = NumTicks;
}

void ObjProcessListFunc(ObjListHdr_t* pList, u32 NumTicks, u32 FuncIndex) {
  _ObjProcessList(pList, NumTicks, OBJ_PROCMODE_SINGLEFUNC, FuncIndex);
}

