/*
 * Prepares the memory heaps, a temporary disc folder and the file module that the resource tests
 * share, and puts test files into that folder. The setup runs once and is never undone, so heaps
 * and disc contents carry over from test to test.
 */
#include "Source/Common/Resource/res_fixture.h"
#include "support/engine_state.h"

#include <cstdlib>
#include <sys/stat.h>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/fileio/file.h"
#include "platform/dvd.h"
#include "platform/memmap.h"

const std::string& ResTestDisc() { return TestTempFolder("res"); }

void ResTestEnv() {
  // The lambda initialises a static local, so later calls skip it.
  static bool done = [] {
    static const MemHeapDef_t mainHeap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, 0xC00000, 32, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &mainHeap;
    MemInit(&mp);
    const u32 first = AuxRamInit();
    MemInitExternHeap(MEM_HEAP_AUXRAM, MEM_HEAP_MAIN, first + 256, 0x400000, 128, 32);
    PlatDvdSetRoot(ResTestDisc().c_str());
    TestFilesUp(32);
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
  // Without the file its test would mean nothing, so the whole binary stops.
  if (!resfile::Build(entries, opt, img, &error)) std::abort();
  ResPutBytes(name, img);
}

std::vector<u8> ResPattern(size_t n, u32 seed, bool compressible) {
  std::vector<u8> v(n);
  u32 x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    // Compressible data repeats each letter three times; the other kind takes the top byte of a
    // multiplicative generator.
    v[i] = compressible ? u8("resource data "[(i / 3 + seed) % 14]) : u8(x >> 24);
  }
  return v;
}
