// The Fenra object: layer memory, the runtime's host table, movie loads,
// input, the UI viewport and camera, the fonts, and texture and sound assets.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Source/Common/Camera/camera.h"
#include "Source/Common/Font/font.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/sound/snd.h"
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/viewport/viewport.h"
#include "platform/byteorder.h"
#include "platform/cache.h"
#include "platform/gx.h"
#include "ui/host/fenra.h"
#include "ui/host/fenracontrols.h"
#include "ui/host/fenramessage.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxRender.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Joins the movie runtime to the engine. Fenra::Init builds the layer's state, opens the viewport,
// fonts and small-block pools, and fills gIvoxFuncs with the Host functions through which the
// runtime asks for memory, movies, text, textures, sounds and drawing. Those functions find their
// state through the one Fenra instance and pass what the layer does not handle itself to the
// game's FenraInterface. Process advances the runtime and the libraries, and Exit takes the parts
// down in an order that keeps layer memory alive until its users are gone.
#define FENRA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define FENRA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
// The casts to void count as uses of the arguments, so plain builds do not warn about them.
#define FENRA_POISON(p, n) ((void)(p), (void)(n))
#define FENRA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

Fenra* Fenra::s_pInstance = nullptr;

namespace {
// Pool i holds blocks of 4 * (i + 1) bytes, so 32 pools reach up to 128 bytes.
constexpr u32 kPools = 32;

// One arena cut into pools that lie end to end in index order. A free block holds the link to the
// next free one in its own first bytes, and blocks carry no header, so a release works out the
// size from the address. mEndOfPools holds the offset just past each pool, which is also where the
// next one starts.
struct SmallObjectAllocator {
  s32 mArenaSizes[kPools];
  void* mPoolFreeItems[kPools];
  u32 mEndOfPools[kPools];
  u8* mArena;
  u32 mArenaSize;
  bool mInitialized;
  // The pool holding the first byte of each 128-byte granule of the arena,
  // so a release finds its pool in a step or two.
  u8* mGranulePool;
};
constexpr u32 kGranuleShift = 7;
}  // namespace

struct FenraAnalogStickPos {
  f32 fXPos, fYPos;
};

struct FenraOpaque {
  FenraInterface* m_pInterface = nullptr;
  VptViewportHdr_t* m_pMainVpt = nullptr;
  CamHdr_t* m_pMainCam = nullptr;
  Mat_t m_matVertex{};
  // Two sticks for each of ten channels, at channel * 2 plus 1 for the second side.
  FenraAnalogStickPos m_aAnalogSticks[20] = {};
  IvoxAnalogStickInfo m_LastAnalogStickInfo{};
  u8 m_bActive = 1;
  FenraFonts m_fonts;
  SmallObjectAllocator* m_pAllocator = nullptr;
  // The project movies load from, and the replaced ones whose movies still
  // play (engine memory).
  FenraProject* m_pProject = nullptr;
  FenraProject* m_pRetired = nullptr;
  FenraLibraryC* m_pLibraries = nullptr;
  u32 m_uMaxLibraries = 0;
  // Set only while CompleteLoadAnimation hands a movie to the runtime; HostFreeConstants
  // recognises the movie's constant table by it.
  FenraAnimation* m_pLoadingAnimation = nullptr;
  FenraRenderChainC m_renderChain;
};

// ---------------------------------------------------------------------------
// Layer memory
// ---------------------------------------------------------------------------
// The running layer's allocator (null while none runs), kept beside the
// instance so that each request reads one word.
static SmallObjectAllocator* g_allocator = nullptr;
static SmallObjectAllocator* Allocator() { return g_allocator; }

// Requests of up to 128 bytes come from the pools. Larger ones, and those whose pool has run out,
// come from the engine heap, and FreeMem sorts the two apart.
void* Fenra::AllocateMem(int iSize) {
  SmallObjectAllocator* a = Allocator();
  if (iSize <= 0) iSize = 4;  // a zero request still gets a block of its own
  if (a && a->mInitialized && iSize <= 128) {
    // Host objects hold 8-byte pointers: blocks come in multiples of 8.
    const u32 pool = (u32(iSize) + 7) / 8 * 2 - 1;
    // The index is odd for each size: 12 bytes give (12 + 7) / 8 * 2 - 1 = 3, the pool of 16-byte
    // blocks, and 128 bytes give 31. An empty pool does not borrow from the next size up.
    if (void* head = a->mPoolFreeItems[pool]) {
      // Free blocks are poisoned in sanitizer builds, links and all.
      FENRA_UNPOISON(head, 4 * (pool + 1));
      // The link has to be read before the block is handed out, as the caller will write over it.
      a->mPoolFreeItems[pool] = *static_cast<void**>(head);
      return head;
    }
  }
  return MemAllocMem(u32(iSize), 0, 0);
}

void Fenra::FreeMem(void* p) {
  if (!p) return;
  SmallObjectAllocator* a = Allocator();
  // The address alone tells a pool block from a heap block, whatever size was asked for.
  if (a && a->mArena && p >= a->mArena && p < a->mArena + a->mArenaSize) {
    // The pool whose range holds the block: from its granule's first pool,
    // past any pool that ends within the granule before the block.
    const u32 off = u32(static_cast<u8*>(p) - a->mArena);
    // If pool 1 ends at offset 160 and pool 3 follows, offset 176 lies in granule 1, whose first
    // pool is 1. Its end of 160 is not past 176, nor is that of the empty pool 2, so the walk
    // stops at pool 3.
    u32 pool = a->mGranulePool[off >> kGranuleShift];
    while (a->mEndOfPools[pool] <= off) ++pool;
    *static_cast<void**>(p) = a->mPoolFreeItems[pool];
    // The released block becomes the head and is the next one handed out from its pool. Its link
    // is written before the poisoning, which would make that write an error.
    a->mPoolFreeItems[pool] = p;
    // A use after free of a pool block is caught in sanitizer builds.
    FENRA_POISON(p, 4 * (pool + 1));
    return;
  }
  MemFree(p);
}

s32 Fenra::PoolIndexOf(const void* p) {
  SmallObjectAllocator* a = Allocator();
  if (!p || !a || !a->mArena || p < a->mArena || p >= a->mArena + a->mArenaSize) return -1;
  const u32 off = u32(static_cast<const u8*>(p) - a->mArena);
  // An empty pool ends where the one before it ends, so it is never the first match and the answer
  // is a pool that really holds blocks.
  for (u32 i = 0; i < kPools; ++i)
    if (off < a->mEndOfPools[i]) return s32(i);
  return -1;
}

