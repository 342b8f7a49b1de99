// Presenters of the external frame buffer: the retrace hook that decides
// when a frame is new, the 4:2:2 to RGB conversion and the options.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "../os_local.h"
#include "platform/gx_gl.h"
#include "platform/hostalloc.h"
#include "platform/memmap.h"
#include "platform/vipresent.h"
#include "present_local.h"

namespace plat::internal {

namespace {
// Decides at each retrace whether the external frame buffer shows something new, converts it to
// RGB and hands the picture to the registered presenters. Writes raise a counter, through
// ViFrameWritten or through ViMemoryWritten when they touch the buffer shown last, and ViPresent
// compares that counter, the address and the black flag with the previous retrace. One mutex
// guards the presenter list, the picture and the remembered state; the atomics are also used
// without it. PlatVideoApplyOptions adds presenters before it installs the drawing backend, and
// PlatVideoStopPresenters takes down both.
struct Presenters {
  std::atomic<u32> written{0};
  std::atomic<const void*> watchXfb{nullptr};  // the buffer shown last
  u32 presentedWritten = 0;
  const void* lastXfb = nullptr;
  bool lastBlack = true;
  std::atomic<u32> presented{0};
  std::mutex lock;
  std::vector<Presenter*> list;
  std::vector<u8> rgb;
};
Presenters& P() {
  static Presenters* p = plat::HostNew<Presenters>();
  return *p;
}
}  // namespace

void ViFrameWritten(const void* xfb) {
  (void)xfb;
  P().written.fetch_add(1);
}

void ViPresent(u32 retrace, const VIRenderMode* mode, const void* xfb, bool black) {
  plat::HostAllocScope host;  // pictures and file names are host memory
  Presenters& p = P();
  std::lock_guard<std::mutex> g(p.lock);
  // Read once, so a write that lands after this point still differs from the stored count at the
  // next retrace.
  u32 written = p.written.load();
  bool changed = written != p.presentedWritten || xfb != p.lastXfb || black != p.lastBlack;
  p.presentedWritten = written;
  p.lastXfb = xfb;
  p.watchXfb = xfb;
  p.lastBlack = black;
  // The state is stored before this return, so when a buffer comes back after a null one its
  // address counts as a change.
  if (!changed || !xfb) return;
  // Counts new frames even when no presenter is registered.
  p.presented.fetch_add(1);
  if (p.list.empty()) return;
  p.rgb.resize(size_t(kPresentWidth) * kPresentHeight * 3);
  PlatVideoPicture(mode, xfb, black, p.rgb.data());
  for (Presenter* pr : p.list) pr->Present(retrace, p.rgb.data());
}

void ViMemoryWritten(const void* p, u32 n) {
  Presenters& pr = P();
  const u8* a = static_cast<const u8*>(p);
  // Two ranges overlap when each starts before the other ends. A write that stops exactly at the
  // buffer's first byte does not count.
  const u8* x = static_cast<const u8*>(pr.watchXfb.load());
  // The largest external buffer: 640 pixels by 574 lines.
  if (x && a < x + 640 * 574 * 2 && x < a + n) pr.written.fetch_add(1);
}

void ViPresentReset() {
  Presenters& p = P();
  std::lock_guard<std::mutex> g(p.lock);
  // Taking over the current count keeps earlier writes from marking a later frame as new.
  p.presentedWritten = p.written.load();
  p.lastXfb = nullptr;
  p.watchXfb = nullptr;
  p.lastBlack = true;
}

void AddPresenter(Presenter* presenter) {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> g(P().lock);
  P().list.push_back(presenter);
}

}  // namespace plat::internal

using namespace plat::internal;

u32 PlatVideoFramesPresented() { return P().presented.load(); }

void PlatVideoStopPresenters() {
  std::vector<Presenter*> list;
  {
    std::lock_guard<std::mutex> g(P().lock);
    // ViPresent calls presenters with this lock held, so once the list is swapped out none of them
    // is in use. Deleting happens outside the lock, since a destructor may wait for its own
    // thread.
    list.swap(P().list);
  }
  for (Presenter* pr : list) delete pr;
  plat::gx::RemovePictureBackend();
}

namespace {
inline u8 Clamp(s32 v) { return u8(v < 0 ? 0 : (v > 255 ? 255 : v)); }
}  // namespace

