// Sound stream writer: codes each channel with sndenc and cuts it into data
// chunks whose packets the library's decoders take one after another.
#include "sndstream/sndstream.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "chunkstream/chunkstream.h"
#include "cli/cli.h"
#include "platform/byteorder.h"
#include "sndenc/sndenc.h"

namespace sndstream {
namespace {

// Writes the tag, a length and the bytes. Lengths up to 254 take one byte; from 255 on, 0xFF
// announces a four-byte big-endian length, so 300 bytes are written as FF 00 00 01 2C. A length of
// exactly 255 needs the long form, because its single byte would be the marker.
void Tag(std::vector<u8>& p, u8 tag, const std::vector<u8>& data) {
  p.push_back(tag);
  if (data.size() < 255) {
    p.push_back(u8(data.size()));
  } else {
    p.push_back(0xFF);
    for (s32 s = 24; s >= 0; s -= 8) p.push_back(u8(data.size() >> s));
  }
  p.insert(p.end(), data.begin(), data.end());
}

// Stores v big-endian in the fewest bytes, one to four, that keep its sign. 24000 becomes 5D C0,
// but 48000 passes 32767 and takes three bytes, 00 BB 80, since BB 80 alone would be a negative
// 16-bit number. Only the low 32 bits of a larger value survive.
void Num(std::vector<u8>& p, u8 tag, s64 v) {
  const u32 n = v >= -128 && v <= 127 ? 1 : v >= -32768 && v <= 32767 ? 2 : v >= -8388608 && v <= 8388607 ? 3 : 4;
  std::vector<u8> d(n);
  for (u32 i = 0; i < n; ++i) d[i] = u8(u64(v) >> (8 * (n - 1 - i)));
  Tag(p, tag, d);
}

constexpr u8 kStretchTags[6] = {152, 153, 154, 155, 164, 165};

u32 DefaultFrames(u8 rep) {
  switch (rep) {
    case 10: return 28 * 80;  // whole blocks
    case 4:
    case 22: return 432 * 4;  // whole codec frames
    default: return 2048;
  }
}

}  // namespace

// The size check counts the 8-byte chunk header, so the largest payload is 16777207 bytes. The
// other chunk builders and Encode all end here, so each can throw. Four characters of type are
// read, with no need for a terminator.
std::vector<u8> Chunk(const char type[4], const std::vector<u8>& payload) {
  // The reader takes 24 bits of a chunk's size.
  if (payload.size() + 8 >= 0x1000000)
    throw std::runtime_error(std::string(type, 4) + " chunk of " + std::to_string(payload.size()) +
                             " bytes is too large (a chunk stays below 16 MiB)");
  chunkstream::Writer w;
  // The first letter goes into the lowest byte: "SCHl" becomes 0x6C484353.
  w.Add(u32(u8(type[0])) | u32(u8(type[1])) << 8 | u32(u8(type[2])) << 16 | u32(u8(type[3])) << 24, payload);
  return w.Bytes();
}

std::vector<u8> HeaderChunk(const Spec& s, u8 channels, u32 frames) {
  std::vector<u8> p;
  if (s.generic) {
    p = {'G', 'S', 'T', 'R', 0, 0, 0, 0};
    Num(p, 130, channels);
    Num(p, 132, s.rate);
    Num(p, 133, frames);
    Num(p, 160, s.rep);
  } else {
    p = {'P', 'T', 0, 0};
    Num(p, 128, s.platformver);
    Num(p, 130, channels);
    Num(p, 132, s.rate);
    Num(p, 133, frames);
    Num(p, 160, s.rep);
    Num(p, 140, s.render);
    // The index picks the tag, so an empty entry is skipped without moving later channels to
    // another tag. Entries past the sixth have no tag and are dropped.
    for (size_t k = 0; k < s.stretch.size() && k < 6; ++k)
      if (!s.stretch[k].empty()) Tag(p, kStretchTags[k], s.stretch[k]);
    for (const std::vector<u8>& u : s.userdata) Tag(p, 20, u);
  }
  p.push_back(0xFF);
  return Chunk("SCHl", p);
}

// Offsets count from the end of the offset table, not from the start of the payload: channels of
// 100 and 60 bytes get 0 and 100. Zero padding rounds the payload up to a multiple of four.
std::vector<u8> DataChunk(u32 frames, const std::vector<std::vector<u8>>& channels) {
  std::vector<u8> p(4 + 4 * channels.size());
  plat::put_be32(&p[0], frames);
  u32 offset = 0;
  for (size_t c = 0; c < channels.size(); ++c) {
    plat::put_be32(&p[4 + 4 * c], offset);
    offset += u32(channels[c].size());
  }
  for (const std::vector<u8>& d : channels) p.insert(p.end(), d.begin(), d.end());
  while (p.size() % 4) p.push_back(0);
  return Chunk("SCDl", p);
}

std::vector<u8> EndChunk() { return Chunk("SCEl", {}); }

// The length is taken from the first channel alone, so the others must be at least as long. With
// no channels or no samples the result is just a header and an end chunk.
std::vector<u8> Encode(const std::vector<std::vector<s16>>& channels, const Spec& spec) {
  const u8 n = u8(channels.size());
  const u32 total = n ? u32(channels[0].size()) : 0;
  Spec head = spec;
  if (head.stretch.empty() && head.stretchHalf)
    for (const std::vector<s16>& c : channels) head.stretch.push_back(sndenc::MakeTimeStretch(c, head.stretchHalf));
  std::vector<u8> out = HeaderChunk(head, n, total);
  const u32 per = spec.framesPerChunk ? spec.framesPerChunk : DefaultFrames(spec.rep);
  // A generic header carries no version, so its packets are coded as version 3 whatever
  // platformver says.
  const u8 version = spec.generic ? 3 : spec.platformver;
  // Per channel coding state that runs across chunks.
  std::vector<sndenc::XaOptions> xa(n);
  std::vector<std::vector<sndenc::QvFrame>> qv(n);
  sndenc::QvHeader qh;
  qh.halfrate = spec.rep == 4 ? 1 : 0;
  qh.gainbase = 1;
  qh.gainratio = 63;
  if (spec.rep == 4 || spec.rep == 22)
    for (u8 c = 0; c < n; ++c) qv[c] = sndenc::QvAnalyse(channels[c], qh);
  for (u32 at = 0; at < total; at += per) {
    const u32 frames = total - at < per ? total - at : per;
    std::vector<std::vector<u8>> coded(n);
    for (u8 c = 0; c < n; ++c) {
      const s16* pcm = channels[c].data() + at;
      std::vector<u8>& d = coded[c];
      if (spec.rep == 10) {
        // Up to version 2 a channel's packet opens with two values of its coding state, high byte
        // first. They are taken before EncodeXa runs, as it receives that state by pointer.
        if (version <= 2) {
          for (f32 y : {xa[c].y1, xa[c].y2}) {
            // Clamping comes before the cast, which would otherwise turn 32768 into -32768.
            const s16 v = s16(std::lround(y < -32768 ? -32768 : y > 32767 ? 32767 : y));
            d.push_back(u8(u16(v) >> 8));
            d.push_back(u8(v));
          }
        }
        const std::vector<u8> b = sndenc::EncodeXa(pcm, frames, &xa[c]);
        d.insert(d.end(), b.begin(), b.end());
      } else if (spec.rep == 4 || spec.rep == 22) {
        // Rounding up keeps a partial last frame: at 1728 with 1000 frames gives first 4 and last
        // 7, so codec frames 4 to 6. framesPerChunk has to be a multiple of 432 here, or a frame
        // crossing a chunk border lands in both chunks.
        const size_t first = at / 432, last = (at + frames + 431) / 432;
        const std::vector<sndenc::QvFrame> part(qv[c].begin() + long(first), qv[c].begin() + long(last));
        d.push_back(0);  // the packet's first byte is not coded data
        const std::vector<u8> b = sndenc::QvWrite(qh, part, version > 2 ? 1 : 0, at == 0);
        d.insert(d.end(), b.begin(), b.end());
      } else {
        for (u32 i = 0; i < frames; ++i) {
          d.push_back(u8(u16(pcm[i]) >> 8));
          d.push_back(u8(pcm[i]));
        }
      }
    }
    const std::vector<u8> chunk = DataChunk(frames, coded);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  const std::vector<u8> end = EndChunk();
  out.insert(out.end(), end.begin(), end.end());
  return out;
}

// Stops at the first folder or file that fails; seeds written before that stay on disk.
bool WriteSeeds(const std::string& dir, std::string* error) {
  const std::string at = dir + "/fuzz_sndstream";
  if (!cli::MakeFolders(at, error)) return false;
  std::vector<s16> tone(3000);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = s16(std::lround(6000 * std::sin(i * 0.07)));
  struct Seed {
    const char* name;
    u8 rep, ver;
    bool generic;
    u8 channels;
  };
  for (const Seed& s : {Seed{"xa_generic", 10, 3, true, 2}, Seed{"xa_v2", 10, 2, false, 1},
                        Seed{"pcm", 7, 3, false, 1}, Seed{"speech_half", 4, 3, false, 1},
                        Seed{"speech_full", 22, 0, false, 1}}) {
    Spec spec;
    spec.rep = s.rep;
    spec.platformver = s.ver;
    spec.generic = s.generic;
    // Whole blocks of 28 and whole codec frames of 432 for the coded types. All three sizes cut
    // the 3000-sample tone into several chunks with a short last one, such as five of 560 and one
    // of 200.
    spec.framesPerChunk = s.rep == 10 ? 560 : s.rep == 7 ? 700 : 864;
    const std::vector<std::vector<s16>> ch(s.channels, tone);
    if (!cli::WriteFile(at + "/" + s.name, Encode(ch, spec), error)) return false;
  }
  // The codings' own targets: their parameter bytes, then the coded data.
  std::vector<u8> xa = {0x0B, 0xB8, 0x02, 0x40, 0x02, 0x4F};
  const std::vector<u8> xad = sndenc::EncodeXaLoop(tone, 600, 2399, 2, 900.0f).data;
  xa.insert(xa.end(), xad.begin(), xad.end());
  std::vector<u8> qv = {0x0B, 0xB8, 0x03, 0x20};
  const std::vector<u8> qvd = sndenc::EncodeBlockSpeech(tone, false, 1);
  qv.insert(qv.end(), qvd.begin(), qvd.end());
  std::vector<u8> ts = {0x90};
  const std::vector<u8> tsd = sndenc::MakeTimeStretch(tone, 128);
  ts.insert(ts.end(), tsd.begin(), tsd.end());
  for (const auto& [name, bytes] : {std::pair<const char*, const std::vector<u8>*>{"fuzz_xadec", &xa},
                                    {"fuzz_blockspeech", &qv}, {"fuzz_timestretch", &ts}}) {
    if (!cli::MakeFolders(dir + "/" + name, error)) return false;
    if (!cli::WriteFile(dir + "/" + name + "/tone", *bytes, error)) return false;
  }
  return true;
}

}  // namespace sndstream