// Asks the game how many blocks it wants of each size, lays out the arena and threads the free
// lists. Null comes back only when the record itself cannot be allocated; without an arena the
// allocator still works, with each request going to the engine heap.
static SmallObjectAllocator* BuildAllocator(FenraInterface* itf) {
  auto* a = static_cast<SmallObjectAllocator*>(MemAllocMem(sizeof(SmallObjectAllocator), 0, 0));
  if (!a) return nullptr;
  std::memset(a, 0, sizeof *a);
  u64 total = 0;
  for (u32 i = 0; i < kPools; ++i) {
    const int n = itf->GetPoolSize(int(4 * (i + 1)));
    // A pool of a size that is not a multiple of 8 lends its blocks to the
    // next size up, so every block is aligned for host pointers.
    const u32 to = (i & 1) ? i : i + 1;
    // Ten blocks of 12 bytes (i = 2) and five of 16 (i = 3) make fifteen blocks of 16, and pool 2
    // stays empty. A negative or very large count is taken as none.
    a->mArenaSizes[to] += n > 0 && n < 0x100000 ? n : 0;
  }
  // Summed in 64 bits, and narrowed to 32 only once the total is known to be below 0x10000000.
  for (u32 i = 0; i < kPools; ++i) total += u64(a->mArenaSizes[i]) * 4 * (i + 1);
  if (total > 0 && total < 0x10000000u) {
    a->mArena = static_cast<u8*>(MemAllocMem(u32(total), 0, 0));
    if (a->mArena) a->mArenaSize = u32(total);
  }
  u32 off = 0;
  for (u32 i = 0; i < kPools; ++i) {
    const u32 bs = 4 * (i + 1), n = a->mArena ? u32(a->mArenaSizes[i]) : 0;
    a->mPoolFreeItems[i] = n ? a->mArena + off : nullptr;
    for (u32 k = 0; k < n; ++k) {
      // The blocks are chained in address order and the last holds null. The smallest pool in use
      // has 8-byte blocks, just enough for a link.
      void** link = reinterpret_cast<void**>(a->mArena + off + k * bs);
      *link = k + 1 < n ? a->mArena + off + (k + 1) * bs : nullptr;
    }
    off += n * bs;
    // Set for empty pools too, so the ends never decrease from one pool to the next; the searches
    // in FreeMem and PoolIndexOf rely on that.
    a->mEndOfPools[i] = off;
  }
  if (a->mArena) {
    // Rounded up so that a partly filled last granule has its entry: 300 bytes need 3.
    const u32 granules = (a->mArenaSize + (1u << kGranuleShift) - 1) >> kGranuleShift;
    a->mGranulePool = static_cast<u8*>(MemAllocMem(granules, 0, 0));
    // FreeMem cannot find a block's pool without this table, so the arena is given up. The list
    // heads must be cleared with it, or AllocateMem would hand out memory already freed.
    if (!a->mGranulePool) {
      MemFree(a->mArena);
      a->mArena = nullptr;
      a->mArenaSize = 0;
      for (u32 i = 0; i < kPools; ++i) a->mPoolFreeItems[i] = nullptr, a->mEndOfPools[i] = 0;
    } else {
      // Carried from one granule to the next, as their offsets only grow. The inner loop ends
      // because the last pool's end is the arena's size and each granule starts below that.
      u32 pool = 0;
      for (u32 g = 0; g < granules; ++g) {
        while (a->mEndOfPools[pool] <= g << kGranuleShift) ++pool;
        a->mGranulePool[g] = u8(pool);
      }
      // Comes last, since the free lists above are written into the same memory.
      FENRA_POISON(a->mArena, a->mArenaSize);
    }
  }
  a->mInitialized = true;
  return a;
}

// ---------------------------------------------------------------------------
// Fonts
// ---------------------------------------------------------------------------
const char* FenraFonts::CheckFontList(const u8* d, u32 size, u32 numResources) {
  if (!d || size < 2) return "font list shorter than its count";
  // The list is a big-endian count, then for each font a length byte, the name without a
  // terminator and a size byte.
  const u32 n = plat::be16(d);
  // Resource 0 is the list itself and font i is resource i + 1, so a file of 5 resources holds at
  // most 4 fonts. Zero is tested first because the subtraction would wrap.
  if (numResources == 0 || n > numResources - 1) return "more fonts than the file holds";
  u32 at = 2;
  for (u32 i = 0; i < n; ++i) {
    if (at >= size) return "font entry past the list";
    const u32 len = d[at];
    // The subtraction cannot wrap, as the offset was just found to lie inside the list. A name of
    // 5 bytes needs 6 more after its length byte, the last being the size.
    if (size - at - 1 < len + 1) return "font name past the list";
    at += 1 + len + 1;
  }
  return nullptr;
}

// False means only that the file could not be opened. A list that is refused still gives true,
// with no fonts to find.
bool FenraFonts::Init() {
  Exit();
  m_resFile = ResOpenDevice("FONTS.DAT", 44);
  if (!m_resFile) {
    FenraReport("FONTS.DAT cannot be opened: text is not drawn");
    return false;
  }
  const u32 size = ResGetNumResources(m_resFile) ? ResGetSize(m_resFile, 0) : 0;
  auto* list = size ? static_cast<const u8*>(ResLoad(m_resFile, 0, MEM_HEAP_MAIN)) : nullptr;
  const char* why = FenraFonts::CheckFontList(list, size, ResGetNumResources(m_resFile));
  if (why) {
    FenraReport("FONTS.DAT refused: %s", why);
    if (list) ResUnLoad(m_resFile, 0);
    return true;  // the file stays open; no fonts
  }
  const u16 n = plat::be16(list);
  if (n) {
    m_pFonts = static_cast<FontItem*>(MemAllocMem(sizeof(FontItem) * n, 0, 0));
    // Cleared so that m_font is null for an entry whose font is never created; Exit tests for
    // that.
    std::memset(m_pFonts, 0, sizeof(FontItem) * n);
  }
  u32 at = 2;
  for (u16 i = 0; i < n; ++i) {
    const u32 len = list[at];
    FontItem& f = m_pFonts[i];
    // Each name is copied, because the list is unloaded at the end of this function.
    f.m_strName = static_cast<char*>(MemAllocMem(len + 1, 0, 0));
    std::memcpy(f.m_strName, list + at + 1, len);
    f.m_strName[len] = 0;
    f.m_uSize = list[at + 1 + len];
    at += len + 2;
    // An entry keeps its name and size even when its font cannot be made, so index i goes on
    // matching resource i + 1.
    if (FontIsActive() && FontAddFont(m_resFile, i + 1u) == 0) {
      f.m_font = FontCreateFont(i + 1u);
      if (f.m_font) FontUploadTextures(f.m_font);
    }
  }
  m_uNumFonts = n;
  ResUnLoad(m_resFile, 0);
  return true;
}

