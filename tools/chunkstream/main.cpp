// chunkstream OUT ENDTYPE TYPE:FILE...: writes a chunk stream, one chunk per
// TYPE:FILE pair (the file's bytes as payload), ended by a chunk of ENDTYPE.
// Types are numbers (0x prefix for hexadecimal).
#include <cstdio>
#include <string>
#include <vector>

#include "chunkstream/chunkstream.h"
#include "cli/cli.h"

namespace {

// Builds a chunk stream in memory from the command line and writes it to disk in one step at the
// end. main passes Main to cli::Run, which answers help and catches exceptions. Main then checks
// OUT and ENDTYPE, adds each file to one Writer in argument order, and closes the stream. A bad
// argument or unreadable file returns before the write, so an existing OUT stays untouched.
constexpr const char* kUsage =
    "usage: chunkstream OUT ENDTYPE [TYPE:FILE...]\n"
    "Writes the chunk stream OUT: a chunk of TYPE holding each FILE's bytes, ended by a chunk of ENDTYPE.\n"
    "Types are whole numbers from 0 to 4294967295, decimal or hexadecimal with 0x.\n";

int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "chunkstream: %s\n", message.c_str());
  return code;
}

int Main(int argc, char** argv) {
  // Tested before the argument count, so a lone "--x" is named as an unknown option instead of
  // getting the bare usage.
  if (argc > 1 && cli::IsOption(argv[1])) return cli::RefuseOption(argv[1]);
  if (argc < 3) {
    return cli::Refuse();
  }
  if (cli::IsOption(argv[1])) return Fail(std::string("unknown option \"") + argv[1] + "\"", 2);
  u64 endType = 0;
  if (!cli::ParseNumber(argv[2], 0xFFFFFFFFu, &endType))
    return Fail(std::string("ENDTYPE must be a number from 0 to 4294967295, not \"") + argv[2] + "\"", 2);
  chunkstream::Writer w;
  std::string error;
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    // The first colon splits the pair, so the path may hold more of them: "5:a:b" is type 5 and
    // path "a:b".
    size_t colon = arg.find(':');
    if (colon == std::string::npos || colon + 1 == arg.size())
      return Fail("expected TYPE:FILE, not \"" + arg + "\"", 2);
    u64 type = 0;
    if (!cli::ParseNumber(arg.substr(0, colon), 0xFFFFFFFFu, &type))
      return Fail("TYPE must be a number from 0 to 4294967295, not \"" + arg.substr(0, colon) + "\"", 2);
    std::vector<u8> payload;
    if (!cli::ReadFile(arg.substr(colon + 1), &payload, &error)) return Fail(error);
    w.Add(u32(type), payload);
  }
  w.Add(u32(endType), nullptr, 0);
  if (!cli::WriteFile(argv[1], w.Bytes(), &error)) return Fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("chunkstream", kUsage, Main, argc, argv); }
