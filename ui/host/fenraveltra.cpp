// The game's UI interface, the UI-embedded 3D viewports and the viewing
// state bracket.
//
// [SECTION] interface: construction, messages, extern variables, controls,
//           movies, pools, sounds, library textures
// [SECTION] embedded viewports
// [SECTION] viewing state
#include "ui/host/fenraveltra.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Source/Common/Camera/camera.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/viewport/viewport.h"
#include "game/audio/music.h"
#include "game/audio/nsound.h"
#include "game/db/userfile.h"
#include "game/flow/gamemanager.h"
#include "game/modes/merchandise.h"
#include "game/race/gauges.h"
#include "game/race/input.h"
#include "game/race/pitmanager.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/track.h"
#include "platform/gx.h"
#include "ui/fe3d/fe3dscene.h"
#include "ui/host/fenramessage.h"
#include "ui/host/gmhandler.h"
#include "ui/host/uiservice.h"
#include "ui/host/uiservices.h"
#include "ui/host/vui.h"

// ---------------------------------------------------------------------------
// [SECTION] interface
// ---------------------------------------------------------------------------
char FenraVeltra::m_aExternBuffer[255];

// Sets the limits by mode: boot gets no libraries or image slots, the front end 17 and 50, in game
// 12 and 43. A value other than 0 or 1 takes the in-game figures.
FenraVeltra::FenraVeltra(s32 mode) : m_eMode(VuiModeE(mode)) {
  m_uCamType = 0;
  m_bWidescreen = GlibGetWidescreenMode() == 1 ? 1 : 0;
  // The stage stays 854 by 480 whether or not the screen is wide; PlaceRect converts from these
  // units to the narrower frame.
  m_fStageWidth = 854.0f;
  m_fStageHeight = 480.0f;
  m_MainResHeapID = 1;
  m_AuxResHeapID = 4;
  m_uMaxLibraries = mode == 0 ? 0 : mode == 1 ? 17 : 12;
  m_uMaxSwappables = mode == 0 ? 0 : mode == 1 ? 50 : 43;
  m_bAllowOnEnterFrame = 0;
  m_uRenderChainSize = 1024;
  IvoxInitParmsT& s = m_sizes;
  s.iButtonSetSize = 512;
  s.iInputSetSize = 512;
  s.iListenerSetSize = 64;
  s.iActionPoolSize = 256;
  s.iMaxIntervalFunctions = 64;
  s.iMaxButtonInstances = 256;
  s.iMaxNewMovieClipsPerFrame = 384;
  s.iMaxQueuedInputs = 64;
  s.iStackSize = 384;
  s.iLocalFrameStackSize = 32;
  s.iWithStackSize = 32;
  s.iSetTargetStackSize = 64;
  s.iThisStackSize = 64;
  s.iDeferedVectorSize = 1088;
  s.iStringPoolSize = 1024;
  // The answer buffer is static and shared, so building an interface also wipes the last answer
  // given by another.
  std::memset(m_aExternBuffer, 0, sizeof m_aExternBuffer);
}

// The upper 16 bits of id pick the handler and the lower 16 the message: 0x00120003 is message 3
// of handler 0x12. The service handler gets the message only if GMHandler declines it and a
// service manager exists; otherwise it is dropped.
void FenraVeltra::SendMessage(u32 id, const FenraMessage& in, FenraMessage* out) {
  const u32 handler = id >> 16;
  const u16 message = u16(id & 0xFFFFu);
  if (GMHandler(handler, message, in, out)) return;
  if (Service::ManagerConcreteC::GetInstance()) SCOpHandler::HandleFenraMessage(u16(handler), message, &in, out);
}

