// Database extension: one-call load of an image held in memory.
#include "Source/Common/QDbExt/qdbext.h"

QDbErrorE QDbExtLoadFromMemory(u32 dbRef, void* buffer, u32 size, QDbLoadTypeE kind) {
  QDbIOMemSpecT where{buffer, 0, size, 0};
  return QDbLoad(dbRef, &where, kind, &qdbiomemCallback);
}
