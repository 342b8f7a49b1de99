// The UI's typed library table: libraries on resource files (raw data,
// videos, textures, fonts) with per-item reference counts, preloads and
// background loads; the texture nodes built from library items; and the
// interface video layer that plays video items into a texture.
#pragma once
#include <atomic>

#include "Source/Common/MovieRcmp/movierc.h"
#include "Source/Common/Texture/texture.h"
#include "platform/gx.h"
#include "platform/types.h"

struct ResFileT;
struct Font_t;

enum UIGLibraryTypeE : u32 {
  UIGLIBRARY_RAWDATA = 1,
  UIGLIBRARY_COLORSYTLES = 1,
  UIGLIBRARY_TEXTSYTLES = 1,
  UIGLIBRARY_FMV = 2,
  UIGLIBRARY_TEXTURE = 4,
  UIGLIBRARY_FONT = 8,
  UIGLIBRARY_ASYNC = 16,
  UIGLIBRARY_PREOPEN = 32,
  UIGLIBRARY_PRELOAD = 64,
  UIGLIBRARY_UNLOADCOPY = 128,
};
// Set in an entry's type when its file is a resource of a RAM-based entry.
constexpr u32 UIGLIBRARY_RAMREFERENCE = 0x80000000u;
// Video and font libraries open their own files and keep their own items.
constexpr u32 UIGLIBRARY_SELFMANAGED = UIGLIBRARY_FMV | UIGLIBRARY_FONT;

enum UIGLibraryGlobalE : s32 { UIGLIBRARY_GLOBAL_SCREENS = 0, UIGLIBRARY_GLOBAL_ITEMS = 1, UIGLIBRARY_GLOBAL_COUNT = 2 };

struct UIGLibrariesInitParms_t {
  u32 uiMaxLibrary;
  u32 uiMaxRamBased;
  u32 HeapID;
};

struct UIGLibraryItem_t {
  s16 iRefs;
  std::atomic<u8> AsycnInProgress;  // set on the main thread, cleared by the disc's completion
  s8 iPreLoadedRefs;
  void* pData;  // texture node, font node, video instance, or the raw data
};

constexpr u32 kUIGLibraryNameMax = 64;

struct UIGLibraryEntry_t {
  u32 HeapID;
  u32 AltHeapID;
  s32 VramHeapID;
  // A file name, or for a RAM reference which RAM-based entry's file and
  // which resource of it.
  char Name[kUIGLibraryNameMax];
  u16 RamBasedIndex;
  u16 Item;
  u32 eType;
  ResFileT* ResFile;
  void* pData;
  u16 iRefs;
  s16 nItems;
  UIGLibraryItem_t* pItems;
};

struct UIGLibraryInfo_t {
  u32 HeapID;
  u16 uiMaxLibrary;
  u16 uiMaxRamBased;
  UIGLibraryEntry_t* pRamEntries;
  UIGLibraryEntry_t* pEntries;
};

// Table, entries and items.
UIGLibraryInfo_t* UIGLibraryInit(const UIGLibrariesInitParms_t* params);
void UIGLibraryShutdown(UIGLibraryInfo_t* table);
void UIGLibrarySetGlobal(s32 slot, UIGLibraryInfo_t* table);
UIGLibraryInfo_t* UIGLibraryGetGlobal(s32 slot);
// Names are always file names; a library inside a RAM-based entry's file is
// set with UIGLibrarySetRamReference.
void UIGLibrarySet(UIGLibraryInfo_t* table, s32 iLib, const char* name, u32 heapID, s32 vramHeapID, u32 eType);
void UIGLibrarySetRamReference(UIGLibraryInfo_t* table, s32 iLib, u16 ramBasedIndex, u16 item, u32 heapID,
                               s32 vramHeapID, u32 eType);
// Binds RAM-based entry iRam to a file whose resources are other libraries'
// files, held in memory on the two heaps; false when it cannot be opened.
bool UIGLibrarySetRamBased(UIGLibraryInfo_t* table, s32 iRam, const char* name, u32 heapID, u32 altHeapID);
void* UIGLibraryLoadItem(UIGLibraryInfo_t* table, s32 iLib, s32 iItem);
void UIGLibraryPreloadItem(UIGLibraryInfo_t* table, s32 iLib, s32 iItem);
void UIGLibraryUnLoadItem(UIGLibraryInfo_t* table, s32 iLib, s32 iItem);
void* UIGLibraryIsItemDataAvailable(UIGLibraryInfo_t* table, s32 iLib, s32 iItem);
void* UIGLibraryGetItemData(UIGLibraryInfo_t* table, s32 iLib, s32 iItem);
void UIGLibrarySetItemData(UIGLibraryInfo_t* table, s32 iLib, s32 iItem, void* data);
s32 UIGLibraryReferenceCount(UIGLibraryInfo_t* table, s32 iLib, s32 iItem);
u32 UIGLibraryGetType(UIGLibraryInfo_t* table, s32 iLib);
s32 UIGLibraryGetVramHeapID(UIGLibraryInfo_t* table, s32 iLib);
const char* UIGLibraryGetFilename(UIGLibraryInfo_t* table, s32 iLib);
ResFileT* UIGLibraryGetResFile(UIGLibraryInfo_t* table, s32 iLib);
void UIGLibrarySetResFile(UIGLibraryInfo_t* table, s32 iLib, ResFileT* file);
void* UIGLibraryGetData(UIGLibraryInfo_t* table, s32 iLib);
void UIGLibrarySetData(UIGLibraryInfo_t* table, s32 iLib, void* data);
// Allocates nItems zeroed item records for a library that keeps its own file.
void UIGLibrarySelfManagedInit(UIGLibraryInfo_t* table, s32 iLib, s32 nItems);
void UIGLibraryProcess(UIGLibraryInfo_t* table);
// The entry of a library number, or null (and one message) past the table.
UIGLibraryEntry_t* UIGLibraryEntry(UIGLibraryInfo_t* table, s32 iLib);

