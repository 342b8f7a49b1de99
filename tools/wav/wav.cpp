// WAV reader and writer.
#include "wav/wav.h"

#include <cstring>

#include "cli/cli.h"
#include "platform/axsink.h"
#include "platform/byteorder.h"

namespace wav {

// Turns a WAV image into interleaved s16 samples and back. ReadFile loads the bytes through cli
// and hands them to Parse, which walks the RIFF chunks from byte 12, takes the format from "fmt "
// and returns at the first "data" chunk, so later chunks go unread. Write goes the other way: a
// 44-byte header, then the samples as little-endian words.
bool Parse(const std::vector<u8>& b, Audio* out, std::string* error) {
  *out = Audio{};
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    *error = "not a RIFF/WAVE file";
    return false;
  }
  bool haveFmt = false;
  u64 at = 12;
  while (at + 8 <= b.size()) {
    const u8* chunk = b.data() + at;
    const u32 size = plat::le32(chunk + 4);
    const u64 body = at + 8;
    // The loop test keeps body at or below b.size(), so this subtraction cannot wrap.
    if (size > b.size() - body) {
      *error = "chunk \"" + std::string(reinterpret_cast<const char*>(chunk), 4) + "\" runs past the end of the file";
      return false;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) {
        *error = "format chunk too short";
        return false;
      }
      const u8* f = b.data() + body;
      u16 tag = plat::le16(f);
      if (tag == 0xFFFE && size >= 40) tag = plat::le16(f + 24);  // extensible: the sub-format
      out->channels = plat::le16(f + 2);
      out->sampleRate = plat::le32(f + 4);
      const u16 bits = plat::le16(f + 14);
      if (tag != 1 || bits != 16) {
        *error = "only 16-bit integer PCM is read (format " + std::to_string(tag) + ", " + std::to_string(bits) +
                 " bits)";
        return false;
      }
      if (out->channels == 0 || out->channels > 8 || out->sampleRate == 0) {
        *error = "bad channel count or sample rate";
        return false;
      }
      haveFmt = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFmt) {
        *error = "data before the format chunk";
        return false;
      }
      const u32 frameBytes = out->channels * 2;
      // The format check leaves 1 to 8 channels, so frameBytes is never zero. A partial last frame
      // is dropped: 10 bytes of stereo give 10 / 4 = 2 frames, or 4 samples.
      const u32 n = size / frameBytes * out->channels;
      out->samples.resize(n);
      for (u32 i = 0; i < n; ++i) out->samples[i] = s16(plat::le16(b.data() + body + u64(i) * 2));
      return true;
    }
    // Chunks are padded to an even length and size leaves out the pad byte: a 5-byte chunk moves
    // on by 6.
    at = body + size + (size & 1);
  }
  *error = haveFmt ? "no data chunk" : "no format chunk";
  return false;
}

bool ReadFile(const std::string& path, Audio* out, std::string* error) {
  std::vector<u8> bytes;
  if (!cli::ReadFile(path, &bytes, error)) return false;
  if (!Parse(bytes, out, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

std::vector<u8> Write(const Audio& a) {
  const u32 data = u32(a.samples.size() * 2);
  std::vector<u8> out(44 + size_t(data));
  PlatWavHeader(a.channels, a.sampleRate, data, out.data());
  for (size_t i = 0; i < a.samples.size(); ++i) plat::put_le16(out.data() + 44 + i * 2, u16(a.samples[i]));
  return out;
}

}  // namespace wav
