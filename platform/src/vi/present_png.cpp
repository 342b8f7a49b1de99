// PNG presenter: one file per presented frame.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/hostalloc.h"
#include "platform/vipresent.h"
#include "present_local.h"

#if VELTRA_HAVE_PNG
#include <png.h>
#endif

namespace {

// Writes each presented picture to a PNG file named after its retrace and counts those that fail.
// PlatVideoDumpTo checks the folder and registers the presenter, whose Present then goes through
// WritePng. A failed write does not end the run. Without PNG support PlatVideoDumpTo reports an
// error and the count stays at zero.
std::atomic<u32> g_notWritten{0};

#if VELTRA_HAVE_PNG
bool WritePng(const std::string& path, const u8* rgb, u32 w, u32 h) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info;
  // libpng reports errors by jumping back to here, which skips the remaining writes and goes on to
  // the cleanup.
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  else if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Level 1 is zlib's fastest, at the price of larger files; the caller of Present waits for the
    // write.
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (u32 y = 0; y < h; ++y) png_write_row(png, const_cast<u8*>(rgb + size_t(y) * w * 3));
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  // fclose flushes buffered data, so a full disk may show up only here. It stands first so that
  // the file is closed even when ok is false.
  return std::fclose(f) == 0 && ok;
}

class PngPresenter : public plat::internal::Presenter {
 public:
  explicit PngPresenter(std::string dir) : dir_(std::move(dir)) {}
  void Present(u32 retrace, const u8* rgb) override {
    std::string path = dir_ + "/frame_" + std::to_string(retrace) + ".png";
    if (WritePng(path, rgb, kPresentWidth, kPresentHeight)) return;
    // No cut-short picture is left behind to be taken for a frame.
    std::remove(path.c_str());
    g_notWritten.fetch_add(1);
    // Only the first failure is printed; later ones just raise the count.
    if (!warned_) {
      std::fprintf(stderr, "veltra: cannot write %s\n", path.c_str());
      warned_ = true;
    }
  }

 private:
  std::string dir_;
  bool warned_ = false;
};
#endif

}  // namespace

u32 PlatVideoFramesNotWritten() { return g_notWritten.load(); }

bool PlatVideoDumpTo(const char* dir, std::string* error) {
#if VELTRA_HAVE_PNG
  plat::HostAllocScope host;
  std::string d = dir ? dir : "";
  if (d.empty()) {
    *error = "no folder given";
    return false;
  }
  // EEXIST is also returned for a plain file of that name, which the stat below rules out.
  if (::mkdir(d.c_str(), 0777) != 0 && errno != EEXIST) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::stat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = "not a folder";
    return false;
  }
  if (::access(d.c_str(), W_OK) != 0) {
    *error = "folder not writable";
    return false;
  }
  plat::internal::AddPresenter(new PngPresenter(d));
  return true;
#else
  (void)dir;
  *error = "this build has no PNG support (libpng)";
  return false;
#endif
}
