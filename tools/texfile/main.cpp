// texfile: builds texture files.
//   texfile mmap OUT [options] NAME=IMAGE.png ...   material texture file
//   texfile raw1 OUT FORMAT[:PALETTE] IMAGE.png ... raw texture file, a frame per image
//   texfile seeds DIR                               fuzz seed corpora
// Options of mmap: --cmmp, --version N, --format N, --palette N, --mips N,
// --codec N, --blocks SIDE; --format and later apply to the images after them.
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "texfile/texfile.h"

namespace {

// Parses the command line of a tool that turns PNG images into texture files, and hands the
// encoding to the texfile library. Main picks a subcommand from the first argument; Mmap and Raw1
// then walk the remaining arguments from left to right, read each image as they meet it, and write
// the output once all of them have been accepted. Misuse of the command line ends in a cli
// refusal, while a failure to read, build or write goes through Fail, which prints the reason and
// returns 1.
constexpr const char* kUsage =
    "usage: texfile mmap OUT [--cmmp] [--version N] [--format N] [--palette N] [--mips N] [--codec N]\n"
    "                        [--blocks SIDE] NAME=IMAGE.png ...\n"
    "       texfile raw1 OUT FORMAT [--palette N] IMAGE.png ...\n"
    "       texfile seeds DIR\n"
    "Formats are the graphics library's texture formats (0-6, 8 C4, 9 C8, 14 CMPR); palettes 0 IA8,\n"
    "1 RGB565, 2 RGB5A3, 6 32-bit, 4 split; codecs 1 RLE, 2 Huffman, 3 LZM, 5 LZH.\n";

int Fail(const std::string& why) {
  std::fprintf(stderr, "texfile: %s\n", why.c_str());
  return 1;
}

// Leaves *out alone on failure. The result is narrowed to 32 bits, so max must fit in a u32.
bool Number(const char* text, u64 max, u32* out) {
  u64 v = 0;
  if (!text || !cli::ParseNumber(text, max, &v)) return false;
  *out = u32(v);
  return true;
}

int Mmap(int argc, char** argv) {
  texfile::FileOptions opt;
  texfile::Texture cur;
  std::vector<texfile::Texture> textures;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    u32 v = 0;
    // Takes the argument after the option and moves i past it; when the option comes last, this
    // fails before argv is read beyond its end.
    auto value = [&](u64 max) { return i + 1 < argc && Number(argv[++i], max, &v); };
    if (a == "--cmmp") opt.Type = "CMMP";
    else if (a == "--version") { if (!value(0xFFFF)) return cli::Refuse(); opt.Version = u16(v); }
    else if (a == "--format") { if (!value(14)) return cli::Refuse(); cur.Format = v; }
    else if (a == "--palette") { if (!value(6)) return cli::Refuse(); cur.PalFormat = v; }
    else if (a == "--mips") { if (!value(11)) return cli::Refuse(); cur.Mips = v; }
    else if (a == "--codec") { if (!value(5)) return cli::Refuse(); cur.Codec = v; }
    else if (a == "--blocks") { if (!value(1024)) return cli::Refuse(); cur.BlockSide = v; }
    else if (cli::IsOption(a)) return cli::Refuse();
    else {
      // Splits at the first '=', so the path may hold more of them: a=b=c.png gives the name a and
      // the path b=c.png.
      const size_t eq = a.find('=');
      if (eq == std::string::npos) return cli::Refuse();
      // The image gets a copy of the settings as they stand now, so a later option changes only
      // the images after it. opt is shared by the whole file, wherever its options appear.
      texfile::Texture t = cur;
      t.Name = a.substr(0, eq);
      std::string error;
      if (!texfile::ReadPng(a.substr(eq + 1), &t.Pixels, &error)) return Fail(error);
      textures.push_back(std::move(t));
    }
  }
  std::vector<u8> out;
  std::string error;
  if (!texfile::BuildMaterialFile(textures, opt, &out, &error)) return Fail(error);
  return cli::WriteFile(argv[2], out, &error) ? 0 : Fail(error);
}

int Raw1(int argc, char** argv) {
  u32 format = 0, pal = 3;
  // The range check lets 7 and 10 to 13 through; FormatBits gives 0 for these, which turns them
  // away.
  if (argc < 5 || !Number(argv[3], 14, &format) || !texfile::FormatBits(format)) return cli::Refuse();
  std::vector<texfile::RawFrame> frames;
  texfile::Image first;
  for (int i = 4; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--palette") {
      if (i + 1 >= argc || !Number(argv[++i], 6, &pal)) return cli::Refuse();
      continue;
    }
    if (cli::IsOption(a)) return cli::Refuse();
    texfile::Image img;
    std::string error;
    if (!texfile::ReadPng(a, &img, &error)) return Fail(error);
    // The header holds one size for all frames, so the first image fixes it and the others must
    // match.
    if (frames.empty()) first = img;
    if (img.Width != first.Width || img.Height != first.Height) return Fail(a + ": frames differ in size");
    texfile::RawFrame f;
    if (format == 8 || format == 9) {
      std::vector<u8> idx;
      texfile::Palette p;
      const u32 entries = format == 8 ? 16 : 256;
      texfile::Quantise(img, entries, &idx, &p);
      f.Texels = texfile::EncodeIndices(idx, img.Width, img.Height, format);
      f.Clut = texfile::EncodePalette(p, entries, pal == 3 ? 2 : pal);
    } else {
      f.Texels = texfile::EncodeLevel(img, format);
    }
    frames.push_back(std::move(f));
  }
  if (frames.empty()) return cli::Refuse();
  // Without a palette option the palettes were encoded as type 2, so the header has to say 2 as
  // well. Direct-colour files keep the 3.
  if ((format == 8 || format == 9) && pal == 3) pal = 2;
  std::string error;
  const std::vector<u8> out =
      texfile::BuildRaw(u16(first.Width), u16(first.Height), u16(format), u16(pal), frames);
  return cli::WriteFile(argv[2], out, &error) ? 0 : Fail(error);
}

int Main(int argc, char** argv) {
  if (argc > 1 && cli::IsOption(argv[1])) return cli::RefuseOption(argv[1]);
  if (argc < 3) return cli::Refuse();
  const std::string cmd = argv[1];
  if (cmd == "mmap") return Mmap(argc, argv);
  if (cmd == "raw1") return Raw1(argc, argv);
  // Keeps a mistyped option from being taken as the name of the folder to create.
  if (cmd == "seeds" && argc == 3 && cli::IsOption(argv[2])) return cli::RefuseOption(argv[2]);
  if (cmd == "seeds" && argc == 3) return texfile::WriteSeeds(argv[2]) ? 0 : Fail(std::string("cannot write seeds into ") + argv[2]);
  return cli::Refuse();
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("texfile", kUsage, Main, argc, argv); }
