// Front-end car skins: background loads shared by reference count.
#include "ui/customcar/fecarskinmgr.h"

#include <cstring>
#include <new>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/Texture/texture.h"
#include "platform/os.h"
#include "ui/customcar/customcarmem.h"

FECarSkinMgrC* FECarSkinMgrC::s_pInstance = nullptr;
OSMutex* FECarSkinMgrC::s_CritSection = nullptr;

namespace {
constexpr u32 kSkinFile = 1;
constexpr s32 kPriority = 100;
}  // namespace

void FECarSkinMgrC::Create() {
  if (!s_pInstance) s_pInstance = new FECarSkinMgrC();
}
void FECarSkinMgrC::Destroy() {
  delete s_pInstance;
  s_pInstance = nullptr;
}
void FECarSkinMgrC::ProcessAndPruneLoadedSkins() {
  FECarSkinMgrC* m = s_pInstance;
  if (!m) return;
  m->Lock();
  m->SatisfyFinishedRequests();
  m->PruneUnusedSkins();
  m->Unlock();
}

FECarSkinMgrC::FECarSkinMgrC() {
  for (SkinRequestT& r : m_aRequests) r = {nullptr, nullptr, kNone};
  if (!s_CritSection) s_CritSection = OSCreateMutex();
  m_pStates = new SkinStateT[kSkins];
  for (u32 i = 0; i < kSkins; ++i) m_pStates[i] = {nullptr, kNone, 0, NOT_LOADED};
  m_pLoad = new u32[kSkins]();
  for (u32 i = 0; i < kRequesters; ++i) m_aCurrent[i] = m_aUsed[i] = kNone;
  m_uFreeList = kNone;
}

FECarSkinMgrC::~FECarSkinMgrC() {
  UnloadSkins();
  // A completion still to come names this manager: wait until every one has
  // been handed over (a deferred one only comes when the resource layer
  // delivers its held-back completions, which ResSync does).
  for (;;) {
    Lock();
    const u32 inFlight = m_uInFlight;
    Unlock();
    if (!inFlight) break;
    ResSync(0);
  }
  delete[] m_pLoad;
  delete[] m_pStates;
  m_pStates = nullptr;
  OSDestroyMutex(s_CritSection);
  s_CritSection = nullptr;
}

void FECarSkinMgrC::Lock() { OSLockMutex(s_CritSection); }
void FECarSkinMgrC::Unlock() { OSUnlockMutex(s_CritSection); }

bool FECarSkinMgrC::RequestSkin(u32 requester, u16 skin, FECarSkinCallbackT callback, void* user) {
  if (requester >= kRequesters || skin >= kSkins) {
    CustomCarReport("car skins: request of skin %u by requester %u refused", unsigned(skin), unsigned(requester));
    return false;
  }
  Lock();
  LoadT* load = nullptr;
  bool refused = false;
  SkinRequestT& r = m_aRequests[requester];
  if (r.skin != skin) {
    r = {callback, user, skin};
    SkinStateT& s = m_pStates[skin];
    if (s.state == NOT_LOADED) {
      // Made before the load starts: data already in memory completes
      // inside ResLoadAsync.
      if (++m_uLastSerial == 0) ++m_uLastSerial;
      load = new (std::nothrow) LoadT{this, m_uLastSerial, skin, 2, false};
      if (load) {
        s.state = LOADING;
        m_pLoad[skin] = load->serial;
        ++m_uInFlight;
      } else {
        r.skin = kNone;
        refused = true;
      }
    } else if (s.state == DELIVERED) {
      NotifySkinReady(requester);
    }
  }
  Unlock();
  if (load) {
    ResFileT* f = ResManGetResource(kSkinFile);
    const bool started = f && skin < ResGetNumResources(f) &&
                         ResLoadAsync(f, skin, MEM_HEAP_MAIN, kPriority, &FECarSkinMgrC::AsyncIOCallback, load);
    Lock();
    // A load that did not start may still have answered (a failed load of
    // data in memory); one that did not answer never will.
    if (!started && !load->answered) {
      load->answered = true;
      --load->holders;
      --m_uInFlight;
      if (m_pLoad[skin] == load->serial) {
        // Nothing is coming: the skin can be asked for again.
        m_pLoad[skin] = 0;
        if (m_pStates[skin].state == LOADING) m_pStates[skin].state = NOT_LOADED;
        if (m_aRequests[requester].skin == skin) m_aRequests[requester].skin = kNone;
      }
    }
    LetGo(load);
    Unlock();
    refused = !started;
  }
  if (refused) CustomCarReport("car skins: skin %u could not be loaded", unsigned(skin));
  return true;
}

