// The front-end 3D scene drawn inside interface screens: scripts drive it
// through two screen handlers (63 the scene, 20 its objects), and a custom
// control "3DModel_<n>" draws object n. One scene at a time; it owns its
// objects, one free camera and one viewport.
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct FenraMessage;
struct CamHdr_t;
struct TMViewport_t;

enum FE3DSceneObject_e : s32 {
  FE3D_NONE = -1,
  FE3D_DRIVER = 0,
  FE3D_CAR = 1,
  FE3D_CAR2 = 2,
  FE3D_AUTOGRAPH = 3,
  FE3D_TROPHY = 4,
};

// The base of every scene object. Position, orientation (degrees about x, y,
// z) and scale belong to the kinds; the others have neutral defaults.
class FE3DObject {
 public:
  FE3DObject() = default;
  FE3DObject(const FE3DObject&) = delete;
  FE3DObject& operator=(const FE3DObject&) = delete;
  virtual ~FE3DObject() = default;
  virtual void SetId(u32 id) { m_uId = id; }
  virtual void SetPosition(const Vec3_t* p) = 0;
  virtual void SetOrientation(const Vec3_t* degrees) = 0;
  virtual void SetScale(f32 scale) = 0;
  virtual void SetSwappablePartState(u32, u32) {}
  virtual void SaveSwappablePartStateToDB(u32, u32) {}
  virtual void SaveTextureStateToDB(u32, u32) {}
  virtual void SetTextureState(u32, u32) {}
  virtual void SetIsVisible(u8 visible) { m_bVisible = visible; }
  virtual void SetFE3DType(FE3DSceneObject_e kind) { m_eKind = kind; }
  virtual void SetModelAlpha(u8) {}
  virtual void SetForceUpdate(u8) {}
  virtual u32 GetId() const { return m_uId; }
  virtual void GetPosition(Vec3_t* out) const = 0;
  virtual void GetOrientation(Vec3_t* out) const = 0;
  virtual f32 GetScale() const = 0;
  virtual u32 GetSwappablePartState(u32) const { return 0; }
  virtual u32 LoadSwappablePartStateFromDB(u32) const { return 0; }
  virtual u32 LoadTextureStateFromDB(u32) const { return 0; }
  virtual u32 GetTextureState(u32) const { return 0; }
  virtual s32 GetShiftedResourceId(s32) const { return 0; }
  virtual s32 GetResourceId() const { return GetShiftedResourceId(0); }
  virtual u8 GetIsVisible() const { return m_bVisible; }
  virtual FE3DSceneObject_e GetFE3DType() const { return m_eKind; }
  virtual u8 GetModelAlpha() const { return 255; }
  virtual void SelectNextAnimation(s32) {}
  virtual void Update() {}
  virtual void Render() = 0;
  virtual void StartLoadingModel(s32 resourceId) = 0;
  virtual u8 IsModelLoaded() const = 0;
  virtual void UseLoadedModel() = 0;
  // No kind reloads anything here.
  virtual void ForceBusyWaitReloadOfModel(s32) {}

 protected:
  u32 m_uId = 0xFFFFFFFFu;
  u8 m_bVisible = 1;
  FE3DSceneObject_e m_eKind = FE3D_NONE;
};

class FE3DScene {
 public:
  // Capacities from 1 to this are taken; others are refused.
  static constexpr u32 kMaxCapacity = 64;
  // The camera's near plane.
  static constexpr f32 kNearPlane = 0.5f;
  // Degrees to engine angle units (2^24 a turn).
  static constexpr f32 kDegreesToAngle = 46603.38f;

  // A new scene of `capacity` objects in place of the current one (which is
  // destroyed, with its objects and viewport); null for a capacity of 0 or
  // above kMaxCapacity (the current scene stays).
  static FE3DScene* Create(u32 capacity);
  static void Destroy();
  static FE3DScene* Current() { return s_pCurrent; }

  // Messages of the scene (handler 63) and of its objects (handler 20);
  // nonzero when the message number is known.
  static u8 OnSceneMsg(u16 message, const FenraMessage& in, FenraMessage* out);
  static u8 OnObjMsg(u16 message, const FenraMessage& in, FenraMessage* out);
  // Updates one object and draws it (when visible) inside the UI pass.
  static void RenderObject(u32 index);

  // The object of kind in the next index; null (and nothing counted) for a
  // kind outside 0..4 or a full table.
  FE3DObject* CreateObject(FE3DSceneObject_e kind, u32 ignored, u32 id);
  // Takes a made object into the next index (its id and kind set); false,
  // and the object deleted, when the table is full.
  bool PlaceObject(FE3DObject* object, FE3DSceneObject_e kind, u32 id);
  void CreateViewport(f32 x, f32 y, f32 width, f32 height);
  // The object at index, null when there is none.
  FE3DObject* GetObject(u32 index) const;
  u32 GetObjectCount() const { return m_uObjectCount; }
  u32 GetCapacity() const { return m_uCapacity; }
  s32 GetViewportId() const { return m_iViewportId; }

  Vec3_t m_CameraPos = {0.0f, 0.0f, 10.0f};
  Vec3_t m_CameraAngles = {0.0f, 0.0f, 0.0f};  // degrees
  f32 m_fFieldOfView = 45.0f;

 private:
  explicit FE3DScene(u32 capacity);
  ~FE3DScene();
  void PrepareCamera();

  s32 m_iViewportId = -1;
  FE3DObject** m_apObjects = nullptr;
  u32 m_uCapacity = 0;
  u32 m_uObjectCount = 0;
  TMViewport_t* m_pModelViewport = nullptr;
  CamHdr_t* m_pCamera = nullptr;

  static FE3DScene* s_pCurrent;
};

// The driver figure object (kind 0), made by the figure's module.
FE3DObject* FE3DDriverObjNew();

// The autograph mini-game writes its camera here: the current scene's
// camera position and angles (degrees). Nothing without a scene.
void FE3DSceneSetCamera(const f32 pos[3], const f32 orient[3]);
// The current scene's camera (false, and the outputs untouched, without one).
bool FE3DSceneGetCamera(f32 pos[3], f32 orient[3]);
