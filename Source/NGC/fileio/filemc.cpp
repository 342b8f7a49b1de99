// Memory-card file device: one open card file behind an 8 KiB sector cache.
#include "Source/NGC/fileio/filemc.h"

#include <cstring>

#include "Source/Common/fileio/file.h"
#include "Source/Common/system/sys.h"

namespace {

// Gives byte-stream access to one card file at a time, although the card is read and written here
// in whole 8 KiB sectors. Open mounts the card and fills the shared record; seek, read and write
// then move NextOffset, while Offset names the sector in the buffer. Changed bytes stay in the
// buffer until the sector is full, a seek or close happens, or a flush is asked for. Init must run
// first, and close must end each successful open, since it unmounts the card and enables reset
// again.
FileMCInfo_t _FileMCCurrentInfo;
alignas(32) u8 FileMCWorkArea[CARD_WORKAREA_SIZE];
s32 _FileMCLastOpenResult = CARD_RESULT_READY;

FileMCInfo_t& Cur() { return _FileMCCurrentInfo; }

// The handle must name the file that is open.
bool HandleOk(s32 handle) { return Cur().Port >= 0 && handle == Cur().FileInfo.fileNo; }

void DetachCallback(s32, s32) {}

// Loads the whole sector at Offset over the buffer, so callers first check that it is not dirty.
s32 ReadCachedSector() {
  return CARDRead(&Cur().FileInfo, Cur().SectorBuffer, s32(FILEMC_SECTOR_SIZE), s32(Cur().Offset));
}

s32 OpenFailed(s32 port, s32 result, bool mounted) {
  _FileMCLastOpenResult = result;
  if (mounted) CARDUnmount(port);
  return -1;
}

}  // namespace

void FileMCInit() {
  CARDInit();
  std::memset(&_FileMCCurrentInfo, 0, sizeof _FileMCCurrentInfo);
  // Zero is a valid port and a possible file number, so the cleared record needs -1 to mean
  // closed.
  Cur().Port = -1;
  Cur().FileInfo.fileNo = -1;
}

s32 FileMCGetPort(s32 device) {
  if (device == FILE_DEVICE_MEMORYCARD) return 0;
  if (device == FILE_DEVICE_HARDDRIVECACHE) return 1;
  return -1;
}

s32 FileMCGetSlot(s32 device) {
  return device == FILE_DEVICE_MEMORYCARD || device == FILE_DEVICE_HARDDRIVECACHE ? 0 : -1;
}

s32 FileMCLastOpenResult() { return _FileMCLastOpenResult; }
const FileMCInfo_t& FileMCCurrentInfo() { return _FileMCCurrentInfo; }

// With Create zero, finds and opens an existing file; otherwise it replaces any file of that name
// with a new one. The shared record is filled after the last step that can fail the open.
s32 FileMCOpen(s32 Port, s32, const char* Name, s32, s32 Create, u32 MaxSize) {
  _FileMCLastOpenResult = CARD_RESULT_READY;
  if (Port < 0 || Port >= CARD_NUM_CHANS || !Name) return OpenFailed(Port, CARD_RESULT_FATAL_ERROR, false);
  if (!CARDProbe(Port)) return OpenFailed(Port, CARD_RESULT_NOCARD, false);
  s32 r = CARDMount(Port, FileMCWorkArea, DetachCallback);
  // A card reported as broken still goes through the check, whose result then decides.
  if (r == CARD_RESULT_READY || r == CARD_RESULT_BROKEN) r = CARDCheck(Port);
  // Any failure after the mount unmounts the card again.
  if (r != CARD_RESULT_READY) return OpenFailed(Port, r, true);

  CARDFileInfo fi{};
  bool created = false;
  if (!Create) {
    s32 bytes = 0, files = 0;
    r = CARDFreeBlocks(Port, &bytes, &files);
    if (r != CARD_RESULT_READY) return OpenFailed(Port, r, true);
    s32 fileNo = -1;
    for (s32 i = 0; i < CARD_MAX_FILE && fileNo < 0; ++i) {
      CARDStat st;
      if (CARDGetStatus(Port, i, &st) == CARD_RESULT_READY &&
          std::strncmp(st.fileName, Name, CARD_FILENAME_MAX) == 0)
        fileNo = i;
    }
    if (fileNo < 0) return OpenFailed(Port, CARD_RESULT_NOFILE, true);
    r = CARDFastOpen(Port, fileNo, &fi);
    if (r != CARD_RESULT_READY) return OpenFailed(Port, r, true);
  } else {
    r = CARDDelete(Port, Name);
    // No file to delete is fine here: the name is free for the create.
    if (r != CARD_RESULT_READY && r != CARD_RESULT_NOFILE) return OpenFailed(Port, r, true);
    // Rounds up to whole sectors: 10000 becomes 2 sectors, 16384 bytes.
    u32 size = (MaxSize + FILEMC_SECTOR_SIZE - 1) / FILEMC_SECTOR_SIZE * FILEMC_SECTOR_SIZE;
    r = CARDCreate(Port, Name, size, &fi);
    if (r != CARD_RESULT_READY) return OpenFailed(Port, r, true);
    created = true;
  }

  // Reset stays disabled while the file is open; close enables it again.
  SysEnableReset(0);
  FileMCInfo_t& c = Cur();
  c.FileInfo = fi;
  CARDGetStatus(Port, fi.fileNo, &c.Stat);
  if (created) {
    // Stored when the file is closed: no banner, one icon at offset 64.
    c.Stat.bannerFormat = u8(c.Stat.bannerFormat & ~7u);
    CARDSetIconAddress(&c.Stat, 64);
    CARDSetIconFormat(&c.Stat, 0, CARD_STAT_ICON_RGB5A3);
    CARDSetIconSpeed(&c.Stat, 0, CARD_STAT_SPEED_SLOW);
    CARDSetIconSpeed(&c.Stat, 1, CARD_STAT_SPEED_END);
    CARDSetCommentAddress(&c.Stat, 0);
  }
  c.Port = Port;
  c.NextOffset = 0;
  c.Offset = 0;
  c.Dirty = 0;
  std::memset(c.SectorBuffer, 0, sizeof c.SectorBuffer);
  return fi.fileNo;
}

