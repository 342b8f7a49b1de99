// Chunk-stream writer.
#include "chunkstream/chunkstream.h"

#include <algorithm>
#include <fstream>

#include "platform/byteorder.h"

namespace chunkstream {

void Writer::Add(u32 type, const void* payload, size_t size) {
  size_t at = m_bytes.size();
  m_bytes.resize(at + 8 + size);
  plat::put_le32(&m_bytes[at], type);
  // The stored size counts the 8 header bytes, so a 5-byte payload stores 13, and the next chunk
  // follows directly with no padding.
  plat::put_le32(&m_bytes[at + 4], u32(size + 8));
  // The guard lets an end chunk pass a null payload with size 0.
  if (size) std::copy_n(static_cast<const u8*>(payload), size, m_bytes.begin() + ptrdiff_t(at + 8));
  ++m_numChunks;
}

// The size is written unchecked and no payload follows, so Split may stop at this header.
void Writer::AddRawHeader(u32 type, u32 size) {
  size_t at = m_bytes.size();
  m_bytes.resize(at + 8);
  plat::put_le32(&m_bytes[at], type);
  plat::put_le32(&m_bytes[at + 4], size);
  ++m_numChunks;
}

std::vector<Chunk> Split(const std::vector<u8>& bytes, u32 endType) {
  std::vector<Chunk> out;
  size_t p = 0;
  while (p + 8 <= bytes.size()) {
    u32 type = plat::le32(&bytes[p]);
    u32 size = plat::le32(&bytes[p + 4]);
    // A size below 8 must stop the walk: 0 would leave p in place and loop forever.
    if (size < 8 || p + size > bytes.size()) break;
    out.push_back({type, std::vector<u8>(bytes.begin() + ptrdiff_t(p + 8), bytes.begin() + ptrdiff_t(p + size))});
    p += size;
    if (type == endType) break;
  }
  return out;
}

std::vector<u8> MakeTestStream(u32 seed, size_t count, size_t minPayload, size_t maxPayload,
                               const std::vector<u32>& types, u32 endType) {
  Writer w;
  // Seed 0 starts the state at 1; a zero state would yield only zeros from the shifts and xors.
  u32 x = seed * 2654435761u + 1u;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (size_t i = 0; i < count; ++i) {
    // Both bounds are inclusive: 4 and 10 give 4 + next() % 7, so 4 to 10. Equal bounds draw no
    // number.
    size_t n = minPayload + (maxPayload > minPayload ? next() % (maxPayload - minPayload + 1) : 0);
    std::vector<u8> payload(n);
    for (auto& b : payload) b = u8(next());
    // With a nonzero count, types must not be empty, as its size is the divisor.
    w.Add(types[i % types.size()], payload);
  }
  w.Add(endType, nullptr, 0);
  return w.Bytes();
}

bool WriteFile(const std::string& path, const std::vector<u8>& bytes) {
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

}  // namespace chunkstream

#include "Source/Common/Resource/res.h"

namespace chunkstream {

std::vector<u8> MakeResourceFile(const char* name, const std::vector<std::vector<u8>>& streams, u16 align) {
  // One 100-byte stream at align 32 reserves 4096 + 100 + 32 + 64 = 4292 bytes; the result keeps
  // that full length, unused tail included.
  size_t total = 4096;
  for (auto& s : streams) total += s.size() + align + 64;
  std::vector<u8> buf(total);
  ResFileT* f = ResCreateInBuffer(name, buf.data(), u32(buf.size()), u16(streams.size()), align, 0, 0);
  if (!f) return {};
  for (auto& s : streams)
    if (!ResWriteResource(f, nullptr, s.data(), u32(s.size()), 0)) {
      ResClose(f);
      return {};
    }
  if (ResClose(f) != 0) return {};
  return buf;
}

}  // namespace chunkstream
