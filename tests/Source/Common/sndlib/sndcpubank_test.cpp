// Bank timbres coded for the CPU mixer: they play from the bank's resident
// part through the mixer's decoder stages, sample for sample as a direct
// decode of what the writer coded, and a bank whose mixer data leaves the
// resident part is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "Source/Common/sndlib/sndcpu.h"
#include "Source/NGC/sndlib/snddrvmix.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/byteorder.h"
#include "sndbank/sndbank.h"
#include "sndenc/sndenc.h"
#include "sndgen/sndgen.h"
#include "support/sndlib_harness.h"
#include "wav/wav.h"

namespace {

using Bytes = std::vector<u8>;

Bytes Image(const sndbank::Bank& b) {
  Bytes out;
  std::string error;
  EXPECT_TRUE(sndbank::Build(b, &out, &error)) << error;
  return out;
}

// The patch index of a named patch of the mixer's sample bank.
s32 PatchIndex(const sndbank::Bank& b, const std::string& name) {
  for (size_t i = 0; i < b.patches.size(); ++i)
    if (b.patches[i].name == name) return s32(i);
  ADD_FAILURE() << name;
  return 0;
}

// Where tag `tag` of patch `index`'s first timbre keeps its data, and its length.
struct TagAt {
  size_t at = 0;
  u32 length = 0;
};
TagAt FindTag(const Bytes& image, s32 index, u8 tag) {
  const size_t offsetAt = 20 + 4 * size_t(index);
  size_t p = offsetAt + plat::be32(&image[offsetAt]) + 4;
  while (image[p] != 0xFF && image[p] != 0xFE) {
    const u8 t = image[p];
    if (t == 0xFC || t == 0xFD) {
      ++p;
      continue;
    }
    u32 len = image[p + 1];
    p += 2;
    if (len == 0xFF) {
      len = plat::be32(&image[p]);
      p += 4;
    }
    if (t == tag) return {p, len};
    p += len;
  }
  ADD_FAILURE() << "no tag " << u32(tag);
  return {};
}

s32 TagValue(const Bytes& image, const TagAt& t) {
  s32 v = s8(image[t.at]);
  for (u32 i = 1; i < t.length; ++i) v = s32(u32(v) << 8 | image[t.at + i]);
  return v;
}

void SetTag(Bytes& image, const TagAt& t, s64 value) {
  for (u32 i = 0; i < t.length; ++i) image[t.at + i] = u8(u64(value) >> (8 * (t.length - 1 - i)));
}

Snd::CQuorvelBLKDecf* SpeechDecoder(s32 version) {
  Snd::CQuorvelBLKDecf* d = new Snd::CQuorvelBLKDecf();
  Snd::QUORVELFSTATE st = d->GetState();
  st.reset = 1;
  d->SetState(st);
  d->SetCodecVersion(version);
  return d;
}

// n samples of a direct decode of each of the mixer bank's timbres (channel
// k), coded again from the same source with the encoders.
std::vector<f32> Reference(const sndbank::Timbre& t, size_t k, u32 n) {
  const std::vector<s16>& x = t.channels[k];
  const u32 frames = u32(x.size());
  std::vector<f32> out;
  if (t.rep == 7) {  // PCM is the source itself
    for (u32 i = 0; i < n; ++i) out.push_back(i < frames ? f32(x[i]) : 0.0f);
    return out;
  }
  std::vector<f32> block(frames + 64, 0.0f);
  if (t.rep == 10 && t.loopStart < 0) {
    const Bytes d = sndenc::EncodeXa(x);
    Snd::CKivXABLKDecf dec;
    dec.Feed(d.data(), u32(d.size()), s32(frames));
    out.resize(n, 0.0f);
    dec.Decode(out.data(), s32(std::min(n, frames)));
    return out;
  }
  const u32 ls = u32(t.loopStart), le = frames - 1;
  if (t.rep == 10) {
    s32 v = 3;
    for (const auto& [tag, value] : t.settings)
      if (tag == 128) v = value;
    const sndenc::XaLoop l = sndenc::EncodeXaLoop(x, ls, le, v);
    Snd::CKivXABLKDecf dec;
    if (v >= 3) {
      // The data up to the loop start, then the loop data over and over, the
      // history running on.
      dec.Feed(l.data.data(), u32(l.data.size()), s32(ls));
      out.resize(ls);
      dec.Decode(out.data(), s32(ls));
      while (out.size() < n) {
        dec.Feed(l.loopdata.data(), u32(l.loopdata.size()), s32(le - ls + 1));
        dec.Decode(block.data(), s32(le - ls + 1));
        out.insert(out.end(), block.begin(), block.begin() + (le - ls + 1));
      }
    } else {
      // Versions up to 2 replay the loop exactly as first heard.
      dec.Feed(l.data.data(), u32(l.data.size()), s32(le + 1));
      dec.Decode(block.data(), s32(le + 1));
      out.assign(block.begin(), block.begin() + le + 1);
      while (out.size() < n) out.insert(out.end(), block.begin() + ls, block.begin() + le + 1);
    }
    out.resize(n);
    return out;
  }
  // Block speech.
  if (t.loopStart < 0) {
    const Bytes d = sndenc::EncodeBlockSpeech(x, false, 1);
    Snd::CQuorvelBLKDecf* dec = SpeechDecoder(1);
    dec->Feed(d.data(), u32(d.size()), s32(frames));
    out.resize(n, 0.0f);
    dec->Decode(out.data(), s32(std::min(n, frames)));
    delete dec;
    return out;
  }
  const Bytes d = sndenc::EncodeBlockSpeech(x, false, 1);
  const Bytes loop = sndenc::EncodeBlockSpeech(std::vector<s16>(x.begin() + ls, x.end()), false, 1);
  Snd::CQuorvelBLKDecf* dec = SpeechDecoder(1);
  dec->Feed(d.data(), u32(d.size()), s32(ls));
  out.resize(ls);
  dec->Decode(out.data(), s32(ls));
  delete dec;
  while (out.size() < n) {
    dec = SpeechDecoder(1);
    dec->Feed(loop.data(), u32(loop.size()), s32(le - ls + 1));
    dec->Decode(block.data(), s32(le - ls + 1));
    out.insert(out.end(), block.begin(), block.begin() + (le - ls + 1));
    delete dec;
  }
  out.resize(n);
  return out;
}

class SndCpuBank : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sndtest::Up(options_)); }
  void TearDown() override { sndtest::Down(); }
  s32 Add(Bytes& b, s32* h) { return SNDbankadd(h, reinterpret_cast<BANKVER5*>(b.data()), u32(b.size())); }
  s32 Play(s32 bank, s32 patch) {
    SNDPLAYOPTS o = sndtest::DefaultOpts();
    return SNDBANK_play(bank, patch, &o);
  }
  Bytes& Keep(Bytes b) { return kept_.emplace_back(std::move(b)); }
  sndtest::Options options_;
  std::list<Bytes> kept_;
};

