// Resource-file writer and lister over the engine's hash functions and codecs.
#include "resfile/resfile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Source/Common/GCmp/gcmp.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/res_local.h"
#include "cli/cli.h"
#include "gcmp/gcmptool.h"
#include "platform/byteorder.h"

namespace resfile {
namespace {

// Bytes needed to reach the next multiple of align: Pad(40, 32) is 24 and Pad(64, 32) is 0. An
// alignment of 0 means no padding and must be tested first, or the remainder would divide by zero.
u32 Pad(u32 size, u32 align) { return align && size % align ? align - size % align : 0; }

// Appends a big-endian value. The position is kept as an index and data() is read after the
// resize, because growing the vector can move its storage.
void Put32(std::vector<u8>& v, u32 x) {
  size_t at = v.size();
  v.resize(at + 4);
  plat::put_be32(v.data() + at, x);
}
void Put16(std::vector<u8>& v, u16 x) {
  size_t at = v.size();
  v.resize(at + 2);
  plat::put_be16(v.data() + at, x);
}
// Appends zeros until the length counted from start is a multiple of align.
void PadTo(std::vector<u8>& v, size_t start, u32 align) { v.resize(v.size() + Pad(u32(v.size() - start), align), 0); }

}  // namespace

// Works in two stages. The first compresses the entries, hashes the labels and lays out the data,
// which fixes every offset. The second writes the blocks in the sequence of opt.Order. Offsets
// count from the start of the data block, so the sequence can change without touching them.
bool Build(const std::vector<Entry>& entries, const Options& opt, std::vector<u8>& out, std::string* error) {
  gcmptool::SetUp();
  const u32 n = u32(entries.size());
  // Stored bytes and types.
  std::vector<std::vector<u8>> stored(n);
  std::vector<u32> types(n, 0);
  for (u32 i = 0; i < n; ++i) {
    const Entry& e = entries[i];
    stored[i] = e.Data;
    // Without a "COMP" block a reader couldn't tell that an entry is compressed, so everything
    // stays raw when Compress is off. Empty entries are never given to a codec.
    if (e.Codec && opt.Compress && !e.Data.empty()) {
      std::vector<u8> packed;
      if (!gcmptool::Compress(u32(e.Codec), e.Data, packed)) {
        if (error) *error = "codec " + std::to_string(e.Codec) + " failed on \"" + e.Label + "\"";
        return false;
      }
      // Packed bytes are kept only when strictly smaller. Otherwise the raw copy stays and its
      // type remains 0, whatever codec the entry asked for.
      if (packed.size() < e.Data.size()) {
        stored[i] = std::move(packed);
        types[i] = u32(e.Codec);
      }
    }
  }
  // Hash values.
  std::vector<u32> hashes(n, 0);
  u32 radix = 0;
  if (opt.HashType > 2) {
    if (error) *error = "hash type " + std::to_string(opt.HashType) + " is unknown (0, 1 or 2)";
    return false;
  }
  if (opt.HashType) {
    std::vector<const char*> labels(n);
    // These pointers borrow the label strings from entries, which outlive the call.
    for (u32 i = 0; i < n; ++i) labels[i] = entries[i].Label.c_str();
    void* info = nullptr;
    u32 infoLen = 0;
    // The hash builder can hand back an info block whether it succeeds or fails, so it is freed on
    // both paths. On success its first four bytes are the radix.
    if (!ProcBuildHashTable(opt.HashType, n, labels.data(), hashes.data(), &info, &infoLen)) {
      if (info) MemFree(info);
      if (error) *error = "the labels' hashes collide";
      return false;
    }
    if (info) {
      radix = plat::be32(info);
      MemFree(info);
    }
  }
  const u32 align = opt.Align;
  // Data block: resources from the header rounded up to the alignment.
  std::vector<u8> data;
  std::vector<u32> offsets(n);
  // The 8-byte block header is padded as well, so with an alignment of 32 the first entry starts
  // at offset 32, and with 0 at offset 8.
  data.resize(8 + Pad(8, align), 0);
  for (u32 i = 0; i < n; ++i) {
    // With an alignment of 32, raw entries of 300 and 100 bytes get offsets 32 and 352, because
    // the first is padded to 320. The block then ends at 480.
    offsets[i] = u32(data.size());
    data.insert(data.end(), stored[i].begin(), stored[i].end());
    // An empty entry still takes one whole alignment unit, so the entry after it gets a different
    // offset unless the alignment is 0.
    data.resize(data.size() + (stored[i].empty() ? align : Pad(u32(stored[i].size()), align)), 0);
  }
  std::memcpy(data.data(), "DATA", 4);
  // The size covers header and padding and can be set only now that the last entry is in.
  plat::put_be32(data.data() + 4, u32(data.size()));

  // Returns one complete block for a name from opt.Order. The first four characters are the id,
  // except that "HSH" becomes the id of the chosen hash type. An id not handled below gives a bare
  // header padded to the alignment.
  auto block = [&](const std::string& name) {
    std::vector<u8> b;
    std::string id = name.substr(0, 4);
    if (id == "HSH") id = opt.HashType == 1 ? "HSH1" : "HSH2";
    const bool decoy = name.size() > 4 && name.back() == '+';
    if (id == "DATA") {
      if (!decoy) return data;
      std::vector<u8> d = data;
      // The id and size stay valid, so a reader can step over the copy while its contents are
      // useless.
      std::fill(d.begin() + 8, d.end(), 0xEE);
      return d;
    }
    b.resize(8);
    std::memcpy(b.data(), id.data(), 4);
    if (id == "DIR1") {
      for (u32 i = 0; i < n; ++i) {
        Put32(b, offsets[i]);
        Put32(b, u32(stored[i].size()));
      }
    } else if (id == "COMP") {
      for (u32 i = 0; i < n; ++i) {
        Put32(b, types[i]);
        Put32(b, u32(entries[i].Data.size()));
      }
    } else if (id == "HSH1" || id == "HSH2") {
      Put32(b, opt.HashType);
      // The second word is the size of the extra hash information and the third the bytes per
      // hash. HSH1 stores a 4-byte radix and 4-byte hashes, HSH2 no radix and 2-byte hashes. With
      // three entries, HSH2 takes 8 + 12 + 6 = 26 bytes, padded to 32.
      Put32(b, opt.HashType == 1 ? 4 : 0);
      Put32(b, opt.HashType == 1 ? 4 : 2);
      if (opt.HashType == 1) Put32(b, radix);
      for (u32 i = 0; i < n; ++i) {
        if (opt.HashType == 1) Put32(b, hashes[i]);
        else Put16(b, u16(hashes[i]));
      }
    }
    if (decoy) std::fill(b.begin() + 8, b.end(), 0xEE);
    PadTo(b, 0, align);
    // Written after the padding, since a block's size is also the distance to the next block.
    plat::put_be32(b.data() + 4, u32(b.size()));
    return b;
  };

  out.clear();
  out.resize(8);
  std::memcpy(out.data(), "TERF", 4);
  out.push_back(1);
  out.push_back(0);
  out.push_back(1);  // big-endian fields
  out.push_back(6);
  Put16(out, align);
  Put16(out, u16(n));
  PadTo(out, 0, align);
  plat::put_be32(out.data() + 4, u32(out.size()));
  for (const std::string& name : opt.Order) {
    // rfind with position 0 tests for a prefix, so a filled copy such as "COMP+" is dropped
    // together with the real block.
    if (name.rfind("COMP", 0) == 0 && !opt.Compress) continue;
    if (name.rfind("HSH", 0) == 0 && !opt.HashType) continue;
    std::vector<u8> b = block(name);
    // Directory offsets are measured from the data block, wherever it lies.
    out.insert(out.end(), b.begin(), b.end());
  }
  return true;
}

namespace {
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}
}  // namespace

