// Car-parts resources: one file's resources, loaded on the first reference
// and unloaded with the last.
#include "ui/host/carpartsres.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "ui/host/uiservices.h"

namespace {
// Counts references to the resources of one file, so that a resource is loaded once however many
// callers hold it. CarPartsResMgrInit takes the file's handle and resource count and makes one
// zeroed slot for each resource; load and unload then reach their slot through Slot, which refuses
// bad ids and a manager that is not started.
struct CarPartsSlotT {
  u32 refCount;
  void* data;
};
struct CarPartsResMgrFileListT {
  ResFileT* handle;
  u32 count;
  CarPartsSlotT* slots;
};
CarPartsResMgrFileListT CarPartsResMgrFileList{nullptr, 0, nullptr};
u8 _CarPartsResMgr_bInitialized = 0;

// Only file 0 is kept; any other file or id is outside the table.
CarPartsSlotT* Slot(ResManFileT file, u32 id) {
  if (!_CarPartsResMgr_bInitialized || file != 0 || id >= CarPartsResMgrFileList.count) return nullptr;
  return &CarPartsResMgrFileList.slots[id];
}
}  // namespace

void CarPartsResMgrInit() {
  // A repeated start first frees the former slot table.
  CarPartsResMgrShutdown();
  CarPartsResMgrFileList.handle = ResManGetResource(0);
  CarPartsResMgrFileList.count = CarPartsResMgrFileList.handle ? ResGetNumResources(CarPartsResMgrFileList.handle) : 0;
  if (CarPartsResMgrFileList.count) {
    CarPartsResMgrFileList.slots =
        static_cast<CarPartsSlotT*>(MemAllocMem(sizeof(CarPartsSlotT) * CarPartsResMgrFileList.count, 0, 0));
    // Without memory the count drops to 0, so Slot refuses each id instead of indexing a null
    // table.
    if (CarPartsResMgrFileList.slots)
      std::memset(CarPartsResMgrFileList.slots, 0, sizeof(CarPartsSlotT) * CarPartsResMgrFileList.count);
    else
      CarPartsResMgrFileList.count = 0;
  }
  _CarPartsResMgr_bInitialized = 1;
}

void CarPartsResMgrShutdown() {
  _CarPartsResMgr_bInitialized = 0;
  if (CarPartsResMgrFileList.slots) MemFree(CarPartsResMgrFileList.slots);
  CarPartsResMgrFileList = {nullptr, 0, nullptr};
}

void* CarPartsResMgrLoad(ResManFileT file, u32 id, u32 flags) {
  CarPartsSlotT* s = Slot(file, id);
  if (!s) return nullptr;
  // A first load that fails still counts, so its reference has to be dropped too, and the load is
  // tried again only from a count of zero.
  if (++s->refCount == 1) s->data = ResLoad(CarPartsResMgrFileList.handle, id, flags);
  return s->data;
}

void CarPartsResMgrUnLoad(ResManFileT file, u32 id) {
  CarPartsSlotT* s = Slot(file, id);
  // A surplus unload is ignored; the unsigned count would otherwise wrap round.
  if (!s || s->refCount == 0) return;
  if (--s->refCount == 0) ResUnLoad(CarPartsResMgrFileList.handle, id);
}

u8 CarPartsResMgrIsInitialized() { return _CarPartsResMgr_bInitialized; }
u32 CarPartsResMgrCount() { return CarPartsResMgrFileList.count; }
u32 CarPartsResMgrRefCount(u32 id) {
  const CarPartsSlotT* s = Slot(0, id);
  return s ? s->refCount : 0;
}
