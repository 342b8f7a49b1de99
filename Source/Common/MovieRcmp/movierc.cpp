// Movie player.
//
// [SECTION] chunks and the decoder
// [SECTION] set-up and frames
// [SECTION] clock
// [SECTION] colour conversion
#include "Source/Common/MovieRcmp/movierc.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/sound/snd.h"
#include "platform/byteorder.h"
#include "platform/dvd.h"
#include "platform/gx.h"
#include "platform/os.h"
#include "platform/vi.h"

namespace {

RCMP::CODEC* (*g_kmvFactory)() = nullptr;
s64 (*g_ticks)() = OSGetTime;
s32 (*g_audioStatus)(s32, SNDREQUESTSTATUS*) = SNDSTRM_requeststatus;

// ---------------------------------------------------------------------------
// [SECTION] chunks and the decoder
// ---------------------------------------------------------------------------
bool DriveFailed() {
  s32 s = DVDGetDriveStatus();
  return s == 4 || s == 5 || s == 6 || s == 11 || s == -1;
}

void ServiceAudio(MovieRcmpAudioInfo_t* a) {
  if (!a || !a->audioSetUp || !a->stream) return;
  if (a->request >= 0) {  // the sound system drains its tap while we wait
    SndService();
    return;
  }
  // A silent movie's audio tap is emptied so the stream never fills.
  while (STREAMCHUNKHDR* c = STREAM_get(a->stream)) STREAM_release(a->stream, c);
}

// Waits for the next stream chunk; null at the end or on a disc error. A
// ring that stays full while nothing is held (a chunk larger than the
// buffer) ends the movie instead of waiting for ever.
STREAMCHUNKHDR* MovieRcmpHandleChunk(MovieRcmpInfo_t* info) {
  STREAMHANDLE stream = info->video->stream;
  u32 stopped = 0;
  for (;;) {
    STREAMCHUNKHDR* c = STREAM_get(stream);
    if (c) return c;
    if (STREAM_isendofstream(stream) || DriveFailed()) return nullptr;
    ServiceAudio(info->audio);
    bool ownAudio = info->audio && info->audio->request >= 0;
    if (!ownAudio && STREAM_state(stream) == STREAM_STOPPED) {
      if (++stopped > 2000) return nullptr;
    } else {
      stopped = 0;
    }
    OSYieldThread();
  }
}

RCMP::CHUNK* _MovieRcmpGetChunk(RCMP::DECODER* decoder) {
  MovieRcmpInfo_t* info = static_cast<MovieRcmpInfo_t*>(decoder->idata.streamer);
  STREAMHANDLE stream = info->video->stream;
  for (;;) {
    STREAMCHUNKHDR* c = MovieRcmpHandleChunk(info);
    ServiceAudio(info->audio);
    if (!c) return nullptr;
    u32 size = STREAM_chunksize(c);
    if (size < 8) {
      // A damaged header: the movie ends here.
      STREAM_release(stream, c);
      return nullptr;
    }
    const u8* bytes = reinterpret_cast<const u8*>(c);
    s32 type = MovieRcmpClassifyChunk(RCMP::ChunkId(bytes));
    if (type == kMovieCodecNone) {
      STREAM_release(stream, c);
      continue;
    }
    info->codecType = type;
    void* mem = RCMP::Alloc("RCMP::CHUNK", sizeof(RCMP::CHUNK), 16);
    if (!mem) {
      STREAM_release(stream, c);
      return nullptr;
    }
    RCMP::CHUNK* chunk = new (mem) RCMP::CHUNK{c, bytes, size};
    if (!decoder->codec && type == kMovieCodecKMV && g_kmvFactory) {
      RCMP::CODEC* codec = g_kmvFactory();
      if (codec) {
        decoder->codec = codec;
        decoder->pending = chunk;
        if (codec->Init(decoder, chunk) != 2) {
          decoder->codec = nullptr;
          decoder->pending = nullptr;
          codec->~CODEC();
          RCMP::Free(codec);
        }
      }
    }
    return chunk;
  }
}

void _MovieRcmpReleaseChunk(RCMP::DECODER* decoder, RCMP::CHUNK* chunk) {
  MovieRcmpInfo_t* info = static_cast<MovieRcmpInfo_t*>(decoder->idata.streamer);
  STREAM_release(info->video->stream, static_cast<STREAMCHUNKHDR*>(chunk->streamChunk));
  RCMP::Free(chunk);
}

// The decoder's memory interface: the default heap.
void* HeapAllocate(const char*, u32 size, u32, u32 alignment, u32) {
  const u32 flags = alignment > 128 ? MEM_FLAG_ALIGN256
                    : alignment > 64 ? MEM_FLAG_ALIGN128
                    : alignment > 32 ? MEM_FLAG_ALIGN64
                    : alignment > 16 ? MEM_FLAG_ALIGN32
                                     : 0u;
  return MemAllocMem(size, flags, 0);
}
void HeapFree(void* p) { MemFree(p); }
const RCMP::RCMP_SYSTEM kHeapMemory = {HeapAllocate, HeapFree, 1};

s64 NowMs() {
  s64 ticks = g_ticks();
  return ((ticks * 60) / s64(OS_BUS_CLOCK / 4)) * 1000 / 60;
}

}  // namespace

