/*
 * Turns one movie of a resource file into numbered PNG pictures by running it through the stream
 * and movie modules. PlayToPngs extracts the movie, starts the services and queues the bytes on a
 * stream, from which Decode pulls, converts and writes frames until the player returns none. The
 * services start only once the movie has been extracted, so an early refusal has nothing to shut
 * down; later the stream goes first, then its module, then memory.
 */
#include "kmvplay/kmvplay.h"

#include <cstdio>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/MovieRcmp/kmv.h"
#include "Source/Common/MovieRcmp/movierc.h"
#include "Source/Common/stream/stream.h"
#include "cli/cli.h"
#include "platform/memmap.h"
#include "resfile/resfile.h"
#include "texfile/texfile.h"

namespace kmvplay {

namespace {
constexpr u32 kStreamBytes = 1048576;

// Frame after frame as an interface video asks for them; false when a
// picture cannot be written.
bool Decode(STREAMHANDLE stream, const std::string& dir, u32* frames, std::string* error) {
  MovieRcmpInfo_t info{};
  MovieRcmpInitVideo(&info, stream);
  bool ok = true;
  u32 want = 0;
  while (RCMP::FRAME* f = MovieRcmpGetFrame(info.video, want)) {
    u8 *y, *u, *v;
    u32 w, h;
    MovieRcmpGetDataFromFrame(f, &y, &u, &v);
    MovieRcmpGetSizeFromFrame(f, &w, &h);
    texfile::Image img;
    img.Width = w;
    img.Height = h;
    img.Rgba.resize(size_t(w) * h * 4);
    // Mode 0 writes blue, green, red, alpha: swap to RGBA for the picture file.
    YUV_convert_RGBA(y, u, v, w, w, h, img.Rgba.data(), w * 4, 0);
    // The pixels are already converted into img, so the frame goes back before the PNG work and
    // the break below leaves none held.
    MovieRcmpReleaseFrame(info.video, f);
    for (size_t i = 0; i < img.Rgba.size(); i += 4) std::swap(img.Rgba[i], img.Rgba[i + 2]);
    std::vector<u8> png;
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%04u.png", *frames);
    if (!texfile::EncodePng(img, &png) || !cli::WriteFile(dir + name, png, error)) {
      if (error->empty()) *error = dir + name + ": cannot encode";
      ok = false;
      break;
    }
    ++*frames;
    // The next request follows the frame the player reports as current, while file names count
    // written pictures, so their numbering has no gaps even if the player skips.
    want = MovieRcmpGetCurFrame(info.video) + 1;
  }
  MovieRcmpShutdownVideo(&info);
  return ok;
}
}  // namespace

void StartMovieServices() {
  // Static, so the pointer given to MemInit stays valid after this function returns.
  static const MemHeapDef_t mainHeap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, 0x800000, 32, 0};
  MemInitParms_t mp{};
  mp.pMainHeapDef = &mainHeap;
  MemInit(&mp);
  StreamInit();
  MovieRcmpInstallKMVCodec(RCMP::KMV_CODEC_create);
}

bool PlayToPngs(const std::vector<u8>& file, u32 index, const std::string& dir, u32* frames, std::string* error) {
  *frames = 0;
  std::vector<u8> movie;
  resfile::Listing list;
  if (!resfile::List(file, list, error)) return false;
  if (!resfile::Extract(file, index, movie, error)) {
    if (error->empty()) *error = "no movie " + std::to_string(index);
    return false;
  }
  StartMovieServices();
  // Declared outside the stream's block, like movie, so both outlive the stream that is given
  // their addresses.
  std::vector<u8> buffer(kStreamBytes);
  STREAMHANDLE stream = STREAM_create(2, 2, 2, buffer.data(), s32(buffer.size()));
  bool ok = stream != nullptr;
  if (!ok) *error = "cannot create the stream";
  if (ok) {
    STREAM_setfilter(stream, 1, 0xFFFF, 0x4353, 2);  // sound chunks to their tap, unread
    STREAM_queuemem(stream, movie.data(), 0, 0);
    ok = Decode(stream, dir, frames, error);
    STREAM_destroy(stream);
  }
  StreamShutdown();
  MemShutdown();
  return ok;
}

}  // namespace kmvplay