TEST_F(SndCpuBank, MixerTimbresDecodeAsTheirDirectDecode) {
  ASSERT_TRUE(SndCpuMixerRunning());
  const sndbank::Bank bank = sndbank::CpuSampleBank();
  Bytes& image = Keep(Image(bank));
  s32 h = -1;
  ASSERT_EQ(Add(image, &h), 8);  // nothing for aux RAM: the caller keeps the whole bank
  constexpr u32 kPull = 5000;    // past the end of every one-shot, around every loop twice
  for (size_t i = 0; i < bank.patches.size(); ++i) {
    const sndbank::Timbre& t = bank.patches[i].layers[0];
    SCOPED_TRACE(bank.patches[i].name);
    SNDSYS_entercritical();
    const s32 handle = Play(h, s32(i));
    ASSERT_GE(handle, 0);
    const CHANPUB& m = *SNDSYS_chanpub(SNDVOICEI_get(handle));
    ASSERT_EQ(m.channels, t.channels.size());
    for (size_t k = 0; k < t.channels.size(); ++k) {
      const s32 v = m.voices[k];
      ASSERT_TRUE(SndCpuVoice(v));
      SNDMIXVOICE& mv = sndmix_cpu.voice[v - SNDSYS_totalvoices() + sndmix_cpu.voices];
      ASSERT_NE(mv.decoder, nullptr);
      std::vector<f32> got(kPull + 160), scratch(160);
      s32 r = 0;
      for (u32 at = 0; at < kPull && r >= 0; at += 160)
        r = mv.decoder->process(mv.decoder, 160, scratch.data(), got.data() + at, s32(k));
      const bool oneshot = t.loopStart < 0;
      if (oneshot) {
        EXPECT_LT(r, 0);  // the end was reported
        got.resize(t.channels[k].size());
      } else {
        got.resize(kPull);
      }
      const std::vector<f32> want = Reference(t, k, u32(got.size()));
      for (size_t j = 0; j < got.size(); ++j) ASSERT_EQ(got[j], want[j]) << "channel " << k << " sample " << j;
    }
    SNDstop(handle);
    SNDSYS_leavecritical();
  }
}

