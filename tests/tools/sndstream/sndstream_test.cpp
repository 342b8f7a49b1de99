// The stream writer: chunk layout, headers the library reads back, and the
// split of each coding into packets the decoders take one after another.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "Source/Common/sndlib/sndlib.h"
#include "platform/byteorder.h"
#include "sndenc/sndenc.h"
#include "sndstream/sndstream.h"

namespace {

struct Chunk {
  std::string type;
  const u8* body;
  u32 size;
};

std::vector<Chunk> Walk(const std::vector<u8>& s) {
  std::vector<Chunk> out;
  for (size_t at = 0; at + 8 <= s.size();) {
    const u32 size = plat::le32(&s[at + 4]);
    EXPECT_GE(size, 8u);
    EXPECT_LE(at + size, s.size());
    out.push_back({std::string(s.begin() + long(at), s.begin() + long(at) + 4), &s[at], size});
    at += size;
  }
  return out;
}

std::vector<s16> Tone(u32 n) {
  std::vector<s16> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = s16(std::lround(5000 * std::sin(i * 0.05)));
  return v;
}

TEST(SndStreamTool, RequestsAreHeaderDataEnd) {
  struct Case {
    u8 rep;
    u32 per;
    u32 bytesPerChunk;  // per channel, for a full chunk
  };
  for (const Case& c : {Case{7, 1000, 2000}, Case{10, 560, 300}}) {
    SCOPED_TRACE(int(c.rep));
    sndstream::Spec spec;
    spec.rep = c.rep;
    spec.framesPerChunk = c.per;
    spec.rate = 32000;
    const std::vector<u8> s = sndstream::Encode({Tone(2500), Tone(2500)}, spec);
    const std::vector<Chunk> chunks = Walk(s);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "SCHl");
    EXPECT_EQ(chunks.back().type, "SCEl");
    u32 frames = 0;
    for (size_t i = 1; i + 1 < chunks.size(); ++i) {
      const Chunk& d = chunks[i];
      EXPECT_EQ(d.type, "SCDl");
      const u32 f = plat::be32(d.body + 8);
      frames += f;
      EXPECT_EQ(plat::be32(d.body + 12), 0u);
      if (f == c.per) {
        EXPECT_EQ(plat::be32(d.body + 16), c.bytesPerChunk);
      }
    }
    EXPECT_EQ(frames, 2500u);
    SNDSAMPLEFORMAT f;
    SNDSAMPLEATTR a;
    SNDSAMPLEDESC desc;
    u8 generic = 1;
    SNDI_patchtohdr(chunks[0].body + 8, chunks[0].body + 8, &f, &a, &desc, &generic);
    EXPECT_EQ(generic, 0);
    EXPECT_EQ(f.samplerep, c.rep);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(f.samplerate, 32000);
    EXPECT_EQ(desc.totalframes, 2500u);
    EXPECT_EQ(a.rendermode, SND_RENDER_CPU);
  }
}

TEST(SndStreamTool, StretchDataRidesInThePatch) {
  alignas(16) static u8 heap[65536];
  SNDMEMI_init(heap, sizeof heap);
  sndstream::Spec spec;
  spec.rep = 10;
  spec.stretchHalf = 100;
  const std::vector<s16> pcm = Tone(2000);
  const std::vector<u8> s = sndstream::Encode({pcm}, spec);
  const std::vector<Chunk> chunks = Walk(s);
  SNDSAMPLEFORMAT f;
  SNDSAMPLEATTR a;
  SNDSAMPLEDESC desc;
  SNDI_patchtohdr(chunks[0].body + 8, chunks[0].body + 8, &f, &a, &desc, nullptr);
  const std::vector<u8> want = sndenc::MakeTimeStretch(pcm, 100);
  ASSERT_EQ(a.tsdatasize[0], s32(want.size()));
  EXPECT_EQ(std::memcmp(a.ptsdata[0], want.data(), want.size()), 0);
  EXPECT_EQ(want[1], 100);
  EXPECT_EQ(plat::be32(&want[2]), 2000u);
  EXPECT_EQ(want.size(), 6u + 2000 / 200);
  SNDMEMI_free(const_cast<void*>(a.ptsdata[0]));
  SNDMEMI_restore();
}

TEST(SndStreamTool, GenericHeadersNameTheCpuMixer) {
  sndstream::Spec spec;
  spec.generic = true;
  spec.rep = 22;
  const std::vector<u8> s = sndstream::Encode({Tone(900)}, spec);
  const std::vector<Chunk> chunks = Walk(s);
  EXPECT_EQ(std::string(chunks[0].body + 8, chunks[0].body + 12), "GSTR");
  // Block codec packets: a spare byte, then the marker format's first marker.
  EXPECT_EQ(chunks[1].body[16], 0);
  EXPECT_NE(chunks[1].body[17], 0xEE);
}

}  // namespace

TEST(SndStreamTool, AChunkStaysBelowTheReadersSizeLimit) {
  const std::vector<u8> fits(0x1000000 - 9, 0);
  EXPECT_EQ(sndstream::Chunk("SCDl", fits).size(), 0x1000000u - 1);
  const std::vector<u8> over(0x1000000 - 8, 0);
  EXPECT_THROW(sndstream::Chunk("SCDl", over), std::runtime_error);
}

namespace {

// RMS and peak of a song's channels, full scale 32768.
struct Level {
  f64 rms, peak;
};
Level LevelOf(const std::vector<std::vector<s16>>& pcm) {
  f64 sum = 0.0, peak = 0.0;
  size_t n = 0;
  for (const std::vector<s16>& ch : pcm)
    for (s16 v : ch) sum += f64(v) * v, peak = std::max(peak, std::fabs(f64(v))), ++n;
  return {std::sqrt(sum / f64(n)), peak};
}

// Every song is mastered to one loudness: sparse songs and full ones, the
// menus' and the victory lane's, all within 1.5 dB of -21 dBFS, peaks under
// -2.7 dBFS, so the music volumes of the sound settings alone set the level.
TEST(SndStreamTool, SongsAreMasteredToOneLoudness) {
  for (const std::string& name : sndstream::SongNames()) {
    const Level l = LevelOf(sndstream::RenderSong(name, 8.0));
    const f64 db = 20.0 * std::log10(l.rms / 32768.0);
    EXPECT_NEAR(db, -21.1, 1.5) << name;
    EXPECT_LE(l.peak, 24000.0) << name;
    EXPECT_GT(l.peak, 6000.0) << name;
  }
}

}  // namespace
