// tmodel: builds model files.
//   tmodel build IN.txt OUT   from a text mesh description
//   tmodel sample OUT BYTES   a sample model of about BYTES bytes
//   tmodel seeds DIR          fuzz seed corpus
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "tmodel/tmodel.h"
#include "tmodel/tmodel_text.h"

namespace {

// Picks one of three commands, fills a model from a text file or the sample generator, has Build
// turn it into bytes and writes those out; the seeds command does its own writing and skips that
// path.
constexpr const char* kUsage =
    "usage: tmodel build IN.txt OUT | tmodel sample OUT BYTES | tmodel seeds DIR\n"
    "Text lines: info NAME; material NAME SHADER [TEXTURE...]; geometry [MATERIAL];\n"
    "v X Y Z; n X Y Z; t S T; c R G B A; f A B C (vertex numbers from 0).\n";

// Prints to stderr and returns 1, so a caller can report and leave in one return statement.
int Fail(const std::string& why) {
  std::fprintf(stderr, "tmodel: %s\n", why.c_str());
  return 1;
}

int Main(int argc, char** argv) {
  if (const char* o = cli::FirstOption(argc, argv)) return cli::RefuseOption(o);
  const std::string cmd = argc > 1 ? argv[1] : "";
  std::string error;
  tmodel::Model m;
  std::vector<u8> out;
  if (cmd == "build" && argc == 4) {
    std::string text;
    if (!cli::ReadText(argv[2], &text, &error)) return Fail(error);
    // The input path goes in front of the parser's message; the error from ReadText is passed on
    // unchanged.
    if (!tmodel::ParseText(text, &m, &error)) return Fail(std::string(argv[2]) + ": " + error);
  } else if (cmd == "sample" && argc == 4) {
    u64 bytes = 0;
    if (!cli::ParseNumber(argv[3], 1u << 26, &bytes)) {
      return cli::Refuse();
    }
    m = tmodel::SampleModel(u32(bytes));
  } else if (cmd == "seeds" && argc == 3) {
    return tmodel::WriteSeeds(argv[2]) ? 0 : Fail(std::string("cannot write seeds into ") + argv[2]);
  } else {
    return cli::Refuse();
  }
  if (!tmodel::Build(m, &out, &error)) return Fail(error);
  // The output path is argv[3] for build, after the input, and argv[2] for sample; seeds has
  // already returned.
  return cli::WriteFile(argv[argc == 4 && cmd == "build" ? 3 : 2], out, &error) ? 0 : Fail(error);
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("tmodel", kUsage, Main, argc, argv); }
