// Interface videos: video items of a library file streamed from the disc,
// decoded by the movie player one frame per game frame at most, converted to
// 32-bit pixels (optionally with an alpha map from alternate frames) and
// tiled into the texture the video control draws.
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/sound/snd.h"
#include "platform/cache.h"
#include "ui/host/fenra.h"
#include "ui/host/uiglibrary.h"

namespace {
// Runs one interface video at a time through state shared by all instances. An item gets an
// instance, a start opens its stream and decoder with the first frame pending, and then each game
// frame a process call marks the instance and an update consumes the mark. A due update converts
// the pending frame, fetches the next one and tiles the result into the texture. At the end of the
// video a looping instance is restarted from inside the fetch, while others raise the finished
// flag. Stopping frees the buffers and deleting frees the instance as well.
constexpr s32 kDefaultDevice = 44;
constexpr u32 kVideoHeap = 1;
constexpr u32 kStreamBytes = kUIGFmvFrameBytes;
constexpr u32 kAudioChunkMask = 0xFFFF, kAudioChunkId = 0x4353;
constexpr s32 kAudioTap = 2;

u8 UIGFMV_bPlay = 0;
u8 UIGFMV_AlphaMap = 1;
u8 UIGFMV_Sound = 0;
// Tiling scratch shared by all instances: allocated on first use, freed when an instance is
// deleted or the state reset, and allocated again by the next tiling.
u8* _pToImage = nullptr;
u8 _bAbortPlayback = 0;
// 1 until a start succeeds, and again after a non-looping video ends, a start fails or an instance
// is deleted.
u8 _bIsFinished = 1;
// The instance that is playing, so deleting it ends the playing state.
UIGFmvInstance_t* g_playing = nullptr;

// Null for an item without an instance, which the callers below take as nothing to do.
UIGFmvInstance_t* InstanceOf(UIGLibraryInfo_t* t, s32 iLib, s32 iItem) {
  return static_cast<UIGFmvInstance_t*>(UIGLibraryGetItemData(t, iLib, iItem));
}

u8* NewFrameBuffer() {
  auto* b = static_cast<u8*>(MemHAllocMem(kVideoHeap, kUIGFmvFrameBytes, 0, 0));
  if (!b) return nullptr;
  // Zeroed and flushed to memory, as the graphics chip reads the texture from there and not from
  // the CPU's cache.
  std::memset(b, 0, kUIGFmvFrameBytes);
  DCFlushRange(b, kUIGFmvFrameBytes);
  return b;
}

// Takes a void* by reference, so callers with a u8* pass a local copy and clear their own pointer
// themselves.
void FreeBlock(void*& p) {
  if (p) MemFree(p);
  p = nullptr;
}
}  // namespace

void UIGFmvResetState() {
  UIGFMV_bPlay = 0;
  UIGFMV_AlphaMap = 1;
  UIGFMV_Sound = 0;
  _bAbortPlayback = 0;
  _bIsFinished = 1;
  g_playing = nullptr;
  if (_pToImage) MemFree(_pToImage);
  _pToImage = nullptr;
}

// ---------------------------------------------------------------------------
// Library type steps and control
// ---------------------------------------------------------------------------
void UIGFmvInit(UIGLibraryInfo_t* t, s32 iLib) {
  UIGLibraryEntry_t* e = UIGLibraryEntry(t, iLib);
  if (!e) return;
  ResFileT* f = ResOpenDevice(e->Name, kDefaultDevice);
  if (!f) {
    FenraReport("video library %d: %s cannot be opened", int(iLib), e->Name);
    return;
  }
  // Each resource of the file is one item, so an item number is also the resource number the
  // stream asks for.
  UIGLibrarySelfManagedInit(t, iLib, s32(ResGetNumResources(f)));
  UIGLibrarySetResFile(t, iLib, f);
}

void UIGFmvShutdown(UIGLibraryInfo_t* t, s32 iLib) {
  if (ResFileT* f = UIGLibraryGetResFile(t, iLib)) ResClose(f);
  // With no file set, a later start in this library is refused with a report.
  UIGLibrarySetResFile(t, iLib, nullptr);
}