// Releases the fonts before the file they were added from. Init also calls it first, so it has to
// cope with having no table and no open file.
void FenraFonts::Exit() {
  for (u16 i = 0; i < m_uNumFonts; ++i) {
    if (m_pFonts[i].m_font) {
      FontDestroyFont(m_pFonts[i].m_font);
      FontRemoveFont(i + 1u);
    }
    MemFree(m_pFonts[i].m_strName);
  }
  if (m_pFonts) MemFree(m_pFonts);
  m_pFonts = nullptr;
  m_uNumFonts = 0;
  if (m_resFile) {
    ResClearFlags(m_resFile, 2);
    ResClose(m_resFile);
  }
  m_resFile = nullptr;
}

// The size and the exact, case-sensitive name must both match, and the first of two equal entries
// wins. The index is left untouched when nothing is found.
u8 FenraFonts::FindFont(const char* name, u16 size, u16* index) const {
  for (u16 i = 0; i < m_uNumFonts; ++i)
    if (m_pFonts[i].m_uSize == size && std::strcmp(m_pFonts[i].m_strName, name) == 0) {
      *index = i;
      return 1;
    }
  return 0;
}

// ---------------------------------------------------------------------------
// Texture and sound assets
// ---------------------------------------------------------------------------
FenraTextureNGC::FenraTextureNGC(s32 iID, void* data, u32 size) : FenraTexture(iID) {
  // The record is layer memory, so the texture must be destroyed while the pools still exist.
  m_pTexLib = static_cast<TMTexLib_t*>(Fenra::AllocateMem(sizeof(TMTexLib_t)));
  TMTexLibLoad(m_pTexLib, data, size);
  m_pTexture = TMTexLibGetTexture(m_pTexLib, "");
  m_pClut = TMTexLibGetClut(m_pTexLib, "", 0);
  // When the lookup finds no texture, the library's first one serves. With an empty library
  // m_pTexture stays null, and Width and Height then give 0.
  if (!m_pTexture && m_pTexLib->nTextures > 0) m_pTexture = &m_pTexLib->pTextures[0];
  if (m_pTexture) GXInitTexObjWrapMode(&m_pTexture->TexObj, GX_CLAMP, GX_CLAMP);
  else FenraReport("texture %d: no texture in its library", iID);
  // The graphics hardware reads main memory, not the processor's cache, so the data is written
  // back before it is drawn from.
  if (data && size) DCFlushRange(data, size);
}

FenraTextureNGC::~FenraTextureNGC() {
  if (m_pTexLib) {
    // A library with no contents has nothing to free, but its record goes back to layer memory
    // either way.
    if (m_pTexLib->nTextures || m_pTexLib->nTexNodes || m_pTexLib->nCluts) TMTexLibFree(m_pTexLib);
    Fenra::FreeMem(m_pTexLib);
  }
}

u32 FenraTextureNGC::Width() const { return m_pTexture ? GXGetTexObjWidth(&m_pTexture->TexObj) : 0; }
u32 FenraTextureNGC::Height() const { return m_pTexture ? GXGetTexObjHeight(&m_pTexture->TexObj) : 0; }

void FenraTextureNGC::FinishLibraryLoad(u32 libraryId, u16 item) {
  // The game is handed pointers to what this object holds; they do not pass ownership.
  if (FenraInterface* i = Fenra::GetInterface()) i->OnLibraryTextureLoaded(libraryId, item, m_pTexture, m_pClut);
}

FenraSound::FenraSound(ResFileT* resFile, s32 iID) : FenraAsset(ASSET_TYPE_SOUND, iID) {
  // With sound off no bank is loaded. Play and the destructor both test the bank pointer, so the
  // asset can still be held and freed as usual.
  if (!SndEnabled()) return;
  SndFillPatchOpts(&m_PatchOpts);
  m_pSndBank = SndLoadBank(resFile, u32(iID), 0);
  if (!m_pSndBank) FenraReport("sound %d: its bank cannot be loaded", iID);
}

FenraSound::~FenraSound() {
  if (m_pSndBank) SndUnloadBank(m_pSndBank);
}

void FenraSound::Play() {
  if (m_pSndBank) SndPlayPatch(m_pSndBank, 0, &m_PatchOpts);
}

// ---------------------------------------------------------------------------
// Render state and custom controls
// ---------------------------------------------------------------------------
FenraRenderState::ConfigE FenraRenderState::m_eCurrentConfig = FenraRenderState::CONFIG_UNKNOWN;
u32 FenraRenderState::s_uCommits = 0;

void FenraRenderState::Set(ConfigE config) {
  // A repeated configuration returns here, so s_uCommits counts changes into text or custom
  // drawing, not calls.
  if (config == m_eCurrentConfig) return;
  // Text and custom drawing set everything they use as they draw: their
  // commit steps have nothing to send on this host.
  if (config == CONFIG_TEXT || config == CONFIG_CUSTOMDRAW) ++s_uCommits;
  m_eCurrentConfig = config;
}

void FenraCustomRender::Enter() { FenraRenderState::Set(FenraRenderState::CONFIG_CUSTOMDRAW); }
// Nothing needs restoring: the next Set sees the custom configuration and switches away if it
// wants another.
void FenraCustomRender::Exit() {}

namespace {
// Null selects the built-in control. A replacement is kept by pointer and not copied, so it has to
// outlive its use here.
const FenraControlT* g_video = nullptr;
const FenraControlT* g_swappable = nullptr;
}  // namespace

const FenraControlT& FenraVideoControl() { return g_video ? *g_video : FenraBuiltInVideoControl(); }
const FenraControlT& FenraSwappableControl() { return g_swappable ? *g_swappable : FenraBuiltInSwappableControl(); }
void FenraSetControls(const FenraControlT* video, const FenraControlT* swappable) {
  g_video = video;
  g_swappable = swappable;
}

// ---------------------------------------------------------------------------
// Interface defaults
// ---------------------------------------------------------------------------
bool FenraInterface::OnLoadAnimation(const char*, IvoxSharedPtr<IvoxFile>) { return false; }
// False from these defaults means not handled: the movie keeps the name it was asked for, and the
// host goes on to load, free or play the sound itself.
bool FenraInterface::OnOverrideAnimation(const char*, char*) { return false; }
void FenraInterface::OnLoadAnimationDone(const char*, IvoxSharedPtr<IvoxFile>) {}
// No blocks of any size, so a game that does not override this gets its layer memory from the
// engine heap.
int FenraInterface::GetPoolSize(int) { return 0; }
bool FenraInterface::OnLoadSound(int, const char*, void**) { return false; }
bool FenraInterface::OnFreeSound(void*) { return false; }
bool FenraInterface::OnStartSound(void*, const char*) { return false; }
void FenraInterface::OnLibraryTextureLoaded(u32, u16, TMTexture_t*, TMClut_t*) {}