namespace {
// Matches the start of a name, so a longer name such as "Autosave2" also passes for "Autosave".
// Neither pointer may be null.
bool Prefix(const char* name, const char* key) { return std::strncmp(name, key, std::strlen(key)) == 0; }

// "GaugesRPMP1" and the like: the player 1..4 of a whole gauge name.
s32 GaugePlayer(const char* name, const char* key) {
  const size_t n = std::strlen(key);
  if (std::strncmp(name, key, n) != 0) return -1;
  // The match above proves that name has at least n characters, so this reads a digit or the
  // terminator. "GaugesRPMP1" gives 0, while "GaugesRPMP5" and "GaugesRPMP12" give -1.
  const char d = name[n];
  return d >= '1' && d <= '4' && name[n + 1] == 0 ? d - '1' : -1;
}

// The player's car with the records a gauge reads; null without one.
const Car_t* GaugeCar(s32 player) {
  // The index is not tested here; callers pass the 0 to 3 that GaugePlayer returns.
  const Car_t* car = gPlayerCars[player];
  return car && car->pPhysics ? car : nullptr;
}
}  // namespace

// Answers are text. Gauge names must match in full, while the platform, build, autosave and pit
// names match by prefix. Each answer overwrites the one before it, so a caller that needs two must
// copy the first.
const char* FenraVeltra::GetExternVariable(const char* name) {
  if (!name) return nullptr;
  char* out = m_aExternBuffer;
  const size_t size = sizeof m_aExternBuffer;
  s32 p;
  // A player without a car reads neutral gauges.
  if ((p = GaugePlayer(name, "GaugesRPMP")) >= 0) {
    const Car_t* car = GaugeCar(p);
    std::snprintf(out, size, "%d", car ? int(car->pPhysics->fRpm) : 0);
  } else if ((p = GaugePlayer(name, "GaugesGearP")) >= 0) {
    const Car_t* car = GaugeCar(p);
    const s32 gear = car ? car->pPhysics->cGear : 0;
    // Gear 0 is neutral and 5 is reverse; other values are shown as digits. A player without a car
    // falls into the neutral case.
    if (gear == 0)
      std::snprintf(out, size, "N");
    else if (gear == 5)
      std::snprintf(out, size, "R");
    else
      std::snprintf(out, size, "%d", int(gear));
  } else if ((p = GaugePlayer(name, "GaugesSpeedP")) >= 0) {
    const Car_t* car = GaugeCar(p);
    // The factor is 3600/5280, feet per second to miles per hour, so a speed of 88 reads 60.
    // Negative speeds read 0.
    f32 mph = car ? car->pPhysics->fSpeed * 0.6818182f : 0.0f;
    if (mph < 0.0f) mph = 0.0f;
    std::snprintf(out, size, "%d", int(mph));
  } else if ((p = GaugePlayer(name, "GaugesFuelP")) >= 0) {
    // This query has a side effect: it updates the player's wear message first, even if the player
    // has no car.
    GaugesMgr_UpdateWearMsg(p);
    const Car_t* car = GaugeCar(p);
    // The tank holds one fuel cell of the track; without a cell size the
    // level reads empty rather than dividing by zero.
    const f32 cell = TrackGetFuelCellSize();
    const f32 load = cell;
    f32 level = 0.0f;
    // load equals cell, so the two cancel and the level is the unused share: fFuelUsed of 0.25
    // prints "0.75000".
    if (car && car->pDamage && cell > 0.0f) level = (1.0f - car->pDamage->fFuelUsed) * load / cell;
    std::snprintf(out, size, "%1.5f", double(level));
  } else if ((p = GaugePlayer(name, "GaugesLapTimeP")) >= 0) {
    const Car_t* car = gPlayerCars[p];
    // Emptied first, so a player without a car gets an empty string and not the text of the
    // previous query.
    out[0] = 0;
    if (car) UISUtils_FormatTimeString(RMOGetLapTime(car->iCarIndex), out);
  } else if ((p = GaugePlayer(name, "GaugesPitTimeP")) >= 0) {
    out[0] = 0;
    UISUtils_FormatTimeString(PitManagerGetPitTime(s8(p)), out);
  } else if (std::strcmp(name, "iPauseInputControllerID") == 0) {
    // Nobody pausing (a negative player) is answered without asking the
    // input manager.
    const s32 player = RaceManagerGetPausePlayer();
    // Channel 6 stands for no controller here. It and negative channels are answered with a single
    // space, not with a number.
    const s32 channel = player >= 0 && player < 4 ? InputMgrGetChannelFromPlayer(player) : 6;
    if (channel == 6 || channel < 0)
      std::snprintf(out, size, " ");
    else
      std::snprintf(out, size, "%d", int(channel));
  } else if (Prefix(name, "iPlatform")) {
    std::snprintf(out, size, "2");
  } else if (Prefix(name, "sPlatform")) {
    std::snprintf(out, size, "NGC");
  } else if (Prefix(name, "iDemoType") || Prefix(name, "DebugBuild") || Prefix(name, "bSkipPrologue")) {
    std::snprintf(out, size, "0");
  } else if (Prefix(name, "Autosave")) {
    std::snprintf(out, size, "%s", DbUserFileAutoSaveEnabled() ? "1" : "0");
  } else if (Prefix(name, "PitNowUpP1") || Prefix(name, "PitNowUpP2")) {
    // "PitNowUpP" is nine characters long, so name[9] is the player digit, and '1' becomes player
    // 0. The options name below is four characters longer and uses index 13.
    std::snprintf(out, size, "%s", PitManagerShouldPitNowBeReloaded(s8(name[9] - '1')) ? "1" : "0");
  } else if (Prefix(name, "PitOptionsUpP1") || Prefix(name, "PitOptionsUpP2")) {
    std::snprintf(out, size, "%s", PitManagerShouldPitOptionsBeReloaded(s8(name[13] - '1')) ? "1" : "0");
  } else {
    return nullptr;
  }
  out[size - 1] = 0;
  return out;
}

