// The UI's typed library table: entries on resource files with per-item
// reference counts, preloads and background loads, and the per-type steps
// (texture nodes, fonts, video instances).
#include "ui/host/uiglibrary.h"

#include <cstring>
#include <new>

#include "Source/Common/Font/font.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "platform/cache.h"
#include "ui/host/fenra.h"

namespace {
constexpr s32 kDefaultDevice = 44;
constexpr s32 kAsyncPriority = 100;
constexpr u32 kWholeFileAlignment = 128;

// The slots only point at tables owned elsewhere; UIGLibraryShutdown clears each slot that holds
// the table it frees.
UIGLibraryInfo_t* g_global[UIGLIBRARY_GLOBAL_COUNT] = {};

// Strips the RAM-reference bit, which says where the file comes from and not what kind of library
// it is. Code that chooses a per-type step goes through here.
u32 TypeOf(const UIGLibraryEntry_t* e) { return e->eType & ~UIGLIBRARY_RAMREFERENCE; }
bool SelfManaged(const UIGLibraryEntry_t* e) { return (TypeOf(e) & UIGLIBRARY_SELFMANAGED) != 0; }

// The memory comes back raw and each item holds an atomic, so every item is constructed in place.
// Zero items and a failed allocation both give null, and callers must then keep nItems at 0.
UIGLibraryItem_t* NewItems(u32 n) {
  if (!n) return nullptr;
  auto* items = static_cast<UIGLibraryItem_t*>(MemAllocMem(u32(sizeof(UIGLibraryItem_t) * n), 0, 0));
  if (!items) return nullptr;
  for (u32 i = 0; i < n; ++i) new (&items[i]) UIGLibraryItem_t{0, {0}, 0, nullptr};
  return items;
}

// Item counts are 16-bit signed: a larger file keeps its first 32767.
s16 ItemCount(u32 n) { return s16(n > 0x7FFFu ? 0x7FFFu : n); }

// Frees only the item records. Objects behind pData must be unloaded first, since their pointers
// are lost here. Zeroing nItems makes later range loops over the entry do nothing.
void FreeItems(UIGLibraryEntry_t* e) {
  if (e->pItems) {
    for (s32 i = 0; i < e->nItems; ++i) e->pItems[i].~UIGLibraryItem_t();
    MemFree(e->pItems);
  }
  e->pItems = nullptr;
  e->nItems = 0;
}

// Accepts a null entry, so callers can pass the result of UIGLibraryEntry straight in and test
// once.
UIGLibraryItem_t* ItemOf(UIGLibraryEntry_t* e, s32 iItem) {
  if (!e || !e->pItems || iItem < 0 || iItem >= e->nItems) return nullptr;
  return &e->pItems[iItem];
}

// The disc read finished: only the flag changes here; the main thread
// builds the item's object when it next asks for it.
void AsyncDone(ResFileT*, u32 index, void*, u32, void* user) {
  // The user pointer is the entry and not the item, so a completion that finds the items already
  // freed sees a null pItems and an nItems of 0 and changes nothing.
  auto* e = static_cast<UIGLibraryEntry_t*>(user);
  if (e && e->pItems && index < u32(e->nItems)) e->pItems[index].AsycnInProgress.store(0);
}

void InitType(UIGLibraryInfo_t* t, s32 iLib) {
  const u32 type = TypeOf(&t->pEntries[iLib]);
  if (type & UIGLIBRARY_FMV) UIGFmvInit(t, iLib);
  else if (type & UIGLIBRARY_FONT) UIGFontCreateFontLibrary(t, iLib);
}

void ShutdownType(UIGLibraryInfo_t* t, s32 iLib) {
  const u32 type = TypeOf(&t->pEntries[iLib]);
  if (type & UIGLIBRARY_FMV) UIGFmvShutdown(t, iLib);
  else if (type & UIGLIBRARY_FONT) UIGFontDestroyFontLibrary(t, iLib);
}

// Turns loaded file data into the item's object. Data is null for self-managed libraries, which
// build from their own file. The texture, font and raw steps leave an existing pData alone, so
// further references share one object.
void LoadType(UIGLibraryInfo_t* t, s32 iLib, s32 iItem, void* data) {
  UIGLibraryEntry_t* e = &t->pEntries[iLib];
  UIGLibraryItem_t& it = e->pItems[iItem];
  const u32 type = TypeOf(e);
  if (type & UIGLIBRARY_TEXTURE) UIGTexNodeLoad(t, iLib, iItem, data);
  else if (type & UIGLIBRARY_FONT) UIGFontCreateFont(t, iLib, iItem, data);
  else if (type & UIGLIBRARY_FMV) UIGFmvAddInstance(t, iLib, iItem);
  else if (!it.pData) it.pData = data;  // raw data is its own object
  // With UNLOADCOPY the file data is dropped once the object has been built from it. Raw data is
  // excluded because pData points at that very memory, and a preload reference keeps the data for
  // later loads.
  if ((type & UIGLIBRARY_UNLOADCOPY) && !(type & UIGLIBRARY_SELFMANAGED) && !(type & UIGLIBRARY_RAWDATA) &&
      e->ResFile && ResIsLoaded(e->ResFile, u32(iItem)) && it.iPreLoadedRefs == 0)
    ResUnLoad(e->ResFile, u32(iItem));
}

// For raw data only the pointer is dropped here; the memory itself goes in UnloadRaw or Close.
void UnloadType(UIGLibraryInfo_t* t, s32 iLib, s32 iItem) {
  UIGLibraryEntry_t* e = &t->pEntries[iLib];
  const u32 type = TypeOf(e);
  if (type & UIGLIBRARY_TEXTURE) UIGTexNodeUnLoad(t, iLib, iItem);
  else if (type & UIGLIBRARY_FONT) UIGFontDestroyFont(t, iLib, iItem);
  else if (type & UIGLIBRARY_FMV) UIGFmvDeleteInstance(t, iLib, iItem);
  else e->pItems[iItem].pData = nullptr;
}

// A preloaded item keeps its file data even with no references left, so the next load finds it in
// memory.
void UnloadRaw(UIGLibraryEntry_t* e, s32 iItem) {
  if (SelfManaged(e) || !e->ResFile) return;
  if (e->pItems[iItem].iPreLoadedRefs == 0 && ResIsLoaded(e->ResFile, u32(iItem))) ResUnLoad(e->ResFile, u32(iItem));
}

// Opens a library on first use. iRefs works as an open flag of 0 or 1 here, not as a count: item
// references are counted in the items, and repeated calls return at once.
bool Open(UIGLibraryInfo_t* t, s32 iLib) {
  UIGLibraryEntry_t* e = &t->pEntries[iLib];
  if (e->iRefs) return true;
  if (!SelfManaged(e)) {
    if (e->eType & UIGLIBRARY_RAMREFERENCE) {
      // A RAM reference needs its RAM-based entry bound to a file beforehand. For example,
      // RamBasedIndex 1 with Item 5 opens resource 5 of RAM entry 1's file, on that entry's two
      // heaps and not on this entry's own.
      UIGLibraryEntry_t* ram = e->RamBasedIndex < t->uiMaxRamBased ? &t->pRamEntries[e->RamBasedIndex] : nullptr;
      if (!ram || !ram->ResFile || e->Item >= ResGetNumResources(ram->ResFile)) {
        FenraReport("library %d: RAM-based file %u resource %u is not there", int(iLib), unsigned(e->RamBasedIndex),
                    unsigned(e->Item));
        return false;
      }
      e->ResFile = ResOpenRam(ram->ResFile, e->Item, ram->HeapID, ram->AltHeapID);
    } else {
      e->ResFile = ResOpenDevice(e->Name, kDefaultDevice);
    }
    if (!e->ResFile) {
      FenraReport("library %d: %s cannot be opened", int(iLib), e->Name[0] ? e->Name : "(RAM file)");
      return false;
    }
    e->nItems = ItemCount(ResGetNumResources(e->ResFile));
    e->pItems = NewItems(u32(e->nItems));
    // When the item records cannot be allocated the library still opens, but with no items, so
    // single-item loads are refused by the range check.
    if (e->nItems && !e->pItems) e->nItems = 0;
    e->iRefs = 1;
  }
  // For self-managed types this step sets iRefs itself, through UIGLibrarySelfManagedInit. If a
  // font file cannot be opened iRefs stays 0, and the return below reports the failure.
  InitType(t, iLib);
  return e->iRefs != 0;
}

// Expects the items' objects to be unloaded already. Resources are released while the file is open
// and nItems is still known, and the type's shutdown runs before pData is cleared because fonts
// keep their file there. Name and type stay, so Open can open the library again.
void Close(UIGLibraryInfo_t* t, s32 iLib) {
  UIGLibraryEntry_t* e = &t->pEntries[iLib];
  if (!SelfManaged(e) && e->ResFile)
    for (s32 i = 0; i < e->nItems; ++i)
      if (ResIsLoaded(e->ResFile, u32(i))) ResUnLoad(e->ResFile, u32(i));
  ShutdownType(t, iLib);
  if (e->ResFile) ResClose(e->ResFile);
  e->ResFile = nullptr;
  FreeItems(e);
  e->pData = nullptr;
  e->iRefs = 0;
}

// Overwrites only the settings. The old file, items and iRefs are not touched, so ReleaseEntry
// must run first, and the caller fills in the name or the RAM reference afterwards.
void SetEntry(UIGLibraryEntry_t* e, u32 heapID, s32 vramHeapID, u32 eType) {
  e->HeapID = heapID;
  e->AltHeapID = 0;
  e->VramHeapID = vramHeapID;
  e->eType = eType;
  e->pData = nullptr;
}

// Preloading opens the library by itself, so PREOPEN matters only for a library that should be
// open with nothing loaded.
void AfterSet(UIGLibraryInfo_t* t, s32 iLib) {
  const u32 type = t->pEntries[iLib].eType;
  if (type & UIGLIBRARY_PREOPEN) Open(t, iLib);
  if (type & UIGLIBRARY_PRELOAD) UIGLibraryPreloadItem(t, iLib, -1);
}

// Releases an entry that is being set again, so nothing of the old file stays.
void ReleaseEntry(UIGLibraryInfo_t* t, s32 iLib) {
  if (t->pEntries[iLib].eType) UIGLibraryUnLoadItem(t, iLib, -2);
  // The unload above returns early for a library without item records, so one that is open but
  // empty is closed here.
  if (t->pEntries[iLib].iRefs) Close(t, iLib);
}
}  // namespace