void PlatVideoPicture(const VIRenderMode* mode, const void* xfb, bool black, u8* rgb) {
  // The picture starts out black, so the early returns below and the borders around a smaller
  // image need no further work.
  std::memset(rgb, 0, size_t(kPresentWidth) * kPresentHeight * 3);
  if (black || !xfb || !mode) return;
  u32 width = mode->fbWidth;
  // Rows are padded to a multiple of 16 pixels at two bytes each: a width of 650 gives 656 * 2 =
  // 1312 bytes.
  u32 stride = ((width + 15) & ~15u) * 2;
  u32 lines = mode->xfbHeight;
  if (!stride || !lines) return;
  if (!plat::MemMapContains(u32(reinterpret_cast<uintptr_t>(xfb)), stride * lines)) return;
  // A half-height buffer is shown with every line twice.
  u32 repeat = lines * 2 <= mode->viHeight ? 2 : 1;
  // Centres a narrow picture: a viWidth of 600 leaves 20 black pixels on the left.
  u32 x0 = mode->viWidth < kPresentWidth ? (kPresentWidth - mode->viWidth) / 2 : 0;
  u32 y0 = mode->viYOrigin;
  const u8* src = static_cast<const u8*>(xfb);
  for (u32 line = 0; line < lines; ++line) {
    const u8* s = src + size_t(line) * stride;
    for (u32 r = 0; r < repeat; ++r) {
      u32 y = y0 + line * repeat + r;
      if (y >= kPresentHeight) break;
      u8* o = rgb + size_t(y) * kPresentWidth * 3;
      for (u32 x = 0; x + 1 < width + 1 && x < width; x += 2) {
        const u8* q = s + x * 2;
        // Four bytes carry two pixels in the order Y, Cb, Y, Cr, so both pixels share one colour
        // pair centred on 128.
        s32 cb = q[1] - 128, cr = q[3] - 128;
        for (u32 k = 0; k < 2; ++k) {
          u32 px = x0 + x + k;
          // Also drops the second pixel of the last pair when the width is odd.
          if (px >= kPresentWidth || x + k >= width) break;
          // Fixed point with 8 fraction bits, where adding 128 rounds. Luma 16 gives 0, and 235
          // gives 298 * 219 = 65262, which comes out as 255.
          s32 c = 298 * (q[k * 2] - 16);
          o[px * 3 + 0] = Clamp((c + 409 * cr + 128) >> 8);
          o[px * 3 + 1] = Clamp((c - 100 * cb - 208 * cr + 128) >> 8);
          o[px * 3 + 2] = Clamp((c + 516 * cb + 128) >> 8);
        }
      }
    }
  }
}

// Returns how many arguments were used: 0 when the option is not a video option, -1 with a message
// on failure.
int PlatVideoTakeOption(const char* arg, const char* value, PlatVideoOptions* out, std::string* error) {
  std::string a = arg ? arg : "";
  if (a == "--window") {
    out->window = true;
    return 1;
  }
  if (a == "--dump") {
    if (!value) {
      *error = "--dump needs a folder";
      return -1;
    }
    out->dumpDir = value;
    return 2;
  }
  return 0;
}

const char* PlatVideoOptionsUsage() {
  return "  --dump DIR       write every presented frame to DIR/frame_<retrace>.png\n"
         "  --window         show the frames in a window\n";
}

bool PlatVideoApplyOptions(const PlatVideoOptions& options, std::string* error) {
  plat::HostAllocScope host;
  if (!options.dumpDir.empty() && !PlatVideoDumpTo(options.dumpDir.c_str(), error)) {
    *error = "--dump " + options.dumpDir + ": " + *error;
    return false;
  }
  if (options.window && !PlatVideoOpenWindow(error)) {
    *error = "--window: " + *error;
    // The dump presenter may already be registered by now, so it is removed again.
    PlatVideoStopPresenters();
    return false;
  }
  // Pictures are wanted: draw with GL, else (with a warning) the reference.
  if (!options.dumpDir.empty() || options.window) {
    std::string warning;
    if (!plat::gx::InstallPictureBackend(&warning)) {
      *error = warning;
      PlatVideoStopPresenters();
      return false;
    }
    if (!warning.empty()) std::fprintf(stderr, "veltra: warning: %s\n", warning.c_str());
  }
  return true;
}
