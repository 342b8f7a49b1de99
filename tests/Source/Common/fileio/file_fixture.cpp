// Shared set-up for the file-module tests: heaps, a disc folder and the
// module started once with the game's device list (disc under "data/", then
// the disc root).
#include "Source/Common/fileio/file_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "Source/Common/Memory/mem.h"
#include "platform/dvd.h"
#include "platform/memmap.h"

namespace {

void WriteFile(const std::string& path, const std::vector<u8>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

FilevDevice_t g_gameDevice = {{FILE_DEVICE_CD, FILE_DEVICE_CD}, {"data/", ""}, 2};
FilevDeviceList_t g_gameList = {{&g_gameDevice}, 1};

}  // namespace

// The bytes of i * 131 repeat after 256, so the i >> 8 term shifts every page by one: with seed 1,
// byte 0 is 7 and byte 256 is 8. Data that lands a page or a sector off therefore shows up in a
// comparison.
std::vector<u8> TestPattern(size_t n, u32 seed) {
  std::vector<u8> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = u8((i * 131u + seed * 7u + (i >> 8)) & 0xFF);
  return v;
}

// Built once per process, on first use. X.dat lies in both folders with different contents and
// y.DAT in the root alone, so the bytes read tell which folder an open reached. The mixed-case
// names make lookups cope with case.
const std::string& TestDiscRoot() {
  static std::string root = [] {
    char tmpl[] = "/tmp/veltra_disc_XXXXXX";
    std::string dir = mkdtemp(tmpl);
    mkdir((dir + "/Data").c_str(), 0755);
    WriteFile(dir + "/Data/X.dat", {'D', 'A', 'T', 'A', '-', 'X'});
    WriteFile(dir + "/x.dat", {'R', 'O', 'O', 'T', '-', 'X'});
    WriteFile(dir + "/y.DAT", {'R', 'O', 'O', 'T', '-', 'Y'});
    WriteFile(dir + "/Data/big.bin", TestPattern(kBigSize, 1));
    WriteFile(dir + "/Data/small.bin", TestPattern(100, 2));
    WriteFile(dir + "/Data/empty.dat", {});
    return dir;
  }();
  return root;
}

// The static initialiser runs the start-up once; later calls do nothing, since a second FileInit
// would be refused.
void FileTestEnv() {
  static bool done = [] {
    static const MemHeapDef_t mainHeap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, 0x800000, 32, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &mainHeap;
    MemInit(&mp);
    PlatDvdSetRoot(TestDiscRoot().c_str());
    FileSetDeviceList(&g_gameList);
    FileSetDefaultDevice(0);
    FileInitParmT p{};
    p.uMaxFiles = kTestDiscSlots;
    p.uMaxOpenFiles = kTestStreamSlots;
    FileInit(&p);
    return true;
  }();
  (void)done;
}
