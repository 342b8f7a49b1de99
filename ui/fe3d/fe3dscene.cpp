// The front-end 3D scene: its objects, camera and viewport, and the two
// message tables scripts drive it with.
#include "ui/fe3d/fe3dscene.h"

#include <new>

#include "Source/Common/Camera/camera.h"
#include "Source/Common/viewport/viewport.h"
#include "game/render/autograph.h"
#include "ui/fe3d/fe3dcarobj.h"
#include "ui/fe3d/fe3dtrophy.h"
#include "ui/fe3d/uislight.h"
#include "ui/host/fenramessage.h"
#include "ui/host/fenraveltra.h"
#include "ui/host/uiglibrary.h"
#include "ui/screens/uisutils.h"

namespace {
// The autograph mini-game, played by the race-presentation code; the scene
// only hosts it.
class FE3DAutographObj final : public FE3DObject {
 public:
  // The mini-game lives exactly as long as this object: building it sets the game up and deleting
  // it shuts the game down, so replacing or destroying the scene ends the game too.
  FE3DAutographObj() {
    AutographAnimInit();
    AutographInit();
  }
  ~FE3DAutographObj() override { AutographShutdown(); }
  void SetPosition(const Vec3_t*) override {}
  void SetOrientation(const Vec3_t*) override {}
  void SetScale(f32) override {}
  // The output is left as the caller set it. OnObjMsg passes a zeroed vector, so a script that
  // asks gets 0, 0, 0.
  void GetPosition(Vec3_t*) const override {}
  void GetOrientation(Vec3_t*) const override {}
  f32 GetScale() const override { return 1.0f; }
  void Update() override { AutographProcess(); }
  void Render() override { AutographDraw(); }
  void StartLoadingModel(s32) override {}
  // There is no model to load, so a script that waits for one goes on at once.
  u8 IsModelLoaded() const override { return 1; }
  void UseLoadedModel() override {}
};

// For example 90 degrees gives 4194304, a quarter of the 2^24 units in a turn. Fractions of a unit
// are cut off toward zero.
s32 Angle(f32 degrees) { return s32(degrees * FE3DScene::kDegreesToAngle); }

Vec3_t Floats(const FenraMessage& in, u32 first) {
  return Vec3_t{UISUtils_VuiExtractFloatField(in, first), UISUtils_VuiExtractFloatField(in, first + 1),
                UISUtils_VuiExtractFloatField(in, first + 2)};
}
// A caller may pass no reply message, and then the answer is dropped.
void AddFloats(FenraMessage* out, const Vec3_t& v) {
  if (!out) return;
  out->AddFloat(v.vx);
  out->AddFloat(v.vy);
  out->AddFloat(v.vz);
}
void AddInt(FenraMessage* out, int v) {
  if (out) out->AddInt(v);
}
// A show flag: scripts send it as a number or as a comparison's true or
// false, and a bool field reads 0 as an int.
bool FlagSet(const FenraMessage& in, u32 field) {
  if (in.GetFieldType(field) == FENRA_FIELD_BOOL) return in.GetBoolField(field) != 0;
  return in.GetIntField(field) != 0;
}
// A light index from a message: negative ones are no light.
bool Light(const FenraMessage& in, u32 field, u32* light) {
  const int v = in.GetIntField(field);
  // The test must come before the cast, which would turn -1 into 4294967295.
  if (v < 0) return false;
  *light = u32(v);
  return true;
}
}  // namespace

FE3DScene* FE3DScene::s_pCurrent = nullptr;

FE3DScene::FE3DScene(u32 capacity) : m_uCapacity(capacity) {
  // The trailing parentheses fill the table with nulls, which lets the destructor delete every
  // slot, used or not.
  m_apObjects = new FE3DObject*[capacity]();
}

FE3DScene::~FE3DScene() {
  // Objects go in reverse order of creation: the test lowers i before the body runs, so a capacity
  // of 3 visits 2, 1, 0.
  for (u32 i = m_uCapacity; i-- > 0;) {
    delete m_apObjects[i];
    m_apObjects[i] = nullptr;
  }
  delete[] m_apObjects;
  m_apObjects = nullptr;
  // An id of -1 means that CreateViewport got no slot, so there is none to give back.
  if (m_iViewportId != -1) {
    if (FenraVeltraCustom3DC* c = FenraVeltraCustom3DC::GetInstance()) c->DestroyViewport(u32(m_iViewportId));
    m_iViewportId = -1;
  }
  m_pCamera = nullptr;
  m_pModelViewport = nullptr;
}

