#include "saveseeds/saveseeds.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Source/Common/Checksum/checksum.h"
#include "game/db/savefile.h"
#include "gcmp/gcmptool.h"
#include "platform/byteorder.h"
#include "resfile/discfiles.h"
#include "resfile/resfile.h"

namespace saveseeds {
namespace {

// A 32-byte directory name at entry i of the input.
void PutName(std::vector<u8>& in, size_t i, const char* name) {
  if (in.size() < 32 * (i + 1)) in.resize(32 * (i + 1), 0);
  std::memset(in.data() + 32 * i, 0, 32);
  std::memcpy(in.data() + 32 * i, name, std::strlen(name) < 32 ? std::strlen(name) : 32);
}

// The header read of a listed save: the 12-byte header and its CRC-32 where
// the listing looks for them.
bool PutHeader(std::vector<u8>& in, u32 driver, u32 progress, u32 prestige) {
  if (in.size() < MEMCARD_HDR_READ_SIZE) in.resize(MEMCARD_HDR_READ_SIZE, 0);
  u8* h = in.data() + MEMCARD_HEADER_OFFSET;
  plat::put_be32(h, driver);
  plat::put_be32(h + 4, progress);
  plat::put_be32(h + 8, prestige);
  const ChecksumType_t* crc = ChecksumCRC32QueryType();
  if (crc->Init(0) != CHECKSUM_ERROR_NONE) return false;
  crc->Start();
  crc->Calculate(h, 12);
  ChecksumResult_t* res = nullptr;
  crc->Stop(&res);
  const bool ok = res && res->pChecksum;
  if (ok) std::memcpy(in.data() + MEMCARD_HEADER_CRC_OFFSET, res->pChecksum, 4);
  crc->Shutdown();
  return ok;
}

bool Write(const std::string& path, const std::vector<u8>& bytes) { return resfile::WriteFile(path, bytes); }

}  // namespace

bool WriteSeeds(const std::string& Dir) {
  gcmptool::SetUp();  // the heap the checksum service allocates from
  const std::string dir = Dir + "/fuzz_savefile";
  std::filesystem::create_directories(dir);
  bool ok = true;
  // Names of saves, of spare copies and of what is no save of this game.
  std::vector<u8> names;
  const char* const kNames[] = {"GVLT-9ZVeltra1", "GVLT-9ZVeltra2",  "GVLT-9ZVeltra12~", "GVLT-9ZVeltra99",
                                "GVLT-9ZVeltra0", "GVLT-9ZVeltra100", "GVLT-9ZVeltra2",  "OTHR-01Veltra3",
                                "GVLT-9ZVeltra07", "GVLT-9ZVeltra5x"};
  for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) PutName(names, i, kNames[i]);
  ok = Write(dir + "/names", names) && ok;
  // Listed saves whose header block is sound, one with a damaged CRC.
  std::vector<u8> listed;
  PutName(listed, 0, "GVLT-9ZVeltra1");
  PutName(listed, 1, "GVLT-9ZVeltra3");
  ok = ok && PutHeader(listed, 7, 42, 3);
  ok = Write(dir + "/listed_save", listed) && ok;
  listed[MEMCARD_HEADER_CRC_OFFSET] ^= 0xFF;
  ok = Write(dir + "/listed_save_bad_crc", listed) && ok;
  std::vector<u8> cleared;
  PutName(cleared, 0, "GVLT-9ZVeltra4");
  ok = ok && PutHeader(cleared, 0xFFFFFFFFu, 100, 0);
  ok = Write(dir + "/listed_cleared_driver", cleared) && ok;
  // The save icon as "icons.dat" resource 0 holds it.
  ok = Write(dir + "/icon", resfile::MaterialTextureFile(resfile::SaveIconTexels(), 32, 32, 5)) && ok;
  return ok;
}

}  // namespace saveseeds