void FECarSkinMgrC::LetGo(LoadT* load) {
  if (--load->holders == 0) delete load;
}

void FECarSkinMgrC::AsyncIOCallback(ResFileT*, u32, void* buffer, u32 error, void* user) {
  auto* load = static_cast<LoadT*>(user);
  if (load) load->manager->ProcessAsyncIOResults(load, buffer, error);
}

void FECarSkinMgrC::ProcessAsyncIOResults(LoadT* load, void* buffer, u32 error) {
  Lock();
  if (load->answered) {
    Unlock();
    return;
  }
  load->answered = true;
  --m_uInFlight;
  const u16 skin = load->skin;
  const bool live = m_pLoad[skin] == load->serial;
  LetGo(load);
  if (!live) {
    // A load given up while in flight: its data is already unloaded.
    Unlock();
    return;
  }
  m_pLoad[skin] = 0;
  SkinStateT& s = m_pStates[skin];
  ResFileT* f = ResManGetResource(kSkinFile);
  // What is too short to be a texture file is no skin.
  const bool tooShort = !f || ResGetSize(f, skin) < sizeof(TexMatTypeHdr_t);
  if (s.state == LOADING) {
    if (error || !buffer || tooShort) {
      if (!error && buffer && f) ResUnLoad(f, skin);
      s.state = NOT_LOADED;
      for (SkinRequestT& r : m_aRequests)
        if (r.skin == skin) r.skin = kNone;
    } else {
      s.texture = static_cast<TexMatTypeHdr_t*>(buffer);
      s.state = LOADED;
      PushFree(skin);
    }
  }
  Unlock();
}

void FECarSkinMgrC::PushFree(u16 skin) {
  m_pStates[skin].next = m_uFreeList;
  m_uFreeList = skin;
}

void FECarSkinMgrC::RemoveFinishedRequest(u16 skin) {
  for (u16* link = &m_uFreeList; *link != kNone; link = &m_pStates[*link].next)
    if (*link == skin) {
      *link = m_pStates[skin].next;
      m_pStates[skin].next = kNone;
      return;
    }
}

void FECarSkinMgrC::SatisfyFinishedRequests() {
  for (u32 r = 0; r < kRequesters; ++r) {
    const u16 skin = m_aRequests[r].skin;
    if (skin == kNone || skin == m_aCurrent[r] || m_pStates[skin].state != LOADED) continue;
    RemoveFinishedRequest(skin);
    ResFileT* f = ResManGetResource(kSkinFile);
    const u32 size = f ? ResGetSize(f, skin) : 0;
    if (m_pStates[skin].texture && size >= sizeof(TexMatTypeHdr_t)) TexMipmapRelocate(m_pStates[skin].texture, size);
    NotifyAllRequestFinished(skin);
  }
}

void FECarSkinMgrC::NotifyAllRequestFinished(u16 skin) {
  for (u32 r = 0; r < kRequesters; ++r)
    if (m_aRequests[r].skin == skin && m_aCurrent[r] != skin) NotifySkinReady(r);
}