TEST_F(SndCpuBank, MixerTimbresPlayBesideDspTimbresAndEnd) {
  sndtest::Down();
  options_.wav = ::testing::TempDir() + "sndcpubank.wav";
  ASSERT_TRUE(sndtest::Up(options_));
  sndbank::Bank bank = sndbank::CpuSampleBank();
  sndbank::Timbre dsp;
  dsp.channels = {sndgen::Tone(sndgen::Wave::Sine, 500, 32000, 3200, 0.5, 1)};
  bank.patches.push_back({"dsp", false, {dsp}});
  Bytes& image = Keep(Image(bank));
  s32 h = -1;
  ASSERT_EQ(Add(image, &h), 7);  // the DSP timbre's samples go to aux RAM
  SNDSYS_entercritical();
  const s32 xa = Play(h, PatchIndex(bank, "xa"));
  const s32 loop = Play(h, PatchIndex(bank, "xaloop3"));
  const s32 d = Play(h, s32(bank.patches.size() - 1));
  SNDSYS_leavecritical();
  ASSERT_GE(xa, 0);
  ASSERT_GE(loop, 0);
  ASSERT_GE(d, 0);
  EXPECT_FALSE(SndCpuVoice(SNDVOICEI_get(d)));
  EXPECT_TRUE(SndCpuVoice(SNDVOICEI_get(xa)));
  // 2,400 frames at 24 kHz: over within 100 ms; the loop plays on.
  sndtest::RunFrames(40);
  SNDSYS_entercritical();
  EXPECT_TRUE(SNDover(xa));
  EXPECT_FALSE(SNDover(loop));
  EXPECT_GT(SNDPLATFORM_getcurframe(SNDVOICEI_get(loop)), 0);
  SNDSYS_leavecritical();
  ASSERT_EQ(SNDbankremove(h), 0);  // stops the loop
  EXPECT_TRUE(SNDover(loop));
  sndtest::Down();
  wav::Audio out;
  std::string error;
  ASSERT_TRUE(wav::ReadFile(options_.wav, &out, &error)) << error;
  s32 peak = 0;
  for (s16 s : out.samples) peak = std::max(peak, std::abs(s32(s)));
  EXPECT_GT(peak, 1000);
}

TEST_F(SndCpuBank, ABankWhoseMixerDataLeavesTheResidentPartIsRefused) {
  const sndbank::Bank bank = sndbank::CpuSampleBank();
  const Bytes good = Image(bank);
  const u32 resident = plat::be32(&good[8]);
  const s32 pcm = PatchIndex(bank, "pcm"), xa = PatchIndex(bank, "xa"), loop3 = PatchIndex(bank, "xaloop3"),
            loop2 = PatchIndex(bank, "xaloop2"), stereo = PatchIndex(bank, "xastereo"),
            speech = PatchIndex(bank, "speech"), speechloop = PatchIndex(bank, "speechloop");
  struct Case {
    const char* what;
    s32 patch;
    u8 tag;
    s64 value;  // -1: the raw-block mark into the data's first block
  };
  const Case cases[] = {
      {"data at the resident size", pcm, 136, resident},
      {"data in the samples moved to aux RAM", pcm, 136, resident + 64},
      {"PCM frames past the resident part", pcm, 133, 0x7FFF},
      {"XA blocks past the resident part", xa, 136, resident - 20},
      {"XA frames past the resident part", xa, 133, 0x7FFF},
      {"the second channel's data outside", stereo, 137, 0x7FFFFFFF},
      {"loop data outside", loop3, 26, 0x7FFF},
      {"loop end past the frames", loop3, 135, 2400},
      {"a negative loop start", loop3, 134, -48},
      {"no frames", xa, 133, 0},
      {"a raw block before a version-2 loop", loop2, 136, -1},
      {"speech data outside", speech, 136, 0x7FFFFFFF},
      {"speech frames past the resident part", speech, 133, 0x7FFF},
      {"speech data too near the resident end", speech, 136, resident - 40},
      {"speech loop data outside", speechloop, 26, 0x7FFF},
  };
  // The untouched bank registers, and so does one of short samples with
  // early loops (as the fuzz seed has them).
  sndbank::Bank shortBank = bank;
  for (sndbank::Patch& p : shortBank.patches)
    for (sndbank::Timbre& t : p.layers) {
      for (auto& ch : t.channels) ch.resize(300);
      if (t.loopStart >= 0) t.loopStart = 40;
    }
  const Bytes shortImage = Image(shortBank);
  for (const Bytes* image : {&good, &shortImage}) {
    Bytes& b = Keep(*image);
    s32 h = -1;
    ASSERT_EQ(Add(b, &h), 8);
    ASSERT_EQ(SNDbankremove(h), 0);
  }
  for (const Case& c : cases) {
    Bytes& b = Keep(good);
    const TagAt t = FindTag(b, c.patch, c.tag);
    if (c.value == -1) {
      b[TagValue(b, t)] = 0xEE;
    } else {
      SetTag(b, t, c.value);
    }
    EXPECT_EQ(SNDBANKI_validate(b.data(), u32(b.size())), SND_ERR_DEAD) << c.what;
    s32 h = -1;
    EXPECT_EQ(Add(b, &h), SND_ERR_DEAD) << c.what;
  }
}

