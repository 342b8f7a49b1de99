// The custom car bake pipeline: bakeable cars and pit banners, queued in a
// factory that advances one step per front-end frame (in the race loader a
// whole car per step).
#pragma once
#include "platform/types.h"
#include "ui/customcar/customcartex.h"

// Declares the work items of the bake queue and the queue itself. An IBakeable carries its own
// state, which the factory reads to decide whether to start, step or drop it, while the factory
// keeps only pointers and a status. Init must come before items are added, and InitCars or
// InitBanners creates the per-player objects that are then queued with QueueItem. Cars and banners
// also keep their in-race decal in static members, one shared pointer for each class.
struct TexMatTypeHdr_t;
class BakingFactoryC;

// The front-end car object waiting for a bake (the front-end 3D scene's).
class FE3DCarObj_LoadTexture {
 public:
  // Called from the car's Process when the last step is over. The factory is paused right after,
  // until SwapBuffers or Remove.
  virtual void SetCustomCarBakingDone(u32 model, TexMatTypeHdr_t* texture) = 0;

 protected:
  // Protected and not virtual, so the pipeline cannot delete a loader through this type; it only
  // borrows it.
  ~FE3DCarObj_LoadTexture() = default;
};

enum BakeStateE : u32 { BAKE_IDLE = 0, BAKE_QUEUED = 1, BAKE_BAKING = 2, BAKE_DONE = 3, BAKE_CANCELLED = 4 };
enum BakeableModeE : s32 { BAKEMODE_NONE = -1, BAKEMODE_FE = 0, BAKEMODE_IG = 1 };
// Both step tables end with a row of this number, and the searches rely on it to stop.
inline constexpr s32 kCarBakeStepEnd = 13;

// The contract with the factory: Start moves the item to BAKE_BAKING, Process does a piece of the
// work and sets BAKE_DONE at the end. An item that never reaches BAKE_DONE keeps those behind it
// waiting.
class IBakeable {
 public:
  IBakeable() = default;
  virtual void Process() = 0;
  virtual void Start() = 0;
  virtual void Cancel() = 0;
  virtual void QueueItem() = 0;
  virtual void SetQueueFlag() = 0;
  virtual ~IBakeable() = default;
  void SetFactory(BakingFactoryC* factory) { m_pFactory = factory; }
  u32 GetBakeState() const { return m_uBakeState; }

 protected:
  BakingFactoryC* m_pFactory = nullptr;
  u32 m_uBakeState = BAKE_IDLE;
};

class BakingFactoryC {
 public:
  // FINISHING means the last item was just dropped; one more Process with an empty queue turns it
  // into IDLE. PAUSED stops Process until Resume.
  enum StatusE : u32 { IDLE = 0, WORKING = 1, FINISHING = 2, PAUSED = 3 };
  static void Init();
  static void Shutdown();
  static BakingFactoryC* GetInstance() { return _pInstance; }
  // The singleton's queue (each does nothing without the factory).
  static void Add(IBakeable* item);
  static void Remove(IBakeable* item);
  static void DequeueItem(u8 index);
  static void Process();
  static void Pause();
  static void Resume();
  static s32 GetStatus();
  static u8 GetCount();
  static IBakeable* GetItem(u8 index);

 private:
  static bool FindItem(IBakeable* item, u8* index);
  static BakingFactoryC* _pInstance;
  // Must match the length of m_apItems, as Add checks only this number before it writes.
  u8 m_uCapacity = 9;
  u8 m_uCount = 0;
  // Pointers only, packed from index 0 with null after the last; the owners must call Remove
  // before deleting an item.
  IBakeable* m_apItems[9] = {};
  u8 m_uCurrent = 0;
  u32 m_uStatus = IDLE;
};

// One player's car: the design in m_specs, its link to the database and the progress of its bake.
// Setters change m_specs and save on request, and the bake reads m_specs as it goes, so a change
// halfway through affects only the steps still to come.
class BakeableCarC : public IBakeable {
 public:
  explicit BakeableCarC(s32 player);
  ~BakeableCarC() override = default;

  static void InitCars(s32 mode, u8 doubleBuffer);
  static void ShutdownCars();
  static BakeableCarC* GetByPlayerID(s32 player);
  static BakeableCarC* GetByCarID(s32 carId);
  static void SetSeriesAll(s32 series);
  static s32 GetSeriesAll();
  static void SetDoubleBuffer(u8 on);
  static u8 GetDoubleBuffer();
  static void SetIGDecal(TexMatTypeHdr_t* target);
  static TexMatTypeHdr_t* GetIGDecal();
  static s32 GetNumSchemes(s32 series);
  static BakeableCarC* GetCarBySkinID(s8 skin);
  static s32 GetSkinIDFromCarID(s32 carId);
  static s32 GetMode();
  static u8 AllInit();