void FECarSkinMgrC::NotifySkinReady(u32 requester) {
  const u16 skin = m_aRequests[requester].skin;
  if (skin == kNone) return;
  ReleaseSkin(requester, m_aCurrent[requester]);
  SkinStateT& s = m_pStates[skin];
  // A skin released to nothing waits on the free list; delivering it takes it off.
  if (s.state == LOADED) RemoveFinishedRequest(skin);
  s.state = DELIVERED;
  ++s.refCount;
  m_aCurrent[requester] = skin;
  if (m_aRequests[requester].callback)
    m_aRequests[requester].callback(requester, skin, s.texture, m_aRequests[requester].user);
}

void FECarSkinMgrC::UseRequestedSkin(u32 requester) {
  if (requester >= kRequesters) return;
  Lock();
  const u16 before = m_aUsed[requester];
  m_aUsed[requester] = m_aCurrent[requester];
  if (before != m_aUsed[requester]) ReleaseSkin(requester, before);
  Unlock();
}

void FECarSkinMgrC::DoneRequestingSkins(u32 requester) {
  if (requester >= kRequesters) return;
  Lock();
  const u16 used = m_aUsed[requester], current = m_aCurrent[requester];
  m_aUsed[requester] = m_aCurrent[requester] = m_aRequests[requester].skin = kNone;
  ReleaseSkin(requester, used);
  // A delivered skin never shown is released too, or it would stay loaded for good.
  if (current != used) ReleaseSkin(requester, current);
  Unlock();
}

void FECarSkinMgrC::ReleaseSkin(u32 requester, u16 skin) {
  if (requester >= kRequesters || skin >= kSkins || skin == m_aUsed[requester]) return;
  Lock();
  SkinStateT& s = m_pStates[skin];
  if (s.refCount && --s.refCount == 0 && s.state == DELIVERED) {
    s.state = LOADED;
    PushFree(skin);
  }
  Unlock();
}

void FECarSkinMgrC::PruneUnusedSkins() {
  ResFileT* f = ResManGetResource(kSkinFile);
  while (m_uFreeList != kNone) {
    const u16 skin = m_uFreeList;
    SkinStateT& s = m_pStates[skin];
    m_uFreeList = s.next;
    if (f) ResUnLoad(f, skin);
    s = {nullptr, kNone, 0, NOT_LOADED};
  }
}

void FECarSkinMgrC::UnloadSkins() {
  Lock();
  ResFileT* f = ResManGetResource(kSkinFile);
  for (u16 skin = 0; skin < kSkins; ++skin) {
    SkinStateT& s = m_pStates[skin];
    if (s.state == NOT_LOADED) continue;
    if (s.state == LOADING) {
      // The unload waits for the load in flight, whose completion takes the lock.
      Unlock();
      if (f) ResUnLoad(f, skin);
      Lock();
      // Its completion may have listed it meanwhile: once only. One still
      // to come carries the freed data and is dropped.
      RemoveFinishedRequest(skin);
      m_pLoad[skin] = 0;
    } else {
      if (s.state == LOADED) RemoveFinishedRequest(skin);
      if (f) ResUnLoad(f, skin);
    }
    s = {nullptr, kNone, 0, NOT_LOADED};
  }
  m_uFreeList = kNone;
  for (u32 r = 0; r < kRequesters; ++r) {
    m_aRequests[r].skin = kNone;
    m_aCurrent[r] = m_aUsed[r] = kNone;
  }
  Unlock();
}

u8 FECarSkinMgrC::GetSkinState(u16 skin) {
  if (skin >= kSkins) return NOT_LOADED;
  Lock();
  const u8 v = m_pStates[skin].state;
  Unlock();
  return v;
}
u8 FECarSkinMgrC::GetRefCount(u16 skin) {
  if (skin >= kSkins) return 0;
  Lock();
  const u8 v = m_pStates[skin].refCount;
  Unlock();
  return v;
}
u16 FECarSkinMgrC::GetCurrent(u32 requester) { return requester < kRequesters ? m_aCurrent[requester] : kNone; }
u16 FECarSkinMgrC::GetUsed(u32 requester) { return requester < kRequesters ? m_aUsed[requester] : kNone; }