// ---------------------------------------------------------------------------
// Host table
// ---------------------------------------------------------------------------
namespace {
// Null before Init and after Exit, so a caller that can run then has to test it.
FenraOpaque* Opaque() {
  Fenra* f = Fenra::Instance();
  return f ? f->m_pOpaque : nullptr;
}

void* HostAlloc(unsigned int size) { return Fenra::AllocateMem(int(size)); }
void HostFree(void* p) { Fenra::FreeMem(p); }
void HostAssert(const char*, const char*, unsigned int) {}
void HostBackground(unsigned int c) {
  // The colour is packed with alpha on top: 0x80102030 gives red 0x10, green 0x20, blue 0x30 and
  // alpha 0x80. The depth value is the farthest that 24 bits hold.
  GXSetCopyClear(GXColor{u8(c >> 16), u8(c >> 8), u8(c), u8(c >> 24)}, 0xFFFFFF);
}
// The runtime prints its trace lines and its collector's notes; the traces
// go to the log, one line each.
void HostPrint(const char* fmt, ...) {
  char text[400];
  va_list ap;
  va_start(ap, fmt);
  // A longer message is cut to 399 characters and still ends in a zero.
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  constexpr char kTrace[] = "IvoxTrace: ";
  // The length leaves out the terminator, so this compares the prefix alone. Text without it, such
  // as the collector's notes, is dropped.
  if (std::strncmp(text, kTrace, sizeof kTrace - 1) != 0) return;
  char* body = text + sizeof kTrace - 1;
  if (const size_t n = std::strlen(body); n && body[n - 1] == '\n') body[n - 1] = 0;
  FenraTrace(body);
}
void HostSavedInput(IvoxSavedInputRecord*, int) {}
void HostScreenGrab(const char*) {}
void HostLoadAnimation(const char* name, IvoxSharedPtr<IvoxFile> file) {
  Fenra* f = Fenra::Instance();
  FenraInterface* itf = Fenra::GetInterface();
  if (!f || !itf) return;
  // True from the game means it has taken over the request, and it then has to call
  // CompleteLoadAnimation with this file itself. Otherwise the movie is loaded at once.
  if (!itf->OnLoadAnimation(name, file)) f->CompleteLoadAnimation(name, file);
}
void HostFreeAnimation(void* p) { FenraDelete(static_cast<FenraAnimation*>(p)); }
void HostFreeConstants(void* p) {
  FenraOpaque* o = Opaque();
  // Only the movie now being completed can give up its constant table this way; any other pointer
  // is left alone.
  if (o && o->m_pLoadingAnimation && p == o->m_pLoadingAnimation->GetConstData())
    o->m_pLoadingAnimation->FreeConstData();
}
bool Is(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

// Commands, extern variables and custom controls reach the video control,
// then the swappable-image control, then the game.
void HostCommand(const char* command, const char* params) {
  const FenraControlT& video = FenraVideoControl();
  const FenraControlT& swappable = FenraSwappableControl();
  // Is() is false when either string is null, so a control without a type never matches and the
  // command goes on to the next in line.
  if (Is(command, video.type)) {
    video.processAction(params);
  } else if (Is(command, swappable.type)) {
    swappable.processAction(params);
  } else if (FenraInterface* i = Fenra::GetInterface()) {
    i->SendCommand(command, params);
  }
}
char* HostLoadVariables(const char* command) {
  FenraInterface* i = Fenra::GetInterface();
  return i ? i->LoadVariables(command) : nullptr;
}
char* HostLoadVariablesNull() { return nullptr; }
void HostSetExtern(const char* name, const char* value) {
  // The first control to answer true ends the search, so the second one and the game do not see
  // that name.
  if (FenraVideoControl().setExtern(name, value) || FenraSwappableControl().setExtern(name, value)) return;
  if (FenraInterface* i = Fenra::GetInterface()) i->SetExternVariable(name, value);
}
// The game's single-byte answer as the runtime's UTF-8.
char* HostGetExtern(const char* name) {
  const char* v = FenraVideoControl().getExtern(name);
  // Null means the name is unknown and the search goes on; an empty string counts as an answer and
  // ends it.
  if (!v) v = FenraSwappableControl().getExtern(name);
  if (!v) {
    FenraInterface* i = Fenra::GetInterface();
    v = i ? i->GetExternVariable(name) : nullptr;
  }
  return FenraMessage::Utf8Encode(v ? v : "");
}
void HostSendVariables(const char*, const char*, const char*, const char*, int) {}
void* HostAllocString(IvoxAllocateStringParameters* params) {
  FenraFonts* fonts = Fenra::Fonts();
  if (!fonts) return nullptr;
  return FenraNew<FenraString>(*fonts, params);
}
void HostFreeString(void* p, unsigned int) { FenraDelete(static_cast<FenraString*>(p)); }

FenraDrawObserverT g_drawObserver = nullptr;
// A rectangle through the clip's 2D transform: its bounds on the stage.
void StageRect(const IvoxClipTransform& c, f32 x0, f32 y0, f32 x1, f32 y1, f32* out) {
  // All four corners are needed, since a turned clip moves its extremes to other corners. Under a
  // quarter turn with m[0] = 0, m[1] = 1, m[4] = -1 and m[5] = 0, the rectangle 0, 0 to 10, 4 has
  // the bounds -4, 0 to 0, 10.
  const f32 xs[2] = {x0, x1}, ys[2] = {y0, y1};
  for (int i = 0; i < 4; ++i) {
    const f32 x = xs[i & 1], y = ys[i >> 1];
    const f32 sx = c.m[0] * x + c.m[4] * y + c.m[12], sy = c.m[1] * x + c.m[5] * y + c.m[13];
    // The first corner seeds all four bounds, so the caller need not set them beforehand.
    if (i == 0 || sx < out[0]) out[0] = sx;
    if (i == 0 || sy < out[1]) out[1] = sy;
    if (i == 0 || sx > out[2]) out[2] = sx;
    if (i == 0 || sy > out[3]) out[3] = sy;
  }
}
void ObserveText(const FenraString& s, const IvoxClipTransform& c) {
  // Text faded almost to nothing is not reported, as it cannot be seen on the screen.
  if (!g_drawObserver || c.colorMul[0] <= 0.02f) return;
  FenraDrawnItemT item;
  item.kind = FenraDrawnItemT::TEXT;
  item.lines = s.m_astrString;
  item.shownLines = s.m_uNumLines;
  item.allLines = s.m_uAllLines;
  // The box as the field has it (its right edge before the border comes off).
  StageRect(c, s.m_fX0, s.m_fY0, s.m_fX1 + FenraString::BORDER_SIZE, s.m_fY1 + FenraString::BORDER_SIZE, item.box);
  // The lines go from the top as Draw puts them.
  f32 x0 = s.m_fX0;
  // In a box from 10 to 110 with a widest line of 40, the ink starts at 70 when right-aligned, at
  // 40 when centred and otherwise at 10.
  if (s.m_eAlignment == IvoxStringAlignment_Right) x0 = s.m_fX1 - s.m_fWidest;
  if (s.m_eAlignment == IvoxStringAlignment_Center) x0 = (s.m_fX0 + s.m_fX1 - s.m_fWidest) * 0.5f;
  StageRect(c, x0, 0.0f, x0 + s.m_fWidest, f32(s.m_uNumLines) * s.m_fLineHeight, item.ink);
  g_drawObserver(item);
}
void ObserveUnit(const FenraRenderUnit& u, const IvoxClipTransform& c) {
  // A faded or darkened unit lets what lies under it show, so it does not count as covering
  // anything.
  if (!g_drawObserver || c.colorMul[0] < 0.95f || c.colorAdd[0] < 0.0f) return;
  // Solid fills nearly opaque all through hide what lies under them.
  bool any = false;
  for (u16 k = 0; k < u.m_uNumChunks; ++k)
    for (u16 j = 0; j < u.m_pChunks[k].m_uNumStyles; ++j) {
      const FenraRenderUnit::Style& st = u.m_pChunks[k].m_pStyles[j];
      // A style without triangles draws nothing, so it neither spoils the unit nor makes it count
      // as a fill.
      if (st.m_uNumTris == 0) continue;
      // One textured or see-through style rules out the whole unit, because the box reported below
      // stands for all of it.
      if (st.m_eType != FenraRenderUnit::STYLE_TYPE_SOLID || st.Color[0] < 0xF0) return;
      any = true;
    }
  if (!any) return;
  FenraDrawnItemT item;
  item.kind = FenraDrawnItemT::OPAQUE_FILL;
  const FenraRenderUnitBounds& b = u.m_LocalBounds;
  StageRect(c, b.m_fLeft, b.m_fTop, b.m_fRight, b.m_fBottom, item.box);
  g_drawObserver(item);
}

void HostDrawString(void* p, IvoxMaskRenderOperation op) {
  FenraRenderState::Reset();
  FenraFonts* fonts = Fenra::Fonts();
  // Text takes no part in masks: during a mask operation nothing is drawn or reported.
  if (!p || !fonts || op != IvoxMaskRenderOperation_None) return;
  IvoxClipTransform* clip = IvoxMath::ClipStackGetTop();
  if (!clip) return;
  Fenra::SetDrawMatrix(clip);
  static_cast<FenraString*>(p)->Draw(*fonts, clip);
  ObserveText(*static_cast<FenraString*>(p), *clip);
}
void* HostLoadSound(void* owner, int id, const char* name) {
  FenraInterface* i = Fenra::GetInterface();
  void* h = nullptr;
  // Once the game answers true its handle is used as it is, even if it is null. Otherwise the id
  // names an asset of the movie that owns the sound.
  if (i && i->OnLoadSound(id, name, &h)) return h;
  return owner ? static_cast<FenraAnimation*>(owner)->LoadAsset(id) : nullptr;
}
void HostFreeSound(void* p) {
  FenraInterface* i = Fenra::GetInterface();
  // The game has to claim each handle it gave out in OnLoadSound, since an unclaimed pointer is
  // deleted as a FenraAsset.
  if (i && i->OnFreeSound(p)) return;
  FenraDelete(static_cast<FenraAsset*>(p));
}
void HostStartSound(void* p, const char* name) {
  FenraInterface* i = Fenra::GetInterface();
  if (i && i->OnStartSound(p, name)) return;
  // The id may have led LoadAsset to another kind of asset, so the type is checked before the
  // cast.
  if (p && static_cast<FenraAsset*>(p)->m_eType == ASSET_TYPE_SOUND) static_cast<FenraSound*>(p)->Play();
}
void HostStartStream(void*, int) {}
void* HostLoadTexture(void* owner, int id) {
  return owner ? static_cast<FenraAnimation*>(owner)->LoadAsset(id) : nullptr;
}
// Serves textures and render units alike, as both are FenraAssets.
void HostFreeAsset(void* p) { FenraDelete(static_cast<FenraAsset*>(p)); }
void HostBindTexture(void* owner, int id, void* tex) {
  if (!owner || !tex || static_cast<FenraAsset*>(tex)->m_eType != ASSET_TYPE_TEXTURE) return;
  static_cast<FenraAnimation*>(owner)->BindTexture(static_cast<FenraTexture*>(tex), id);
}
void* HostLoadUnit(void* owner, int id) {
  return owner ? static_cast<FenraAnimation*>(owner)->LoadAsset(id) : nullptr;
}
void HostSetVertexMatrix(IvoxMatrix* m) {
  FenraOpaque* o = Opaque();
  if (!o || !m) return;
  Mat_t& v = o->m_matVertex;
  MatMakeUnitMatrix(&v);
  // The 2D matrix goes into rows of four, with x' = a*x + c*y + tx and y' = b*x + d*y + ty, so c
  // lands in the first row and b in the second.
  v.m[0] = m->a, v.m[1] = m->c, v.m[3] = m->tx;
  v.m[4] = m->b, v.m[5] = m->d, v.m[7] = m->ty;
}
void HostSetColour(IvoxCXForm*) {}
void HostDrawUnit(void* p, IvoxMaskRenderOperation op) {
  if (!p || static_cast<FenraAsset*>(p)->m_eType != ASSET_TYPE_RENDER_UNIT) return;
  IvoxClipTransform* clip = IvoxMath::ClipStackGetTop();
  static_cast<FenraRenderUnit*>(p)->Draw(op, clip);
  // Only plain drawing is reported. A unit that shapes a mask, or is drawn while one is on, does
  // not cover its whole bounds.
  if (clip && op == IvoxMaskRenderOperation_None && !FenraRenderUnit::s_bMaskOn)
    ObserveUnit(*static_cast<FenraRenderUnit*>(p), *clip);
}
void HostCustomControl(char* type, char* target, void* unit, const char* props) {
  FenraInterface* i = Fenra::GetInterface();
  IvoxClipTransform* clip = IvoxMath::ClipStackGetTop();
  if (!i || !clip) return;
  FenraCustomRender::Enter();
  FenraRenderUnit::FlushMask();
  Fenra::SetDrawMatrix(clip);
  IvoxCXForm cx;
  std::memcpy(cx.scale, clip->colorMul, sizeof cx.scale);
  std::memcpy(cx.translate, clip->colorAdd, sizeof cx.translate);
  // The unit is optional, and a handle of another kind counts as none. The controls then get a
  // null unit, and the game gets bounds from a default record.
  FenraRenderUnit* ru = unit && static_cast<FenraAsset*>(unit)->m_eType == ASSET_TYPE_RENDER_UNIT
                            ? static_cast<FenraRenderUnit*>(unit)
                            : nullptr;
  const FenraControlT& video = FenraVideoControl();
  const FenraControlT& swappable = FenraSwappableControl();
  if (Is(type, video.type)) {
    video.render(cx, target, props, ru);
  } else if (Is(type, swappable.type)) {
    swappable.render(cx, target, props, ru);
  } else {
    const FenraRenderUnitBounds b = ru ? ru->m_LocalBounds : FenraRenderUnitBounds{};
    i->CustomRender(cx, type, target, props, b.m_fLeft, b.m_fTop, b.m_fRight, b.m_fBottom);
  }
  FenraCustomRender::Exit();
}
int HostHitTest(float, float, void*) { return 0; }
void HostClock(IvoxSysClock*, bool) {}
int HostBytes(const char*, IvoxGetBytesEnum) { return 0; }

// Does nothing, but Init registers it and Exit removes it by its address, so both must name the
// same function.
void ViewportCallback(VptViewportHdr_t*) {}
}  // namespace

void FenraSetDrawObserver(FenraDrawObserverT observer) { g_drawObserver = observer; }

// ---------------------------------------------------------------------------
// Fenra
// ---------------------------------------------------------------------------
Fenra::Fenra() {
  // The newest instance is the one the static functions and the Host functions work on.
  s_pInstance = this;
  m_pOpaque = nullptr;
}

Fenra::~Fenra() {
  // Has to run while s_pInstance is still set, because the runtime's callbacks during the shutdown
  // find their state through it.
  if (m_pOpaque) Exit();
  // An older instance that ends later must not cut off a newer one.
  if (s_pInstance == this) s_pInstance = nullptr;
}

FenraInterface* Fenra::GetInterface() {
  FenraOpaque* o = Opaque();
  return o ? o->m_pInterface : nullptr;
}
FenraProject* Fenra::GetInstanceProject() {
  FenraOpaque* o = Opaque();
  return o ? o->m_pProject : nullptr;
}

namespace {
FenraProject* NewProject(const FenraInterface* itf) {
  // Taken from the engine heap and not from AllocateMem, since Exit deletes the projects after the
  // pools have gone.
  void* block = MemAllocMem(sizeof(FenraProject), 0, 0);
  if (!block) return nullptr;
  auto* p = new (block) FenraProject();
  p->SetHeaps(itf->GetMainResHeapID(), itf->GetAuxResHeapID());
  return p;
}
void DeleteProject(FenraProject* p) {
  if (!p) return;
  // The object was built in place, so it is destroyed by hand before its block is freed.
  p->~FenraProject();
  MemFree(p);
}
}  // namespace

// Deletes a replaced project once nothing holds it. The current project stays even without
// holders, because the next movie will load from it, and a project that is not on the retired list
// is left alone.
void Fenra::ProjectReleased(FenraProject* project) {
  FenraOpaque* o = Opaque();
  if (!o || !project || project == o->m_pProject || project->Holders()) return;
  // Walking the links themselves lets the first entry be taken out in the same way as a later one.
  for (FenraProject** link = &o->m_pRetired; *link; link = &(*link)->m_pNextRetired) {
    if (*link != project) continue;
    *link = project->m_pNextRetired;
    DeleteProject(project);
    return;
  }
}
FenraFonts* Fenra::Fonts() {
  FenraOpaque* o = Opaque();
  return o ? &o->m_fonts : nullptr;
}
void* Fenra::GetViewport() const { return m_pOpaque ? m_pOpaque->m_pMainVpt : nullptr; }

u8 Fenra::BorrowFont(const char* name, u16 size, void** pFont) {
  FenraFonts* f = Fonts();
  u16 i = 0;
  // On failure the caller's pointer is left as it was.
  if (!f || !f->FindFont(name, size, &i)) return 0;
  *pFont = f->GetFont(i);
  return 1;
}

// The order matters. The opaque record comes first, as the static getters and Host functions read
// through it; the allocator is ready before the libraries and the runtime that use layer memory;
// and the runtime starts last.
void Fenra::Init(FenraInterface* itf) {
  if (m_pOpaque) Exit();
  // Opaque state lives in engine memory like everything else of the layer.
  m_pOpaque = new (MemAllocMem(sizeof(FenraOpaque), 0, 0)) FenraOpaque();
  FenraOpaque* o = m_pOpaque;
  o->m_pInterface = itf;
  MatMakeUnitMatrix(&o->m_matVertex);
  o->m_pProject = NewProject(itf);
  const f32 aspect = itf->IsWidescreen() ? 1.7791668f : 1.3333334f;
  // Without an active viewport system the layer still runs, with no viewport and no camera, so
  // later code tests both pointers.
  if (VptIsActive() == 1) {
    VptViewportParms_t p{};
    p.Priority = 5;
    p.RenderRegionsDefined = 2;
    p.Height = u16(GlibGetScreenHeight());
    p.Width = u16(GlibGetScreenWidth());
    o->m_pMainVpt = VptOpen(&p);
    if (o->m_pMainVpt) {
      VptSetPerspective(o->m_pMainVpt, 45.0f, aspect, 300.0f, 750.0f);
      VptSetEraseColor(o->m_pMainVpt, 0, 0, 0);
      VptSetCallback(o->m_pMainVpt, VPT_CALLBACK_AFTERRENDERSETUP, ViewportCallback, 5);
    }
    if (o->m_pMainVpt && CamIsActive() == 1) {
      o->m_pMainCam = CamCreate(itf->GetCameraType(), nullptr);
      if (o->m_pMainCam) {
        // The camera faces the middle of the stage: a 640 by 480 stage puts it at x 320 and y 240,
        // set back along negative z.
        const Vec3_t pos = {itf->GetStageWidth() * 0.5f, itf->GetStageHeight() * 0.5f, -(240.0f / MathTan(0x100000))};
        o->m_pMainCam->ObjHdr.Pos = pos;
        o->m_pMainCam->Angle = {0x800000, 0, 0};
        if (itf->GetCameraType() <= 1) {  // free-float kinds keep their own position and angles
          auto* ff = reinterpret_cast<CamFreeFloat_t*>(o->m_pMainCam);
          CamFreeSetPos(ff, pos.vx, pos.vy, pos.vz);
          CamFreeSetAngle(ff, 0x800000, 0, 0);
        }
        CamSetFieldOfView(o->m_pMainCam, 45.0f, aspect);
        CamSetZScale(o->m_pMainCam, 1.0f);
        CamAddCameraToViewport(o->m_pMainVpt, o->m_pMainCam);
      }
    }
  }
  o->m_fonts.Init();
  o->m_pAllocator = BuildAllocator(itf);
  g_allocator = o->m_pAllocator;
  // Library slots are addressed by a u16, so more than 0x10000 of them could not be reached.
  const u32 libs = itf->GetMaxLibraries() < 0x10000u ? itf->GetMaxLibraries() : 0x10000u;
  if (libs) {
    o->m_pLibraries = static_cast<FenraLibraryC*>(MemAllocMem(u32(sizeof(FenraLibraryC) * libs), 0, 0));
    if (o->m_pLibraries) {
      // The block is raw memory, so each library is constructed in place, and Exit destroys them
      // one by one.
      for (u32 i = 0; i < libs; ++i) new (&o->m_pLibraries[i]) FenraLibraryC();
      // Set only once the libraries exist. If the memory was refused it stays 0, and Library then
      // turns away each slot number.
      o->m_uMaxLibraries = libs;
    }
  }
  FenraSwappableC::GetInstance()->Init(itf->GetMaxSwappables(), o);
  o->m_renderChain.ChainCreate(itf->GetRenderChainSize());
  FenraRenderUnit::ResetMaskState();
  FenraRenderState::Reset();

  IvoxUserFunctions& t = gIvoxFuncs;
  // Emptied first, so that a slot not set below cannot keep a handler from before.
  t = IvoxUserFunctions();
  t.pfnMemAlloc = HostAlloc;
  t.pfnMemFree = HostFree;
  t.pfnAssertFail = HostAssert;
  t.pfnSetBackgroundColour = HostBackground;
  t.pfnDebugPrint = HostPrint;
  t.pfnDebugAddSavedInput = HostSavedInput;
  t.pfnDebugSetScreenGrabPending = HostScreenGrab;
  t.pfnLoadAnimation = HostLoadAnimation;
  t.pfnFreeAnimation = HostFreeAnimation;
  t.pfnFreeConstantTable = HostFreeConstants;
  t.pfnCommand = HostCommand;
  t.pfnLoadVariables = HostLoadVariables;
  t.pfnLoadVariablesNULL = HostLoadVariablesNull;
  t.pfnSetExternVariable = HostSetExtern;
  t.pfnGetExternVariable = HostGetExtern;
  // The runtime calls this slot without a test: an empty handler.
  t.pfnSendVariables = HostSendVariables;
  t.pfnAllocateString = HostAllocString;
  t.pfnDeallocateString = HostFreeString;
  t.pfnDrawString = HostDrawString;
  t.pfnLoadSound = HostLoadSound;
  t.pfnFreeSound = HostFreeSound;
  t.pfnStartSound = HostStartSound;
  t.pfnStartSoundStream = HostStartStream;
  t.pfnLoadTexture = HostLoadTexture;
  t.pfnFreeTexture = HostFreeAsset;
  t.pfnBindTexture = HostBindTexture;
  t.pfnLoadRenderingUnit = HostLoadUnit;
  t.pfnFreeRenderingUnit = HostFreeAsset;
  t.pfnSetVertexMatrix = HostSetVertexMatrix;
  t.pfnSetColourTransform = HostSetColour;
  t.pfnDrawRenderingUnit = HostDrawUnit;
  t.pfnCustomControlRender = HostCustomControl;
  t.pfnPointHitTest = HostHitTest;
  t.pfnGetRealTimeClock = HostClock;
  t.pfnGetBytesTotal = HostBytes;
  t.pfnGetBytesLoaded = HostBytes;

  // From here on the runtime may call back through the table, so it has to be filled by now.
  IvoxInitialize(&itf->m_sizes);
  gIvoxOptFlags |= 4u;
  // The flag works the other way round: bit value 2 is cleared to allow enter-frame work and set
  // to hold it back.
  if (itf->IsOnEnterFrameAllowed())
    gIvoxOptFlags &= ~2u;
  else
    gIvoxOptFlags |= 2u;
  // Scripts reach the game through "Msg".
  IvoxRegisterExtension(new FenraExtMessage(3));
}

void Fenra::Exit() {
  if (!m_pOpaque) return;
  // The runtime goes first because it frees its movies, strings and sounds through the host table,
  // and those handlers still need the pools, the fonts and the interface.
  IvoxShutdown(0);
  FenraOpaque* o = m_pOpaque;
  // The message records outlive the layer, but their texts are layer memory.
  FenraExtMessage::Reset();
  o->m_renderChain.ChainDelete();
  // Shown images and the video go back to their libraries first.
  FenraSwappableC::GetInstance()->Shutdown();
  FenraFmv::GetInstance()->Reset();
  // Library textures live in layer memory: they go before the pools.
  for (u32 i = o->m_uMaxLibraries; i-- > 0;) o->m_pLibraries[i].~FenraLibraryC();
  if (o->m_pLibraries) MemFree(o->m_pLibraries);
  o->m_pLibraries = nullptr;
  o->m_uMaxLibraries = 0;
  // From here FreeMem takes each pointer for an engine block, so the last pool block must have
  // been released before this.
  g_allocator = nullptr;
  if (o->m_pAllocator) {
    if (o->m_pAllocator->mGranulePool) MemFree(o->m_pAllocator->mGranulePool);
    if (o->m_pAllocator->mArena) {
      // The engine heap will reuse this memory, and poison left on it would report ordinary
      // accesses as errors.
      FENRA_UNPOISON(o->m_pAllocator->mArena, o->m_pAllocator->mArenaSize);
      MemFree(o->m_pAllocator->mArena);
    }
    MemFree(o->m_pAllocator);
    o->m_pAllocator = nullptr;
  }
  o->m_fonts.Exit();
  if (o->m_pMainVpt) VptRemoveCallback(o->m_pMainVpt, ViewportCallback);
  // The camera is attached to the viewport, so it goes before the viewport is closed.
  if (o->m_pMainCam) CamDestroy(o->m_pMainCam);
  if (o->m_pMainVpt) VptClose(o->m_pMainVpt);
  // The runtime freed every movie above, which took the retired projects
  // with the last of theirs.
  while (FenraProject* p = o->m_pRetired) {
    // The next link is read out before the project that holds it is deleted.
    o->m_pRetired = p->m_pNextRetired;
    DeleteProject(p);
  }
  DeleteProject(o->m_pProject);
  o->m_pProject = nullptr;
  o->~FenraOpaque();
  MemFree(o);
  // Cleared only at the end, so that Opaque() still answers whatever the steps above call back
  // into, ProjectReleased among them.
  m_pOpaque = nullptr;
  // Leaves the runtime's table without handlers that would look for a layer that has gone.
  gIvoxFuncs = IvoxUserFunctions();
}

void Fenra::Process(u32 ms) {
  // An inactive layer stands still as a whole: neither the movies nor the libraries advance.
  if (!m_pOpaque || !m_pOpaque->m_bActive) return;
  IvoxUpdate(ms);
  // Runs after the update, so an item that a script asks for in this frame can be taken up in the
  // same call.
  for (u32 i = 0; i < m_pOpaque->m_uMaxLibraries; ++i) m_pOpaque->m_pLibraries[i].Process();
}

u32 FenraLibraryCount() {
  FenraOpaque* o = Opaque();
  return o ? o->m_uMaxLibraries : 0;
}

FenraLibraryC* Fenra::Library(u16 lib) const {
  if (!m_pOpaque) return nullptr;
  // A bad slot number is reported here once for the calls below, which then do nothing or return
  // null. Before Init the answer is null without a report.
  if (lib >= m_pOpaque->m_uMaxLibraries) {
    FenraReport("library slot %u is past the %u slots", unsigned(lib), unsigned(m_pOpaque->m_uMaxLibraries));
    return nullptr;
  }
  return &m_pOpaque->m_pLibraries[lib];
}

void Fenra::SetLibrary(u16 id, const char* file, FenraLibraryTypeE type) {
  if (FenraLibraryC* l = Library(id)) l->Set(id, file, type);
}
void Fenra::LoadLibraryItem(u16 lib, u16 item) {
  if (FenraLibraryC* l = Library(lib)) l->Load(item);
}
void Fenra::UnloadLibraryItem(u16 lib, u16 item) {
  if (FenraLibraryC* l = Library(lib)) l->Unload(item);
}
TMTexLib_t* Fenra::GetLibraryItem(u16 lib, u16 item) {
  FenraLibraryC* l = Library(lib);
  return l ? l->GetData(item) : nullptr;
}

void Fenra::AddUserInput(u32 channel, IvoxInputType input, f32 value) {
  // An analogue value becomes a plain press or release: anything above zero is pressed. Channels
  // are shifted by two, so channel 0 is the runtime's controller 2.
  IvoxAddToInputQueue(input, value <= 0.0f ? IvoxInputState_Released : IvoxInputState_Pressed,
                      IvoxInputController(channel + 2));
}

void Fenra::SetAnalogStickPosition(f32 x, f32 y, u32 channel, u8 side, u8 force) {
  if (!m_pOpaque || channel >= 10) return;  // the table holds 10 channels
  FenraAnalogStickPos& s = m_pOpaque->m_aAnalogSticks[channel * 2 + (side ? 1 : 0)];
  // Only a change is queued, which keeps a stick at rest from filling the queue with equal
  // entries; force sends the position regardless.
  const bool due = force || s.fXPos != x || s.fYPos != y;
  s = {x, y};
  if (!due) return;
  IvoxAnalogStickInfo& info = m_pOpaque->m_LastAnalogStickInfo;
  info.fXAxisValue = x;
  info.fYAxisValue = y;
  info.nController = u8(channel + 2);
  info.nSide = side == 0 ? IvoxInputType_LeftAnalogStick : IvoxInputType_RightAnalogStick;
  IvoxAddToInputAnalogQueue(info);
}

void Fenra::SetAnalogStickXPosition(f32 x, u32 channel, u8 side, u8 force) {
  // Tested here as well, because the table is indexed before SetAnalogStickPosition makes its own
  // check.
  if (!m_pOpaque || channel >= 10) return;
  // The other axis is taken from the stored position, since the runtime is told both axes
  // together.
  SetAnalogStickPosition(x, m_pOpaque->m_aAnalogSticks[channel * 2 + (side ? 1 : 0)].fYPos, channel, side, force);
}

void Fenra::SetAnalogStickYPosition(f32 y, u32 channel, u8 side, u8 force) {
  if (!m_pOpaque || channel >= 10) return;
  SetAnalogStickPosition(m_pOpaque->m_aAnalogSticks[channel * 2 + (side ? 1 : 0)].fXPos, y, channel, side, force);
}

bool Fenra::LoadProject(const char* name) {
  FenraOpaque* o = m_pOpaque;
  if (!o || !o->m_pProject) return false;
  FenraProject* old = o->m_pProject;
  // With no movie holding it, the same project object can simply be opened again under the new
  // name.
  if (old->Holders() == 0) return old->Open(name, 0);  // Open closes the old table first
  // Loaded movies read their data from the old project's files: it retires
  // with only their references and closes when the last goes.
  FenraProject* p = NewProject(o->m_pInterface);
  // Nothing has been changed yet, so on failure the old project stays current and usable.
  if (!p) {
    FenraReport("project %s: no memory for it", name);
    return false;
  }
  // Done while the old project is still the current one: should its references run out here,
  // ProjectReleased leaves it alone and the lines below can still use it.
  old->ReleasePreloads();
  old->m_pNextRetired = o->m_pRetired;
  o->m_pRetired = old;
  o->m_pProject = p;
  // The exchange stands even if the open fails; the old project is not put back.
  return p->Open(name, 0);
}

void Fenra::PreloadGroup(u16 g) {
  if (m_pOpaque && m_pOpaque->m_pProject) m_pOpaque->m_pProject->PreloadGroup(g);
}
void Fenra::ReleasePreloads() {
  if (m_pOpaque && m_pOpaque->m_pProject) m_pOpaque->m_pProject->ReleasePreloads();
}
void Fenra::LoadAnimation(const char* movie, const char* level) { IvoxLoadAnimation(movie, level); }
void Fenra::UnloadAnimation(const char* level) { IvoxLoadAnimation("", level); }

void Fenra::CompleteLoadAnimation(const char* baseName, IvoxSharedPtr<IvoxFile> file) {
  if (!m_pOpaque) return;
  char name[256];
  // The override gets the buffer without its length, so its name has to fit in 256 bytes. The last
  // byte is set again afterwards, which cuts a name that fills the buffer to 255 characters.
  name[255] = 0;
  if (!m_pOpaque->m_pInterface->OnOverrideAnimation(baseName, name)) std::snprintf(name, sizeof name, "%s", baseName);
  name[255] = 0;
  FenraAnimation* a = FenraAnimation::Create(m_pOpaque->m_pProject, name);
  if (!a) {
    // A failed load: the target stays empty.
    IvoxCompleteAnimationAsyncLoadSized(file, nullptr, 0, nullptr, 0, nullptr);
    // OnLoadAnimationDone is not called for a load that failed.
    return;
  }
  // Held only across the next call, in which the runtime may hand back the constant table through
  // HostFreeConstants. The movie itself goes in as the last argument, the pointer that
  // HostFreeAnimation later deletes.
  m_pOpaque->m_pLoadingAnimation = a;
  IvoxCompleteAnimationAsyncLoadSized(file, a->GetMovieData(), a->MovieSize(), a->GetConstData(), a->ConstSize(), a);
  m_pOpaque->m_pLoadingAnimation = nullptr;
  // The game is told the name that was really loaded, which differs from baseName after an
  // override.
  m_pOpaque->m_pInterface->OnLoadAnimationDone(name, file);
}