s32 MovieRcmpClassifyChunk(u32 id) {
  if (id == RCMP::MakeId('K', 'M', 'V', 'k') || id == RCMP::MakeId('K', 'M', 'V', 'm') ||
      id == RCMP::MakeId('K', 'M', 'V', 'e'))
    return kMovieCodecKMV;
  if (id == RCMP::MakeId('M', 'V', 'h', 'd')) return kMovieCodecVP6Header;
  if (id == RCMP::MakeId('M', 'V', '0', 'K') || id == RCMP::MakeId('M', 'V', '0', 'F')) return kMovieCodecVP6Frame;
  return kMovieCodecNone;
}

void MovieRcmpInstallKMVCodec(RCMP::CODEC* (*factory)()) { g_kmvFactory = factory; }

void MovieRcmpSetTimeSource(s64 (*ticks)()) { g_ticks = ticks ? ticks : OSGetTime; }
void MovieRcmpSetAudioStatusSource(s32 (*status)(s32, SNDREQUESTSTATUS*)) {
  g_audioStatus = status ? status : SNDSTRM_requeststatus;
}

// ---------------------------------------------------------------------------
// [SECTION] set-up and frames
// ---------------------------------------------------------------------------
void MovieRcmpInitVideo(MovieRcmpInfo_t* info, STREAMHANDLE stream) {
  RCMP::SetSystem(&kHeapMemory);
  info->video = static_cast<MovieRcmpVideoInfo_t*>(RCMP::Alloc("MovieRcmpVideoInfo", sizeof(MovieRcmpVideoInfo_t), 16));
  info->audio = static_cast<MovieRcmpAudioInfo_t*>(RCMP::Alloc("MovieRcmpAudioInfo", sizeof(MovieRcmpAudioInfo_t), 16));
  info->codecType = kMovieCodecNone;
  if (!info->video || !info->audio) {
    // No heap room: a movie that cannot start plays nothing.
    MovieRcmpShutdownVideo(info);
    return;
  }
  std::memset(info->video, 0, sizeof(MovieRcmpVideoInfo_t));
  std::memset(info->audio, 0, sizeof(MovieRcmpAudioInfo_t));
  info->audio->request = -1;
  MovieRcmpResetTime(info);
  info->video->stream = stream;
  info->video->streamer = info;
  info->video->decoder = RCMP::DECODER_create(RCMP::CODEC_IDATA{info, _MovieRcmpGetChunk, _MovieRcmpReleaseChunk, 2});
}

void MovieRcmpShutdownVideo(MovieRcmpInfo_t* info) {
  if (info->video) RCMP::DECODER_destroy(info->video->decoder);
  RCMP::Free(info->video);
  RCMP::Free(info->audio);
  info->video = nullptr;
  info->audio = nullptr;
}

