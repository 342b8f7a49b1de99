// resfile: builds, lists and extracts resource files.
//   resfile build OUT [--codec NAME] [--align N] [--hash 0|1|2] LABEL=FILE...
//   resfile list FILE
//   resfile extract FILE INDEX OUT
//   resfile seeds DIR        (fuzz seed corpus under DIR/fuzz_resfile/)
//   resfile carart DIR       (the create-a-car art: carparts.dat, carresFE.dat)
//   resfile review OUT.png [KEY=VALUE...]   (one description baked, step by step)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Source/Common/Memory/mem.h"
#include "platform/memmap.h"
#include "resfile/carart.h"

#include "cli/cli.h"
#include "gcmp/gcmptool.h"
#include "resfile/resfile.h"

namespace {

// cli::Run in main gets this text. The option ranges and defaults it states must be kept equal to
// the checks in Build and to resfile::Options by hand.
constexpr const char* kUsage =
    "usage: resfile build OUT [--codec NAME] [--align N] [--hash 0|1|2] LABEL=FILE...\n"
    "       resfile list FILE\n"
    "       resfile extract FILE INDEX OUT\n"
    "       resfile seeds DIR\n"
    "       resfile carart DIR\n"
    "       resfile review OUT.png [KEY=VALUE...]\n"
    "  --codec NAME  none, rle, huff, lzm, lzh or its number; applies to the entries after it\n"
    "  --align N     data alignment in bytes, a power of two from 1 to 32768 (default 32)\n"
    "  --hash T      0 no hash block, 1 HSH1, 2 HSH2 (default 2)\n"
    "  INDEX         entry number, a whole decimal number as resfile list prints it\n"
    "  carart        writes DIR/carparts.dat and DIR/carresFE.dat\n"
    "  review        bakes one created car: its front-end steps and the 8-bit result side by side;\n"
    "                keys series, model, scheme, style, number, stickers (numbers), sponsors\n"
    "                (five sponsor ids, -1 none, by commas), colours (nine RRGGBB by commas),\n"
    "                stripes and test (0 or 1)\n";

// Returns the exit code so that callers can write "return Fail(...)". Code 2 marks a command line
// that can't be understood, 1 a task that failed while running.
int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "resfile: %s\n", message.c_str());
  return code;
}

// Reads the arguments from left to right, loads each input file into an entry, then builds the
// image in memory and writes it last, so a bad argument or unreadable input leaves OUT untouched.
// Main has already made sure that argv[2] exists.
int Build(int argc, char** argv) {
  resfile::Options opt;
  // The codec is copied into each entry as it is met, so --codec affects only the entries after
  // it. --align and --hash go into opt and hold for the whole file wherever they stand.
  int codec = 0;
  std::vector<resfile::Entry> entries;
  std::string error;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--codec" || a == "--align" || a == "--hash") {
      if (i + 1 >= argc) return Fail(a + " needs a value", 2);
      std::string v = argv[++i];
      u64 n = 0;
      if (a == "--codec") {
        codec = gcmptool::CodecByName(v);
        if (codec < 0) return Fail("unknown codec \"" + v + "\" (none, rle, huff, lzm, lzh or 0, 1, 2, 3, 5)", 2);
      } else if (a == "--align") {
        // A power of two has one bit set, so n & (n - 1) is 0: 64 & 63 is 0 and passes, 48 & 47 is
        // 32 and is refused. Zero would pass that test too and is therefore refused separately.
        if (!cli::ParseDecimal(v, 32768, &n) || n == 0 || (n & (n - 1)) != 0)
          return Fail("--align must be a power of two from 1 to 32768, not \"" + v + "\"", 2);
        opt.Align = u16(n);
      } else {
        if (!cli::ParseDecimal(v, 2, &n)) return Fail("--hash must be 0, 1 or 2, not \"" + v + "\"", 2);
        opt.HashType = u32(n);
      }
      continue;
    }
    if (cli::IsOption(a)) return Fail("unknown option \"" + a + "\"", 2);
    // Splits at the first '=', so a file name may contain more of them: "a=b=c" gives label "a"
    // and file "b=c". An empty label or an empty file name is refused.
    size_t eq = a.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == a.size())
      return Fail("expected LABEL=FILE, not \"" + a + "\"", 2);
    resfile::Entry e;
    e.Label = a.substr(0, eq);
    e.Codec = codec;
    if (!cli::ReadFile(a.substr(eq + 1), &e.Data, &error)) return Fail(error);
    entries.push_back(std::move(e));
  }
  std::vector<u8> img;
  if (!resfile::Build(entries, opt, img, &error)) return Fail(error);
  if (!cli::WriteFile(argv[2], img, &error)) return Fail(error);
  return 0;
}

