// Database image streams: the records of the image format and the stream
// that carries one save or load through an I/O backend. Only the image
// reader and writer (and their tests) include this.
#pragma once
#include "Source/Common/q7db/q7db_local.h"

inline constexpr u32 QDB_IO_HEADER_SIZE = 16;
inline constexpr u32 QDB_IO_TABLE_RECORD_SIZE = 32;
inline constexpr u32 QDB_IO_INDEX_RECORD_SIZE = 8;
inline constexpr u32 QDB_IO_INDEX_COL_SIZE = 8;
inline constexpr u32 QDB_IO_EXPR_NODE_SIZE = 40;
inline constexpr u32 QDB_IO_STATE_SIZE = 128;

struct QDbIOTblOff_t {
  u32 tableRef;
  u32 offset;  // from the start of the table area
};

struct QDbIOHandle_t {
  u32 nCRC;
  u32 tblCRC;
  const QDbIOCallback_t* pCallbacks;
  u8 bReadOnly;
  u32 nMaxSize;        // image size without padding
  u32 nMaxPaddedSize;  // with padding
  u32 nBytesWritten;   // bytes moved so far, read or written (seeks count)
  alignas(8) u8 ioData[QDB_IO_STATE_SIZE];
};

// Size of the table area of a save, filling one list entry per persistent
// table (list may be null).
u32 _QDbIODatabaseSaveSize(const QDbDatabase_t* db, QDbIOTblOff_t* list);
QDbErrorE _QDbIOWriteBuffer(QDbIOHandle_t* h, const void* buffer, u32 length);
QDbErrorE _QDbIOReadBuffer(QDbIOHandle_t* h, void* buffer, u32 length);
// CRC words bypass both running CRCs.
QDbErrorE _QDbIOWriteCRC(QDbIOHandle_t* h, u32 crc);
QDbErrorE _QDbIOReadCRC(QDbIOHandle_t* h, u32 expected);
QDbErrorE _QDbIOSeek(QDbIOHandle_t* h, u32 forward);
QDbErrorE _QDbIOWriteTable(QDbIOHandle_t* h, const QDbTable_t* table);
QDbErrorE _QDbIOWriteIndex(QDbIOHandle_t* h, const QDbIndex_t* index);
QDbErrorE _QDbIOWriteExprNode(QDbIOHandle_t* h, const QDbExprNode_t* node, const QDbTable_t* table);