TEST_F(SndCpuBank, ACopiedResidentPartStillPlays) {
  const sndbank::Bank bank = sndbank::CpuSampleBank();
  Bytes& image = Keep(Image(bank));
  s32 h = -1;
  ASSERT_EQ(Add(image, &h), 8);
  Bytes& copy = Keep(Bytes(SNDbankheadersize(h)));
  ASSERT_EQ(SNDbankheadercopy(copy.data(), h), 0);
  std::fill(image.begin(), image.end(), 0xFC);  // the old block is gone
  const s32 pcm = PatchIndex(bank, "pcm");
  SNDSYS_entercritical();
  const s32 handle = Play(h, pcm);
  ASSERT_GE(handle, 0);
  const s32 v = SNDSYS_chanpub(SNDVOICEI_get(handle))->voices[0];
  SNDMIXVOICE& mv = sndmix_cpu.voice[v - SNDSYS_totalvoices() + sndmix_cpu.voices];
  f32 got[160], scratch[160];
  ASSERT_GT(mv.decoder->process(mv.decoder, 160, scratch, got, 0), 0);
  const std::vector<s16>& x = bank.patches[size_t(pcm)].layers[0].channels[0];
  for (s32 i = 0; i < 160; ++i) ASSERT_EQ(got[i], f32(x[size_t(i)])) << i;
  SNDstop(handle);
  SNDSYS_leavecritical();
}

TEST(SndCpuBankCheck, TheSpeechWalkNeedsExactlyTheCodedBytes) {
  const std::vector<s16> x = sndgen::Tone(sndgen::Wave::Saw, 180, 24000, 2000, 0.5, 4);
  for (const s32 version : {0, 1})
    for (const bool half : {false, true}) {
      SCOPED_TRACE(testing::Message() << "version " << version << " half rate " << half);
      const Bytes d = sndenc::EncodeBlockSpeech(x, half, version);
      const s64 need = Snd::quorvelspan(d.data(), d.size(), x.size(), version == 1);
      ASSERT_GT(need, 0);
      EXPECT_LE(u64(need), d.size());
      EXPECT_GE(u64(need) + 1, d.size());  // at most a trailing marker unread
      EXPECT_LT(Snd::quorvelspan(d.data(), u64(need) - 1, x.size(), version == 1), 0);
      // Fewer samples need fewer bytes.
      EXPECT_LT(Snd::quorvelspan(d.data(), d.size(), 432, version == 1), need);
    }
  // A raw block after the last frame is part of what is read.
  sndenc::QvHeader h;
  std::vector<sndenc::QvFrame> frames = sndenc::QvAnalyse(x, h);
  frames.back().raw = true;
  frames.back().rawOffset = 400;
  frames.back().rawSamples.assign(32, 1234);
  const Bytes d = sndenc::QvWrite(h, frames, 1);
  const s64 need = Snd::quorvelspan(d.data(), d.size(), x.size(), true);
  ASSERT_GT(need, 0);
  EXPECT_GE(u64(need) + 1, d.size());
  EXPECT_LT(Snd::quorvelspan(d.data(), d.size() - 2, x.size(), true), 0);
}

TEST_F(SndCpuBank, MixerTimbresNeedTheirBankAndADecoder) {
  sndbank::Bank bank;
  sndbank::Timbre t;
  t.channels = {sndgen::Tone(sndgen::Wave::Sine, 440, 24000, 1000, 0.5, 1)};
  t.rep = 7;
  t.cpu = true;
  bank.patches.push_back({"pcm", false, {t}});
  Bytes& image = Keep(Image(bank));
  // The representation has no decoder on the mixer: refused at play.
  const TagAt rep = FindTag(image, 0, 160);
  image[rep.at] = 16;
  s32 h = -1;
  ASSERT_EQ(Add(image, &h), 8);
  SNDSYS_entercritical();
  EXPECT_EQ(Play(h, 0), SND_ERR_NOTPOSSIBLE);
  // A timbre header of no bank has nothing that bounds its data.
  SNDIPATCHHEADER hdr{};
  const u8* p = reinterpret_cast<const u8*>(SNDBANKI_getppatch(reinterpret_cast<BANKVER5*>(image.data()), 0)) + 4;
  SNDI_parsetimbre(&p, &hdr);
  hdr.samplerep = 7;
  EXPECT_EQ(sndtest::Play(hdr, sndtest::DefaultOpts()), SND_ERR_NOTONCONSOLE);
  SNDSYS_leavecritical();
  // The writer refuses what the mixer cannot decode.
  bank.patches[0].layers[0].rep = 18;
  Bytes out;
  std::string error;
  EXPECT_FALSE(sndbank::Build(bank, &out, &error));
  EXPECT_NE(error.find("representations 7, 10, 4 and 22"), std::string::npos) << error;
}

}  // namespace