  void SetPlayerID(s32 player, u8 load);
  void SaveInfo();
  void SetModel(u32 model, u8 save);
  void SetScheme(u8 scheme, u8 save);
  void SetSponsor(s32 type, s16 sponsor, u8 save);
  void SetStickers(u32 stickers, u8 save);
  void SetNumber(u8 number, u8 save);
  void SetNumberStyle(u8 style, u8 save);
  void SetColor(s32 which, const CustomCarColorT& color, u8 save);
  void SetCarID(s32 carId, u8 refresh);
  void SetSkin(s8 skin, u8 refresh);
  // Changes memory only; the next refresh replaces it with the series of the car's row, if there
  // is one.
  void SetSeries(s32 series) { m_specs.series = u32(series); }
  void SetAsTestCar(u8 on);

  s32 GetSeries() const { return s32(m_specs.series); }
  u32 GetModel() const { return m_specs.model; }
  u8 GetScheme() const { return m_specs.scheme; }
  // A type outside 0 to 4 reads as -1, the same as no sponsor.
  s16 GetSponsor(s32 type) const { return type >= 0 && type < 5 ? m_specs.sponsors[type] : s16(-1); }
  u32 GetStickers() const { return m_specs.stickers; }
  u8 GetNumber() const { return u8(m_specs.number); }
  s8 GetNumberStyle() const { return m_specs.numberStyle; }
  CustomCarColorT GetColor(s32 which) const;
  s32 GetCarID() const { return m_specs.carId; }
  s32 GetSkinID() const { return m_specs.skinId; }
  // Gives direct access to the design. Changes made through it are not saved, and the scheme's
  // type colours and the number text do not follow by themselves.
  CustomCarInfoT* GetSpecs() { return &m_specs; }
  u8 IsTestCar() const { return m_specs.testCar; }
  u8 SchemeIsAvailable();
  // Texts of the scheme's and the number font's names ("" when none).
  const char* GetSchemeName();
  const char* GetFontName();
  s32 GetCurrentStep() const { return m_iCurrentStep; }

  TexMatTypeHdr_t* GetFEDecal();
  // The loader is not owned and must outlive the bake. With null, a finished bake does not pause
  // the queue.
  void SetCallbackFE3DCarObj(FE3DCarObj_LoadTexture* loader) { m_pFELoader = loader; }
  void SwapBuffers();

  void Process() override;
  void Start() override;
  void Cancel() override;
  void QueueItem() override;
  void SetQueueFlag() override;

 private:
  struct StepRow {
    s32 step, nextStep;
    // Function numbers for _ProcessFunction, run in order and ended by -1.
    s32 functions[16];
  };
  void _RefreshInfo();
  void _UpdateSchemeTypeColors();
  void _ProcessStep();
  void _ProcessFunction(s32 function);
  void _NextStep();
  void _Load(s32 layer, s32 value);

  // Starts at the end step, so a car that was never started runs no functions.
  s32 m_iCurrentStep = kCarBakeStepEnd;
  const StepRow* m_pStepMap = nullptr;
  CustomCarInfoT m_specs{};
  TexMatTypeHdr_t* m_pTextureSlot = nullptr;
  FE3DCarObj_LoadTexture* m_pFELoader = nullptr;
  char m_acName[33] = {};

  static u8 m_bAllInit;
  static s32 m_eMode;
  static s32 m_eSeries;
  static BakeableCarC** m_apCustomCar;
  static u8 m_bDoubleBuffer;
  // The target for the race decal, set through SetIGDecal before the bake; the built result goes
  // to m_pWorkingBuffer8.
  static TexMatTypeHdr_t* m_refTex;
  static TexMatTypeHdr_t* m_pWorkingBuffer8;
  static const StepRow m_aBakeStepMapFE[];
  static const StepRow m_aBakeStepMapIG[];
};

// One player's pit banner. It follows the same states as a car but has no steps: a single Process
// call builds it.
class BakeableBannerC : public IBakeable {
 public:
  explicit BakeableBannerC(s32 player);
  ~BakeableBannerC() override = default;
  static void InitBanners();
  static void ShutdownBanners();
  static BakeableBannerC* GetByCarID(s32 carId);
  // Sets the same pointer that GetIGDecal returns, so after a bake the target given here has been
  // replaced by the built banner.
  static void SetIGDecal(TexMatTypeHdr_t* target) { m_pWorkingBuffer8 = target; }
  static TexMatTypeHdr_t* GetIGDecal() { return m_pWorkingBuffer8; }

  void SetPlayerID(s32 player, u8 load);
  void RefreshInfo();
  s32 GetCarID() const { return m_iCarId; }

  void Process() override;
  void Start() override;
  void Cancel() override;
  void QueueItem() override;
  void SetQueueFlag() override;

 private:
  void BakeInGameDecal();
  u32 m_uPlayerId = 0;
  // -1 means the player has no custom car, and the bake then builds nothing.
  s32 m_iCarId = -1;
  s16 m_iPrimarySponsor = -1;
  CustomCarColorT m_aColors[9] = {};
  char m_acNumberText[5] = {};
  u16 m_uNumber = 0;
  u8 m_uNumberStyle = 0;

  static u8 m_bAllInit;
  static BakeableBannerC** m_apCustomBanner;
  static TexMatTypeHdr_t* m_pWorkingBuffer8;
};

// The car id of the custom car mapped to a local player (-1 none).
s32 _BakeableLookupPlayerCar(s32 player);
