// The drawing slice of the UI host layer: the project of movie groups, one
// loaded movie and its assets (render units, textures, sounds), text objects
// over the FONTS.DAT fonts, and the Fenra object that fills the runtime's
// host table and draws through the graphics library.
//
// Every object the runtime keeps a handle to (movie records, render units,
// textures, sounds, text objects) lives in layer memory, which comes from
// engine heaps in the low console map, so the runtime's 32-bit handle slots
// hold its address.
#pragma once
#include <atomic>
#include <new>

#include "Source/Common/sndlib/sndlib.h"
#include "platform/ptr32.h"
#include "platform/types.h"
#include "ui/host/fenralibtype.h"
#include "ui/runtime/ivox.h"

struct ResFileT;
struct Font_t;
struct TMTexture_t;
struct TMClut_t;
struct TMTexLib_t;
struct IvoxClipTransform;
struct Mat_t;
struct SndBankInfo_t;

// ---------------------------------------------------------------------------
// Project: UI_PROJ.DAT
// ---------------------------------------------------------------------------
// The project table in memory, after Open turned it to host order and
// relocated its offsets.
struct FenraProjGroupT {
  Ptr32<const char> strFileName;
  u16 uRefCount;      // 1 while open, plus one per movie load
  u16 uPreloadCount;
  u32 resFile;        // index + 1 into the project's file handles; 0 closed
};
struct FenraProjMovieT {
  u32 uKey;
  u16 uGroupIdx;
  u16 uResourceIdx;
  u16 uRefCount;
  u16 uPreloadCount;
  u32 pMovieResFile;  // index + 1 into the project's file handles; 0 closed
};
struct FenraProjFileT {
  u16 uNumGroups;
  u16 uNumMovies;
  Ptr32<FenraProjGroupT> aGroups;
  Ptr32<FenraProjMovieT> aMovies;
};
static_assert(sizeof(FenraProjGroupT) == 12 && sizeof(FenraProjMovieT) == 16 && sizeof(FenraProjFileT) == 12);

class FenraProject {
 public:
  FenraProject() = default;
  ~FenraProject() { Close(); }
  FenraProject(const FenraProject&) = delete;
  FenraProject& operator=(const FenraProject&) = delete;

  // Opens the project file on the default device; false (and one message)
  // when it cannot be read or its table is damaged.
  bool Open(const char* strProjectFile, u32 heapID);
  // Takes a table already in memory (a block from MemAllocMem, which the
  // project frees); false and the block freed when the table is damaged.
  bool OpenTable(void* table, u32 size);
  void Close();
  bool IsOpen() const { return m_pProjFile != nullptr; }

  // Checks a big-endian project table: the records and names inside it,
  // group indices below the group count, keys ascending. Null when sound,
  // else the reason.
  static const char* CheckTable(const u8* data, u32 size);
  static u32 HashMovieName(const char* strMovieName);

  FenraProjMovieT* FindMovie(u32 movieID) const;
  ResFileT* OpenGroup(u16 groupId);
  void CloseGroup(u16 groupId);
  ResFileT* LoadMovie(const char* strMovie, u32* pSize);
  ResFileT* LoadMovie(FenraProjMovieT* movie, u32* pSize);
  void UnloadMovie(FenraProjMovieT* movie);
  void UnloadMovie(u32 movieId);
  void PreloadMovie(u32 movieId);
  void ReleaseMovie(u32 movieId);
  void PreloadGroup(u16 groupId);
  void ReleaseGroup(u16 groupId);
  void ReleasePreloads();
  void UnloadAllResources();

  // Heaps of the in-memory movie files (the interface's resource heaps).
  void SetHeaps(u32 mainHeap, u32 auxHeap) {
    m_uMainHeap = mainHeap;
    m_uAuxHeap = auxHeap;
  }
  u32 MainHeap() const { return m_uMainHeap; }
  FenraProjFileT* Table() const { return m_pProjFile; }
  ResFileT* MovieFile(const FenraProjMovieT* m) const { return m->pMovieResFile ? m_pFiles[m->pMovieResFile - 1] : nullptr; }
  ResFileT* GroupFile(u16 g) const;