// ---------------------------------------------------------------------------
// Table
// ---------------------------------------------------------------------------
UIGLibraryInfo_t* UIGLibraryInit(const UIGLibrariesInitParms_t* p) {
  // Both counts must fit the table's 16-bit fields.
  if (!p || p->uiMaxLibrary > 0xFFFFu || p->uiMaxRamBased > 0xFFFFu) return nullptr;
  const u32 n = p->uiMaxLibrary + p->uiMaxRamBased;
  // The table is a single block: header, then RAM-based entries, then library entries. With 2
  // RAM-based and 10 library entries, n is 12, pRamEntries starts at entry 0 and pEntries at entry
  // 2. One MemFree releases it all.
  const u32 bytes = u32(sizeof(UIGLibraryInfo_t) + sizeof(UIGLibraryEntry_t) * n);
  auto* block = static_cast<u8*>(MemHAllocMem(p->HeapID, bytes, 0, 0));
  if (!block) return nullptr;
  // An all-zero entry is the unset state: type 0 makes loads answer null, and iRefs 0 means
  // closed.
  std::memset(block, 0, bytes);
  auto* t = reinterpret_cast<UIGLibraryInfo_t*>(block);
  auto* entries = reinterpret_cast<UIGLibraryEntry_t*>(block + sizeof(UIGLibraryInfo_t));
  t->uiMaxLibrary = u16(p->uiMaxLibrary);
  t->uiMaxRamBased = u16(p->uiMaxRamBased);
  t->pRamEntries = p->uiMaxRamBased ? entries : nullptr;
  t->pEntries = entries + p->uiMaxRamBased;
  return t;
}

