// qdbstmt: writes the stored form of each readable statement line of a file
// (or of standard input) as a C string literal with hex escapes.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "qdbstmt/qdbstmt.h"

int main(int argc, char** argv) {
  std::ifstream file;
  if (argc > 1) {
    file.open(argv[1]);
    if (!file) {
      std::fprintf(stderr, "qdbstmt: cannot open %s\n", argv[1]);
      return 1;
    }
  }
  std::istream& in = argc > 1 ? static_cast<std::istream&>(file) : std::cin;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    std::string stored, err;
    if (!QDbStmtCompile(line, &stored, &err)) {
      std::fprintf(stderr, "qdbstmt: line %d: %s\n", lineNo, err.c_str());
      return 1;
    }
    std::printf("\"");
    for (unsigned char c : stored) {
      if (c >= 0x80 || c == '"' || c == '\\') std::printf("\\x%02X\"\"", c);
      else std::printf("%c", c);
    }
    std::printf("\"\n");
  }
  return 0;
}
