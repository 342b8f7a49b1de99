// sndstream: codes mono or stereo 16-bit WAV files into a sound stream file.
//   sndstream CODING OUT IN.wav [IN2.wav ...] [--version V] [--generic] [--chunk FRAMES] [--stretch H]
//   sndstream seeds DIR
// CODING: xa, pcm16, speech (block codec, full rate) or speechhalf. Each
// input file is one channel (a stereo file gives two); all the same length.
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "sndstream/sndstream.h"
#include "wav/wav.h"

namespace {

constexpr const char* kUsage =
    "usage: sndstream CODING OUT IN.wav [IN2.wav ...] [--version V] [--generic] [--chunk FRAMES] [--stretch H]\n"
    "       sndstream seeds DIR\n"
    "CODING: xa | pcm16 | speech | speechhalf. V: the codec version (0..255, default 3).\n"
    "H: time-stretch data with segments of 2 H frames (1..255).\n";

// Returns 1 when files cannot be read, written or combined, and 2 for a wrong number of channels.
int Main(int argc, char** argv) {
  if (argc > 1 && cli::IsOption(argv[1])) return cli::RefuseOption(argv[1]);
  // Tested before the argument count below, which this shorter form would fail.
  if (argc == 3 && std::string(argv[1]) == "seeds") {
    if (cli::IsOption(argv[2])) return cli::RefuseOption(argv[2]);
    std::string error;
    if (!sndstream::WriteSeeds(argv[2], &error)) {
      std::fprintf(stderr, "sndstream: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (argc < 4) return cli::Refuse();
  sndstream::Spec spec;
  const std::string coding = argv[1];
  if (coding == "xa")
    spec.rep = 10;
  else if (coding == "pcm16")
    spec.rep = 7;
  else if (coding == "speech")
    spec.rep = 22;
  else if (coding == "speechhalf")
    spec.rep = 4;
  else
    return cli::Refuse();
  // One entry per channel, in the order of the files on the command line.
  std::vector<std::vector<s16>> channels;
  u32 rate = 0;
  // Options and input files may be mixed, and a repeated option's last value wins. A value option
  // standing last fails its i + 1 test and is refused as an unknown one.
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    u64 v = 0;
    if (a == "--generic") {
      spec.generic = true;
    } else if (a == "--version" && i + 1 < argc) {
      if (!cli::ParseDecimal(argv[++i], 255, &v)) return cli::Refuse();
      spec.platformver = u8(v);
    } else if (a == "--stretch" && i + 1 < argc) {
      // Zero is refused here because a segment would have no frames; leaving the option out is how
      // to go without stretching.
      if (!cli::ParseDecimal(argv[++i], 255, &v) || v == 0) return cli::Refuse();
      spec.stretchHalf = u32(v);
    } else if (a == "--chunk" && i + 1 < argc) {
      if (!cli::ParseDecimal(argv[++i], 1u << 20, &v) || v == 0) return cli::Refuse();
      spec.framesPerChunk = u32(v);
    } else if (cli::IsOption(a)) {
      return cli::Refuse();
    } else {
      wav::Audio in;
      std::string error;
      if (!wav::ReadFile(a, &in, &error)) {
        std::fprintf(stderr, "sndstream: %s\n", error.c_str());
        return 1;
      }
      // A rate of 0 means no file has been read yet, so the first one sets it.
      if (rate && in.sampleRate != rate) {
        std::fprintf(stderr, "sndstream: %s is at %u Hz, not %u Hz like the first file\n", a.c_str(), in.sampleRate, rate);
        return 1;
      }
      rate = in.sampleRate;
      for (u32 c = 0; c < in.channels; ++c) {
        std::vector<s16> ch(in.Frames());
        // Takes one channel out of the interleaved samples: frame 5 of the second channel of a
        // stereo file is samples[11].
        for (u32 f = 0; f < in.Frames(); ++f) ch[f] = in.samples[f * in.channels + c];
        channels.push_back(std::move(ch));
      }
    }
  }
  // Counts channels, not files: three stereo files fit, four do not.
  if (channels.empty() || channels.size() > 6) {
    std::fprintf(stderr, "sndstream: give 1 to 6 channels\n");
    return 2;
  }
  for (const auto& c : channels)
    if (c.size() != channels[0].size()) {
      std::fprintf(stderr, "sndstream: the channels differ in length\n");
      return 1;
    }
  // Has to come before the narrowing below, where 96000 would turn into 30464.
  if (rate > 65535) {
    std::fprintf(stderr, "sndstream: %u Hz is above the format's 65535 Hz\n", rate);
    return 1;
  }
  spec.rate = u16(rate);
  std::string error;
  // The output is written only once all inputs have been read and have passed the checks above.
  if (!cli::WriteFile(argv[2], sndstream::Encode(channels, spec), &error)) {
    std::fprintf(stderr, "sndstream: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("sndstream", kUsage, Main, argc, argv); }