// Writes the buffer back and steps Offset to the next sector. On failure the sector stays dirty
// and Offset stays put, so the write can be tried again.
s32 FileMCFlush() {
  FileMCInfo_t& c = Cur();
  if (!c.Dirty) return 0;
  if (CARDWrite(&c.FileInfo, c.SectorBuffer, s32(FILEMC_SECTOR_SIZE), s32(c.Offset)) != CARD_RESULT_READY) return -1;
  c.Dirty = 0;
  c.Offset += FILEMC_SECTOR_SIZE;
  return 0;
}

s32 FileMCSeek(s32 Handle, s32 Offset, s32 Whence) {
  if (!HandleOk(Handle)) {
    SysSetLastErrorFunc(FILE_ERR_BAD_STREAM);
    return -1;
  }
  FileMCInfo_t& c = Cur();
  // The buffer belongs to the old position and must be written before Offset changes.
  if (FileMCFlush() < 0) {
    SysSetLastErrorFunc(FILE_ERR_WRITE);
    return -1;
  }
  // 64 bits keep the sums below from wrapping before the range check.
  s64 pos = c.NextOffset;
  switch (Whence) {
    case FILE_SEEK_START: pos = Offset; break;
    case FILE_SEEK_CURRENT: pos += Offset; break;
    // Offset counts back from the end: 100 in a 16384-byte file gives 16284.
    case FILE_SEEK_END: pos = s64(c.Stat.length) - Offset; break;
    default: break;
  }
  s32 result = 0;
  if (pos > s64(c.Stat.length)) {
    pos = c.Stat.length;
    SysSetLastErrorFunc(FILE_ERR_SEEK);
    result = -1;
  } else if (pos < 0) {
    pos = 0;
    SysSetLastErrorFunc(FILE_ERR_SEEK);
    result = -1;
  }
  c.NextOffset = u32(pos);
  // Rounds down to the sector start: position 10000 gives 8192.
  c.Offset = c.NextOffset / FILEMC_SECTOR_SIZE * FILEMC_SECTOR_SIZE;
  return result;
}

// Copies sector by sector. From position 8000, a read of 500 takes 192 bytes from the first sector
// and 308 from the next. It stops early at the file's end.
s32 FileMCRead(s32 Handle, void* pBuffer, s32 Size) {
  if (!HandleOk(Handle) || !pBuffer || Size <= 0) return 0;
  FileMCInfo_t& c = Cur();
  u8* out = static_cast<u8*>(pBuffer);
  s32 done = 0;
  while (done < Size && c.NextOffset < c.Stat.length) {
    // A dirty sector holds the newest bytes; reading the card would lose them.
    if (!c.Dirty && ReadCachedSector() != CARD_RESULT_READY) return 0;
    u32 in = c.NextOffset - c.Offset;
    u32 n = FILEMC_SECTOR_SIZE - in;
    if (n > u32(Size - done)) n = u32(Size - done);
    std::memcpy(out + done, c.SectorBuffer + in, n);
    done += s32(n);
    c.NextOffset += n;
    if (c.NextOffset - c.Offset == FILEMC_SECTOR_SIZE) {
      if (c.Dirty && FileMCFlush() < 0) return 0;
      // A flush has already moved Offset here; a clean sector still needs the step.
      c.Offset = c.NextOffset;
    }
    SysCheckReset();
  }
  return done;
}

s32 FileMCWrite(s32 Handle, const void* pBuffer, s32 Size) {
  if (!HandleOk(Handle) || !pBuffer || Size <= 0) return 0;
  FileMCInfo_t& c = Cur();
  const u8* in = static_cast<const u8*>(pBuffer);
  s32 done = 0;
  // Writes never extend the file; its length was fixed at creation.
  while (done < Size && c.NextOffset < c.Stat.length) {
    // Loading the sector first preserves the bytes around the written part, because the flush
    // stores all 8192.
    if (!c.Dirty && ReadCachedSector() != CARD_RESULT_READY) return 0;
    u32 at = c.NextOffset - c.Offset;
    u32 n = FILEMC_SECTOR_SIZE - at;
    if (n > u32(Size - done)) n = u32(Size - done);
    std::memcpy(c.SectorBuffer + at, in + done, n);
    c.Dirty = 1;
    done += s32(n);
    c.NextOffset += n;
    // A full sector goes out at once, and the flush's step brings Offset level with NextOffset. A
    // partly filled last sector stays dirty in the buffer.
    if (c.NextOffset - c.Offset == FILEMC_SECTOR_SIZE && FileMCFlush() < 0) return 0;
    SysCheckReset();
  }
  return done;
}

// A failed flush or status update turns the result into -1, but the file is still closed and the
// card unmounted.
s32 FileMCClose(s32 Handle) {
  if (!HandleOk(Handle)) return -1;
  FileMCInfo_t& c = Cur();
  s32 result = FileMCFlush();
  if (CARDSetStatus(c.Port, c.FileInfo.fileNo, &c.Stat) != CARD_RESULT_READY) result = -1;
  CARDClose(&c.FileInfo);
  CARDUnmount(c.Port);
  // From here the old handle is refused by the handle check.
  c.Port = -1;
  c.FileInfo.fileNo = -1;
  c.Dirty = 0;
  SysEnableReset(1);
  return result;
}
