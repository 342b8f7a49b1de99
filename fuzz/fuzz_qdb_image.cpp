// Database images come from the disc and from memory cards: any byte string,
// with its CRC words made right so the checks behind them are reached, must
// load or be refused without faulting, and a refused load changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dbbuild/dbimage.h"
#include "fuzz_setup.h"

namespace {
constexpr u32 kDb = 0x46555A5A;  // FUZZ

void Start() {
  FuzzDbEngineUp(0);
  QDbCreate(kDb, 0xB4000);
}

// Counts the bytes a save writes.
QDbErrorE CountOpen(void* s, u32, void* loc, u8) {
  *static_cast<u32**>(s) = static_cast<u32*>(loc);
  return QDB_ERROR_NONE;
}
QDbErrorE CountClose(void*) { return QDB_ERROR_NONE; }
QDbErrorE CountRead(void*, void*, u32, u32*) { return QDB_ERROR_BADARGUMENT; }
QDbErrorE CountWrite(void* s, void*, u32 n, u32* done) {
  **static_cast<u32**>(s) += n;
  *done = n;
  return QDB_ERROR_NONE;
}
u32 NoPad(u32) { return 0; }
const QDbIOCallback_t kCount = {CountOpen, CountClose, CountRead, CountWrite, nullptr, NoPad, sizeof(u32*)};

// The database as an image, to tell whether a load changed it (0: no image).
u32 SaveTo(u8* buf, u32 capacity) {
  u32 bytes = 0;
  if (QDbSave(kDb, &bytes, &kCount) != QDB_ERROR_NONE || bytes > capacity) return 0;
  QDbIOMemSpecT where{buf, 0, bytes, 0};
  return QDbSave(kDb, &where, &qdbiomemCallback) == QDB_ERROR_NONE ? bytes : 0;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The game's operator new serves libFuzzer too while the heaps are up, so
  // they live only for the one input.
  Start();
  // The engine's operator new draws on the game heaps: keep the copy off them.
  static u8 img[1 << 16];
  size_t n = size - 1 < sizeof img ? size - 1 : sizeof img;
  std::memcpy(img, data + 1, n);
  if (data[0] & 1) dbbuild::FixImageCRCs(img, n);
  static const QDbLoadTypeE kinds[] = {QDB_LOADTYPE_REPLACE, QDB_LOADTYPE_APPEND, QDB_LOADTYPE_TABLEAPPEND,
                                       QDB_LOADTYPE_TABLEREPLACE};
  QDbLoadTypeE kind = kinds[(data[0] >> 1) & 3];
  // Loading the image over its own tables reaches the appends.
  if (data[0] & 16) QDbExtLoadFromMemory(kDb, img, u32(n), QDB_LOADTYPE_REPLACE);
  static u8 before[1 << 17], after[1 << 17];
  const u32 beforeSize = SaveTo(before, sizeof before);
  const QDbErrorE err = QDbExtLoadFromMemory(kDb, img, u32(n), kind);
  if (err != QDB_ERROR_NONE && beforeSize) {
    // A refused load leaves the database exactly as it was.
    const u32 afterSize = SaveTo(after, sizeof after);
    if (afterSize != beforeSize || std::memcmp(before, after, beforeSize) != 0) __builtin_trap();
  }
  if (err == QDB_ERROR_NONE || (data[0] & 8)) {
    u32 bytes = 0;
    QDbSave(kDb, &bytes, &kCount);
  }
  QDbShutdown();
  QDbExtShutdown();
  MemShutdown();
  return 0;
}