void MovieRcmpInitAudio(MovieRcmpInfo_t* info, STREAMHANDLE stream, s32 request) {
  MovieRcmpAudioInfo_t* a = info->audio;
  if (!a) return;
  a->stream = stream;
  a->request = -1;
  a->tapStream = -1;
  if (stream && request > 0 && SndEnabled()) {
    s32 size = SNDSTRM_overheadtap(1, 30);
    a->tapBuffer = RCMP::Alloc("MovieRcmpAudioTap", u32(size), 32);
    // The sound library's defaults: zeroed options play at no volume and no pitch.
    SNDPLAYOPTS opts;
    SNDplaysetdef(&opts);
    s32 tap = a->tapBuffer ? SNDSTRM_createtap(stream, &opts, 1, 30, a->tapBuffer, size) : -1;
    if (tap >= 0) {
      a->tapStream = tap;
      SNDSTRM_queuerequestid(tap, 0, STREAMREQUESTID(request));
      a->request = request;
    }
  }
  a->audioSetUp = 1;
  MovieRcmpResetTime(info);
}

void MovieRcmpShutdownAudio(MovieRcmpInfo_t* info) {
  MovieRcmpAudioInfo_t* a = info->audio;
  if (!a) return;
  if (a->request >= 0 && a->tapStream >= 0) SNDSTRM_destroy(a->tapStream);
  RCMP::Free(a->tapBuffer);
  a->tapBuffer = nullptr;
  a->request = -1;
  a->tapStream = -1;
  a->audioSetUp = 0;
}

RCMP::FRAME* MovieRcmpGetFrame(MovieRcmpVideoInfo_t* video, u32 frame) {
  if (!video || !video->decoder) return nullptr;
  RCMP::FRAME* f = video->decoder->GetFrame(frame);
  if (f && video->decoder->codec) video->curFrame = video->decoder->codec->GetCurrentFrameNumber();
  return f;
}

void MovieRcmpReleaseFrame(MovieRcmpVideoInfo_t* video, RCMP::FRAME* frame) {
  if (frame && video && video->decoder && video->decoder->codec) video->decoder->codec->ReleaseFrame(frame);
}

u32 MovieRcmpGetGoalFrame(const MovieRcmpVideoInfo_t* video) { return video->goalFrame; }
u32 MovieRcmpGetCurFrame(const MovieRcmpVideoInfo_t* video) { return video->curFrame; }

const u8* MovieRcmpShapePixels(const SHAPE* shape) {
  const u8* at = reinterpret_cast<const u8*>(shape);
  if (!(shape->flags & (1u << 28))) return at + sizeof(SHAPE);
  u32 offset;
  std::memcpy(&offset, at + sizeof(SHAPE), 4);  // the word after the header
  return at + offset;
}

void MovieRcmpGetDataFromFrame(RCMP::FRAME* frame, u8** y, u8** u, u8** v) {
  SHAPE* s = frame->shape;
  u8* base = const_cast<u8*>(MovieRcmpShapePixels(s));
  size_t luma = size_t(s->width) * s->height;
  *y = base;
  *u = base + luma;
  *v = base + luma + luma / 4;
}

void MovieRcmpGetSizeFromFrame(RCMP::FRAME* frame, u32* width, u32* height) {
  *width = frame->shape->width;
  *height = frame->shape->height;
}

// ---------------------------------------------------------------------------
// [SECTION] clock
// ---------------------------------------------------------------------------
namespace {
u32 GoalOf(s64 elapsed) {
  f32 g = f32(elapsed + 33) * 0.02997f;
  return g > 0.f ? u32(g) : 0u;
}
}  // namespace

u32 MovieRcmpGetTime(MovieRcmpInfo_t* info) {
  MovieRcmpAudioInfo_t* a = info->audio;
  s64 now = NowMs();
  s64 elapsed = now - a->clockStart;
  if (a->clockedByAudio) {
    SNDREQUESTSTATUS st{};
    SNDSYS_entercritical();
    g_audioStatus(a->request, &st);
    SNDSYS_leavecritical();
    s64 pos = s64(st.currenttime) - SNDPROFILE_outputlatency();
    if (pos > a->lastAudioPos) {
      a->lastAudioPos = pos;
      a->drift = a->drift - a->drift / 8 + (pos - elapsed);
      if (std::llabs(a->drift) > 264) {
        a->clockStart -= a->drift / 8;
        a->drift = 0;
        elapsed = now - a->clockStart;
      }
    }
  }
  return GoalOf(elapsed);
}

