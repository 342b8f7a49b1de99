// The game's side of the UI layer: script messages to the screens and the
// services, extern variables, 3D placeholders, sounds, pool sizes and library
// textures; the 3D viewports placed inside screens; and the bracket around
// 3D drawing inside the UI pass.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "game/camera/vptmanager.h"
#include "platform/types.h"
#include "ui/host/fenra.h"
#include "ui/host/vui.h"

struct VptViewportHdr_t;
struct TMViewport_t;
struct CamHdr_t;

class FenraVeltra final : public FenraInterface {
 public:
  // mode: 0 boot, 1 front end, 2 in game.
  explicit FenraVeltra(s32 mode);
  VuiModeE Mode() const { return m_eMode; }

  // Screens first, then the module's UI-operation handler.
  void SendMessage(u32 id, const FenraMessage& in, FenraMessage* out) override;
  // The answer in the shared buffer (valid until the next query); null for a
  // name the game does not know.
  const char* GetExternVariable(const char* name) override;
  void SetExternVariable(const char* name, const char* value) override;
  void SendCommand(const char*, const char*) override {}
  char* LoadVariables(const char*) override { return nullptr; }
  void CustomRender(const IvoxCXForm& cx, const char* type, const char* target, const char* properties, f32 x,
                    f32 y, f32 width, f32 height) override;
  bool OnLoadAnimation(const char* name, IvoxSharedPtr<IvoxFile> file) override;
  bool OnOverrideAnimation(const char* name, char* newName) override;
  int GetPoolSize(int blockSize) override;
  bool OnLoadSound(int id, const char* name, void** sound) override;
  bool OnFreeSound(void* sound) override;
  bool OnStartSound(void* sound, const char* name) override;
  void OnLibraryTextureLoaded(u32 library, u16 item, TMTexture_t* texture, TMClut_t* clut) override;

  // The car-damage movie of a series in place of any "CarDam" movie (28
  // bytes written to newName); false for other names and series.
  static bool CarDamageMovie(const char* name, s32 series, char* newName);
  // The front-end effect index of a UI sound name (0 for an unknown one).
  static u16 SoundEffectIndex(const char* name);
  // Blocks of a pool size in a mode; 0 for another size or mode.
  static int PoolSize(s32 mode, int blockSize);

  static char m_aExternBuffer[255];

 private:
  VuiModeE m_eMode;
};

// Up to five 3D viewports inside UI screens, in the 854x480 stage's units.
class FenraVeltraCustom3DC {
 public:
  static constexpr u32 kSlots = 5;
  static void Create();
  static void Destroy();
  static FenraVeltraCustom3DC* GetInstance() { return s_pInstance; }

  // The new viewport's renderer handle, its slot through outSlot; null (and
  // the slot untouched) when all five are taken.
  TMViewport_t* CreateViewport(u32* outSlot, f32 x, f32 y, f32 width, f32 height);
  void DestroyViewport(u32 slot);
  VptViewportHdr_t* GetViewport(u32 slot) const { return slot < kSlots ? m_aViewports[slot] : nullptr; }
  // Makes the slot's viewport current for drawing; its renderer handle.
  TMViewport_t* PrepareTMViewport(u32 slot);

  // The stage rectangle centred on the reference frame and clipped to it.
  struct RectT {
    f32 x, y, width, height;
  };
  static RectT PlaceRect(f32 x, f32 y, f32 width, f32 height, u8 widescreen, f32 screenHeight);

 private:
  FenraVeltraCustom3DC() = default;
  ~FenraVeltraCustom3DC();
  VptViewportHdr_t* m_aViewports[kSlots] = {};
  TMViewport_t* m_aTMViewports[kSlots] = {};
  CamHdr_t* m_aCameras[kSlots] = {};
  static FenraVeltraCustom3DC* s_pInstance;
  static f32 s_aCameraInfo[4];
};

// Brackets 3D drawing inside the UI pass.
class FenraVeltraViewingStateC {
 public:
  void Capture();
  void Release();

 private:
  VptManagerStack_t m_Saved{};
};
