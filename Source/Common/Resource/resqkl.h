// Quick-load index: the headers and resources of many resource files read
// from one packed file laid out in the order they are needed, plus the
// loose-file, cache and tracker hooks the resource manager calls on every
// open and load (all three switched off in this program).
//
// Index file (big-endian): chunks {ID, Length including the header} from
// offset 0 up to uDataOffset, the first being the main header
// {ID, Length, uDataOffset}; "FILS" lists the resource files' names (48 bytes
// each, ascending byte order) and "DTLS" the data entries {uDataType,
// uFileIndex, uResIndex, uOffset} sorted by those keys, offsets measured
// from the data area at uDataOffset.
#pragma once
#include "Source/Common/Resource/res.h"
#include "platform/types.h"

// Data types of the index entries.
enum : u32 {
  RES_QUICKLOAD_HEADER = 0,    // "TERF" up to and including the "DATA" block header
  RES_QUICKLOAD_RESOURCE = 1,  // the stored bytes of one resource
  RES_QUICKLOAD_DATA = 2,      // a file's whole "DATA" block (uResIndex 0xFFFFFFFF)
};

inline constexpr u32 RES_QUICKLOAD_NAME_LEN = 48;
inline constexpr u32 RES_QUICKLOAD_FILE_SIZE = 48;   // QuickloadFile1_t
inline constexpr u32 RES_QUICKLOAD_ENTRY_SIZE = 12;  // QuickloadDataEntry_t
inline constexpr u32 RES_QUICKLOAD_MAIN_HEADER_SIZE = 12;

// One open quick-load file.
struct ResQuickloadFile_t {
  s32 FileID;                 // its stream
  const char* strFilename;    // the caller's string, not copied
  u8* pMainHeader;            // the index area in memory
  const u8* pFiles;           // "FILS" chunk inside it, or null
  const u8* pDataList;        // "DTLS" chunk inside it, or null
  u32 uDataOffset;
  u32 uLastReadOffset;        // absolute offset of the last hit
  ResQuickloadFile_t* pNext;  // open files in the order they were opened
  u8 bInUse;
};

// A name remapping {from, to}; a list ends with a null from.
struct ResQuickloadRemap_t {
  const char* pFrom;
  const char* pTo;
};
// Installs a null-terminated remapping list (none by default).
void ResQuickloadSetRemappings(const ResQuickloadRemap_t* pList);

// 1 with the stream and absolute offset to read from when the open index
// holds the data; 0 otherwise (the caller reads the file itself).
u32 ResQuickloadIsInFile(u32 uDataType, const char* strFilename, u32 uResIndex, s32* pFileID, u32* pOffset);

// ---- loose-file override (off) ---------------------------------------------
u32 ResLooseFileExists(ResFileT* pFile, u32 uResIndex);
// 1 and the size when the loose file exists.
u32 ResLooseFileGetSize(ResFileT* pFile, u32 uResIndex, u32* pSize);
// A stream, or -1.
s32 ResLooseFileOpen(ResFileT* pFile, u32 uResIndex);

// ---- resource cache (off) --------------------------------------------------
void ResCacheSetDevice(s32 device);
u32 ResCacheOpen(ResFileT* pFile, const char* strFilename);
void ResCacheClose(ResFileT* pFile);
void ResCacheUpdateState(ResFileT* pFile);
u32 ResCacheWrite(ResFileT* pFile, u32 uResIndex, u32 uOffset, const void* pData, u32 uSize);

// ---- tracker (off) ---------------------------------------------------------
enum : u32 {
  RES_TRACK_OPEN = 0,
  RES_TRACK_OPEN_DONE = 1,
  RES_TRACK_LOAD = 2,
  RES_TRACK_LOAD_DONE = 3,
};
void ResTrackResource(u32 kind, const void* info);