void UIGFmvProcess(UIGLibraryInfo_t* t, s32 iLib, s32 iItem) {
  UIGFmvInstance_t* inst = InstanceOf(t, iLib, iItem);
  // The mark allows one decoding step, so updating several times in a frame advances the video
  // once.
  if (inst && UIGFMV_bPlay) inst->bUpdate = 1;
}

void UIGFmvAddInstance(UIGLibraryInfo_t* t, s32 iLib, s32 iItem) {
  // An item keeps the instance it has, and the playing state is then left alone.
  if (InstanceOf(t, iLib, iItem)) return;
  LLUIGFmvAddInstance(t, iLib, iItem);
  UIGFMV_bPlay = 0;
  g_playing = nullptr;
}

void UIGFmvDeleteInstance(UIGLibraryInfo_t* t, s32 iLib, s32 iItem) {
  UIGFmvInstance_t* inst = InstanceOf(t, iLib, iItem);
  if (!inst) return;
  // Compared before the instance is freed below; deleting an instance that is not playing leaves
  // the playing one running.
  if (inst == g_playing) {
    // The playing video goes: another may start afterwards.
    UIGFMV_bPlay = 0;
    g_playing = nullptr;
  }
  LLUIGFmvDeleteInstance(t, inst);
  // Cleared after the free, so that later lookups of this item find nothing instead of the freed
  // block.
  UIGLibrarySetItemData(t, iLib, iItem, nullptr);
}

void UIGFmvStart(UIGLibraryInfo_t* t, s32 iLib, s32 iItem) {
  UIGFmvInstance_t* inst = InstanceOf(t, iLib, iItem);
  // A second video is refused until the playing one is stopped or deleted, as they share the play
  // flag.
  if (UIGFMV_bPlay || !inst) return;
  LLUIGFmvStartInstance(t, inst);
  UIGFMV_bPlay = 1;
  g_playing = inst;
}

void UIGFmvStop(UIGLibraryInfo_t* t, s32 iLib, s32 iItem) {
  UIGFmvInstance_t* inst = InstanceOf(t, iLib, iItem);
  if (!UIGFMV_bPlay || !inst) return;
  LLUIGFmvStopInstance(t, inst);
  UIGFMV_bPlay = 0;
  g_playing = nullptr;
}

void UIGFmvUpdate(UIGLibraryInfo_t* t, s32 iLib, s32 iItem) {
  UIGFmvInstance_t* inst = InstanceOf(t, iLib, iItem);
  if (UIGFMV_bPlay && inst && inst == g_playing) LLUIGFmvUpdate(t, inst);
}

void UigFmvSetLooping(UIGLibraryInfo_t* t, s32 iLib, s32 iItem, u8 on) {
  if (UIGFmvInstance_t* inst = InstanceOf(t, iLib, iItem))
    inst->uFlags = on ? u16(inst->uFlags | UIGFMV_FLAG_LOOP) : u16(inst->uFlags & ~UIGFMV_FLAG_LOOP);
}

u8 UIGFmvIsFinished() { return _bIsFinished; }
u8 UIGFmvIsPlaying() { return UIGFMV_bPlay; }
// Read when a video starts and kept in the instance, so a change takes effect at the next start or
// loop, not in the middle of a run.
void UIGFmvUseAlphaMap(u8 on) { UIGFMV_AlphaMap = on; }
u8 UIGFmvHaveAlphaMap() { return UIGFMV_AlphaMap; }
void UIGFmvUseSound(u8 on) { UIGFMV_Sound = on; }
// Needs both the request and a working sound system; otherwise the video runs without an audio
// tap.
u8 UIGFmvHaveSound() { return UIGFMV_Sound && SndEnabled() ? 1 : 0; }
u32 UIGFmvGetHeap() { return kVideoHeap; }