// Lists through the engine's own reader of files held in memory, so the tool
// reads exactly the files the engine reads.
bool List(const std::vector<u8>& img, Listing& out, std::string* error) {
  // Cleared first, so no entries of an earlier listing remain when this one fails.
  out = Listing{};
  if (img.size() > 0xFFFFFFF0u) return Fail(error, "file too large");
  gcmptool::SetUp();
  ResFileT f;
  std::memset(&f, 0, sizeof f);
  f.FileID = -1;
  f.Load.Type = 2;  // held in main memory
  // A non-zero result means failure. The engine takes a 32-bit size, which is why larger images
  // are turned away above.
  if (_ResInitRamResourceFile(&f, const_cast<u8*>(img.data()), u32(img.size()), MEM_HEAP_MAIN))
    return Fail(error, "not a resource file the engine reads");
  out.Align = f.FileInfo.Align;
  u32 bpv = 0;
  if (f.pHash) {
    out.HashType = plat::be32(f.pHash);
    bpv = plat::be32(f.pHash + 8);
    // The radix is read only if the block says it holds at least four bytes of extra information.
    // For HSH2, or with no hash block, Radix stays 0.
    if (plat::be32(f.pHash + 4) >= 4) out.Radix = plat::be32(f.pHashInfo);
  }
  for (u32 i = 0; i < f.FileInfo.NumResources; ++i) {
    ResDirInfo_t d;
    _ResGetDirInfo(&f, i, &d);
    Listed e{};
    // Three entries at the default settings give four blocks of 32 bytes before the data, so
    // DataOffset is 128 and the first entry, at 32 within the block, is listed at 160.
    e.Offset = f.FileInfo.DataOffset + d.Offset;  // absolute in the listing
    e.Stored = d.StoredSize;
    e.Full = d.FullSize;
    e.Codec = d.CompressType;
    if (f.pHashData) {
      const u8* v = f.pHashData + bpv * i;
      // Hashes are four, two or, for other widths, one byte wide.
      e.Hash = bpv == 4 ? plat::be32(v) : bpv == 2 ? plat::be16(v) : v[0];
    }
    out.Entries.push_back(e);
  }
  // The listing holds copies of the numbers, so the tables can go once the loop has finished.
  _ResFreeTables(&f);
  return true;
}

