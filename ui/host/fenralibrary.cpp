// Asset libraries: shared texture files that screens swap in at run time,
// loaded per item with reference counts, at once or in the background; and
// the reserved render chain buffer.
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "ui/host/fenra.h"

namespace {
// Opens a resource file as a set of numbered textures and keeps a reference count, a load state
// and a data pointer for each item. The first Load starts a read and the last Unload releases it.
// Blocking libraries build the texture inside Load; background ones store the raw data in the read
// callback, and Process later turns it into a texture. Get hands out a texture only once its item
// is in the loaded state. The render chain at the end is one block whose reader and writer rewind
// together.
constexpr s32 kDefaultDevice = 44;
constexpr s32 kAsyncPriority = 100;

u32 MainResHeap() {
  FenraInterface* i = Fenra::GetInterface();
  return i ? i->GetMainResHeapID() : MEM_HEAP_MAIN;
}
}  // namespace

bool FenraLibraryC::Set(u32 id, const char* strFile, FenraLibraryTypeE eType) {
  // Releases the previous file first. If the new one fails to open, the item count stays 0 and
  // every item call returns early.
  Clear();
  m_uID = id;
  m_eType = eType;
  m_ResourceFile = strFile ? ResOpenDevice(strFile, kDefaultDevice) : nullptr;
  if (!m_ResourceFile) {
    FenraReport("library %u: %s cannot be opened", unsigned(id), strFile ? strFile : "(no name)");
    return false;
  }
  const u32 n = ResGetNumResources(m_ResourceFile);
  // Item numbers are 16-bit: a larger file keeps its first 65536 items.
  m_uNumItems = n > 0x10000u ? 0x10000u : n;
  if (m_uNumItems) {
    m_pItemData = static_cast<_ItemDataT*>(MemAllocMem(u32(sizeof(_ItemDataT) * m_uNumItems), 0, 0));
    std::memset(m_pItemData, 0, sizeof(_ItemDataT) * m_uNumItems);
  }
  // Each item keeps this extra reference until Clear, so balanced Load and Unload calls never free
  // it.
  if (eType == FENRA_LIBTYPE_PRELOAD)
    for (u32 i = m_uNumItems; i-- > 0;) Load(u16(i));
  return true;
}

void FenraLibraryC::Clear() {
  if (m_pItemData) {
    // Every reference goes, so no texture outlives its slot.
    for (u32 i = m_uNumItems; i-- > 0;)
      if (m_pItemData[i].uRefCount) {
        // A count of 5 becomes 1, so the single Unload below brings it to 0 and frees the item.
        m_pItemData[i].uRefCount = 1;
        Unload(u16(i));
      }
    MemFree(m_pItemData);
  }
  m_pItemData = nullptr;
  m_uNumItems = 0;
  m_iAsyncsCompleted = 0;
  // Closed last, because Unload still uses the file.
  if (m_ResourceFile) ResClose(m_ResourceFile);
  m_ResourceFile = nullptr;
}

void FenraLibraryC::Load(u16 item) {
  if (item >= m_uNumItems) return;
  _ItemDataT& d = m_pItemData[item];
  if (d.uRefCount == 0xFFFF) return;  // the count would wrap
  // Only the step from 0 to 1 reads anything; from 3 to 4 just counts.
  if (d.uRefCount++ != 0) return;
  if (m_eType != FENRA_LIBTYPE_ASYNC) {
    FinishLoad(item, ResLoad(m_ResourceFile, item, MainResHeap()));
    return;
  }
  if (d.eState != FENRA_LIB_ITEM_STATE_UNLOADED) return;  // a read is already under way or done
  // Set before the request so that a callback arriving early is not overwritten; the failure
  // branch likewise resets only a state that is still loading.
  d.eState = FENRA_LIB_ITEM_STATE_ASYNCLOADING;
  if (!ResLoadAsync(m_ResourceFile, item, MainResHeap(), kAsyncPriority, AsyncLoadCallback, this) &&
      d.eState == FENRA_LIB_ITEM_STATE_ASYNCLOADING) {
    d.eState = FENRA_LIB_ITEM_STATE_UNLOADED;
    FenraReport("library %u: item %u cannot be read", unsigned(m_uID), unsigned(item));
  }
}

