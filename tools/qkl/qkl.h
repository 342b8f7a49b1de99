// Quick-load index writer: packs the header blocks, resources and data blocks
// of resource files into one file in the order they will be read, with the
// "FILS" name list and the sorted "DTLS" entry list in front.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace qkl {

struct Item {
  u32 type;      // 0 header blocks, 1 one resource's stored bytes, 2 the whole "DATA" block
  std::string file;
  u32 resIndex;  // type 1 only
};

class Writer {
 public:
  // Bytes of a name in the "FILS" list, its terminating zero included.
  static constexpr size_t kNameSize = 48;
  // Registers a resource file's image under the name the game opens it by.
  // False (nothing added) for an empty name or one of kNameSize or more
  // characters, which the list cannot hold.
  bool AddFile(const std::string& name, std::vector<u8> image);
  // Appends data in reading order; the same item may appear several times.
  // False when the file is unknown, not a resource file, or the index bad.
  bool Add(const Item& item);
  // Adds an entry at an explicit data-area offset, padding the data area with
  // zeros up to it (for layouts with far-apart copies). Offset must not go back.
  bool AddAt(const Item& item, u32 dataOffset);
  // The finished index file.
  std::vector<u8> Build() const;

 private:
  struct Entry {
    u16 type, file;
    u32 res, offset;
  };
  bool Bytes(const Item& item, std::vector<u8>* out, u16* fileIndex) const;
  std::vector<std::pair<std::string, std::vector<u8>>> m_files;  // kept sorted by name
  std::vector<Entry> m_entries;
  std::vector<u8> m_data;
  std::vector<std::string> m_pendingNames;
};

// The header blocks (up to and including the "DATA" block header), the
// stored bytes of resource i, and the whole "DATA" block of a resource-file
// image. False for an image that is not a resource file.
bool HeaderBlocks(const std::vector<u8>& image, std::vector<u8>* out);
bool ResourceBytes(const std::vector<u8>& image, u32 index, std::vector<u8>* out);
bool DataBlock(const std::vector<u8>& image, std::vector<u8>* out);

}  // namespace qkl

namespace qkl {
// Writes the finished index to path; false when it cannot be written.
bool WriteIndexFile(const std::string& path, const Writer& w);
}  // namespace qkl