void UIGLibraryShutdown(UIGLibraryInfo_t* t) {
  if (!t) return;
  // Libraries go before the RAM-based files, because a RAM reference is opened inside one of those
  // files.
  for (s32 i = 0; i < t->uiMaxLibrary; ++i) {
    UIGLibraryUnLoadItem(t, i, -2);
    // Catches a library that is open without item records, which the unload above skips.
    if (t->pEntries[i].iRefs) Close(t, i);
  }
  for (u32 i = 0; i < t->uiMaxRamBased; ++i) {
    UIGLibraryEntry_t& r = t->pRamEntries[i];
    if (r.ResFile) ResClose(r.ResFile);
    r = UIGLibraryEntry_t{};
  }
  for (auto& g : g_global)
    if (g == t) g = nullptr;
  *t = UIGLibraryInfo_t{};
  MemFree(t);
}

void UIGLibrarySetGlobal(s32 slot, UIGLibraryInfo_t* t) {
  if (slot >= 0 && slot < UIGLIBRARY_GLOBAL_COUNT) g_global[slot] = t;
}
UIGLibraryInfo_t* UIGLibraryGetGlobal(s32 slot) {
  return slot >= 0 && slot < UIGLIBRARY_GLOBAL_COUNT ? g_global[slot] : nullptr;
}

// The common range check for library numbers. The setters, loads and queries below go through it
// and treat null as nothing to do.
UIGLibraryEntry_t* UIGLibraryEntry(UIGLibraryInfo_t* t, s32 iLib) {
  if (!t) return nullptr;
  if (iLib < 0 || iLib >= t->uiMaxLibrary) {
    FenraReport("library %d is past the table's %u", int(iLib), unsigned(t->uiMaxLibrary));
    return nullptr;
  }
  return &t->pEntries[iLib];
}

void UIGLibrarySet(UIGLibraryInfo_t* t, s32 iLib, const char* name, u32 heapID, s32 vramHeapID, u32 eType) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  if (!e) return;
  // The limit includes the terminator, so a name may have at most 63 characters. The check comes
  // before ReleaseEntry, so a refused name leaves the old library as it was.
  if (!name || !*name || std::strlen(name) >= kUIGLibraryNameMax) {
    FenraReport("library %d: no usable file name", int(iLib));
    return;
  }
  ReleaseEntry(t, iLib);
  // A caller's RAM-reference bit is removed, since Open would otherwise ignore the name and look
  // for a RAM-based entry.
  SetEntry(e, heapID, vramHeapID, eType & ~UIGLIBRARY_RAMREFERENCE);
  std::snprintf(e->Name, sizeof e->Name, "%s", name);
  e->RamBasedIndex = e->Item = 0;
  AfterSet(t, iLib);
}