void FenraVeltra::SetExternVariable(const char* name, const char* value) {
  if (!name) return;
  if (!value) value = "";
  // The music keys act only while KivBrellIsEnabled says so; ">|" skips forward and "|<" goes
  // back.
  if (KivBrellIsEnabled() && Prefix(name, "Music")) {
    if (Prefix(value, ">|"))
      MusicFastForward();
    else if (Prefix(value, "|<"))
      MusicRewind();
  }
  // The sense is inverted: a value starting with '0' passes 1 to LoadingSetFlipOk, and anything
  // else, an empty value included, passes 0.
  if (Prefix(name, "Loading")) {
    // The loading screen's end: the interface may show its frames again.
    LoadingSetFlipOk(value[0] == '0' ? 1 : 0);
  } else if (Prefix(name, "Autosave")) {
    DbUserFileSetAutoSave(u8(std::strtol(value, nullptr, 10)));
  }
}

void FenraVeltra::CustomRender(const IvoxCXForm&, const char* type, const char*, const char*, f32, f32, f32, f32) {
  // The object number follows the eight characters of the prefix, so "3DModel_12" draws object 12.
  // The control's own position and size are not used.
  if (!type || !Prefix(type, "3DModel_")) return;
  FE3DScene::RenderObject(u32(std::strtoul(type + 8, nullptr, 10)));
}

bool FenraVeltra::OnLoadAnimation(const char*, IvoxSharedPtr<IvoxFile>) {
  // The file handle is a counted copy, released as it goes: no movie comes
  // from the game itself.
  return false;
}

bool FenraVeltra::OnOverrideAnimation(const char* name, char* newName) {
  return CarDamageMovie(name, GameGetActiveSeries(), newName);
}

bool FenraVeltra::CarDamageMovie(const char* name, s32 series, char* newName) {
  // Only the start of the name is compared, so whatever follows "CarDam" is discarded in favour of
  // the series' own movie.
  static const char kCarDam[] = "../../screens/temp/CarDam";
  if (!name || !newName || std::strncmp(name, kCarDam, sizeof kCarDam - 1) != 0) return false;
  const char* to;
  switch (series) {
    case 2: to = "../../screens/temp/CarDamTR"; break;
    case 3: to = "../../screens/temp/CarDamMO"; break;
    case 0:
    case 1:
    case 4: to = "../../screens/temp/CarDamTS"; break;
    default: return false;
  }
  // Each replacement is 27 characters plus its terminator, so newName needs room for 28 bytes. A
  // path of another length needs this count changed too.
  std::memcpy(newName, to, 28);
  return true;
}

