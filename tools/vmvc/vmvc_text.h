// The tokenizer that the scene reader and the assembler share.
#pragma once
#include <string>
#include <vector>

namespace vmvc {

struct Token {
  enum Kind { kWord, kString, kOpen, kClose, kEnd } kind;  // kEnd: ';' or a line end
  std::string text;
  int line;
};
// False with "line N: reason" on an unterminated string.
bool Tokenize(const std::string& source, std::vector<Token>* out, std::string* error, int firstLine = 1);

struct Code;
// Assembles a token range (the inside of a braced block).
bool AssembleTokens(const std::vector<Token>& tokens, Code* out, std::string* error);

}  // namespace vmvc
