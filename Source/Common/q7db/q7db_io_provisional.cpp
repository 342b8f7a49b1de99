// PROVISIONAL image reader and writer: stand-ins with the final interface
// until the image format's files land; they move no data and say so.
#include "Source/Common/q7db/q7db_local.h"

QDbErrorE _QDbIOSaveDatabase(QDbDatabase_t*, void*, const QDbIOCallback_t*) { return QDB_ERROR_IO_FAILED; }

QDbErrorE _QDbIOLoadDatabase(QDbDatabase_t*, const u32*, void*, QDbLoadTypeE, const QDbIOCallback_t*) {
  return QDB_ERROR_IO_FAILED;
}