void UIGLibrarySetRamReference(UIGLibraryInfo_t* t, s32 iLib, u16 ramBasedIndex, u16 item, u32 heapID,
                               s32 vramHeapID, u32 eType) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  if (!e) return;
  // Only the table range is checked here. Whether the RAM-based entry has a file, and that file
  // the resource, is tested when the library is opened.
  if (ramBasedIndex >= t->uiMaxRamBased) {
    FenraReport("library %d: RAM-based entry %u is past the table's %u", int(iLib), unsigned(ramBasedIndex),
                unsigned(t->uiMaxRamBased));
    return;
  }
  ReleaseEntry(t, iLib);
  SetEntry(e, heapID, vramHeapID, eType | UIGLIBRARY_RAMREFERENCE);
  e->Name[0] = 0;
  e->RamBasedIndex = ramBasedIndex;
  e->Item = item;
  AfterSet(t, iLib);
}

// Unlike a library, a RAM-based entry opens its file right away and holds it until it is bound
// again or the table shuts down.
bool UIGLibrarySetRamBased(UIGLibraryInfo_t* t, s32 iRam, const char* name, u32 heapID, u32 altHeapID) {
  if (!t || iRam < 0 || iRam >= t->uiMaxRamBased || !name || std::strlen(name) >= kUIGLibraryNameMax) return false;
  UIGLibraryEntry_t& r = t->pRamEntries[iRam];
  if (r.ResFile) ResClose(r.ResFile);
  r = UIGLibraryEntry_t{};
  std::snprintf(r.Name, sizeof r.Name, "%s", name);
  r.HeapID = heapID;
  r.AltHeapID = altHeapID;
  r.ResFile = ResOpenDevice(name, kDefaultDevice);
  if (!r.ResFile) FenraReport("RAM-based library %d: %s cannot be opened", int(iRam), name);
  return r.ResFile != nullptr;
}

// Called while a self-managed library opens. Setting iRefs to 1 is what tells Open that it
// succeeded. A negative count becomes 0, and earlier item records are freed without unloading
// their objects.
void UIGLibrarySelfManagedInit(UIGLibraryInfo_t* t, s32 iLib, s32 nItems) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  if (!e) return;
  FreeItems(e);
  const s16 n = ItemCount(nItems < 0 ? 0u : u32(nItems));
  e->pItems = NewItems(u32(n));
  e->nItems = e->pItems ? n : 0;
  e->iRefs = 1;
}

// Takes one reference on an item, or on every item when iItem is -1, and opens the library if
// needed. A single item still being read in the background gives null;
// UIGLibraryIsItemDataAvailable delivers it later. A range returns the last pointer any of its
// items produced.
void* UIGLibraryLoadItem(UIGLibraryInfo_t* t, s32 iLib, s32 iItem) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  if (!e || !e->eType || !Open(t, iLib)) return nullptr;
  if (iItem < -1 || iItem >= e->nItems) {
    FenraReport("library %d: item %d is past its %d", int(iLib), int(iItem), int(e->nItems));
    return nullptr;
  }
  const s32 first = iItem < 0 ? 0 : iItem, last = iItem < 0 ? e->nItems - 1 : iItem;
  const u32 type = TypeOf(e);
  void* result = nullptr;
  for (s32 i = first; i <= last; ++i) {
    UIGLibraryItem_t& it = e->pItems[i];
    // An item already at 32767 references is skipped, so this load is not counted for it.
    if (it.iRefs == 0x7FFF) continue;  // the count would wrap
    if (type & UIGLIBRARY_ASYNC) {
      // Background loads: every item of a range starts its own read.
      if ((type & UIGLIBRARY_UNLOADCOPY) && (it.pData || it.AsycnInProgress.load())) {
        ++it.iRefs;
        continue;
      }
      // The increment sits inside the condition, so a library with its own ResFile takes its
      // reference here, and a self-managed one takes it at the separate increment below. Only the
      // step from 0 to 1 starts a read, and only for a non-empty resource that is neither loaded
      // nor loading.
      if (!SelfManaged(e) && ++it.iRefs == 1 && !ResIsLoaded(e->ResFile, u32(i)) &&
          !ResIsLoading(e->ResFile, u32(i)) && ResGetSize(e->ResFile, u32(i))) {
        // The flag must be set before the read starts. The completion may arrive before
        // ResLoadAsync returns, and setting the flag afterwards would leave the item in progress
        // for good.
        it.AsycnInProgress.store(1);
        // If no read started and nothing is in memory, the flag is taken back; otherwise later
        // loads would keep skipping the item as still in progress.
        if (!ResLoadAsync(e->ResFile, u32(i), e->HeapID, kAsyncPriority, AsyncDone, e) &&
            !ResIsLoaded(e->ResFile, u32(i)))
          it.AsycnInProgress.store(0);
      }
      if (SelfManaged(e)) ++it.iRefs;
      if (it.AsycnInProgress.load()) continue;
      void* data = !SelfManaged(e) && ResIsLoaded(e->ResFile, u32(i)) ? ResLoad(e->ResFile, u32(i), e->HeapID) : nullptr;
      LoadType(t, iLib, i, data);
      result = data ? data : it.pData;
      continue;
    }
    // The object exists and its file data may already be gone, so a further load only counts
    // instead of reading the file again.
    if (it.pData && (type & UIGLIBRARY_UNLOADCOPY)) {
      ++it.iRefs;
      result = it.pData;
      continue;
    }
    void* data = nullptr;
    // An empty resource is not read, but the item is still counted below, so loads and unloads
    // stay paired.
    if (!SelfManaged(e) && ResGetSize(e->ResFile, u32(i))) data = ResLoad(e->ResFile, u32(i), e->HeapID);
    ++it.iRefs;
    LoadType(t, iLib, i, data);
    result = data ? data : it.pData;
  }
  return iItem < 0 || !(type & UIGLIBRARY_ASYNC) || !e->pItems[iItem].AsycnInProgress.load() ? result : nullptr;
}