  // Movies made from this project and not yet freed. A project replaced
  // while some remain stays open, on the layer's retired chain, until the
  // last goes: their data lives in its movie files.
  u32 Holders() const { return m_uHolders; }
  void AddHolder() { ++m_uHolders; }
  void DropHolder() {
    if (m_uHolders) --m_uHolders;
  }
  FenraProject* m_pNextRetired = nullptr;

 private:
  FenraProjGroupT* Group(u16 g) const { return g < m_pProjFile->uNumGroups ? &m_pProjFile->aGroups[g] : nullptr; }
  u32 MovieIndex(const FenraProjMovieT* m) const { return u32(m - m_pProjFile->aMovies.get()); }

  FenraProjFileT* m_pProjFile = nullptr;
  // Open file handles: groups first, then movies (the table's 4-byte
  // run-time slots hold index + 1).
  ResFileT** m_pFiles = nullptr;
  u32 m_uMainHeap = 1, m_uAuxHeap = 1;
  u32 m_uHolders = 0;
};

// ---------------------------------------------------------------------------
// Assets
// ---------------------------------------------------------------------------
enum AssetType : u32 { ASSET_TYPE_RENDER_UNIT = 0, ASSET_TYPE_TEXTURE = 1, ASSET_TYPE_SOUND = 2 };

class FenraAsset {
 public:
  FenraAsset(AssetType type, s32 id) : m_eType(type), m_iID(id) {}
  virtual ~FenraAsset() = default;
  AssetType m_eType;
  s32 m_iID;
};

class FenraTexture : public FenraAsset {
 public:
  FenraTexture(s32 id) : FenraAsset(ASSET_TYPE_TEXTURE, id) {}
  virtual void BindTexture() = 0;
  virtual TMTexLib_t* GetData() = 0;
  virtual void FinishLibraryLoad(u32 libraryId, u16 item) = 0;
};

class FenraTextureNGC : public FenraTexture {
 public:
  // data is a texture-file image of size bytes (relocated in place).
  FenraTextureNGC(s32 iID, void* data, u32 size);
  ~FenraTextureNGC() override;
  void BindTexture() override { m_bUploaded = 1; }
  TMTexLib_t* GetData() override { return m_pTexLib; }
  void FinishLibraryLoad(u32 libraryId, u16 item) override;
  u32 Width() const;
  u32 Height() const;

  TMTexture_t* m_pTexture = nullptr;
  TMClut_t* m_pClut = nullptr;
  TMTexLib_t* m_pTexLib = nullptr;
  u8 m_bUploaded = 0;
};

// A movie's sound: the sample bank stored as one resource of the movie file,
// played as its patch 0. With sound off the bank stays null and Play does
// nothing.
class FenraSound : public FenraAsset {
 public:
  FenraSound(ResFileT* resFile, s32 iID);
  ~FenraSound() override;
  void Play();
  SndBankInfo_t* m_pSndBank = nullptr;
  SNDPLAYOPTS m_PatchOpts{};
};

struct FenraRenderUnitColor {
  u8 m_uRed, m_uGreen, m_uBlue, m_uAlpha;
};
struct FenraRenderUnitBounds {
  f32 m_fLeft, m_fTop, m_fRight, m_fBottom;
};

class FenraRenderUnit : public FenraAsset {
 public:
  enum StyleType : u32 {
    STYLE_TYPE_TEXTURE_CLAMPED = 0,
    STYLE_TYPE_TEXTURE_WRAPPED = 1,
    STYLE_TYPE_SOLID = 2,
    STYLE_TYPE_LINE = 3,
  };
  struct TriPoint {
    f32 m_Pos[2];
    f32 m_Uv[2];
  };
  struct Triangle {
    TriPoint p[3];
  };
  struct Style {
    StyleType m_eType;
    f32 m_fLineWidth;
    u8 Color[4];  // alpha, red, green, blue
    s32 m_iTexID;
    FenraTexture* m_pTexture;
    f32 m_fTexA, m_fTexB, m_fTexC, m_fTexD, m_fTexX, m_fTexY;
    u16 m_uNumTris;
    Triangle* m_pTris;
  };
  struct Chunk {
    u16 m_uNumStyles;
    Style* m_pStyles;
  };

