// Quick-load index writer.
#include "qkl/qkl.h"

#include <algorithm>
#include <cstring>

#include "platform/byteorder.h"

namespace qkl {
namespace {

constexpr u32 kTERF = 0x54455246u, kDIR1 = 0x44495231u, kDATA = 0x44415441u;

struct Layout {
  u32 n = 0;
  size_t dir = 0;   // first DIR1 payload
  size_t data = 0;  // first DATA block
  u32 dataLen = 0;
  bool ok = false;
};

// Walks the blocks from offset 0, where each starts with a 4-byte id and a 4-byte length. The
// result is usable only when ok is set, which needs a DIR1 block before the first DATA block. The
// three readers below all start here and rely on the bounds checked in this walk.
Layout Parse(const std::vector<u8>& img) {
  Layout l;
  if (img.size() < 16 || plat::be32(img.data()) != kTERF) return l;
  l.n = plat::be16(img.data() + 14);
  size_t p = 0;
  bool haveDir = false;
  while (p + 8 <= img.size()) {
    u32 id = plat::be32(&img[p]);
    u32 len = plat::be32(&img[p + 4]);
    // The length counts its own 8-byte header, so a smaller one is malformed. A length of 0 would
    // also leave p in place and loop forever.
    if (len < 8) return l;
    if (id == kDIR1 && !haveDir) {
      // The directory holds 8 bytes per resource, so a count of 3 needs 24 bytes after the block
      // header. ResourceBytes indexes the directory without a further check because of this test.
      if (p + 8 + size_t(l.n) * 8 > img.size()) return l;
      l.dir = p + 8;
      haveDir = true;
    } else if (id == kDATA) {
      l.data = p;
      l.dataLen = len;
      l.ok = haveDir && p + len <= img.size();
      return l;
    }
    p += len;
  }
  return l;
}

}  // namespace

bool HeaderBlocks(const std::vector<u8>& image, std::vector<u8>* out) {
  Layout l = Parse(image);
  if (!l.ok) return false;
  // Stops right after the 8-byte DATA header. Parse has made sure that the block is at least that
  // long and lies inside the image.
  out->assign(image.begin(), image.begin() + ptrdiff_t(l.data + 8));
  return true;
}

bool ResourceBytes(const std::vector<u8>& image, u32 index, std::vector<u8>* out) {
  Layout l = Parse(image);
  if (!l.ok || index >= l.n) return false;
  // A stored offset counts from the start of the DATA block, header included, so offset 8 is the
  // first byte after the header.
  u32 off = plat::be32(&image[l.dir + index * 8]);
  u32 len = plat::be32(&image[l.dir + index * 8 + 4]);
  if (size_t(off) + len > l.dataLen) return false;
  out->assign(image.begin() + ptrdiff_t(l.data + off), image.begin() + ptrdiff_t(l.data + off + len));
  return true;
}

bool DataBlock(const std::vector<u8>& image, std::vector<u8>* out) {
  Layout l = Parse(image);
  if (!l.ok) return false;
  out->assign(image.begin() + ptrdiff_t(l.data), image.begin() + ptrdiff_t(l.data + l.dataLen));
  return true;
}

bool Writer::AddFile(const std::string& name, std::vector<u8> image) {
  // The name list keeps each name zero-terminated in 48 bytes; a cut name
  // would never be found by the one the game opens.
  if (name.empty() || name.size() >= kNameSize || name.find('\0') != std::string::npos) return false;
  auto it = std::lower_bound(m_files.begin(), m_files.end(), name,
                             [](const auto& a, const std::string& b) { return a.first < b; });
  // A repeated name swaps the image in place, so no file index moves. Bytes that earlier AddAt
  // calls copied into m_data stay as they were.
  if (it != m_files.end() && it->first == name) it->second = std::move(image);
  else m_files.insert(it, {name, std::move(image)});
  return true;
}

bool Writer::Bytes(const Item& item, std::vector<u8>* out, u16* fileIndex) const {
  auto it = std::find_if(m_files.begin(), m_files.end(), [&](const auto& f) { return f.first == item.file; });
  if (it == m_files.end()) return false;
  *fileIndex = u16(it - m_files.begin());
  switch (item.type) {
    case 0: return HeaderBlocks(it->second, out);
    case 1: return ResourceBytes(it->second, item.resIndex, out);
    case 2: return DataBlock(it->second, out);
    default: return false;
  }
}

bool Writer::AddAt(const Item& item, u32 dataOffset) {
  // An offset equal to the current size appends directly. With 100 bytes stored and an offset of
  // 256, 156 zeros are added and the item starts at 256.
  if (dataOffset < m_data.size()) return false;
  std::vector<u8> bytes;
  u16 fi = 0;
  // Fetched before m_data grows, so a refused item leaves the writer unchanged. The index in fi is
  // not kept, because a later AddFile can shift it.
  if (!Bytes(item, &bytes, &fi)) return false;
  m_data.resize(dataOffset, 0);
  u32 res = item.type == 0 ? 0u : item.type == 2 ? 0xFFFFFFFFu : item.resIndex;
  // The file index is resolved at Build time, once every file is known.
  m_entries.push_back({u16(item.type), 0, res, dataOffset});
  // Runs parallel to m_entries: Build looks up the name at position i for entry i, so the two must
  // grow together.
  m_pendingNames.push_back(item.file);
  m_data.insert(m_data.end(), bytes.begin(), bytes.end());
  return true;
}

bool Writer::Add(const Item& item) { return AddAt(item, u32(m_data.size())); }

std::vector<u8> Writer::Build() const {
  std::vector<Entry> entries = m_entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    auto it = std::find_if(m_files.begin(), m_files.end(), [&](const auto& f) { return f.first == m_pendingNames[i]; });
    entries[i].file = u16(it - m_files.begin());
  }
  // Only the entries are sorted; the data keeps its reading order. The sort is stable, so repeated
  // copies of one item stay in the order they were added.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.type != b.type) return a.type < b.type;
    if (a.file != b.file) return a.file < b.file;
    return a.res < b.res;
  });
  // Two files and three entries give 12 + 96 = 108 and 12 + 36 = 48 bytes, and with the 12-byte
  // file header an index of 168.
  u32 filsLen = 12 + u32(m_files.size()) * 48;
  u32 dtlsLen = 12 + u32(entries.size()) * 12;
  u32 indexSize = 12 + filsLen + dtlsLen;
  std::vector<u8> out(indexSize, 0);
  std::memcpy(&out[0], "QKLH", 4);
  plat::put_be32(&out[4], 12);
  plat::put_be32(&out[8], indexSize);
  u8* f = &out[12];
  std::memcpy(f, "FILS", 4);
  plat::put_be32(f + 4, filsLen);
  plat::put_be32(f + 8, u32(m_files.size()));
  for (size_t i = 0; i < m_files.size(); ++i)
    std::memcpy(f + 12 + i * 48, m_files[i].first.c_str(), m_files[i].first.size());
  u8* d = f + filsLen;
  std::memcpy(d, "DTLS", 4);
  plat::put_be32(d + 4, dtlsLen);
  plat::put_be32(d + 8, u32(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    u8* e = d + 12 + i * 12;
    plat::put_be16(e, entries[i].type);
    plat::put_be16(e + 2, entries[i].file);
    plat::put_be32(e + 4, entries[i].res);
    // Relative to the data area, not to the file. The area begins at indexSize, which is stored at
    // byte 8.
    plat::put_be32(e + 8, entries[i].offset);
  }
  out.insert(out.end(), m_data.begin(), m_data.end());
  return out;
}

}  // namespace qkl

#include <fstream>

namespace qkl {

bool WriteIndexFile(const std::string& path, const Writer& w) {
  std::vector<u8> bytes = w.Build();
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

}  // namespace qkl