// ---------------------------------------------------------------------------
// Console part
// ---------------------------------------------------------------------------
namespace {
// Has to be called again whenever the frame buffer changes, because the texture holds a plain
// pointer to it.
void PointTexture(UIGFmvInstance_t* inst) {
  GlibTexture_t& tx = inst->TexNode.Texture;
  tx.Width = u16(kUIGFmvWidth);
  tx.Height = u16(kUIGFmvHeight);
  tx.TexStorageType = GLIB_TEXSTORAGETYPE_32BIT;
  tx.PalStorageType = GLIB_PALSTORAGETYPE_NONE;
  tx.pTexData = inst->LLData.pBuffer;
  tx.pPaletteData = nullptr;
}

// Converts the pending frame into the frame buffer and hands it back.
void DecompressFrame(UIGFmvInstance_t* inst, u32 mode) {
  LLUIGFmvInstance_t& ll = inst->LLData;
  // Without a pending frame or a buffer the picture stays as it was.
  if (!ll.pLastFrame || !ll.pBuffer) return;
  u8 *y, *u, *v;
  MovieRcmpGetDataFromFrame(ll.pLastFrame, &y, &u, &v);
  // Larger pictures are clipped to the frame buffer.
  const u32 w = ll.iMovieWidth < u32(ll.iWidth) ? ll.iMovieWidth : u32(ll.iWidth);
  const u32 h = ll.iMovieHeight < u32(ll.iHeight) ? ll.iMovieHeight : u32(ll.iHeight);
  if (y && u && v && w && h)
    YUV_convert_RGBA(y, u, v, ll.iMovieWidth, w, h, ll.pBuffer, u32(ll.iWidth) * 4, mode);
  MovieRcmpReleaseFrame(ll.MovieInfo.video, ll.pLastFrame);
  // Cleared once handed back, so that NextFrame and StopStream do not release the same frame
  // twice.
  ll.pLastFrame = nullptr;
}

// Declared ahead because NextFrame needs it for looping, while it is defined after the start
// function.
void StopStream(UIGFmvInstance_t* inst, bool keepFrame);

// The next due frame into pLastFrame; 0 at the end of the video, which
// restarts a looping one.
u8 NextFrame(UIGLibraryInfo_t* t, UIGFmvInstance_t* inst) {
  LLUIGFmvInstance_t& ll = inst->LLData;
  if (!ll.MovieInfo.video) return 0;
  // A frame still pending was not converted; it goes back to the decoder before another is taken.
  if (ll.pLastFrame) MovieRcmpReleaseFrame(ll.MovieInfo.video, ll.pLastFrame);
  ll.pLastFrame = MovieRcmpGetFrame(ll.MovieInfo.video, MovieRcmpGetGoalFrame(ll.MovieInfo.video));
  if (ll.pLastFrame) {
    // A start that got no first frame leaves the size at 0, and the first frame to arrive then
    // sets it.
    if (!ll.iMovieWidth) MovieRcmpGetSizeFromFrame(ll.pLastFrame, &ll.iMovieWidth, &ll.iMovieHeight);
    return 1;
  }
  inst->uFlags |= UIGFMV_FLAG_END;
  if (inst->uFlags & UIGFMV_FLAG_LOOP) {
    // Keeps the frame buffer, so the start below reuses it and the last picture stays up. The
    // start also clears the end flag and fetches the first frame, yet 0 is still returned: an
    // alpha pair must not run across the restart.
    StopStream(inst, true);
    LLUIGFmvStartInstance(t, inst);
  } else {
    _bAbortPlayback = 1;
    _bIsFinished = 1;
  }
  return 0;
}

void TileAndStore(UIGFmvInstance_t* inst) {
  LLUIGFmvInstance_t& ll = inst->LLData;
  // Done once per picture, after its last conversion: the buffer goes from rows to tiles in place,
  // and tiling it twice would scramble it.
  LLUIGFMVSizzle32to32(u32(ll.iWidth), u32(ll.iHeight), ll.pBuffer);
  DCFlushRange(ll.pBuffer, kUIGFmvFrameBytes);
}
}  // namespace