  // Parses size bytes of render-unit data; null (and one message) when the
  // counts run past the data or a style type is unknown.
  static FenraRenderUnit* Create(s32 iID, const void* data, u32 size);
  ~FenraRenderUnit() override;

  void Draw(IvoxMaskRenderOperation eMask, IvoxClipTransform* pClip);
  void BindTexture(FenraTexture* pTexture, s32 iTexID);
  void GetStyleColor(u16 chunk, u16 style, FenraRenderUnitColor* out) const;
  static void FlushMask();
  static void ResetMaskState() { s_bMaskOn = s_bMaskDrawn = 0; }
  void SynthesizeTexCoord(Style* style);

  u16 m_uNumChunks = 0;
  Chunk* m_pChunks = nullptr;
  FenraRenderUnitBounds m_LocalBounds{};
  static u8 s_bMaskOn, s_bMaskDrawn;

 private:
  explicit FenraRenderUnit(s32 iID) : FenraAsset(ASSET_TYPE_RENDER_UNIT, iID) {}
  void OnDraw(IvoxClipTransform* pClip, u8 bMask);
  void DrawGeometry(IvoxClipTransform* pClip, u8 bMask);
};

// Per-pixel colour of a style under a clip transform (alpha, red, green,
// blue multipliers and addends): red, green, blue, alpha bytes.
void FenraStyleColour(const u8 argb[4], const IvoxClipTransform* clip, u8 out[4]);

// ---------------------------------------------------------------------------
// One loaded movie
// ---------------------------------------------------------------------------
class FenraAnimation {
 public:
  struct AssetLookup {
    u32 m_uID;
    AssetType m_eType;
    FenraAsset* m_pAsset;
  };
  // Loads the movie of the name through the project: its movie data,
  // constant table and asset table. Null (and one message) when the project
  // lacks the movie or its files are damaged.
  static FenraAnimation* Create(FenraProject* project, const char* strBaseName);
  ~FenraAnimation();

  void* GetMovieData() const { return m_pMovieData; }
  void* GetConstData() const { return m_pConstData; }
  u32 MovieSize() const { return m_uMovieSize; }
  u32 ConstSize() const { return m_uConstSize; }
  // Creates the asset of an id; null (and one message) when the asset table
  // lacks it or its data is damaged.
  FenraAsset* LoadAsset(s32 iID);
  void BindTexture(FenraTexture* pTexture, s32 iTexID);
  void FreeConstData();

  ResFileT* m_resFile = nullptr;
  s32 m_iNumAssets = 0;
  u32 m_uFlags = 0;
  u32 m_MovieId = 0;
  AssetLookup* m_pAssets = nullptr;
  void* m_pMovieData = nullptr;
  void* m_pConstData = nullptr;

 private:
  FenraAnimation() = default;
  FenraProject* m_pProject = nullptr;
  u32 m_uMovieSize = 0, m_uConstSize = 0;
};

// Checks a movie's asset table against its size: null when sound.
const char* FenraCheckAssetTable(const u8* data, u32 size, u32 numResources);

// ---------------------------------------------------------------------------
// Asset libraries: one resource file of texture files per slot
// ---------------------------------------------------------------------------
class FenraLibraryC {
 public:
  enum _LibraryItemStateE : u32 {
    FENRA_LIB_ITEM_STATE_UNLOADED = 0,
    FENRA_LIB_ITEM_STATE_LOADED = 1,
    FENRA_LIB_ITEM_STATE_ASYNCLOADING = 2,
    FENRA_LIB_ITEM_STATE_ASYNCLOADED = 3,
  };
  struct _ItemDataT {
    u16 uRefCount;
    void* pData;  // the texture when loaded; the read data while a background load waits
    _LibraryItemStateE eState;
  };

  FenraLibraryC() = default;
  ~FenraLibraryC() { Clear(); }
  FenraLibraryC(const FenraLibraryC&) = delete;
  FenraLibraryC& operator=(const FenraLibraryC&) = delete;

