// Chunk-stream writer: the chunked data the stream reader plays, each chunk a
// little-endian {type, size} header (size includes the header) and its payload.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/types.h"

namespace chunkstream {

class Writer {
 public:
  // Appends one chunk; the payload must keep the chunk below 0x1000000 bytes.
  void Add(u32 type, const void* payload, size_t size);
  void Add(u32 type, const std::vector<u8>& payload) { Add(type, payload.data(), payload.size()); }
  // Appends a raw header with any size field (for damaged-stream fixtures).
  void AddRawHeader(u32 type, u32 size);
  const std::vector<u8>& Bytes() const { return m_bytes; }
  size_t NumChunks() const { return m_numChunks; }

 private:
  std::vector<u8> m_bytes;
  size_t m_numChunks = 0;
};

struct Chunk {
  u32 type;
  std::vector<u8> payload;
};

// Splits a stream back into chunks up to (and including) the first chunk of
// type endType; stops at a header that does not fit. For tests and tools.
std::vector<Chunk> Split(const std::vector<u8>& bytes, u32 endType);

// A deterministic test stream: count chunks with payload sizes in
// [minPayload, maxPayload], types from the given list in turn, payload bytes
// from seed, ended by one chunk of endType with an empty payload.
std::vector<u8> MakeTestStream(u32 seed, size_t count, size_t minPayload, size_t maxPayload,
                               const std::vector<u32>& types, u32 endType);

bool WriteFile(const std::string& path, const std::vector<u8>& bytes);

}  // namespace chunkstream

namespace chunkstream {
// A resource file image holding each stream as one stored resource, written
// by the resource writer (the resource module must be started).
std::vector<u8> MakeResourceFile(const char* name, const std::vector<std::vector<u8>>& streams, u16 align);
}  // namespace chunkstream