FE3DScene* FE3DScene::Create(u32 capacity) {
  // The range is tested before Destroy, so a refused capacity costs the caller nothing.
  if (capacity == 0 || capacity > kMaxCapacity) return nullptr;
  // The old scene goes with its objects and viewport slot: a replaced scene
  // kept would hold a slot until none was left.
  Destroy();
  FE3DScene* scene = new FE3DScene(capacity);
  scene->CreateViewport(0.0f, 0.0f, 854.0f, 480.0f);
  // The lights are not part of the scene object, so without this a new scene would start with the
  // directions and colours set for the last one.
  UISLightRestoreDefaults();
  s_pCurrent = scene;
  return scene;
}

void FE3DScene::Destroy() {
  // With no scene this deletes null, which does nothing, so Create and the host may call it at any
  // time.
  delete s_pCurrent;
  s_pCurrent = nullptr;
}

void FE3DScene::CreateViewport(f32 x, f32 y, f32 width, f32 height) {
  FenraVeltraCustom3DC* c = FenraVeltraCustom3DC::GetInstance();
  if (!c) return;
  FenraVeltraViewingStateC state;
  state.Capture();
  u32 slot = 0;
  // On failure the id stays -1. The scene still exists then, and PrepareCamera and RenderObject
  // both test for that.
  if (c->CreateViewport(&slot, x, y, width, height)) m_iViewportId = s32(slot);
  state.Release();
}

FE3DObject* FE3DScene::CreateObject(FE3DSceneObject_e kind, u32, u32 id) {
  // Objects beyond the capacity would write past the table.
  if (m_uObjectCount >= m_uCapacity) return nullptr;
  FE3DObject* o = nullptr;
  switch (kind) {
    case FE3D_DRIVER: o = FE3DDriverObjNew(); break;
    case FE3D_CAR:
    case FE3D_CAR2: o = new FE3DCarObj(); break;
    case FE3D_AUTOGRAPH: o = new FE3DAutographObj(); break;
    case FE3D_TROPHY: o = new FE3DTrophyObj(); break;
    default: return nullptr;
  }
  // PlaceObject also refuses a null from a maker, so a failed driver takes no index.
  return PlaceObject(o, kind, id) ? o : nullptr;
}

bool FE3DScene::PlaceObject(FE3DObject* o, FE3DSceneObject_e kind, u32 id) {
  if (!o) return false;
  // The check is repeated because PlaceObject can be called without CreateObject. The object
  // belongs to the scene from the call on, so after false the caller must not touch it.
  if (m_uObjectCount >= m_uCapacity) {
    delete o;
    return false;
  }
  m_apObjects[m_uObjectCount] = o;
  o->SetId(id);
  o->SetFE3DType(kind);
  // The count goes up last, so GetObject does not hand out the object before its id and kind are
  // set.
  ++m_uObjectCount;
  return true;
}

// Objects are only ever added, and they go with the whole scene, so an index keeps naming the same
// object until the scene is replaced or destroyed.
FE3DObject* FE3DScene::GetObject(u32 index) const {
  return index < m_uObjectCount ? m_apObjects[index] : nullptr;
}

void FE3DScene::PrepareCamera() {
  FenraVeltraCustom3DC* c = FenraVeltraCustom3DC::GetInstance();
  VptViewportHdr_t* vpt = c && m_iViewportId >= 0 ? c->GetViewport(u32(m_iViewportId)) : nullptr;
  // The camera is looked up anew for each draw, and the pointer becomes null when the viewport is
  // gone.
  m_pCamera = vpt ? static_cast<CamHdr_t*>(VptGetCamera(vpt)) : nullptr;
  if (!m_pCamera) return;
  // The cast relies on the viewport's camera being a free one; another kind would have a different
  // layout.
  auto* free = reinterpret_cast<CamFreeFloat_t*>(m_pCamera);
  CamFreeSetPos(free, m_CameraPos.vx, m_CameraPos.vy, m_CameraPos.vz);
  CamFreeSetAngle(free, Angle(m_CameraAngles.vx), Angle(m_CameraAngles.vy), Angle(m_CameraAngles.vz));
  CamSetNearAndFOV(m_pCamera, kNearPlane, m_fFieldOfView);
}