  // Binds the slot to a file (a slot already bound is cleared first); false
  // (and one message) when the file cannot be opened.
  bool Set(u32 id, const char* strFile, FenraLibraryTypeE eType);
  // Drops every reference, frees the textures and closes the file.
  void Clear();
  void Load(u16 item);
  void Unload(u16 item);
  FenraTexture* Get(u16 item) const;
  TMTexLib_t* GetData(u16 item) const;
  // Turns finished background reads into textures (main thread).
  void Process();
  void FinishLoad(u16 item, void* data);
  static void AsyncLoadCallback(ResFileT* file, u32 item, void* data, u32 error, void* library);

  u32 m_uID = 0xFFFFFFFFu;
  _ItemDataT* m_pItemData = nullptr;
  ResFileT* m_ResourceFile = nullptr;
  // Written by the disc's completion, read by the main thread.
  std::atomic<u8> m_iAsyncsCompleted{0};
  FenraLibraryTypeE m_eType = FENRA_LIBTYPE_INVALID;
  u32 m_uNumItems = 0;
};

// The reserved render chain buffer.
class FenraRenderChainC {
 public:
  ~FenraRenderChainC() { ChainDelete(); }
  void ChainCreate(u32 size);
  void ChainDelete();
  void Reset();
  void* m_pOpenHdr = nullptr;
  u8* m_pChainMaster = nullptr;
  u8* m_pChainWriter = nullptr;
  u8* m_pChainReader = nullptr;
  u32 m_uiChainSize = 0;
};

// ---------------------------------------------------------------------------
// Render-state tracker: the kind of drawing set up last. Text and custom
// drawing commit their own state when they take over.
// ---------------------------------------------------------------------------
class FenraRenderState {
 public:
  enum ConfigE : u32 { CONFIG_UNKNOWN = 0, CONFIG_RENDERUNIT = 1, CONFIG_TEXT = 2, CONFIG_CUSTOMDRAW = 3 };
  // Switches to a kind; the commit step of text or custom drawing runs only
  // when that kind was not current.
  static void Set(ConfigE config);
  static void Reset() { m_eCurrentConfig = CONFIG_UNKNOWN; }
  static ConfigE m_eCurrentConfig;
  // Commit steps taken since the program started (tests).
  static u32 s_uCommits;
};

// Brackets a custom control's drawing.
class FenraCustomRender {
 public:
  static void Enter();
  static void Exit();
};

// ---------------------------------------------------------------------------
// Custom controls the layer serves before the game: the interface video and
// the swappable image. Each answers whether it took a variable; a null text
// from GetExtern means it does not know the name.
// ---------------------------------------------------------------------------
struct FenraControlT {
  const char* type;  // the custom-control type and command name
  u8 (*setExtern)(const char* name, const char* value);
  const char* (*getExtern)(const char* name);
  void (*processAction)(const char* params);
  void (*render)(const IvoxCXForm& cx, const char* target, const char* customProperties, FenraRenderUnit* unit);
};
// The video control (first) and the swappable-image control (second).
const FenraControlT& FenraVideoControl();
const FenraControlT& FenraSwappableControl();
// Replaces them (null: the built-in ones); for tests of the dispatch order.
void FenraSetControls(const FenraControlT* video, const FenraControlT* swappable);
const FenraControlT& FenraBuiltInVideoControl();
const FenraControlT& FenraBuiltInSwappableControl();

// ---------------------------------------------------------------------------
// Fonts and text
// ---------------------------------------------------------------------------
class FenraFonts {
 public:
  struct FontItem {
    char* m_strName;
    u8 m_uSize;
    Font_t* m_font;
  };
  // Opens FONTS.DAT; false (no fonts) when missing or damaged.
  bool Init();
  void Exit();
  Font_t* GetFont(u16 index) const { return index < m_uNumFonts ? m_pFonts[index].m_font : nullptr; }
  u8 FindFont(const char* name, u16 size, u16* index) const;
  // Checks the font list (resource 0) against its size and the file's
  // resource count: null when sound.
  static const char* CheckFontList(const u8* data, u32 size, u32 numResources);

  u16 m_uNumFonts = 0;
  FontItem* m_pFonts = nullptr;
  ResFileT* m_resFile = nullptr;
};

// The width of one character of a font, for line breaking.
using FenraCharWidthFn = s32 (*)(const void* font, u8 c);

class FenraString {
 public:
  static constexpr f32 BORDER_SIZE = 4.0f;
  static constexpr u32 kLineChars = 354;
  static constexpr u32 kMaxLines = 32;

