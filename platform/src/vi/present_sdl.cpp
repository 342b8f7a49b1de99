// Window presenter: an SDL2 window on a thread of its own shows the latest
// presented frame and keeps the window responsive.
#include <string>

#include "platform/hostalloc.h"
#include "platform/stop.h"
#include "platform/vipresent.h"
#include "present_local.h"
#include "../pad/pad_local.h"

#if VELTRA_HAVE_SDL2
#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Why the video driver SDL picked shows nothing, or empty when it shows the
// window. A driver named in SDL_VIDEODRIVER is taken as the user's choice.
std::string InvisibleDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  if (name != "offscreen" && name != "dummy" && name != "evdev") return "";
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen && name == chosen) return "";
  return "no display to open a window on: the display that DISPLAY or WAYLAND_DISPLAY names cannot be reached, "
         "and SDL's video driver \"" + name + "\" shows nothing; --dump DIR writes the frames without a display";
}

class WindowPresenter : public plat::internal::Presenter {
 public:
  // Starts the window thread; false with a message when SDL cannot open one.
  bool Start(std::string* error) {
    std::promise<std::string> started;
    auto result = started.get_future();
    thread_ = std::thread([this, &started] { Run(started); });
    std::string message = result.get();
    if (!message.empty()) {
      thread_.join();
      *error = message;
      return false;
    }
    return true;
  }
  ~WindowPresenter() override {
    {
      std::lock_guard<std::mutex> g(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  void Present(u32, const u8* rgb) override {
    plat::HostAllocScope host;
    {
      std::lock_guard<std::mutex> g(lock_);
      frame_.assign(rgb, rgb + size_t(kPresentWidth) * kPresentHeight * 3);
      fresh_ = true;
    }
    wake_.notify_all();
  }

 private:
  void Run(std::promise<std::string>& started) {
    plat::HostAllocScope host;  // this thread is the host's, never the game's
    const auto set = [](const char* name) {
      const char* v = std::getenv(name);
      return v && *v;
    };
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
      started.set_value(
          "no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set (SDL_VIDEODRIVER chooses "
          "another video driver); --dump DIR writes the frames without a display");
      return;
    }
    // The program catches the signals itself and stops in order.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      started.set_value(std::string("no display: ") + SDL_GetError());
      return;
    }
    // Without a display SDL falls back to drivers that show nothing; a window
    // nobody can see is not what --window asks for (unless chosen by name).
    if (const std::string why = InvisibleDriver(); !why.empty()) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      started.set_value(why);
      return;
    }
    SDL_Window* win = SDL_CreateWindow("Veltra", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kPresentWidth,
                                       kPresentHeight, SDL_WINDOW_RESIZABLE);
    SDL_Renderer* ren = win ? SDL_CreateRenderer(win, -1, 0) : nullptr;
    SDL_Texture* tex = ren ? SDL_CreateTexture(ren, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, kPresentWidth,
                                               kPresentHeight)
                           : nullptr;
    if (!tex) {
      std::string message = std::string("cannot open a window: ") + SDL_GetError();
      if (ren) SDL_DestroyRenderer(ren);
      if (win) SDL_DestroyWindow(win);
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      started.set_value(message);
      return;
    }
    started.set_value("");
    std::vector<u8> local;
    for (;;) {
      {
        std::unique_lock<std::mutex> g(lock_);
        wake_.wait_for(g, std::chrono::milliseconds(16), [this] { return stop_ || fresh_; });
        if (stop_) break;
        if (fresh_) local.swap(frame_), fresh_ = false;
      }
      SDL_Event ev;
      while (SDL_PollEvent(&ev)) {
        // Closing the window stops the game in order; the window stays until
        // the presenters stop.
        if (ev.type == SDL_QUIT || (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE))
          PlatStopRequest(PlatStopReason::kWindowClosed);
        if (ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP)
          plat::internal::InputSdlKey(ev.key.keysym.scancode, ev.type == SDL_KEYDOWN, ev.key.repeat != 0);
      }
      if (!local.empty()) {
        SDL_UpdateTexture(tex, nullptr, local.data(), kPresentWidth * 3);
        local.clear();
      }
      SDL_RenderClear(ren);
      SDL_RenderCopy(ren, tex, nullptr, nullptr);
      SDL_RenderPresent(ren);
    }
    SDL_DestroyTexture(tex);
    SDL_DestroyRenderer(ren);
    SDL_DestroyWindow(win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  std::thread thread_;
  std::mutex lock_;
  std::condition_variable wake_;
  std::vector<u8> frame_;
  bool fresh_ = false;
  bool stop_ = false;
};

}  // namespace

bool PlatVideoOpenWindow(std::string* error) {
  plat::HostAllocScope host;
  auto* w = new WindowPresenter();
  if (!w->Start(error)) {
    delete w;
    return false;
  }
  plat::internal::AddPresenter(w);
  return true;
}

#else

bool PlatVideoOpenWindow(std::string* error) {
  *error = "this build has no window support (SDL2)";
  return false;
}

#endif
