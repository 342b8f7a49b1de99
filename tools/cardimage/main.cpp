// cardimage OUTDIR : writes sample memory-card images made by the host card
// itself (a blank card, one save, and several saves with a deleted one so the
// block chains are not in order). They seed the card-image fuzz target.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/card.h"

namespace {

// Takes one in-memory card through three states and writes its image to a file after each. The
// card is never reset between them, so the order of the calls decides what each image holds: the
// last still carries the save made for the second. The file and folder helpers report through the
// shared error text, which the entry routine prints on failure.
std::string g_error;

bool WriteFile(const std::string& path, const std::vector<u8>& bytes) {
  return cli::WriteFile(path, bytes, &g_error);
}

constexpr const char* kUsage =
    "usage: cardimage OUTDIR\n"
    "Writes sample memory-card images into OUTDIR (made if missing): blank_4mbit, one_save and\n"
    "saves_with_gap.\n";

bool Save(s32 chan, const char* name, u32 sectors, u8 fill) {
  CARDFileInfo fi;
  if (CARDCreate(chan, name, sectors * CARD_SECTOR_SIZE, &fi) != CARD_RESULT_READY) return false;
  std::vector<u8> sector(CARD_SECTOR_SIZE);
  for (u32 s = 0; s < sectors; ++s) {
    // The byte wraps at 256, and each sector is the one before raised by one: with fill 0x10,
    // sector 1 and i = 2 it is 16 + 1 + 14 = 31.
    for (u32 i = 0; i < CARD_SECTOR_SIZE; ++i) sector[i] = u8(fill + s + i * 7);
    if (CARDWrite(&fi, sector.data(), s32(CARD_SECTOR_SIZE), s32(s * CARD_SECTOR_SIZE)) != CARD_RESULT_READY)
      return false;
  }
  CARDStat st;
  if (CARDGetStatus(chan, fi.fileNo, &st) == CARD_RESULT_READY) {
    CARDSetIconAddress(&st, 64);
    CARDSetIconFormat(&st, 0, CARD_STAT_ICON_RGB5A3);
    CARDSetIconSpeed(&st, 0, CARD_STAT_SPEED_SLOW);
    CARDSetCommentAddress(&st, 0);
    CARDSetStatus(chan, fi.fileNo, &st);
  }
  return CARDClose(&fi) == CARD_RESULT_READY;
}

int Main(int argc, char** argv) {
  if (argc != 2) {
    return cli::Refuse();
  }
  if (cli::IsOption(argv[1])) {
    std::fprintf(stderr, "cardimage: unknown option \"%s\"\n", argv[1]);
    return 2;
  }
  std::string dir = argv[1];
  if (!cli::MakeFolders(dir, &g_error)) {
    std::fprintf(stderr, "cardimage: %s\n", g_error.c_str());
    return 1;
  }
  const s32 chan = 0;
  bool ok = true;

  // Once a step fails, ok skips the later guarded ones, while the unmounts and the eject still
  // run.
  PlatCardInsertMemory(chan, 4);
  ok = ok && WriteFile(dir + "/blank_4mbit", PlatCardImage(chan));

  ok = ok && CARDMount(chan, nullptr, nullptr) == CARD_RESULT_READY;
  ok = ok && Save(chan, "VeltraSave", 2, 0x10);
  CARDUnmount(chan);
  ok = ok && WriteFile(dir + "/one_save", PlatCardImage(chan));

  ok = ok && CARDMount(chan, nullptr, nullptr) == CARD_RESULT_READY;
  ok = ok && Save(chan, "Options", 1, 0x40);
  ok = ok && Save(chan, "Ghost", 3, 0x80);
  // This frees one sector, too few for the two-sector Replay, so the hole alone cannot hold it.
  ok = ok && CARDDelete(chan, "Options") == CARD_RESULT_READY;
  ok = ok && Save(chan, "Replay", 2, 0xC0);
  CARDUnmount(chan);
  ok = ok && WriteFile(dir + "/saves_with_gap", PlatCardImage(chan));
  PlatCardEject(chan);
  if (!ok) {
    // Failed card calls leave no error text, hence the fallback message.
    std::fprintf(stderr, "cardimage: %s\n", g_error.empty() ? "building the images failed" : g_error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("cardimage", kUsage, Main, argc, argv); }