// Brings file data into memory without building objects or taking item references. The separate
// preload count keeps UnloadRaw from releasing the data; nothing in this file lowers it, and it
// goes with the item records on Close.
void UIGLibraryPreloadItem(UIGLibraryInfo_t* t, s32 iLib, s32 iItem) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  if (!e || !e->eType || !Open(t, iLib)) return;
  if (iItem < -1 || iItem >= e->nItems) return;
  const s32 first = iItem < 0 ? 0 : iItem, last = iItem < 0 ? e->nItems - 1 : iItem;
  const u32 type = TypeOf(e);
  if (!SelfManaged(e)) {
    // Raw libraries, and texture files whose alignment is exactly 128, are read in one go when all
    // items are wanted. Other cases read item by item and skip empty resources.
    if (iItem < 0 && (((type & UIGLIBRARY_TEXTURE) && ResGetAlignment(e->ResFile) == kWholeFileAlignment) ||
                      (type & UIGLIBRARY_RAWDATA))) {
      ResLoadAll(e->ResFile, e->HeapID, 1);
    } else {
      for (s32 i = first; i <= last; ++i)
        if (ResGetSize(e->ResFile, u32(i))) ResLoad(e->ResFile, u32(i), e->HeapID);
    }
  }
  // The count is a signed byte, so it stops at 127 instead of turning negative.
  for (s32 i = first; i <= last; ++i)
    if (e->pItems[i].iPreLoadedRefs < 127) ++e->pItems[i].iPreLoadedRefs;
}

// An index drops one reference on that item and leaves the library open. -1 drops one on each held
// item, and -2 drops them all and forgets the entry. With counts 2 and 1, a first -1 leaves 1 and
// 0 and the file open; a second leaves none and closes it.
void UIGLibraryUnLoadItem(UIGLibraryInfo_t* t, s32 iLib, s32 iItem) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  if (!e || !e->pItems) return;
  if (iItem >= e->nItems || iItem < -2) return;
  if (iItem >= 0) {
    UIGLibraryItem_t& it = e->pItems[iItem];
    --it.iRefs;
    if (TypeOf(e) & UIGLIBRARY_ASYNC) {
      // An item without references can still have file data in memory, so an extra unload of a
      // background library releases that data unless it is preloaded.
      if (it.iRefs < 0) {
        it.iRefs = 0;
        UnloadRaw(e, iItem);
        return;
      }
    } else if (it.iRefs < 0) {
      it.iRefs = 0;  // nothing was held
      return;
    }
    if (it.iRefs == 0) {
      // The object goes first, then the data it was built from. For raw data this clears pData
      // before its memory is released.
      UnloadType(t, iLib, iItem);
      UnloadRaw(e, iItem);
    }
    return;
  }
  bool held = false;
  for (s32 i = 0; i < e->nItems; ++i) {
    UIGLibraryItem_t& it = e->pItems[i];
    if (it.iRefs <= 0) continue;
    it.iRefs = iItem == -2 ? 0 : s16(it.iRefs - 1);
    // The file data of items that reach zero is not released here; it stays until Close unloads
    // whatever is left.
    if (it.iRefs == 0) UnloadType(t, iLib, i);
    else held = true;
  }
  if (held) return;
  Close(t, iLib);
  // Back to the unset state: the library must be set again before it can load. After -1 the name
  // and type remain, and the next load reopens it.
  if (iItem == -2) *e = UIGLibraryEntry_t{};
}

// The follow-up to a background load: once the completion has cleared the flag and the data is in
// memory, this builds the object and returns it. It gives null while the read is running, and it
// never opens a closed library.
void* UIGLibraryIsItemDataAvailable(UIGLibraryInfo_t* t, s32 iLib, s32 iItem) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  UIGLibraryItem_t* it = ItemOf(e, iItem);
  if (!it) return nullptr;
  if ((TypeOf(e) & UIGLIBRARY_ASYNC) && !SelfManaged(e) && !it->pData && !it->AsycnInProgress.load() &&
      ResIsLoaded(e->ResFile, u32(iItem))) {
    void* data = ResLoad(e->ResFile, u32(iItem), e->HeapID);  // in memory: answers at once
    // Without a reference no object is built, since no later unload would be due to free it.
    if (it->iRefs > 0) LoadType(t, iLib, iItem, data);
  }
  return it->pData;
}

