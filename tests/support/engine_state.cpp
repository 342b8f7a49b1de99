/*
 * Puts engine modules up and down for tests: the main heap comes first, then the file module whose
 * tables live on it. The heap and device descriptors are static, so they outlive the calls that
 * pass them.
 */
#include "support/engine_state.h"
#include "build_paths.h"

#include <cstdlib>
#include <map>
#include <stdlib.h>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/fileio/file.h"
#include "platform/dvd.h"
#include "platform/memmap.h"

const char* TestDiscRoot() {
  const char* disc = std::getenv("VELTRA_DISC");
  // A variable set to an empty string counts as unset.
  return disc && *disc ? disc : VELTRA_BINARY_DIR "/disc";
}

void TestFlowLeftoversDown() { FileShutdown(); }

u32 TestMainHeapUp(u32 size) {
  MemInit(nullptr);
  static MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0, 128, 10};
  kMain.HeapSize = size;
  const u32 rc = MemInitHeap(&kMain);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  return rc;
}

void TestUseEmptyDisc() { PlatDvdSetRoot("/nonexistent/veltra-no-disc"); }

const std::string& TestTempFolder(const char* tag) {
  static std::map<std::string, std::string> folders;
  auto it = folders.find(tag);
  if (it == folders.end()) {
    // mkdtemp replaces the six X characters in place, so another process using the same tag gets a
    // different folder.
    std::string tmpl = std::string("/tmp/veltra_") + tag + "_XXXXXX";
    it = folders.emplace(tag, std::string(mkdtemp(tmpl.data()))).first;
  }
  return it->second;
}

u32 TestFilesUp(u32 maxFiles) {
  static FilevDevice_t device = {{FILE_DEVICE_CD, FILE_DEVICE_CD}, {"data/", ""}, 2};
  static FilevDeviceList_t list = {{&device}, 1};
  FileSetDeviceList(&list);
  FileSetDefaultDevice(0);
  FileInitParmT p{};
  p.uMaxFiles = maxFiles;
  p.uMaxOpenFiles = maxFiles;
  return FileInit(&p);
}