int FenraVeltra::PoolSize(s32 mode, int blockSize) {
  // Blocks of sizes 4..128: boot, front end, in game.
  static const int kPools[32][3] = {
      {510, 1390, 345},   {50, 70, 50},       {1950, 8000, 3500}, {10400, 16460, 5671},
      {2290, 3720, 1493}, {1600, 2400, 1250}, {820, 1230, 503},   {2690, 5180, 1650},
      {1110, 1520, 355},  {450, 680, 400},    {170, 210, 90},     {800, 1500, 610},
      {1850, 4700, 1000}, {190, 190, 82},     {50, 57, 18},       {680, 950, 370},
      {15, 23, 15},       {5, 20, 4},         {15, 15, 15},       {5, 20, 8},
      {4, 4, 2},          {4, 8, 2},          {4, 4, 1},          {0, 2, 2},
      {1, 4, 4},          {1, 4, 3},          {1340, 2300, 1075}, {4, 4, 1},
      {3, 3, 1},          {2, 2, 1},          {150, 390, 154},    {60, 150, 38},
  };
  // Sizes must be multiples of 4, since the table has one row per 4 bytes.
  if (mode < 0 || mode > 2 || blockSize < 4 || blockSize > 128 || blockSize % 4) return 0;
  // Size 16 is row 3, so the front end, mode 1, gets 16460 blocks.
  return kPools[blockSize / 4 - 1][mode];
}

int FenraVeltra::GetPoolSize(int blockSize) { return PoolSize(m_eMode, blockSize); }

u16 FenraVeltra::SoundEffectIndex(const char* name) {
  // Names are matched by prefix and the first hit wins, so "Select2" plays effect 3. A new entry
  // that begins with an existing name must stand before it.
  static const struct {
    const char* name;
    u16 effect;
  } kSounds[] = {
      {"Start", 0},       {"LeftRight", 1},  {"UpDown", 2},     {"Select", 3},     {"Cancel", 4},
      {"PlatesMove", 5},  {"PlatesPage", 6}, {"PlatesNo", 7},   {"PlatesBuy", 8},  {"Help", 9},
      {"ListUpDown", 10}, {"DraftLock", 43}, {"DraftUnlock", 44}, {"PitOptions", 7},
  };
  if (!name) return 0;
  for (const auto& s : kSounds)
    if (Prefix(name, s.name)) return s.effect;
  return 0;  // an unknown name plays the first effect
}

bool FenraVeltra::OnLoadSound(int, const char* name, void** sound) {
  // The handle is the effect index plus one, not a pointer to memory. That keeps effect 0 distinct
  // from null: "Start" becomes 1 and "Cancel" 5.
  if (sound) *sound = reinterpret_cast<void*>(uintptr_t(SoundEffectIndex(name)) + 1);
  return true;
}

// Handles own no memory, so there is nothing to release.
bool FenraVeltra::OnFreeSound(void*) { return true; }

bool FenraVeltra::OnStartSound(void* sound, const char*) {
  const uintptr_t handle = reinterpret_cast<uintptr_t>(sound);
  // Undoes the plus one from OnLoadSound. A null handle plays nothing but still reports success.
  if (handle >= 1) NSndPlayMenuFX(u16(handle - 1));
  return true;
}