u32 MovieRcmpIsDecodeTime(MovieRcmpInfo_t* info) {
  MovieRcmpVideoInfo_t* v = info->video;
  MovieRcmpAudioInfo_t* a = info->audio;
  u32 goal = MovieRcmpGetTime(info);
  if (goal > v->curFrame + 2) {
    // Audio that never started (a movie without sound chunks) cannot pace
    // the picture: the system clock's rule holds until it does.
    if (!a->clockedByAudio || a->lastAudioPos <= 0)
      a->clockStart += s64(f32(goal - 2 - v->curFrame) * 33.3667f);
    else
      a->clockStart = NowMs() - a->lastAudioPos;
    goal = MovieRcmpGetTime(info);
  }
  v->goalFrame = goal;
  return goal >= v->curFrame + 1 ? 1 : 0;
}

void MovieRcmpResetTime(MovieRcmpInfo_t* info) {
  MovieRcmpAudioInfo_t* a = info->audio;
  a->clockStart = NowMs();
  a->drift = 0;
  a->lastAudioPos = 0;
  a->clockedByAudio = a->request >= 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// [SECTION] colour conversion
// ---------------------------------------------------------------------------
namespace {
// Each colour term is round(k * (x - offset)), the BT.601 factors rounded half
// away from zero as the conversion tables hold them; the integer forms below
// give exactly those values for every byte, in 16-bit lanes so that the
// passes vectorise (the chroma terms through a high-half multiply).
inline s16 MulHi(s16 a, s16 m) { return s16((s32(a) * s32(m)) >> 16); }
inline s16 Clamp8(s16 v) { return v < 0 ? s16(0) : v > 255 ? s16(255) : v; }
// round(1.164 * (y - 16)).
inline s16 LumaTerm(u8 y) { return s16(s16(u16(u16(y) * 149 + 111) >> 7) - 19); }

// Chroma samples per pass (two pixels each).
constexpr u32 kRun = 128;

// The red, green and blue chroma terms of m sample pairs.
[[gnu::always_inline]] inline void ChromaTerms(const u8* __restrict u, const u8* __restrict v, size_t m, s16* __restrict cr, s16* __restrict cg,
                 s16* __restrict cb) {
  for (size_t j = 0; j < m; ++j) {
    const s16 du = s16(s16(u[j]) - 128), dv = s16(s16(v[j]) - 128);
    cr[j] = s16((MulHi(s16(dv * 8), 26149) + 1) >> 1);                 // round(1.596 dv)
    cg[j] = s16(MulHi(s16(dv * 32 - 59), -1665) - 1 +                  // round(-0.813 dv)
                ((MulHi(s16(du * 4), -12813) + 1) >> 1));              // round(-0.391 du)
    cb[j] = s16((MulHi(s16(du * 16), 16531) + 1) >> 1);                // round(2.018 du)
  }
}

// Mode 0 on a little-endian host: each pixel is the halves B | G << 8 and
// R | 255 << 8 of its word.
[[gnu::always_inline]] inline void PixelsBGRA(const u8* __restrict y, const s16* __restrict cr, const s16* __restrict cg, const s16* __restrict cb,
                size_t m, u16* __restrict out) {
  for (size_t j = 0; j < m; ++j) {
    const s16 l0 = LumaTerm(y[2 * j]), l1 = LumaTerm(y[2 * j + 1]);
    out[4 * j] = u16(u16(Clamp8(s16(l0 + cb[j]))) | u16(Clamp8(s16(l0 + cg[j]))) << 8);
    out[4 * j + 1] = u16(u16(Clamp8(s16(l0 + cr[j]))) | 0xFF00);
    out[4 * j + 2] = u16(u16(Clamp8(s16(l1 + cb[j]))) | u16(Clamp8(s16(l1 + cg[j]))) << 8);
    out[4 * j + 3] = u16(u16(Clamp8(s16(l1 + cr[j]))) | 0xFF00);
  }
}

// The two passes compiled once for the baseline instruction set and, on
// x86-64, once more for AVX2, chosen at the first call: the same code, so the
// same bytes, in wider vectors.
struct Passes {
  void (*chroma)(const u8*, const u8*, size_t, s16*, s16*, s16*);
  void (*bgra)(const u8*, const s16*, const s16*, const s16*, size_t, u16*);
};
void ChromaBase(const u8* u, const u8* v, size_t m, s16* cr, s16* cg, s16* cb) { ChromaTerms(u, v, m, cr, cg, cb); }
void BgraBase(const u8* y, const s16* cr, const s16* cg, const s16* cb, size_t m, u16* out) {
  PixelsBGRA(y, cr, cg, cb, m, out);
}
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) void ChromaAvx2(const u8* u, const u8* v, size_t m, s16* cr, s16* cg, s16* cb) {
  ChromaTerms(u, v, m, cr, cg, cb);
}
__attribute__((target("avx2"))) void BgraAvx2(const u8* y, const s16* cr, const s16* cg, const s16* cb, size_t m,
                                              u16* out) {
  PixelsBGRA(y, cr, cg, cb, m, out);
}
const Passes& GetPasses() {
  static const Passes p = __builtin_cpu_supports("avx2") ? Passes{ChromaAvx2, BgraAvx2} : Passes{ChromaBase, BgraBase};
  return p;
}
#else
const Passes& GetPasses() {
  static const Passes p{ChromaBase, BgraBase};
  return p;
}
#endif

void PixelsBytes(const u8* y, const s16* cr, const s16* cg, const s16* cb, u32 n, u8* out, u32 mode) {
  for (u32 i = 0; i < n; ++i) {
    const s16 l = LumaTerm(y[i]);
    u8* px = out + size_t(i) * 4;
    const u8 r = u8(Clamp8(s16(l + cr[i / 2])));
    if (mode == 2) {
      px[3] = r;
      continue;
    }
    px[0] = u8(Clamp8(s16(l + cb[i / 2])));
    px[1] = u8(Clamp8(s16(l + cg[i / 2])));
    px[2] = r;
    if (mode == 0) px[3] = 255;
  }
}
}  // namespace

