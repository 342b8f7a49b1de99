// Resource-file writer: builds resource files from named entries with a
// chosen codec, and lists or extracts the entries of any resource file.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace resfile {

struct Entry {
  std::string Label;
  std::vector<u8> Data;
  int Codec = 0;  // compression id; stored raw when it does not shrink
};

struct Options {
  u16 Align = 32;
  u32 HashType = 2;  // 0 none, 1 HSH1, 2 HSH2
  bool Compress = true;  // write a "COMP" block
  // Block order after "TERF" ("DIR1", "COMP", "HSH", "DATA"); blocks absent
  // from the file are skipped. Extra ids are written as empty blocks (for
  // tests of unknown blocks); "DIR1+" and "DATA+" write a second copy filled with 0xEE.
  std::vector<std::string> Order = {"DIR1", "COMP", "HSH", "DATA"};
};

// Builds a file image. False (with a reason) when the labels' hashes collide
// at every radix or a codec is unknown.
bool Build(const std::vector<Entry>& entries, const Options& opt, std::vector<u8>& out, std::string* error = nullptr);

struct Listed {
  u32 Offset, Stored, Full, Codec;
  u32 Hash;
};
struct Listing {
  u16 Align = 0;
  u32 HashType = 0;
  u32 Radix = 0;
  std::vector<Listed> Entries;
};
// Parses any resource file image; false with a reason on a malformed one.
bool List(const std::vector<u8>& image, Listing& out, std::string* error = nullptr);
// The full bytes of entry i (decompressed); false on a bad entry.
bool Extract(const std::vector<u8>& image, u32 index, std::vector<u8>& out, std::string* error = nullptr);

bool ReadFile(const std::string& path, std::vector<u8>& out);
bool WriteFile(const std::string& path, const std::vector<u8>& bytes);

// Writes the fuzz seed corpus under Dir/fuzz_resfile/.
bool WriteSeeds(const std::string& Dir);

}  // namespace resfile