void LLUIGFmvAddInstance(UIGLibraryInfo_t* t, s32 iLib, s32 iItem) {
  auto* inst = static_cast<UIGFmvInstance_t*>(MemAllocMem(sizeof(UIGFmvInstance_t), 0, 0));
  // Without memory the item simply has no instance, and the later calls for it do nothing.
  if (!inst) return;
  std::memset(static_cast<void*>(inst), 0, sizeof *inst);
  inst->uFlags = 0;
  inst->LLData.iWidth = s32(kUIGFmvWidth);
  inst->LLData.iHeight = s32(kUIGFmvHeight);
  inst->LLData.audiotap = -1;
  // May fail and leave null; the start then tries again.
  inst->LLData.pBuffer = NewFrameBuffer();
  PointTexture(inst);
  inst->TexNode.hVram = inst->TexNode.hClut = 0xFFFFFFFFu;
  inst->TexNode.ScaleU = 512.0f / 320.0f;
  inst->TexNode.ScaleV = 256.0f / 240.0f;
  inst->iLibrary = iLib;
  inst->iItem = iItem;
  _bAbortPlayback = 1;
  UIGLibrarySetItemData(t, iLib, iItem, inst);
}

void LLUIGFmvDeleteInstance(UIGLibraryInfo_t* t, UIGFmvInstance_t* inst) {
  if (!inst) return;
  // Stopping already frees the blocks below, except for a negative item number, where it returns
  // early. FreeBlock skips null, so both cases end the same.
  LLUIGFmvStopInstance(t, inst);
  if (_pToImage) MemFree(_pToImage);
  _pToImage = nullptr;
  LLUIGFmvInstance_t& ll = inst->LLData;
  FreeBlock(ll.streambuff);
  void* b = ll.pBuffer;
  FreeBlock(b);
  ll.pBuffer = nullptr;
  FreeBlock(ll.pRawData);
  MemFree(inst);
  _bIsFinished = 1;
}

void LLUIGFmvStartInstance(UIGLibraryInfo_t* t, UIGFmvInstance_t* inst) {
  if (!inst) return;
  LLUIGFmvInstance_t& ll = inst->LLData;
  // Null after a stop, which freed it; kept over a loop.
  if (!ll.pBuffer) ll.pBuffer = NewFrameBuffer();
  PointTexture(inst);
  if (!ll.streambuff) ll.streambuff = MemHAllocMem(kVideoHeap, kStreamBytes, 0, 0);
  ResFileT* file = UIGLibraryGetResFile(t, inst->iLibrary);
  if (!ll.pBuffer || !ll.streambuff || !file) {
    FenraReport("video %d/%d cannot start", int(inst->iLibrary), int(inst->iItem));
    // Marked finished so that whoever waits for the video goes on. Blocks allocated so far stay
    // with the instance until it is stopped or deleted.
    _bIsFinished = 1;
    return;
  }
  ll.stream = STREAM_create(2, 2, 2, ll.streambuff, s32(kStreamBytes));
  const u8 sound = UIGFmvHaveSound();
  if (ll.stream) STREAM_setfilter(ll.stream, 1, kAudioChunkMask, kAudioChunkId, sound ? kAudioTap : -1);
  ll.audiotap = sound && ll.stream ? kAudioTap : -1;
  // Held in the instance because the queue call takes its address, which then stays valid as long
  // as the instance does.
  ll.streamfile = StreamFileT{file, s32(inst->iItem)};
  ll.streamrequestid = ll.stream ? STREAM_queuefile(ll.stream, &ll.streamfile, 0, 0) : 0;
  ll.MovieInfo = MovieRcmpInfo_t{};
  ll.iMovieWidth = ll.iMovieHeight = 0;
  if (ll.stream) {
    MovieRcmpInitVideo(&ll.MovieInfo, ll.stream);
    // Takes the first frame now, so the first due update has one to convert; with an alpha map
    // this also makes the count of taken frames odd, as the pairing needs.
    ll.pLastFrame = ll.MovieInfo.video ? MovieRcmpGetFrame(ll.MovieInfo.video, 0) : nullptr;
    if (ll.pLastFrame) MovieRcmpGetSizeFromFrame(ll.pLastFrame, &ll.iMovieWidth, &ll.iMovieHeight);
    // Without sound the clock still starts here (no request: paced by time).
    MovieRcmpInitAudio(&ll.MovieInfo, sound ? STREAM_taphandle(ll.stream, kAudioTap) : nullptr,
                       sound ? s32(ll.streamrequestid) : -1);
  }
  // The first update need not wait for a process call.
  inst->bUpdate = 1;
  inst->uFlags &= u16(~UIGFMV_FLAG_END);
  ll.iTicks = 0;
  ll.bAlpha = UIGFmvHaveAlphaMap();
  _bAbortPlayback = 0;
  _bIsFinished = 0;
}