  FenraString(const FenraFonts& fonts, IvoxAllocateStringParameters* params);
  ~FenraString();
  void Draw(const FenraFonts& fonts, IvoxClipTransform* pClip);
  // One line from *p of at most maxWidth; a new text in layer memory or null
  // for an empty line. Advances *p past the line and its break.
  static char* GetLine(const char** p, f32* width, f32 maxWidth, const void* font, FenraCharWidthFn charWidth,
                       s32 (*textWidth)(const void* font, const char* text));
  // Lays out with given measures (tests and the host share it).
  void Layout(IvoxAllocateStringParameters* params, const void* font, f32 lineHeight, FenraCharWidthFn charWidth,
              s32 (*textWidth)(const void* font, const char* text));

  u16 m_uFont = 0;
  f32 m_fX0 = 0, m_fY0 = 0, m_fX1 = 0, m_fY1 = 0;
  IvoxStringAlignment m_eAlignment = IvoxStringAlignment_Left;
  u8 m_bMultiline = 0;
  f32 m_color[4] = {};  // r, g, b, a
  f32 m_fFontHeight = 0;
  char* m_astrString[kMaxLines] = {};
  u16 m_uNumLines = 0;
  // The widest line and every line the text made, shown or not (for the
  // draw observer).
  f32 m_fWidest = 0;
  f32 m_fLineHeight = 0;
  u16 m_uAllLines = 0;
};

// What the interface draws, in stage coordinates, for tests that look at a
// screen's layout: each text with its box and the space its lines take, and
// each solid fill that hides what lies under it.
struct FenraDrawnItemT {
  enum KindE : u8 { TEXT = 0, OPAQUE_FILL = 1 };
  KindE kind = TEXT;
  const char* const* lines = nullptr;  // TEXT: the lines shown
  u16 shownLines = 0, allLines = 0;    // TEXT: lines shown, lines the text made
  f32 box[4] = {};                     // x0, y0, x1, y1: the text's box or the fill's bounds
  f32 ink[4] = {};                     // TEXT: where its shown lines go
};
using FenraDrawObserverT = void (*)(const FenraDrawnItemT& item);
// One observer at a time; null stops it.
void FenraSetDrawObserver(FenraDrawObserverT observer);

// ---------------------------------------------------------------------------
// The game's side of the layer
// ---------------------------------------------------------------------------
struct FenraMessage;
class IvoxFile;

class FenraInterface {
 public:
  u8 m_uCamType = 0;
  u8 m_bWidescreen = 0;
  f32 m_fStageWidth = 640.0f, m_fStageHeight = 448.0f;
  u32 m_MainResHeapID = 1, m_AuxResHeapID = 1;
  u32 m_uMaxLibraries = 0;
  u32 m_uMaxSwappables = 0;
  s32 m_bAllowOnEnterFrame = 1;
  IvoxInitParmsT m_sizes = kIvoxDefaultInitParms;
  u32 m_uRenderChainSize = 0;

  u8 GetCameraType() const { return m_uCamType; }
  u8 IsWidescreen() const { return m_bWidescreen; }
  f32 GetStageWidth() const { return m_fStageWidth; }
  f32 GetStageHeight() const { return m_fStageHeight; }
  u32 GetMainResHeapID() const { return m_MainResHeapID; }
  u32 GetAuxResHeapID() const { return m_AuxResHeapID; }
  u32 GetMaxLibraries() const { return m_uMaxLibraries; }
  u32 GetMaxSwappables() const { return m_uMaxSwappables; }
  s32 IsOnEnterFrameAllowed() const { return m_bAllowOnEnterFrame; }
  u32 GetRenderChainSize() const { return m_uRenderChainSize; }

