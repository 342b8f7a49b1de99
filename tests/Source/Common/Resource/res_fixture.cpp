#include "Source/Common/Resource/res_fixture.h"

#include <cstdlib>
#include <sys/stat.h>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/fileio/file.h"
#include "platform/dvd.h"
#include "platform/memmap.h"

namespace {
FilevDevice_t g_device = {{FILE_DEVICE_CD, FILE_DEVICE_CD}, {"data/", ""}, 2};
FilevDeviceList_t g_list = {{&g_device}, 1};
}  // namespace

const std::string& ResTestDisc() {
  static std::string root = [] {
    char tmpl[] = "/tmp/veltra_res_XXXXXX";
    return std::string(mkdtemp(tmpl));
  }();
  return root;
}

void ResTestEnv() {
  static bool done = [] {
    static const MemHeapDef_t mainHeap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, 0xC00000, 32, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &mainHeap;
    MemInit(&mp);
    const u32 first = AuxRamInit();
    MemInitExternHeap(MEM_HEAP_AUXRAM, MEM_HEAP_MAIN, first + 256, 0x400000, 128, 32);
    PlatDvdSetRoot(ResTestDisc().c_str());
    FileSetDeviceList(&g_list);
    FileSetDefaultDevice(0);
    FileInitParmT p{};
    p.uMaxFiles = 32;
    p.uMaxOpenFiles = 32;
    FileInit(&p);
    return true;
  }();
  (void)done;
}

void ResPutBytes(const std::string& name, const std::vector<u8>& bytes) {
  resfile::WriteFile(ResTestDisc() + "/" + name, bytes);
}

void ResPutFile(const std::string& name, const std::vector<resfile::Entry>& entries, const resfile::Options& opt) {
  std::vector<u8> img;
  std::string error;
  if (!resfile::Build(entries, opt, img, &error)) std::abort();
  ResPutBytes(name, img);
}

std::vector<u8> ResPattern(size_t n, u32 seed, bool compressible) {
  std::vector<u8> v(n);
  u32 x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    v[i] = compressible ? u8("resource data "[(i / 3 + seed) % 14]) : u8(x >> 24);
  }
  return v;
}