// Starts from a default description with nine preset colours, lets each KEY=VALUE argument
// overwrite a part of it, then bakes the car and writes the picture to argv[2]. A later argument
// for the same key wins.
int Review(int argc, char** argv) {
  if (cli::IsOption(argv[2])) return cli::RefuseOption(argv[2]);
  carart::Description d;
  constexpr u32 kColours[9] = {0xC81E1E, 0xF0F0F0, 0x1E3C96, 0xF0C81E, 0x282828,
                               0xFAFAFA, 0x141414, 0xFAD228, 0x1E1E1E};
  // Unpacks RRGGBB with shifts of 16, 8 and 0: 0xC81E1E becomes C8, 1E, 1E.
  for (u32 i = 0; i < 9; ++i)
    for (u32 c = 0; c < 3; ++c) d.Colours[i][c] = u8(kColours[i] >> (16 - 8 * c));
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    const size_t eq = a.find('=');
    if (eq == std::string::npos) return Fail("expected KEY=VALUE, not \"" + a + "\"", 2);
    const std::string key = a.substr(0, eq), value = a.substr(eq + 1);
    u64 n = 0;
    if (key == "sponsors" || key == "colours") {
      size_t at = 0;
      // A list may be shorter than the five sponsors or nine colours. The loop ends at the last
      // item and the remaining slots keep what they had, so "colours=FF0000" changes only the
      // first colour.
      for (u32 k = 0; k < (key == "sponsors" ? 5u : 9u); ++k) {
        const size_t comma = value.find(',', at);
        const std::string item = value.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        char* end = nullptr;
        const long v = std::strtol(item.c_str(), &end, key == "sponsors" ? 10 : 16);
        // strtol stops at the first character it can't use, so *end is non-zero for an item like
        // "12x". The empty item has its own test because strtol returns 0 for it without moving
        // past anything.
        if (item.empty() || *end || v < (key == "sponsors" ? -1 : 0) || v > (key == "sponsors" ? 9999 : 0xFFFFFF))
          return Fail("bad " + key + " \"" + value + "\"", 2);
        if (key == "sponsors") d.Sponsors[k] = s32(v);
        else
          for (u32 c = 0; c < 3; ++c) d.Colours[k][c] = u8(u32(v) >> (16 - 8 * c));
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
      continue;
    }
    // The value is parsed before the key is looked up, so the plain number keys share the limit of
    // 999, and an unknown key with a bad value is reported for its value.
    if (!cli::ParseDecimal(value, 999, &n)) return Fail("bad value \"" + value + "\" of " + key, 2);
    if (key == "series") d.Series = u32(n);
    else if (key == "model") d.Model = u32(n);
    else if (key == "scheme") d.Scheme = u32(n);
    else if (key == "style") d.Style = u32(n);
    else if (key == "number") d.Number = u32(n);
    else if (key == "stickers") d.Stickers = u32(n);
    else if (key == "stripes") d.Stripes = n != 0;
    else if (key == "test") d.TestCar = n != 0;
    else return Fail("unknown key \"" + key + "\"", 2);
  }
  // The memory manager is set up in steps before Bake is called: first the manager, then the main
  // heap, then that heap as the default. The heap starts 1 MB above the base of main RAM.
  MemInit(nullptr);
  static MemHeapDef_t heap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x1000000, 128, 10};
  MemInitHeap(&heap);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  carart::Baked baked;
  std::string error;
  if (!carart::Bake(d, &baked, &error)) return Fail(error);
  std::vector<u8> png;
  // The picture is encoded in memory first, so a failed bake or encoding doesn't create or
  // overwrite the output file.
  if (!texfile::EncodePng(carart::Sheet(baked, 4), &png)) return Fail("cannot encode the picture");
  if (!cli::WriteFile(argv[2], png, &error)) return Fail(error);
  return 0;
}

// Picks the command and checks its argument count. The commands that take a folder or build
// something return early. What is left at the end is list and extract, which share the reading of
// the input file.
int Main(int argc, char** argv) {
  if (argc > 1 && cli::IsOption(argv[1])) return cli::RefuseOption(argv[1]);
  // Every command needs at least one argument after its name, so argv[2] exists from here on.
  if (argc < 3) return cli::Refuse();
  const std::string cmd = argv[1];
  std::string error;
  if (cmd == "seeds" && argc == 3) {
    if (cli::IsOption(argv[2])) return cli::RefuseOption(argv[2]);
    if (!cli::MakeFolders(argv[2], &error)) return Fail(error);
    return resfile::WriteSeeds(argv[2]) ? 0 : Fail(std::string("cannot write seeds into ") + argv[2]);
  }
  if (cmd == "build") return Build(argc, argv);
  if (cmd == "review") return Review(argc, argv);
  if (cmd == "carart" && argc == 3) {
    if (cli::IsOption(argv[2])) return cli::RefuseOption(argv[2]);
    // The second call runs only if the folders could be made, so error holds the reason of the
    // step that failed.
    if (!cli::MakeFolders(argv[2], &error) || !carart::WriteDiscFiles(argv[2], &error)) return Fail(error);
    return 0;
  }
  // Unknown commands end here, and so do seeds and carart with a wrong number of arguments, since
  // their tests above didn't match.
  if (!((cmd == "list" && argc == 3) || (cmd == "extract" && argc == 5))) return cli::Refuse();
  u64 index = 0;
  // Checked before the file is read. The limit of 0xFFFFFFFF means that the cast to u32 at the
  // Extract call loses nothing. Whether the entry exists is decided by Extract.
  if (cmd == "extract" && !cli::ParseDecimal(argv[3], 0xFFFFFFFFu, &index))
    return Fail(std::string("INDEX must be a whole decimal number, not \"") + argv[3] + "\"", 2);
  std::vector<u8> img;
  if (!cli::ReadFile(argv[2], &img, &error)) return Fail(error);
  if (cmd == "list") {
    resfile::Listing l;
    if (!resfile::List(img, l, &error)) return Fail(std::string(argv[2]) + ": " + error);
    std::printf("align %u, hash type %u, radix %u, %zu entries\n", l.Align, l.HashType, l.Radix, l.Entries.size());
    // The number in the first column is the INDEX that extract takes.
    for (size_t i = 0; i < l.Entries.size(); ++i) {
      const resfile::Listed& e = l.Entries[i];
      std::printf("%4zu  offset %8u  stored %8u  full %8u  codec %u  hash %08x\n", i, e.Offset, e.Stored, e.Full, e.Codec,
                  e.Hash);
    }
    return 0;
  }
  std::vector<u8> out;
  if (!resfile::Extract(img, u32(index), out, &error)) return Fail(std::string(argv[2]) + ": " + error);
  if (!cli::WriteFile(argv[4], out, &error)) return Fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("resfile", kUsage, Main, argc, argv); }