  virtual void SendMessage(u32 id, const FenraMessage& in, FenraMessage* out) = 0;
  virtual const char* GetExternVariable(const char* name) = 0;
  virtual void SetExternVariable(const char* name, const char* value) = 0;
  virtual void SendCommand(const char* command, const char* params) = 0;
  virtual char* LoadVariables(const char* command) = 0;
  virtual void CustomRender(const IvoxCXForm& cx, const char* type, const char* target, const char* customProperties,
                            f32 left, f32 top, f32 right, f32 bottom) = 0;
  virtual bool OnLoadAnimation(const char* name, IvoxSharedPtr<IvoxFile> file);
  virtual bool OnOverrideAnimation(const char* name, char* newName);
  virtual void OnLoadAnimationDone(const char* name, IvoxSharedPtr<IvoxFile> file);
  virtual int GetPoolSize(int blockSize);
  virtual bool OnLoadSound(int id, const char* name, void** sound);
  virtual bool OnFreeSound(void* sound);
  virtual bool OnStartSound(void* sound, const char* name);
  virtual void OnLibraryTextureLoaded(u32 libraryId, u16 item, TMTexture_t* texture, TMClut_t* clut);

 protected:
  ~FenraInterface() = default;
};

struct FenraOpaque;

class Fenra {
 public:
  Fenra();
  ~Fenra();
  Fenra(const Fenra&) = delete;
  Fenra& operator=(const Fenra&) = delete;

  void Init(FenraInterface* pInterface);
  void Exit();
  void Process(u32 uMilliseconds);
  void AddUserInput(u32 uChannel, IvoxInputType eInput, f32 fValue);
  void SetAnalogStickPosition(f32 x, f32 y, u32 uChannel, u8 uSide, u8 bForce);
  void SetAnalogStickXPosition(f32 x, u32 uChannel, u8 uSide, u8 bForce);
  void SetAnalogStickYPosition(f32 y, u32 uChannel, u8 uSide, u8 bForce);
  // False when the project cannot be opened (movies then fail to load).
  bool LoadProject(const char* strProject);
  void PreloadGroup(u16 groupId);
  void ReleasePreloads();
  void LoadAnimation(const char* strAnimation, const char* strLevel);
  void UnloadAnimation(const char* strLevel);
  void CompleteLoadAnimation(const char* strBaseName, IvoxSharedPtr<IvoxFile> file);
  void* GetViewport() const;
  // Library slots 0 .. the interface's maximum - 1; another slot number is
  // reported and ignored.
  void SetLibrary(u16 id, const char* strFile, FenraLibraryTypeE eType);
  void LoadLibraryItem(u16 lib, u16 item);
  void UnloadLibraryItem(u16 lib, u16 item);
  TMTexLib_t* GetLibraryItem(u16 lib, u16 item);
  FenraLibraryC* Library(u16 lib) const;

  static u8 BorrowFont(const char* strName, u16 uSize, void** pFont);
  static void* AllocateMem(int iSize);
  static void FreeMem(void* p);
  // The pool (0 .. 31, block size 4 x (index + 1)) of a layer block; -1 for
  // a block from the engine heap.
  static s32 PoolIndexOf(const void* p);
  static FenraInterface* GetInterface();
  static FenraProject* GetInstanceProject();
  // A movie of the project was freed: a retired project without movies
  // left closes and goes.
  static void ProjectReleased(FenraProject* project);
  static Fenra* Instance() { return s_pInstance; }
  static FenraFonts* Fonts();
  // Puts the current clip transform's 2D part onto matrix slot 3 as the
  // current engine matrix.
  static void SetDrawMatrix(const IvoxClipTransform* clip);

  FenraOpaque* m_pOpaque = nullptr;

 private:
  static Fenra* s_pInstance;
};

// The running layer's library slots (0 while none runs).
u32 FenraLibraryCount();

// Objects in layer memory (low heap addresses for the runtime's slots).
template <class T, class... A>
T* FenraNew(A&&... args) {
  void* p = Fenra::AllocateMem(int(sizeof(T)));
  return p ? new (p) T(static_cast<A&&>(args)...) : nullptr;
}
// The last problem the layer reported (one stderr line each), for tests.
const char* FenraLastMessage();
void FenraReport(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Where reports go (the program's log); null: stderr.
void FenraSetLogFunc(void (*log)(const char* line));
// A movie's trace line, to the program's log as "vui: trace TEXT" (dropped
// without a log): a run's log shows what its screens said.
void FenraTrace(const char* text);

template <class T>
void FenraDelete(T* p) {
  if (!p) return;
  p->~T();
  Fenra::FreeMem(p);
}
