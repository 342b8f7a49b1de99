// sndenc: encodes a mono 16-bit WAV file for the voice engine.
//   sndenc pcm16 IN.wav OUT            big-endian 16-bit samples
//   sndenc adpcm IN.wav OUT [--loop S] 4-bit ADPCM with a 64-byte header
// The ADPCM header (big-endian): u32 samples, u32 nibbles, u32 loop start
// sample (0xFFFFFFFF: none), 16 x s16 coefficients, u16 predictor/scale,
// u16 loop predictor/scale, s16 loop history 1, s16 loop history 2, zeros to
// 64 bytes; the 8-byte frames follow.
//   sndenc xa IN.wav OUT [--loop S]    XA-style ADPCM blocks (raw blocks for
//                                      what codes badly; nothing raw before the loop's block)
//   sndenc speech|speechhalf IN.wav OUT  the block speech codec (marker format)
//   sndenc stretch IN.wav OUT          time-stretch data (segments of 256 frames)
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "platform/byteorder.h"
#include "sndenc/sndenc.h"
#include "wav/wav.h"

namespace {

constexpr const char* kUsage =
    "usage: sndenc pcm16 IN.wav OUT            16-bit big-endian samples\n"
    "       sndenc adpcm IN.wav OUT [--loop S] 4-bit ADPCM after a 64-byte header\n"
    "       sndenc xa IN.wav OUT [--loop S]    XA-style ADPCM blocks\n"
    "       sndenc speech IN.wav OUT           block speech codec (speechhalf: half rate)\n"
    "       sndenc stretch IN.wav OUT          time-stretch data\n"
    "IN.wav: mono 16-bit PCM. S: the loop start sample.\n";

int Main(int argc, char** argv) {
  if (argc > 1 && cli::IsOption(argv[1])) return cli::RefuseOption(argv[1]);
  if (argc != 4 && argc != 6) return cli::Refuse();
  const std::string kind = argv[1];
  if (kind != "pcm16" && kind != "adpcm" && kind != "xa" && kind != "speech" && kind != "speechhalf" &&
      kind != "stretch")
    return cli::Refuse();
  u64 loop = sndenc::kNoLoop;
  if (argc == 6) {
    if ((kind != "adpcm" && kind != "xa") || std::string(argv[4]) != "--loop") return cli::Refuse();
    if (!cli::ParseDecimal(argv[5], 0xFFFFFFFEu, &loop)) {
      std::fprintf(stderr, "sndenc: --loop needs a whole decimal sample number, not \"%s\"\n", argv[5]);
      return 2;
    }
  }
  wav::Audio in;
  std::string error;
  if (!wav::ReadFile(argv[2], &in, &error)) {
    std::fprintf(stderr, "sndenc: %s\n", error.c_str());
    return 1;
  }
  if (in.channels != 1) {
    std::fprintf(stderr, "sndenc: %s has %u channels; sndenc takes mono\n", argv[2], in.channels);
    return 1;
  }
  if (loop != sndenc::kNoLoop && loop >= in.samples.size()) {
    std::fprintf(stderr, "sndenc: --loop %llu is past the last sample (%zu samples)\n",
                 static_cast<unsigned long long>(loop), in.samples.size());
    return 2;
  }
  std::vector<u8> out;
  if (kind == "pcm16") {
    out = sndenc::EncodePcm16(in.samples);
  } else if (kind == "xa") {
    sndenc::XaOptions o;
    o.rawError = 2048;
    o.rawFrom = loop == sndenc::kNoLoop ? 0 : u32(loop) / 28 * 28;
    out = sndenc::EncodeXa(in.samples.data(), u32(in.samples.size()), &o);
  } else if (kind == "speech" || kind == "speechhalf") {
    out = sndenc::EncodeBlockSpeech(in.samples, kind == "speechhalf", 1);
  } else if (kind == "stretch") {
    out = sndenc::MakeTimeStretch(in.samples, 128);
  } else {
    sndenc::AdpcmChannel ch = sndenc::EncodeAdpcm(in.samples, u32(loop));
    out.assign(64, 0);
    plat::put_be32(out.data(), ch.samples);
    plat::put_be32(out.data() + 4, u32(ch.data.size() * 2));
    plat::put_be32(out.data() + 8, u32(loop));
    for (u32 i = 0; i < 16; ++i) plat::put_be16(out.data() + 12 + i * 2, u16(ch.coefs[i]));
    plat::put_be16(out.data() + 44, ch.predScale);
    plat::put_be16(out.data() + 46, ch.loopPredScale);
    plat::put_be16(out.data() + 48, u16(ch.loopYn1));
    plat::put_be16(out.data() + 50, u16(ch.loopYn2));
    out.insert(out.end(), ch.data.begin(), ch.data.end());
  }
  if (!cli::WriteFile(argv[3], out, &error)) {
    std::fprintf(stderr, "sndenc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("sndenc", kUsage, Main, argc, argv); }