namespace {
// Ends the stream and the decoder; the frame buffer goes too unless a loop
// restarts at once (the last frame stays shown until the first is due).
void StopStream(UIGFmvInstance_t* inst, bool keepFrame) {
  LLUIGFmvInstance_t& ll = inst->LLData;
  if (ll.stream) {
    // The order matters: the frame goes back while its decoder exists, the decoders close while
    // their stream exists, and the stream's memory is freed only after the stream.
    if (ll.pLastFrame && ll.MovieInfo.video) MovieRcmpReleaseFrame(ll.MovieInfo.video, ll.pLastFrame);
    ll.pLastFrame = nullptr;
    MovieRcmpShutdownAudio(&ll.MovieInfo);
    MovieRcmpShutdownVideo(&ll.MovieInfo);
    STREAM_destroy(ll.stream);
    ll.stream = nullptr;
    ll.streamrequestid = 0;
    ll.audiotap = -1;
  }
  FreeBlock(ll.streambuff);
  if (!keepFrame) {
    void* b = ll.pBuffer;
    FreeBlock(b);
    ll.pBuffer = nullptr;
    // Keeps the texture from pointing at the freed buffer.
    inst->TexNode.Texture.pTexData = nullptr;
  }
  FreeBlock(ll.pRawData);
}
}  // namespace

void LLUIGFmvStopInstance(UIGLibraryInfo_t*, UIGFmvInstance_t* inst) {
  if (!inst) return;
  if (inst->iItem < 0) {
    _bIsFinished = 1;
    return;
  }
  StopStream(inst, false);
  _bAbortPlayback = 1;
}

void LLUIGFmvUpdate(UIGLibraryInfo_t* t, UIGFmvInstance_t* inst) {
  if (!inst || !inst->bUpdate) return;
  LLUIGFmvInstance_t& ll = inst->LLData;
  if (!ll.stream || !ll.MovieInfo.video) return;
  // Used up even when no frame is due yet, so each mark gives one look at the clock.
  inst->bUpdate = 0;
  ++ll.iTicks;
  if (!MovieRcmpIsDecodeTime(&ll.MovieInfo)) return;
  if (!ll.bAlpha) {
    if (!ll.pLastFrame) return;
    DecompressFrame(inst, 0);
    // One frame is always fetched ahead: the picture converted above is shown now and this one
    // waits for the next due update. At the end of the video none is pending, and the last picture
    // stays.
    NextFrame(t, inst);
    TileAndStore(inst);
    return;
  }
  // Alpha and colour frames alternate: an alpha frame is pending when the
  // decoder has taken an odd number of frames.
  if ((MovieRcmpGetCurFrame(ll.MovieInfo.video) & 1) == 0) {
    // Takes a single frame to make the count odd again; nothing new is shown this time.
    NextFrame(t, inst);  // realigns the pairs
    return;
  }
  if (!ll.pLastFrame) return;
  // One picture takes two frames. With 1 taken, the alpha frame is converted, frame 2 brings the
  // colours into the same buffer, and fetching frame 3 leaves the next alpha frame pending with
  // the count odd again.
  DecompressFrame(inst, 2);
  if (!NextFrame(t, inst)) return;
  DecompressFrame(inst, 1);
  NextFrame(t, inst);
  TileAndStore(inst);
}

