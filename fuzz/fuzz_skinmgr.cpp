// Fuzzes the front-end skin manager: requests, releases, unloads and frames
// in any order while the disc thread completes the loads (some completions
// held back by the resource layer and handed over late). Every delivered
// texture must be live, and once the manager is gone no skin stays loaded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/res_local.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/Texture/texture.h"
#include "fuzz_setup.h"
#include "platform/os.h"
#include "resfile/resfile.h"
#include "texfile/texfile.h"
#include "ui/customcar/customcarmem.h"
#include "ui/customcar/fecarskinmgr.h"

namespace {
// Skins 0-5 are textures (3 and 5 compressed), 6 is too short to be one, 7
// and up are past the file.
constexpr u32 kEntries = 7;
ResFileT* g_file = nullptr;

void Quiet(const char*) {}

void SetUpOnce() {
  static bool done = [] {
    // What the set-up takes lives as long as the process.
    VELTRA_LSAN_DISABLE();
    FuzzMemUp(0x1000000);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    const std::string disc = FuzzDiscUp("/tmp/veltra_fuzzskin_XXXXXX");
    std::vector<resfile::Entry> entries;
    for (u32 i = 0; i < kEntries; ++i) {
      resfile::Entry e{"skin" + std::to_string(i), {0}, (i == 3 || i == 5) ? 5 : 0};
      if (i < 6) {
        texfile::Texture t;
        t.Name = "SKIN";
        t.Pixels.Width = t.Pixels.Height = 8u << (i % 3);
        t.Pixels.Rgba.assign(size_t(t.Pixels.Width) * t.Pixels.Height * 4, u8(40 * i));
        t.Format = 6;
        e.Data.clear();
        if (!texfile::BuildMaterialFile({t}, {}, &e.Data, nullptr)) std::abort();
      }
      entries.push_back(std::move(e));
    }
    std::vector<u8> image;
    if (!resfile::Build(entries, resfile::Options{}, image, nullptr) ||
        !resfile::WriteFile(disc + "/carresFE.dat", image))
      std::abort();
    ResInit(8);
    ResManInit();
    ResManOpenResource(1, "carresFE.dat");
    g_file = ResManGetResource(1);
    if (!g_file) std::abort();
    CustomCarSetLog(Quiet);
    VELTRA_LSAN_ENABLE();
    return true;
  }();
  (void)done;
}

// A delivered texture is read through, so a freed one shows.
void OnSkin(u32 requester, u16 skin, TexMatTypeHdr_t* tex, void* user) {
  auto* seen = static_cast<u32*>(user);
  if (requester >= FECarSkinMgrC::kRequesters || skin >= kEntries || !tex) std::abort();
  seen[requester] += tex->NumTextures;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetUpOnce();
  if (size < 1 || size > 512) return 0;
  // Held-back completions: delivered only when the frame hands them over.
  const bool timed = data[0] & 1;
  _ResSetTimedDelivery(g_file, timed ? 0xFFFFFFu : 0, 0, timed ? 0xFFFFFFu : 0, 1);
  FECarSkinMgrC::Create();
  FECarSkinMgrC* m = FECarSkinMgrC::GetInstance();
  u32 seen[FECarSkinMgrC::kRequesters] = {};
  constexpr u32 kYields = 64;
  u32 yields = 0;
  for (size_t i = 1; i + 1 < size; i += 2) {
    const u8 op = data[i], arg = data[i + 1];
    const u32 requester = arg & 7;  // 4-7 are refused
    const u16 skin = u16((arg >> 3) % 10);
    switch (op % 8) {
      case 0: m->RequestSkin(requester, skin, OnSkin, seen); break;
      case 1: FECarSkinMgrC::ProcessAndPruneLoadedSkins(); break;
      case 2: m->UseRequestedSkin(requester); break;
      case 3: m->DoneRequestingSkins(requester); break;
      case 4: m->ReleaseSkin(requester, skin); break;
      case 5: m->UnloadSkins(); break;
      case 6:
        // A frame's delivery of held-back completions.
        ResCallTimedAsync(0xFFFFFFFFu);
        break;
      default:
        // Let the disc thread get on; a busy machine makes each yield long,
        // so an input has a few of them in all.
        for (u32 k = 0; k < (arg & 15u) && yields < kYields; ++k, ++yields) OSYieldThread();
        break;
    }
  }
  FECarSkinMgrC::Destroy();
  ResCallTimedAsync(0xFFFFFFFFu);
  ResSync(0);
  for (u32 i = 0; i < kEntries; ++i)
    if (ResIsLoaded(g_file, i)) std::abort();
  _ResSetTimedDelivery(g_file, 0, 0, 0, 0);
  return 0;
}