// Texture nodes.
struct UIGTexNode_t {
  GlibTexture_t Texture;
  u32 hVram;
  u32 hClut;
  u32 NumPolys;
  u8 IsBound;
  f32 ScaleU;
  f32 ScaleV;
  void* pTexObj;
};
void UIGTexNodeLoad(UIGLibraryInfo_t* table, s32 iLib, s32 iItem, void* data);
void UIGTexNodeUnLoad(UIGLibraryInfo_t* table, s32 iLib, s32 iItem);
// Builds a node from a texture file image of size bytes (frame iFrame);
// null when the image is not a texture.
UIGTexNode_t* LLUIGTexNodeSetImage(s32 iLib, s32 iItem, void* data, u32 size, u32 iFrame, s32 vramHeapID);
void LLUIGTexNodeFreeImage(s32 iLib, s32 iItem, UIGTexNode_t* node);
u32 LLUIGTexNodeRoundToPowerOf2(u32 v);
// Prepares the layer's shared texture objects for a texture, then loads
// them; 1 when the indirect stage (32-bit palettes) is in use.
void LLUIGSetClamp(GXTexWrapMode wrapS, GXTexWrapMode wrapT, const GlibTexture_t* texture);
u8 LLUIGTexNodeRegisterObj(UIGTexNode_t* node);

// Font libraries.
struct UIGFontNode_T {
  Font_t* Font;
  u32 bDirty;
};
void UIGFontCreateFontLibrary(UIGLibraryInfo_t* table, s32 iLib);
void UIGFontDestroyFontLibrary(UIGLibraryInfo_t* table, s32 iLib);
void UIGFontCreateFont(UIGLibraryInfo_t* table, s32 iLib, s32 iItem, void* data);
void UIGFontDestroyFont(UIGLibraryInfo_t* table, s32 iLib, s32 iItem);

// ---------------------------------------------------------------------------
// Interface videos
// ---------------------------------------------------------------------------
constexpr u32 kUIGFmvWidth = 320, kUIGFmvHeight = 240;
constexpr u32 kUIGFmvFrameBytes = kUIGFmvWidth * kUIGFmvHeight * 4;  // 307,200

struct LLUIGFmvInstance_t {
  s32 iWidth, iHeight;
  void* streambuff;
  STREAMREQUESTID streamrequestid;
  STREAMHANDLE stream;
  s16 iTicks;
  s16 bAlpha;
  void* pRawData;
  u8* pBuffer;
  s32 audiotap;
  MovieRcmpInfo_t MovieInfo;
  u32 iMovieWidth, iMovieHeight;
  RCMP::FRAME* pLastFrame;
  StreamFileT streamfile;  // the library's file and the item the stream reads
};

struct UIGFmvInstance_t {
  UIGTexNode_t TexNode;
  s32 iLibrary, iItem;
  s16 bUpdate;
  u16 uFlags;  // bit 0 loop, bit 1 end reached
  LLUIGFmvInstance_t LLData;
};
enum : u16 { UIGFMV_FLAG_LOOP = 1, UIGFMV_FLAG_END = 2 };

void UIGFmvInit(UIGLibraryInfo_t* table, s32 iLib);
void UIGFmvShutdown(UIGLibraryInfo_t* table, s32 iLib);
void UIGFmvProcess(UIGLibraryInfo_t* table, s32 iLib, s32 iItem);
void UIGFmvAddInstance(UIGLibraryInfo_t* table, s32 iLib, s32 iItem);
void UIGFmvDeleteInstance(UIGLibraryInfo_t* table, s32 iLib, s32 iItem);
void UIGFmvStart(UIGLibraryInfo_t* table, s32 iLib, s32 iItem);
void UIGFmvStop(UIGLibraryInfo_t* table, s32 iLib, s32 iItem);
void UIGFmvUpdate(UIGLibraryInfo_t* table, s32 iLib, s32 iItem);
void UigFmvSetLooping(UIGLibraryInfo_t* table, s32 iLib, s32 iItem, u8 on);
u8 UIGFmvIsFinished();
u8 UIGFmvIsPlaying();
void UIGFmvUseAlphaMap(u8 on);
u8 UIGFmvHaveAlphaMap();
void UIGFmvUseSound(u8 on);
u8 UIGFmvHaveSound();
u32 UIGFmvGetHeap();

// Console part.
void LLUIGFmvAddInstance(UIGLibraryInfo_t* table, s32 iLib, s32 iItem);
void LLUIGFmvDeleteInstance(UIGLibraryInfo_t* table, UIGFmvInstance_t* inst);
void LLUIGFmvStartInstance(UIGLibraryInfo_t* table, UIGFmvInstance_t* inst);
void LLUIGFmvStopInstance(UIGLibraryInfo_t* table, UIGFmvInstance_t* inst);
void LLUIGFmvUpdate(UIGLibraryInfo_t* table, UIGFmvInstance_t* inst);
// Linear blue-green-red-alpha pixels into the 32-bit tiled layout, in place
// through the scratch buffer; edge tiles keep their missing pixels unwritten.
void LLUIGFMVSizzle32to32(u32 width, u32 height, u8* buffer);
// The same into a separate output of TiledSize(width, height) bytes.
void LLUIGFMVTile32(u32 width, u32 height, const u8* in, u8* out);
constexpr u32 LLUIGFMVTiledSize(u32 width, u32 height) { return (width + 3) / 4 * ((height + 3) / 4) * 64; }
// Resets the program-wide video state (tests, and a fresh interface start).
void UIGFmvResetState();