namespace {
// One tile's rows r0.. of pixels (up to nx by ny), byte by byte.
void TilePart(u32 width, u32 nx, u32 ny, const u8* in, u8* ar) {
  // A tile is 64 bytes: sixteen alpha and red pairs, then sixteen green and blue pairs. Row 1,
  // column 2 has k = 12, so its pairs lie at 12 and 44.
  u8* gb = ar + 32;
  for (u32 r = 0; r < ny; ++r) {
    const u8* src = in + size_t(r) * width * 4;
    for (u32 c = 0; c < nx; ++c, src += 4) {
      const u32 k = (r * 4 + c) * 2;
      ar[k] = src[3];
      ar[k + 1] = src[2];
      gb[k] = src[1];
      gb[k + 1] = src[0];
    }
  }
}
#if defined(__SSE2__)
// Four pixels b g r a: bytes swapped in each 16-bit pair (g b, a r), then the
// even pairs gathered low and the odd ones high.
inline __m128i SplitRow(const u8* src) {
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
  // With the pairs as gb0 ar0 gb1 ar1, this gives gb0 gb1 ar0 ar1. The upper half gets the same,
  // and the last shuffle joins the halves into four gb pairs, then four ar pairs.
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 1, 2, 0));
  v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(3, 1, 2, 0));
  return _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 1, 2, 0));
}
#endif
}  // namespace

// The output must not overlap the input, since a tile gathers pixels from four separate rows.
void LLUIGFMVTile32(u32 width, u32 height, const u8* in, u8* out) {
  // Rounded up so that a partial tile at the edge gets a full place: 322 pixels take 81 tiles.
  const u32 tilesX = (width + 3) / 4, tilesY = (height + 3) / 4;
  for (u32 ty = 0; ty < tilesY; ++ty)
    for (u32 tx = 0; tx < tilesX; ++tx) {
      u8* ar = out + (size_t(ty) * tilesX + tx) * 64;
      const u32 x0 = tx * 4, y0 = ty * 4;
      // The size of an edge tile: at 322 pixels the last one starts at 320 and has 2 columns.
      const u32 nx = width - x0 < 4 ? width - x0 : 4, ny = height - y0 < 4 ? height - y0 : 4;
      const u8* src = in + (size_t(y0) * width + x0) * 4;
#if defined(__SSE2__)
      // Only full tiles, as each row load reads 16 bytes, four whole pixels; edge tiles go through
      // TilePart, with the same layout.
      if (nx == 4 && ny == 4) {
        const size_t pitch = size_t(width) * 4;
        const __m128i r0 = SplitRow(src), r1 = SplitRow(src + pitch);
        const __m128i r2 = SplitRow(src + 2 * pitch), r3 = SplitRow(src + 3 * pitch);
        // The high halves hold the alpha and red pairs, two rows to each 16 bytes; the low halves
        // fill the second 32 bytes with green and blue.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ar), _mm_unpackhi_epi64(r0, r1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ar + 16), _mm_unpackhi_epi64(r2, r3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ar + 32), _mm_unpacklo_epi64(r0, r1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ar + 48), _mm_unpacklo_epi64(r2, r3));
        continue;
      }
#endif
      TilePart(width, nx, ny, src, ar);
    }
}

void LLUIGFMVSizzle32to32(u32 width, u32 height, u8* buffer) {
  if (!buffer || !width || !height) return;
  const u32 bytes = LLUIGFMVTiledSize(width, height);
  // Sized for a full video frame whatever size is asked for, so one block serves each later call.
  if (!_pToImage) _pToImage = static_cast<u8*>(MemHAllocMem(kVideoHeap, LLUIGFMVTiledSize(kUIGFmvWidth, kUIGFmvHeight), 0, 0));
  // The scratch holds one frame of the video's size.
  if (!_pToImage || bytes > LLUIGFMVTiledSize(kUIGFmvWidth, kUIGFmvHeight)) return;
  LLUIGFMVTile32(width, height, buffer, _pToImage);
  // Partial tiles can make the tiled size larger than the picture; the copy stays within the
  // picture's own bytes.
  std::memcpy(buffer, _pToImage, bytes < width * height * 4 ? bytes : width * height * 4);
}