void* UIGLibraryGetItemData(UIGLibraryInfo_t* t, s32 iLib, s32 iItem) {
  UIGLibraryItem_t* it = ItemOf(UIGLibraryEntry(t, iLib), iItem);
  return it ? it->pData : nullptr;
}
// The old pointer is not freed. Unloading later treats the stored pointer by library type, so a
// texture item must hold a UIGTexNode_t and a font item a UIGFontNode_T.
void UIGLibrarySetItemData(UIGLibraryInfo_t* t, s32 iLib, s32 iItem, void* data) {
  if (UIGLibraryItem_t* it = ItemOf(UIGLibraryEntry(t, iLib), iItem)) it->pData = data;
}
// Asking for the count opens a closed library as a side effect.
s32 UIGLibraryReferenceCount(UIGLibraryInfo_t* t, s32 iLib, s32 iItem) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  if (!e || !e->eType || !Open(t, iLib)) return 0;
  UIGLibraryItem_t* it = ItemOf(e, iItem);
  return it ? it->iRefs : 0;
}
u32 UIGLibraryGetType(UIGLibraryInfo_t* t, s32 iLib) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  return e ? TypeOf(e) : 0;
}
s32 UIGLibraryGetVramHeapID(UIGLibraryInfo_t* t, s32 iLib) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  return e ? e->VramHeapID : 0;
}
// The pointer leads into the entry itself, so it holds the name only until the entry is set again
// or released. RAM references have no name and give null.
const char* UIGLibraryGetFilename(UIGLibraryInfo_t* t, s32 iLib) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  return e && !(e->eType & UIGLIBRARY_RAMREFERENCE) ? e->Name : nullptr;
}
ResFileT* UIGLibraryGetResFile(UIGLibraryInfo_t* t, s32 iLib) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  return e ? e->ResFile : nullptr;
}
// The file stored here is the one Close will close; the previous one is not closed.
void UIGLibrarySetResFile(UIGLibraryInfo_t* t, s32 iLib, ResFileT* f) {
  if (UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib)) e->ResFile = f;
}
void* UIGLibraryGetData(UIGLibraryInfo_t* t, s32 iLib) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  return e ? e->pData : nullptr;
}
// Font libraries keep their open font file in this pointer, and the font functions below cast it
// back to ResFileT.
void UIGLibrarySetData(UIGLibraryInfo_t* t, s32 iLib, void* data) {
  if (UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib)) e->pData = data;
}

void UIGLibraryProcess(UIGLibraryInfo_t* t) {
  if (!t) return;
  for (s32 l = 0; l < t->uiMaxLibrary; ++l) {
    UIGLibraryEntry_t& e = t->pEntries[l];
    if (!(TypeOf(&e) & UIGLIBRARY_FMV)) continue;  // only videos have a frame step
    for (s32 i = 0; i < e.nItems; ++i) UIGFmvProcess(t, l, i);
  }
}

// ---------------------------------------------------------------------------
// Texture nodes
// ---------------------------------------------------------------------------
void UIGTexNodeLoad(UIGLibraryInfo_t* t, s32 iLib, s32 iItem, void* data) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  UIGLibraryItem_t* it = ItemOf(e, iItem);
  // One node serves all references. When building fails pData stays null, so a later load can try
  // again.
  if (!it || !data || it->pData) return;
  const u32 size = e->ResFile ? ResGetSize(e->ResFile, u32(iItem)) : 0;
  it->pData = LLUIGTexNodeSetImage(iLib, iItem, data, size, 0, e->VramHeapID);
}

void UIGTexNodeUnLoad(UIGLibraryInfo_t* t, s32 iLib, s32 iItem) {
  UIGLibraryItem_t* it = ItemOf(UIGLibraryEntry(t, iLib), iItem);
  if (!it || !it->pData) return;
  LLUIGTexNodeFreeImage(iLib, iItem, static_cast<UIGTexNode_t*>(it->pData));
  it->pData = nullptr;
}

u32 LLUIGTexNodeRoundToPowerOf2(u32 v) {
  if ((v & (v - 1)) == 0) return v;  // 0 and powers of two
  // Doubling past the top bit would wrap p to 0, and the loop below would never end.
  if (v > 0x80000000u) return 0;     // nothing above fits
  // For 100, p doubles from 1 through 64 to 128, the first power not below it.
  u32 p = 1;
  while (p < v) p <<= 1;
  return p;
}