s32 YUV_convert_RGBA(const u8* y, const u8* u, const u8* v, u32 width, u32 destWidth, u32 height, void* dest,
                     u32 destStride, u32 mode) {
  if (width & 1) return 2;
  if (destStride % 8) return 3;
  uintptr_t d = reinterpret_cast<uintptr_t>(dest);
  if (d % 4) return 4;
  u32 pixels = std::min(width, destWidth);  // wider pictures are clipped
  u32 skip = 0;
  if (d % 8) {
    skip = 4;
    pixels = pixels ? pixels - 1 : 0;
  }
  pixels &= ~1u;
  if (pixels < 2 || height == 0) return 0;
  constexpr bool kWords = std::endian::native == std::endian::little;
  const Passes& passes = GetPasses();
  alignas(32) s16 cr[kRun], cg[kRun], cb[kRun];
  // Two rows share a chroma row: its terms are worked out once for both.
  for (u32 row = 0; row < height; row += 2) {
    const u8* ur = u + size_t(row / 2) * (width / 2);
    const u8* vr = v + size_t(row / 2) * (width / 2);
    const u32 rows = std::min(2u, height - row);
    for (u32 x0 = 0; x0 < pixels; x0 += 2 * kRun) {
      const u32 n = std::min(2 * kRun, pixels - x0);  // even
      passes.chroma(ur + x0 / 2, vr + x0 / 2, n / 2, cr, cg, cb);
      for (u32 k = 0; k < rows; ++k) {
        const u8* yr = y + size_t(row + k) * width + x0;
        u8* out = static_cast<u8*>(dest) + skip + size_t(row + k) * destStride + size_t(x0) * 4;
        if (kWords && mode == 0)
          passes.bgra(yr, cr, cg, cb, n / 2, reinterpret_cast<u16*>(out));  // dest is at least 4-byte aligned
        else
          PixelsBytes(yr, cr, cg, cb, n, out, mode);
      }
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// [SECTION] full-screen presentation
// ---------------------------------------------------------------------------
namespace {
s32 g_left = 0, g_top = 0;
void (*g_idleWait)() = VIWaitForRetrace;
}  // namespace

void MovieRcmpSetIdleWait(void (*wait)()) { g_idleWait = wait ? wait : VIWaitForRetrace; }

void MovieRcmpWriteXFB(const SHAPE* shape, u8* buffer, u32 bufWidth, u32 bufHeight, s32 left, s32 top) {
  if (!buffer || !shape) return;
  const u32 w = shape->width, h = shape->height;
  const u8* y = MovieRcmpShapePixels(shape);
  const u8* u = y + size_t(w) * h;
  const u8* v = u + size_t(w / 2) * (h / 2);
  const size_t stride = size_t((bufWidth + 15) & ~15u) * 2;
  // Pixel pairs that land inside the buffer.
  s32 firstPair = left < 0 ? (-left + 1) / 2 : 0;
  s32 lastPair = s32(w / 2);
  if (left + 2 * lastPair > s32(bufWidth)) lastPair = (s32(bufWidth) - left) / 2;
  if (lastPair <= firstPair) return;
  for (u32 r = 0; r < h; ++r) {
    const u8* yr = y + size_t(r) * w;
    const u8* ur = u + size_t(r / 2) * (w / 2);
    const u8* vr = v + size_t(r / 2) * (w / 2);
    for (s32 twice = 0; twice < 2; ++twice) {
      s32 line = top + s32(2 * r) + twice;
      if (line < 0 || line >= s32(bufHeight)) continue;
      u8* out = buffer + size_t(line) * stride;
      s32 i = firstPair;
      // A word at a time up to a 16-byte boundary, then through the
      // write-gather pipe in 32-byte bursts, the rest a word at a time.
      auto put = [&](u8* at, s32 pair) {
        plat::put_be32(at, u32(yr[2 * pair]) << 24 | u32(ur[pair]) << 16 | u32(yr[2 * pair + 1]) << 8 | vr[pair]);
      };
      for (; i < lastPair && (reinterpret_cast<uintptr_t>(out + size_t(left + 2 * i) * 2) & 15); ++i)
        put(out + size_t(left + 2 * i) * 2, i);
      if (i < lastPair) {
        u8* pipe = static_cast<u8*>(GXRedirectWriteGatherPipe(out + size_t(left + 2 * i) * 2));
        for (; lastPair - i > 8; i += 8, pipe += 32)
          for (s32 k = 0; k < 8; ++k) put(pipe + 4 * k, i + k);
        for (; i < lastPair; ++i, pipe += 4) put(pipe, i);
        GXRestoreWriteGatherPipe();
      }
    }
  }
}

void MovieRcmpRenderInit(const SHAPE* shape) {
  s32 outH = 2 * s32(shape->height);
  g_left = s32(GlibGetScreenWidth() / 2) - s32(shape->width / 2);
  g_top = (s32(GlibGetXFBHeight() / 2) - outH / 2) & ~1;
  if (g_top < 0) g_top = 0;
}

void MovieRcmpRenderShape(const SHAPE* shape, u32) {
  GlibSwapBuffers();
  u8* buf = static_cast<u8*>(GlibGetFrameBufferAddr(GlibGetFrame()));
  MovieRcmpWriteXFB(shape, buf, GlibGetScreenWidth(), GlibGetXFBHeight(), g_left, g_top);
}

void MovieRcmpPlay(STREAMHANDLE stream, STREAMHANDLE audioStream, s32 audioRequest, u8 (*poll)(u8), u8 pollArg) {
  MovieRcmpInfo_t info{};
  MovieRcmpInitVideo(&info, stream);
  RCMP::FRAME* f = MovieRcmpGetFrame(info.video, 0);
  if (!f) {
    if (poll) poll(pollArg);
    MovieRcmpShutdownVideo(&info);
    return;
  }
  MovieRcmpRenderInit(f->shape);
  MovieRcmpRenderShape(f->shape, 0);
  MovieRcmpReleaseFrame(info.video, f);
  MovieRcmpInitAudio(&info, audioStream, audioRequest);
  for (;;) {
    if (MovieRcmpIsDecodeTime(&info)) {
      f = MovieRcmpGetFrame(info.video, MovieRcmpGetGoalFrame(info.video));
      if (!f) break;
      MovieRcmpRenderShape(f->shape, 0);
      MovieRcmpReleaseFrame(info.video, f);
    } else {
      // Nothing due: wait for the next retrace rather than spin (a virtual
      // clock only moves while the program waits).
      g_idleWait();
    }
    if (poll && !poll(pollArg)) break;
  }
  MovieRcmpShutdownAudio(&info);
  MovieRcmpShutdownVideo(&info);
}
