// Front-end car skins: ready-made paint textures of resource file 1 loaded in
// the background for the front-end car slots, shared by reference count,
// delivered on the main thread and unloaded when nobody uses them.
#pragma once
#include "platform/types.h"

struct TexMatTypeHdr_t;
struct OSMutex;

using FECarSkinCallbackT = void (*)(u32 requester, u16 skin, TexMatTypeHdr_t* texture, void* user);

class FECarSkinMgrC {
 public:
  static constexpr u16 kNone = 0xFFFF;
  static constexpr u32 kRequesters = 4;
  static constexpr u32 kSkins = 387;
  enum SkinStateE : u8 { NOT_LOADED = 0, LOADING = 1, LOADED = 2, DELIVERED = 3 };

  static void Create();
  static void Destroy();
  static FECarSkinMgrC* GetInstance() { return s_pInstance; }
  // Every front-end frame: deliver finished loads, unload unused skins.
  static void ProcessAndPruneLoadedSkins();

  // Requester 0..3 and skin 0..386; others are refused (false).
  bool RequestSkin(u32 requester, u16 skin, FECarSkinCallbackT callback, void* user);
  void UseRequestedSkin(u32 requester);
  void DoneRequestingSkins(u32 requester);
  void ReleaseSkin(u32 requester, u16 skin);
  void UnloadSkins();

  u8 GetSkinState(u16 skin);
  u8 GetRefCount(u16 skin);
  u16 GetCurrent(u32 requester);
  u16 GetUsed(u32 requester);

 private:
  struct SkinRequestT {
    FECarSkinCallbackT callback;
    void* user;
    u16 skin;
  };
  struct SkinStateT {
    TexMatTypeHdr_t* texture;
    u16 next;
    u8 refCount;
    u8 state;
  };
  // One load handed to the resource layer. Its completion may come after the
  // load was given up and the skin asked for again, in any order against the
  // skin's later loads: the serial tells the live one from the stale ones.
  // Held by the request and by the completion; the last to let go frees it.
  struct LoadT {
    FECarSkinMgrC* manager;
    u32 serial;
    u16 skin;
    u8 holders;
    bool answered;
  };
  FECarSkinMgrC();
  ~FECarSkinMgrC();
  static void AsyncIOCallback(struct ResFileT* file, u32 index, void* buffer, u32 error, void* user);
  void ProcessAsyncIOResults(LoadT* load, void* buffer, u32 error);
  void LetGo(LoadT* load);
  void SatisfyFinishedRequests();
  void PruneUnusedSkins();
  void RemoveFinishedRequest(u16 skin);
  void PushFree(u16 skin);
  void NotifyAllRequestFinished(u16 skin);
  void NotifySkinReady(u32 requester);
  void Lock();
  void Unlock();

  SkinRequestT m_aRequests[kRequesters];
  SkinStateT* m_pStates = nullptr;
  u16 m_aCurrent[kRequesters];
  u16 m_aUsed[kRequesters];
  u16 m_uFreeList = kNone;
  // Per skin: the serial of its live load (0: none). A completion of any
  // other serial belongs to a load given up by UnloadSkins, whose data is
  // freed: it is dropped.
  u32* m_pLoad = nullptr;
  u32 m_uLastSerial = 0;
  // Loads whose completion has not come yet.
  u32 m_uInFlight = 0;

  static FECarSkinMgrC* s_pInstance;
  static OSMutex* s_CritSection;
};