void FenraLibraryC::AsyncLoadCallback(ResFileT*, u32 item, void* data, u32 error, void* library) {
  auto* l = static_cast<FenraLibraryC*>(library);
  if (!l || item >= l->m_uNumItems) return;
  _ItemDataT& d = l->m_pItemData[item];
  if (d.uRefCount == 0) return;  // released while it was read
  if (error || !data) {
    d.eState = FENRA_LIB_ITEM_STATE_UNLOADED;
    return;
  }
  d.pData = data;
  d.eState = FENRA_LIB_ITEM_STATE_ASYNCLOADED;
  // Counted last, so a Process call that sees the new count also finds the data and state in
  // place.
  l->m_iAsyncsCompleted.fetch_add(1);
}

void FenraLibraryC::Process() {
  if (!m_iAsyncsCompleted.load()) return;
  for (u32 i = m_uNumItems; i-- > 0;) {
    _ItemDataT& d = m_pItemData[i];
    if (!d.uRefCount || d.eState != FENRA_LIB_ITEM_STATE_ASYNCLOADED) continue;
    FinishLoad(u16(i), d.pData);
    u8 n = m_iAsyncsCompleted.load();
    // Retries if a callback adds to the count meanwhile: when 2 has become 3, the next try writes
    // 2. The count never drops below 0.
    while (n && !m_iAsyncsCompleted.compare_exchange_weak(n, u8(n - 1))) {
    }
  }
}

void FenraLibraryC::FinishLoad(u16 item, void* data) {
  if (!data || item >= m_uNumItems) return;
  _ItemDataT& d = m_pItemData[item];
  // The texture relocates the file image in place as it reads it.
  auto* tex = FenraNew<FenraTextureNGC>(s32(item), data, ResGetSize(m_ResourceFile, item));
  // Replaces the raw file data, so pData is a texture only in the loaded state.
  d.pData = tex;
  d.eState = FENRA_LIB_ITEM_STATE_LOADED;
  if (tex) tex->FinishLibraryLoad(m_uID, item);
}

void FenraLibraryC::Unload(u16 item) {
  if (item >= m_uNumItems) return;
  _ItemDataT& d = m_pItemData[item];
  if (d.uRefCount == 0) return;
  if (--d.uRefCount) return;
  // In other states pData is raw data or null and must not be deleted as a texture. The texture
  // goes before the file image it was built on.
  if (d.eState == FENRA_LIB_ITEM_STATE_LOADED) FenraDelete(static_cast<FenraTexture*>(d.pData));
  d.pData = nullptr;
  ResUnLoad(m_ResourceFile, item);
  d.eState = FENRA_LIB_ITEM_STATE_UNLOADED;
}

FenraTexture* FenraLibraryC::Get(u16 item) const {
  if (item >= m_uNumItems || m_pItemData[item].eState != FENRA_LIB_ITEM_STATE_LOADED) return nullptr;
  return static_cast<FenraTexture*>(m_pItemData[item].pData);
}

TMTexLib_t* FenraLibraryC::GetData(u16 item) const {
  FenraTexture* t = Get(item);
  return t ? t->GetData() : nullptr;
}

// ---------------------------------------------------------------------------
// Render chain
// ---------------------------------------------------------------------------
void FenraRenderChainC::ChainCreate(u32 size) {
  // An existing block is kept whatever size is asked for; the call then only rewinds it.
  if (!m_pChainMaster && size) {
    m_pChainMaster = static_cast<u8*>(MemAllocMem(size, 0, 0));
    m_uiChainSize = m_pChainMaster ? size : 0;
  }
  Reset();
}

void FenraRenderChainC::ChainDelete() {
  if (m_pChainMaster) MemFree(m_pChainMaster);
  // Cleared before Reset, which copies it to the reader and writer.
  m_pChainMaster = nullptr;
  m_uiChainSize = 0;
  Reset();
}

void FenraRenderChainC::Reset() {
  m_pOpenHdr = nullptr;
  m_pChainWriter = m_pChainReader = m_pChainMaster;
}