void FenraVeltra::OnLibraryTextureLoaded(u32 library, u16 item, TMTexture_t* texture, TMClut_t* clut) {
  u32 size = 0;
  // Without a palette object the pointer stays null and is passed on like that to the calls below.
  void* palette = clut ? TMTextureGetRawPalData(clut, &size) : nullptr;
  switch (library) {
    case 16:  // merchandise pictures
      MerchandiseManagerC::ReloadPaletteWithDriverColors(item, palette);
      break;
    case 1:  // front-end driver numbers
      CustomCarMemBakeUINumber(item, 0, 0, texture, palette);
      break;
    case 3:  // in-race small driver numbers
      CustomCarMemBakeUINumber(item, 1, 1, texture, palette);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// [SECTION] embedded viewports
// ---------------------------------------------------------------------------
FenraVeltraCustom3DC* FenraVeltraCustom3DC::s_pInstance = nullptr;
// Shared by the viewports: position of the last prepared camera, then the distance scale. A slot
// that has no camera leaves the previous position standing.
f32 FenraVeltraCustom3DC::s_aCameraInfo[4] = {0.0f, 0.0f, 0.0f, 1.0f};

void FenraVeltraCustom3DC::Create() {
  // A second call keeps the existing instance and its open viewports.
  if (!s_pInstance) s_pInstance = new FenraVeltraCustom3DC();
}

void FenraVeltraCustom3DC::Destroy() {
  // The destructor closes the viewports still open. Deleting null does nothing, so Destroy may be
  // called without Create.
  delete s_pInstance;
  s_pInstance = nullptr;
}

FenraVeltraCustom3DC::~FenraVeltraCustom3DC() {
  for (u32 i = 0; i < kSlots; ++i) DestroyViewport(i);
}

FenraVeltraCustom3DC::RectT FenraVeltraCustom3DC::PlaceRect(f32 x, f32 y, f32 width, f32 height, u8 widescreen,
                                                           f32 screenHeight) {
  // A narrow screen shows the middle 640 of the 854 units, so x moves left by 107. An x of 100
  // with width 200 becomes -7, and clipping leaves x 0 and width 193.
  const f32 refW = widescreen ? 854.0f : 640.0f;
  const f32 refH = screenHeight < 480.0f ? screenHeight : 480.0f;
  // The stage is centred on the reference frame.
  x = x - (854.0f - refW) * 0.5f;
  // With a screen height of 448 the frame loses 16 units at the top, and y moves up by that much.
  y = y - (480.0f - refH) * 0.5f;
  // x is negative here, so adding it shortens the width. It must be added before x is zeroed, or
  // the right edge would move.
  if (x < 0.0f) width += x, x = 0.0f;
  if (y < 0.0f) height += y, y = 0.0f;
  if (x + width > refW) width = refW - x;
  if (y + height > refH) height = refH - y;
  return RectT{x, y, width, height};
}

TMViewport_t* FenraVeltraCustom3DC::CreateViewport(u32* outSlot, f32 x, f32 y, f32 width, f32 height) {
  u32 slot = 0;
  while (slot < kSlots && m_aViewports[slot]) ++slot;
  // A sixth viewport is refused: no slot outside the five is written.
  if (slot == kSlots) return nullptr;
  const u8 wide = GlibGetWidescreenMode() == 1 ? 1 : 0;
  const f32 refW = wide ? 854.0f : 640.0f;
  const f32 screenH = f32(GlibGetScreenHeight());
  const f32 refH = screenH < 480.0f ? screenH : 480.0f;
  const RectT r = PlaceRect(x, y, width, height, wide, screenH);
  VptViewportParms_t parms{};
  parms.Priority = 4;
  parms.DrawRoutineIndex = 0;
  parms.RenderRegionsDefined = 2;
  // PlaceRect can return a negative size for a rectangle outside the frame. These fields are
  // unsigned, and -60 would turn into 65476, so negatives become 0.
  parms.Height = u16(s32(r.height) > 0 ? s32(r.height) : 0);
  parms.Width = u16(s32(r.width) > 0 ? s32(r.width) : 0);
  VptViewportHdr_t* vpt = VptOpen(&parms);
  // Nothing has been stored yet, so on failure the slot stays free and outSlot is unchanged.
  if (!vpt) return nullptr;
  VptSetPos(vpt, r.x, r.y);
  VptSetSize(vpt, r.width, r.height);
  // The aspect is that of the whole reference frame, not of the placed rectangle: 854/480 wide,
  // 640/480 on a narrow screen of full height.
  const f32 aspect = refW / refH;
  VptSetPerspective(vpt, 45.0f, aspect, 0.5f, 1000.0f);
  VptSetZScale(vpt, 4.0f);
  CamHdr_t* cam = CamCreate(1, nullptr);
  if (cam) {
    CamSetFieldOfView(cam, 45.0f, aspect);
    CamAddCameraToViewport(vpt, cam);
  }
  TMViewport_t setup{};
  setup.Info = TMViewportInfo_t{s32(r.x), s32(r.y), s32(r.width), s32(r.height), 0, 0.0f, 1.0f};
  TMViewport_t* tm = TMViewportNew(&setup);
  // A slot counts as taken through m_aViewports alone. The renderer handle and camera may be null,
  // so the methods that use them test each one.
  m_aViewports[slot] = vpt;
  m_aTMViewports[slot] = tm;
  m_aCameras[slot] = cam;
  if (outSlot) *outSlot = slot;
  return tm;
}

void FenraVeltraCustom3DC::DestroyViewport(u32 slot) {
  if (slot >= kSlots || !m_aViewports[slot]) return;
  // The camera is detached while its viewport still exists, and both are gone before the entries
  // are cleared. Cleared entries let the slot be reused and make a second call harmless.
  if (m_aCameras[slot]) {
    CamRemoveCameraFromViewport(m_aViewports[slot], m_aCameras[slot]);
    CamDestroy(m_aCameras[slot]);
  }
  VptClose(m_aViewports[slot]);
  if (m_aTMViewports[slot]) TMViewportDelete(m_aTMViewports[slot]);
  m_aViewports[slot] = nullptr;
  m_aTMViewports[slot] = nullptr;
  m_aCameras[slot] = nullptr;
}

// Makes the viewport current, notes the camera position, sets up rendering and hands the same
// position to the renderer. An empty or out-of-range slot returns null before any state changes.
TMViewport_t* FenraVeltraCustom3DC::PrepareTMViewport(u32 slot) {
  if (slot >= kSlots || !m_aViewports[slot]) return nullptr;
  VptViewportHdr_t* vpt = m_aViewports[slot];
  TMViewport_t* tm = m_aTMViewports[slot];
  VptSetCurrentViewport(vpt);
  if (m_aCameras[slot]) {
    const Vec3_t& pos = m_aCameras[slot]->ObjHdr.Pos;
    s_aCameraInfo[0] = pos.vx, s_aCameraInfo[1] = pos.vy, s_aCameraInfo[2] = pos.vz;
  }
  s_aCameraInfo[3] = 1.0f;
  VptUpdateCamera(vpt);
  VptSetUpRender(vpt);
  if (tm) {
    TMViewportMatrices(tm);
    TMViewportCamInfo_t info{};
    info.Pos = Vec3_t{s_aCameraInfo[0], s_aCameraInfo[1], s_aCameraInfo[2]};
    info.fPercievedDistScale = s_aCameraInfo[3];
    TMRenderBindCameraInfo(&info, 0);
    TMRenderVptPrepare(0, tm);
  }
  // The pushed matrix stays on the stack for the caller's drawing, so the caller must pop it
  // afterwards.
  MatPush();
  return tm;
}

// ---------------------------------------------------------------------------
// [SECTION] viewing state
// ---------------------------------------------------------------------------
void FenraVeltraViewingStateC::Capture() {
  // Saved before any 3D drawing can replace the matrices; Release needs this copy, so Capture must
  // come first.
  VptManagerSaveMatrices(&m_Saved);
  GXSetCullMode(GX_CULL_FRONT);
  GlibSetZBufferEnable(1);
}

void FenraVeltraViewingStateC::Release() {
  // The interface's own viewport is set up again if there is one.
  if (auto* vpt = static_cast<VptViewportHdr_t*>(VuiGetViewport())) VptSetUpRender(vpt);
  GXSetCullMode(GX_CULL_NONE);
  GlibSetZBufferEnable(1);
  // Restored last, after VptSetUpRender, so the matrices saved by Capture are the ones left in
  // force for the rest of the interface pass.
  VptManagerRestoreMatrices(&m_Saved);
}
