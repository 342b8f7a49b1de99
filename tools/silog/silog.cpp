// Saved-input logs: the text form and the byte form.
#include "silog/silog.h"

#include <cstring>
#include <sstream>

#include "cli/cli.h"

namespace silog {
namespace {
// Copies the value as it lies in memory, so the bytes follow this machine's order. Dump reads the
// time back with the same kind of copy, and the two must change together.
void Put32(std::vector<u8>* log, u32 v) {
  u8 b[4];
  std::memcpy(b, &v, 4);
  log->insert(log->end(), b, b + 4);
}
// Shifting out the low byte first puts bits 0 and 1 of the word into the fifth byte of the record,
// where Dump looks for the tag, whatever the machine's byte order.
void PutWord(std::vector<u8>* log, u32 w) {
  for (int i = 0; i < 4; ++i) log->push_back(u8(w >> (8 * i)));
}
// Also false when the line has no word left, so one message at the caller covers both a missing
// and a bad number.
bool Num(std::istringstream& in, u64 max, u64* out) {
  std::string w;
  return (in >> w) && cli::ParseNumber(w, max, out);
}
}  // namespace

// Handles one line at a time and stops at the first bad one. The log is emptied first but not on
// failure, so after false it can hold records already appended, and callers should use it only on
// true.
bool Write(const std::string& text, std::vector<u8>* log, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  log->clear();
  for (int n = 1; std::getline(lines, line); ++n) {
    std::istringstream in(line);
    std::string first;
    // Skipped lines still advance n, so error messages give the line's real place in the text.
    if (!(in >> first) || first[0] == '#') continue;
    auto fail = [&](const std::string& why) {
      *error = "line " + std::to_string(n) + ": " + why;
      return false;
    };
    u64 ms;
    if (!cli::ParseNumber(first, 0xFFFFFFFFu, &ms)) return fail("a time in milliseconds expected");
    std::string kind;
    if (!(in >> kind)) return fail("a record kind expected");
    u64 a, b, c;
    if (kind == "input") {
      if (!Num(in, 0x7FFF, &a) || !Num(in, 0x7F, &b) || !Num(in, 0xFF, &c))
        return fail("type (0-32767), state (0-127) and controller (0-255) expected");
      Put32(log, u32(ms));
      // Type sits in bits 17-31, state in 10-16, controller in 2-9; bit 0 set marks an input and
      // bit 1 stays clear. "input 5 1 0" gives 655360 + 1024 + 0 + 1 = 656385.
      PutWord(log, (u32(a) << 17) | (u32(b) << 10) | (u32(c) << 2) | 1u);
    } else if (kind == "pointer") {
      if (!Num(in, 0x7FFF, &a) || !Num(in, 0x7FFF, &b)) return fail("x and y (0-32767) expected");
      Put32(log, u32(ms));
      PutWord(log, (u32(a) << 17) | (u32(b) << 2));
    } else if (kind == "word") {
      if (!Num(in, 0xFFFFFFFFu, &a)) return fail("an input word expected");
      // Low bits 2 and 3 belong to the tags 6 and 3, so Dump would take such a word for a linked
      // or grab record.
      if ((a & 3) > 1) return fail("an input word has bit 1 clear");
      Put32(log, u32(ms));
      PutWord(log, u32(a));
    } else if (kind == "linked") {
      std::string name;
      if (!(in >> name)) return fail("a file name expected");
      // The log ends a name at its first NUL byte.
      if (name.find('\0') != std::string::npos) return fail("a file name holds a NUL byte");
      Put32(log, u32(ms));
      log->push_back(6);
      log->insert(log->end(), name.begin(), name.end());
      log->push_back(0);
    } else if (kind == "grab") {
      Put32(log, u32(ms));
      log->push_back(3);
    } else {
      return fail("unknown record kind '" + kind + "'");
    }
    std::string extra;
    if (in >> extra) return fail("unexpected '" + extra + "'");
  }
  return true;
}

bool Dump(const std::vector<u8>& log, std::string* text, std::string* error) {
  text->clear();
  size_t at = 0;
  auto fail = [&](const char* why) {
    *error = "byte " + std::to_string(at) + ": " + why;
    return false;
  };
  // The offset moves only once a record has been read whole, so fail reports where the bad record
  // starts. Five bytes, the time and the tag, are the shortest record.
  while (at < log.size()) {
    if (log.size() - at < 5) return fail("a record runs past the end");
    u32 ms;
    std::memcpy(&ms, &log[at], 4);
    const u8 tag = log[at + 4];
    std::string line = std::to_string(ms);
    if ((tag & 3) <= 1) {
      if (log.size() - at < 8) return fail("an input runs past the end");
      u32 w = 0;
      for (int i = 0; i < 4; ++i) w |= u32(log[at + 4 + size_t(i)]) << (8 * i);
      // A "word" record comes back as input or pointer: 656385 prints as "input 5 1 0". The fields
      // cover all the other bits, so writing that text again gives the same word.
      if (w & 1)
        line += " input " + std::to_string(w >> 17) + " " + std::to_string((w >> 10) & 0x7F) + " " +
                std::to_string((w >> 2) & 0xFF);
      else
        line += " pointer " + std::to_string(w >> 17) + " " + std::to_string((w >> 2) & 0x7FFF);
      at += 8;
    } else if (tag == 6) {
      const void* nul = std::memchr(&log[at + 5], 0, log.size() - at - 5);
      if (!nul) return fail("a file name does not end within the log");
      const size_t end = size_t(static_cast<const u8*>(nul) - log.data());
      line += " linked " + std::string(reinterpret_cast<const char*>(&log[at + 5]), end - at - 5);
      // Steps over the NUL: for the name "ab" in a record at 0, the NUL is byte 7 and the next
      // record starts at 8.
      at = end + 1;
    } else if (tag == 3) {
      line += " grab";
      at += 5;
    } else {
      return fail("an unknown record tag");
    }
    *text += line + "\n";
  }
  return true;
}

}  // namespace silog