UIGTexNode_t* LLUIGTexNodeSetImage(s32 iLib, s32 iItem, void* data, u32 size, u32 iFrame, s32) {
  auto* node = static_cast<UIGTexNode_t*>(MemAllocMem(sizeof(UIGTexNode_t), 0, 0));
  if (!node) return nullptr;
  *node = UIGTexNode_t{};
  // A nonzero result from either call means failure. Frame 0 needs no update after TexCreate, so
  // only other frames take the second call.
  if (TexCreate(data, size, &node->Texture) || !node->Texture.pTexData ||
      (iFrame && TexUpdateFrame(data, size, &node->Texture, iFrame))) {
    FenraReport("library %d: item %d is not a texture", int(iLib), int(iItem));
    TexDelete(&node->Texture);
    MemFree(node);
    return nullptr;
  }
  const GlibTexture_t& tx = node->Texture;
  // The graphics processor reads main memory and not the CPU's cache, so texels and palette are
  // written out before they are drawn from.
  DCFlushRange(tx.pTexData.get(), u32(tx.Width) * tx.Height * 2);
  if (tx.pPaletteData) DCFlushRange(tx.pPaletteData.get(), TexImagePalSize(&tx));
  node->hVram = node->hClut = 0xFFFFFFFFu;
  // Ratio of the padded size to the real one: a width of 100 rounds to 128 and gives 1.28, while
  // 128 gives 1.0. A zero size uses 1.0 to avoid dividing by zero.
  node->ScaleU = tx.Width ? f32(LLUIGTexNodeRoundToPowerOf2(tx.Width)) / f32(tx.Width) : 1.0f;
  node->ScaleV = tx.Height ? f32(LLUIGTexNodeRoundToPowerOf2(tx.Height)) / f32(tx.Height) : 1.0f;
  return node;
}

void LLUIGTexNodeFreeImage(s32, s32, UIGTexNode_t* node) {
  if (!node) return;
  node->hVram = node->hClut = 0xFFFFFFFFu;
  // MemFree runs no destructors, so the texture's own buffers must be released before the node's
  // memory.
  TexDelete(&node->Texture);
  *node = UIGTexNode_t{};
  MemFree(node);
}

namespace {
// Shared by all textures: LLUIGSetClamp fills these and LLUIGTexNodeRegisterObj loads them. The
// two must be called in that order for the same texture, as the next LLUIGSetClamp overwrites
// them.
GXTexObj g_texObj, g_palTexObj;
GXTlutObj g_tlutObj;
u8 g_palMode = 0;  // 0 none, 1 16-bit palette, 2 32-bit palette through the indirect stage
constexpr u32 kPaletteSlot = GX_TLUT15;
}  // namespace

void LLUIGSetClamp(GXTexWrapMode wrapS, GXTexWrapMode wrapT, const GlibTexture_t* tx) {
  // Reset first, so that an early return does not leave the previous texture's palette mode
  // active.
  g_palMode = 0;
  if (!tx || !tx->pTexData) return;
  const u32 storage = tx->TexStorageType;
  const bool indexed = storage == GLIB_TEXSTORAGETYPE_C4 || storage == GLIB_TEXSTORAGETYPE_C8;
  if (!indexed || !tx->pPaletteData || tx->PalStorageType == GLIB_PALSTORAGETYPE_NONE) {
    // The storage type's number is passed on unchanged, so the values that reach this call must
    // match GXTexFmt.
    GXInitTexObj(&g_texObj, tx->pTexData.get(), tx->Width, tx->Height, GXTexFmt(storage), wrapS, wrapT, GX_FALSE);
    GXInitTexObjFilter(&g_texObj, GX_LINEAR, GX_LINEAR);
    return;
  }
  if (tx->PalStorageType == GLIB_PALSTORAGETYPE_32BIT) {
    // Only 8-bit indices split into the two 4-bit channels.
    if (storage != GLIB_TEXSTORAGETYPE_C8) return;
    // IA4 also has 8 bits per texel, so the same index bytes can be read as two 4-bit channels.
    // Filtering must be nearest, because a blend of two indices would name an unrelated palette
    // entry.
    GXInitTexObj(&g_texObj, tx->pTexData.get(), tx->Width, tx->Height, GX_TF_IA4, wrapS, wrapT, GX_FALSE);
    GXInitTexObjFilter(&g_texObj, GX_NEAR, GX_NEAR);
    // The 256 palette entries become a 16 by 16 texture, one texel per entry.
    GXInitTexObj(&g_palTexObj, tx->pPaletteData.get(), 16, 16, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
    GXInitTexObjFilter(&g_palTexObj, GX_NEAR, GX_NEAR);
    g_palMode = 2;
    return;
  }
  if (tx->PalStorageType > GLIB_PALSTORAGETYPE_16BIT_RGB5A3) return;
  const bool c8 = storage == GLIB_TEXSTORAGETYPE_C8;
  GXInitTexObjCI(&g_texObj, tx->pTexData.get(), tx->Width, tx->Height, c8 ? GX_TF_C8 : GX_TF_C4, wrapS, wrapT,
                 GX_FALSE, kPaletteSlot);
  // Linear filtering works here because the hardware looks up the palette before it blends texels.
  GXInitTexObjFilter(&g_texObj, GX_LINEAR, GX_LINEAR);
  GXInitTlutObj(&g_tlutObj, tx->pPaletteData.get(), GXTlutFmt(tx->PalStorageType), c8 ? 256 : 16);
  g_palMode = 1;
}

// Loads what LLUIGSetClamp prepared; the node itself is only marked as bound. With a result of 0
// just the texture and any 16-bit palette are loaded, and the TEV and indirect settings stay as
// they were.
u8 LLUIGTexNodeRegisterObj(UIGTexNode_t* node) {
  if (!node) return 0;
  node->IsBound = 1;
  if (g_palMode == 2) {
    GXLoadTexObj(&g_palTexObj, GX_TEXMAP1);
    GXLoadTexObj(&g_texObj, GX_TEXMAP0);
    // The index texel's two 4-bit channels pick the palette texel: the high
    // nibble comes as s, the low as t. The palette texture holds its entries
    // row after row, so the low nibble is the column.
    const f32 m[2][3] = {{0.0f, 1.0f / 1024.0f, 0.0f}, {1.0f / 1024.0f, 0.0f, 0.0f}};
    GXSetNumIndStages(1);
    GXSetIndTexOrder(GX_INDTEXSTAGE0, GX_TEXCOORD0, GX_TEXMAP0);
    GXSetIndTexCoordScale(GX_INDTEXSTAGE0, GX_ITS_1, GX_ITS_1);
    // The exponent 10 multiplies by 1024 and cancels the 1/1024 entries, so each nibble becomes a
    // whole texel offset. Index 0x2C gives s 2 and t 12, which the matrix swaps to column 12, row
    // 2: 2 * 16 + 12 = 44, which is 0x2C.
    GXSetIndTexMtx(GX_ITM_0, m, 10);
    GXSetTevIndirect(GX_TEVSTAGE0, GX_INDTEXSTAGE0, GX_ITF_4, GX_ITB_NONE, GX_ITM_0, GX_ITW_0, GX_ITW_0, GX_FALSE,
                     GX_FALSE, GX_ITBA_OFF);
    // The stage's own coordinate is the first palette texel's centre.
    const f32 fixed[2][4] = {{0, 0, 0, 1.0f / 32.0f}, {0, 0, 0, 1.0f / 32.0f}};
    // 1/32 of a 16-texel side is half a texel, so an offset of 12 lands at 12.5, the middle of
    // column 12. The zero columns discard the vertex coordinate.
    GXLoadTexMtxImm(fixed, GX_TEXMTX0, GX_MTX2x4);
    // Coordinate 0 follows the vertices and looks up the index; coordinate 1 is the fixed point in
    // the palette to which the offset is added.
    GXSetNumTexGens(2);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    GXSetTexCoordGen(GX_TEXCOORD1, GX_TG_MTX2x4, GX_TG_TEX0, GX_TEXMTX0);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD1, GX_TEXMAP1, GX_COLOR0A0);
    return 1;
  }
  // The texture object refers to its palette by slot, so the palette has to be loaded into that
  // same slot.
  if (g_palMode == 1) GXLoadTlut(&g_tlutObj, kPaletteSlot);
  GXLoadTexObj(&g_texObj, GX_TEXMAP0);
  return 0;
}