// Finds the entry through List, so its offset is already absolute and can index the image
// directly.
bool Extract(const std::vector<u8>& image, u32 index, std::vector<u8>& out, std::string* error) {
  Listing l;
  if (!List(image, l, error)) return false;
  if (index >= l.Entries.size()) return Fail(error, "no such entry");
  const Listed& e = l.Entries[index];
  std::vector<u8> stored(image.begin() + e.Offset, image.begin() + e.Offset + e.Stored);
  if (!e.Codec) {
    out = stored;
    return true;
  }
  gcmptool::SetUp();
  // The unpacked length must equal the listed full size, otherwise the entry is refused even if
  // the codec reports success.
  if (!gcmptool::Decompress(e.Codec, stored, out, e.Full) || out.size() != e.Full) return Fail(error, "decompression failed");
  return true;
}

bool ReadFile(const std::string& path, std::vector<u8>& out) {
  // A folder opens as a stream but throws on the first read.
  std::string error;
  return cli::ReadFile(path, &out, &error);
}

// If the file can't be opened the stream is already in a failed state, write does nothing and the
// result is false.
bool WriteFile(const std::string& path, const std::vector<u8>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(f);
}

// Writes two groups of files with one running number: five intact files that vary codec, hash
// type, alignment and block order, then three with a patched full size.
bool WriteSeeds(const std::string& Dir) {
  std::string dir = Dir + "/fuzz_resfile";
  std::filesystem::create_directories(dir);
  struct Seed {
    int codec;
    u32 hash;
    u16 align;
    std::vector<std::string> order;
  };
  const Seed seeds[] = {
      {0, 2, 32, {"DIR1", "COMP", "HSH", "DATA"}}, {1, 1, 0, {"DIR1", "COMP", "HSH", "DATA"}},
      {2, 0, 16, {"COMP", "HSH", "DIR1", "DATA"}}, {3, 2, 32, {"DATA", "DIR1", "COMP", "HSH"}},
      {5, 1, 32, {"DIR1", "COMP", "HSH", "DATA"}},
  };
  int k = 0;
  for (const Seed& s : seeds) {
    std::vector<Entry> entries = {
        {"first", gcmptool::Sample(0, 300, 1), s.codec},
        {"second", gcmptool::Sample(1, 100, 2), s.codec},
        {"empty", {}, 0},
    };
    Options o;
    o.HashType = s.hash;
    o.Align = s.align;
    o.Order = s.order;
    std::vector<u8> img;
    if (!Build(entries, o, img) || !WriteFile(dir + "/seed_" + std::to_string(k++), img)) return false;
  }
  // Damaged full sizes of a compressed resource that wrapped a 32-bit sum
  // round to a small block: the writer's file with the size patched.
  const struct {
    int codec;
    u32 index;
    u32 full;
  } damaged[] = {{5, 0, 0xFFFFFFFFu}, {5, 1, 0xFFFFFFF8u}, {2, 1, 0xFFFFFFE1u}};
  for (const auto& d : damaged) {
    std::vector<Entry> entries = {
        {"text", gcmptool::Sample(0, 2000, 3), d.codec},
        {"records", gcmptool::Sample(1, 1000, 4), d.codec},
    };
    std::vector<u8> img;
    if (!Build(entries, Options{}, img)) return false;
    // The "COMP" block follows "TERF" and "DIR1" in the default order.
    const u32 comp = plat::be32(img.data() + 4) + plat::be32(img.data() + plat::be32(img.data() + 4) + 4);
    if (plat::be32(img.data() + comp) != RES_ID_COMP) return false;
    // After the 8-byte header each entry has a type and a full size of four bytes each, so entry 1
    // has its full size at 64 + 8 + 8 + 4 = 84.
    plat::put_be32(img.data() + comp + 8 + 8 * d.index + 4, d.full);
    if (!WriteFile(dir + "/seed_" + std::to_string(k++), img)) return false;
  }
  return true;
}

}  // namespace resfile