void FE3DScene::RenderObject(u32 index) {
  FE3DScene* s = s_pCurrent;
  FE3DObject* o = s ? s->GetObject(index) : nullptr;
  if (!o) return;
  FenraVeltraViewingStateC state;
  state.Capture();
  // An object no placeholder shows does not animate.
  o->Update();
  // The camera is written after the update, which may have moved it, and before the viewport is
  // prepared, so the object is drawn with this frame's view.
  s->PrepareCamera();
  FenraVeltraCustom3DC* c = FenraVeltraCustom3DC::GetInstance();
  const bool prepared = c && s->m_iViewportId >= 0 && c->GetViewport(u32(s->m_iViewportId));
  s->m_pModelViewport = prepared ? c->PrepareTMViewport(u32(s->m_iViewportId)) : nullptr;
  // A hidden object skips only the drawing; its update has already run.
  if (o->GetIsVisible()) o->Render();
  // The pop must depend on the same test as the preparation, or without a viewport it would take a
  // matrix that the caller had pushed.
  if (prepared) MatPop();  // the viewport's preparation pushed one
  state.Release();
}

u8 FE3DScene::OnSceneMsg(u16 message, const FenraMessage& in, FenraMessage* out) {
  // Messages 0 and 1 change s_pCurrent, so they are handled before it is read into s below. The
  // return value says that the number is known, not that the request worked: a capacity of 0 still
  // answers 1.
  if (message == 0) {
    const int capacity = in.GetIntField(0);
    if (capacity > 0) Create(u32(capacity));
    return 1;
  }
  if (message == 1) {
    Destroy();
    return 1;
  }
  if (message > 12) return 0;
  FE3DScene* s = s_pCurrent;
  u32 light = 0;
  switch (message) {
    case 2:
      if (s) s->m_CameraPos = Floats(in, 0);
      return 1;
    case 3:
      if (s) s->m_CameraAngles = Floats(in, 0);
      return 1;
    case 4:
      if (s) s->m_fFieldOfView = UISUtils_VuiExtractFloatField(in, 0);
      return 1;
    case 5:
      // The script gives where the light comes from; it shines the other way.
      if (s && Light(in, 0, &light)) {
        const Vec3_t v = Floats(in, 1);
        // A light placed at (3, 10, 0) therefore shines along (-3, -10, 0); message 10 negates
        // again, so scripts read back the side they gave.
        const Vec3_t d = {-v.vx, -v.vy, -v.vz};
        UISLightSetDirection(light, &d);
      }
      return 1;
    case 6:
      if (s && Light(in, 0, &light)) {
        const Vec3_t c = Floats(in, 1);
        UISLightSetRGB(light, &c);
      }
      return 1;
    // Without a scene the queries still add their fields, so the reply has the same shape either
    // way.
    case 7: AddFloats(out, s ? s->m_CameraPos : Vec3_t{0, 0, 0}); return 1;
    case 8: AddFloats(out, s ? s->m_CameraAngles : Vec3_t{0, 0, 0}); return 1;
    case 9:
      if (out) out->AddFloat(s ? s->m_fFieldOfView : 0.0f);
      return 1;
    case 10: {
      Vec3_t d = {0, 0, 0};
      if (s && Light(in, 0, &light)) UISLightGetDirection(light, &d);
      // Adding 0.0f turns the negative zero that negating 0 gives into a plain 0.
      AddFloats(out, Vec3_t{-d.vx + 0.0f, -d.vy + 0.0f, -d.vz + 0.0f});
      return 1;
    }
    case 11: {
      Vec3_t c = {0, 0, 0};
      if (s && Light(in, 0, &light)) UISLightGetRGB(light, &c);
      AddFloats(out, c);
      return 1;
    }
    case 12:
      if (s) FE3DHeroVillainLighting_Set();
      return 1;
    default: return 0;
  }
}

