// qdbstmt: writes the stored form of each readable statement line of a file
// (or of standard input, named -) as a C string literal with hex escapes.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/cli.h"
#include "qdbstmt/qdbstmt.h"

namespace {

// Reads a file or standard input line by line, passes the lines that are neither empty nor
// comments to QDbStmtCompile and prints each result as a quoted literal. It stops with code 1 at
// the first bad statement, after the literals before it have been printed.
constexpr const char* kUsage =
    "usage: qdbstmt FILE\n"
    "       qdbstmt -        (statements from standard input)\n"
    "Prints the stored form of each statement line as a C string literal; empty lines and lines\n"
    "starting with # are skipped.\n";

int Main(int argc, char** argv) {
  if (argc != 2) {
    return cli::Refuse();
  }
  const std::string path = argv[1];
  std::string text, error;
  if (path == "-") {
    std::ostringstream ss;
    ss << std::cin.rdbuf();
    text = ss.str();
  } else if (cli::IsOption(path)) {
    std::fprintf(stderr, "qdbstmt: unknown option \"%s\"\n", argv[1]);
    return 2;
  } else if (!cli::ReadText(path, &text, &error)) {
    std::fprintf(stderr, "qdbstmt: %s\n", error.c_str());
    return 1;
  }
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    // Counted before the skip, so messages give the line's true place in the input.
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    std::string stored, err;
    if (!QDbStmtCompile(line, &stored, &err)) {
      std::fprintf(stderr, "qdbstmt: line %d: %s\n", lineNo, err.c_str());
      return 1;
    }
    std::printf("\"");
    for (unsigned char c : stored) {
      // A hex escape in C takes in all hex digits that follow, so the literal is closed and
      // reopened after it: byte 0x81 and then "a" print as \x81""a.
      if (c >= 0x80 || c == '"' || c == '\\') std::printf("\\x%02X\"\"", c);
      else std::printf("%c", c);
    }
    std::printf("\"\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("qdbstmt", kUsage, Main, argc, argv); }