// ---------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------
void UIGFontCreateFontLibrary(UIGLibraryInfo_t* t, s32 iLib) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  if (!e) return;
  if (!e->pData) e->pData = FontOpenFileDevice(e->Name, kDefaultDevice);
  if (!e->pData) {
    FenraReport("font library %d: %s cannot be opened", int(iLib), e->Name);
    return;
  }
  UIGLibrarySelfManagedInit(t, iLib, s32(ResGetNumResources(static_cast<ResFileT*>(e->pData))));
}

// Closes only the file. The fonts must have been destroyed before this, and Close frees the item
// records afterwards.
void UIGFontDestroyFontLibrary(UIGLibraryInfo_t* t, s32 iLib) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  if (!e || !e->pData) return;
  FontCloseFile(static_cast<ResFileT*>(e->pData));
  e->pData = nullptr;
}

// Works in three steps: register the font, create it, allocate the node. Each failure undoes the
// earlier steps in reverse order and leaves pData null. The item index alone serves as the font's
// number.
void UIGFontCreateFont(UIGLibraryInfo_t* t, s32 iLib, s32 iItem, void*) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  UIGLibraryItem_t* it = ItemOf(e, iItem);
  if (!it || !e->pData || it->pData) return;
  if (FontAddFont(static_cast<ResFileT*>(e->pData), u32(iItem)) != 0) {
    FenraReport("font library %d: font %d cannot be added", int(iLib), int(iItem));
    return;
  }
  Font_t* f = FontCreateFont(u32(iItem));
  if (!f) {
    FontRemoveFont(u32(iItem));
    return;
  }
  auto* node = static_cast<UIGFontNode_T*>(MemAllocMem(sizeof(UIGFontNode_T), 0, 0));
  if (!node) {
    FontDestroyFont(f);
    FontRemoveFont(u32(iItem));
    return;
  }
  *node = {f, 1};
  it->pData = node;
}

void UIGFontDestroyFont(UIGLibraryInfo_t* t, s32 iLib, s32 iItem) {
  UIGLibraryItem_t* it = ItemOf(UIGLibraryEntry(t, iLib), iItem);
  if (!it || !it->pData) return;
  auto* node = static_cast<UIGFontNode_T*>(it->pData);
  // The reverse of creation: first the font object, then its registration, then the node that held
  // the pointer.
  FontDestroyFont(node->Font);
  FontRemoveFont(u32(iItem));
  MemFree(node);
  it->pData = nullptr;
}