u8 FE3DScene::OnObjMsg(u16 message, const FenraMessage& in, FenraMessage* out) {
  FE3DScene* s = s_pCurrent;
  switch (message) {
    case 0: {
      if (s) {
        const int kind = in.GetIntField(0);
        // A kind outside -1..4 becomes -1, which CreateObject refuses, so kind 7 creates nothing
        // and uses no index.
        s->CreateObject(FE3DSceneObject_e(kind >= -1 && kind <= 4 ? kind : -1), u32(in.GetIntField(1)),
                        u32(in.GetIntField(2)));
      }
      return 1;
    }
    case 100:
      UIGFmvUseAlphaMap(in.GetBoolField(0));
      return 1;
    // These numbers all carry an object index in field 0 and share the lookup below. A message
    // added to the second switch must be listed here too, or it is answered as unknown before it
    // gets there.
    case 3: case 4: case 5: case 6: case 9: case 10: case 11: case 13: case 14: case 15: case 16:
    case 17: case 18: case 21: case 22: case 23: case 24: case 25: case 26: case 27: case 28: break;
    default: return 0;
  }
  const int index = in.GetIntField(0);
  FE3DObject* o = s && index >= 0 ? s->GetObject(u32(index)) : nullptr;
  // Queries about an index that names no object answer neutrally; changes
  // to one do nothing.
  switch (message) {
    case 3:
      if (o) o->SetIsVisible(FlagSet(in, 1) ? 1 : 0);
      return 1;
    case 4:
      if (o) {
        const Vec3_t p = Floats(in, 1);
        o->SetPosition(&p);
      }
      return 1;
    case 5:
      if (o) {
        const Vec3_t r = Floats(in, 1);
        o->SetOrientation(&r);
      }
      return 1;
    case 6:
      if (o) o->SetScale(UISUtils_VuiExtractFloatField(in, 1));
      return 1;
    case 9:
      if (o) o->ForceBusyWaitReloadOfModel(o->GetShiftedResourceId(in.GetIntField(1)));
      return 1;
    case 10: AddInt(out, o ? int(o->GetSwappablePartState(u32(in.GetIntField(1)))) : 0); return 1;
    case 11:
      if (o) o->SetSwappablePartState(u32(in.GetIntField(1)), u32(in.GetIntField(2)));
      return 1;
    case 13:
      if (o) o->SelectNextAnimation(in.GetIntField(1));
      return 1;
    case 14: AddInt(out, o ? int(o->GetTextureState(u32(in.GetIntField(1)))) : 0); return 1;
    case 15:
      if (o) o->SetTextureState(u32(in.GetIntField(1)), u32(in.GetIntField(2)));
      return 1;
    case 16:
    case 17: {
      Vec3_t v = {0, 0, 0};
      if (o) message == 16 ? o->GetPosition(&v) : o->GetOrientation(&v);
      // The floats pass through a scratch message to use its own conversion to int: 12.9 is
      // answered as 12 and -12.9 as -12.
      FenraMessage f;
      f.AddFloat(v.vx), f.AddFloat(v.vy), f.AddFloat(v.vz);
      // Toward zero, held within the int range.
      for (u32 i = 0; i < 3; ++i) AddInt(out, f.GetIntField(i));
      return 1;
    }
    case 18:
      if (out) out->AddFloat(o ? o->GetScale() : 0.0f);
      return 1;
    // The answer is 0 whether or not the object exists.
    case 21: AddInt(out, 0); return 1;
    case 22: AddInt(out, o && o->GetIsVisible() ? 1 : 0); return 1;
    case 23:
      if (o) o->StartLoadingModel(in.GetIntField(1));
      return 1;
    case 24: AddInt(out, o && o->IsModelLoaded() ? 1 : 0); return 1;
    case 25:
      if (o) o->UseLoadedModel();
      return 1;
    // The -1 for a missing object equals FE3D_NONE.
    case 26: AddInt(out, o ? int(o->GetFE3DType()) : -1); return 1;
    case 27:
      // Only the low byte counts: 255 stays 255, but 256 becomes 0.
      if (o) o->SetModelAlpha(u8(in.GetIntField(1) & 0xFF));
      return 1;
    case 28: AddInt(out, o ? int(o->GetModelAlpha()) : 0); return 1;
    default: return 0;
  }
}

void FE3DSceneSetCamera(const f32 pos[3], const f32 orient[3]) {
  FE3DScene* s = FE3DScene::Current();
  if (!s) return;
  // The values are only stored here; PrepareCamera hands them to the engine's camera at the next
  // RenderObject. Scene messages 2 and 3 write the same fields, so the last writer wins.
  s->m_CameraPos = Vec3_t{pos[0], pos[1], pos[2]};
  s->m_CameraAngles = Vec3_t{orient[0], orient[1], orient[2]};
}

bool FE3DSceneGetCamera(f32 pos[3], f32 orient[3]) {
  const FE3DScene* s = FE3DScene::Current();
  // AutographHostLoadView relies on this false to fall back on the mini-game's own camera.
  if (!s) return false;
  pos[0] = s->m_CameraPos.vx, pos[1] = s->m_CameraPos.vy, pos[2] = s->m_CameraPos.vz;
  orient[0] = s->m_CameraAngles.vx, orient[1] = s->m_CameraAngles.vy, orient[2] = s->m_CameraAngles.vz;
  return true;
}
