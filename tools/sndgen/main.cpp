// sndgen: writes test signals as mono 16-bit WAV files.
//   sndgen tone WAVE HZ MS OUT.wav [--amp A] [--seed N] [--rate R]
//   sndgen noise MS OUT.wav [--amp A] [--seed N] [--rate R]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/cli.h"
#include "sndgen/sndgen.h"
#include "wav/wav.h"

namespace {

// Builds a tone or noise from the command line and writes it as a WAV file. Options are collected
// first, wherever they stand, and the remaining words are then matched by count and first word, so
// the rate is final before the pitch and length are checked against it. Bad values end with status
// 2 and a failed write with 1.
constexpr const char* kUsage =
    "usage: sndgen tone WAVE HZ MS OUT.wav [--amp A] [--seed N] [--rate R]\n"
    "       sndgen noise MS OUT.wav [--amp A] [--seed N] [--rate R]\n"
    "WAVE: sine, square, saw or triangle; HZ: whole hertz; MS: length in milliseconds;\n"
    "A: peak amplitude in percent (default 50); N: seed (tone: starting phase, 0 = none);\n"
    "R: sample rate (default 32000). Output: mono 16-bit WAV.\n";

// Prints the reason itself, so callers only return on false.
bool Number(const std::string& what, const std::string& text, u64 max, u64* out) {
  if (cli::ParseDecimal(text, max, out)) return true;
  std::fprintf(stderr, "sndgen: %s must be a whole decimal number up to %llu, not \"%s\"\n", what.c_str(),
               static_cast<unsigned long long>(max), text.c_str());
  return false;
}

int Main(int argc, char** argv) {
  std::vector<std::string> pos;
  u64 amp = 50, seed = 0, rate = 32000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--amp" || a == "--seed" || a == "--rate") {
      if (i + 1 >= argc) return cli::Refuse();
      // Stepping past the value keeps it out of the positional words.
      const std::string v = argv[++i];
      if (a == "--amp" && !Number("--amp", v, 100, &amp)) return 2;
      if (a == "--seed" && !Number("--seed", v, 0xFFFFFFFFu, &seed)) return 2;
      // Zero parses as a number but would leave no time base, so it is refused separately.
      if (a == "--rate" && (!Number("--rate", v, 192000, &rate) || rate == 0)) return rate ? 2 : cli::Refuse();
    } else if (cli::IsOption(a)) {
      std::fprintf(stderr, "sndgen: unknown option \"%s\"\n", a.c_str());
      return 2;
    } else {
      pos.push_back(a);
    }
  }
  wav::Audio audio;
  audio.sampleRate = u32(rate);
  u64 ms = 0;
  std::string outPath;
  if (!pos.empty() && pos[0] == "tone" && pos.size() == 5) {
    sndgen::Wave wave;
    if (!sndgen::WaveByName(pos[1], &wave)) {
      std::fprintf(stderr, "sndgen: unknown wave \"%s\" (sine, square, saw, triangle)\n", pos[1].c_str());
      return 2;
    }
    u64 hz = 0;
    // The pitch may reach half the sample rate, 16000 at the default; a wave above that would
    // alias.
    if (!Number("HZ", pos[2], rate / 2, &hz) || !Number("MS", pos[3], 600000, &ms)) return 2;
    // The product is taken in 64 bits: 600000 ms at 192000 exceeds 32 bits before the division,
    // but the result, 115,200,000 samples, fits. 250 ms at 32000 gives 8000.
    audio.samples = sndgen::Tone(wave, f64(hz), u32(rate), u32(ms * rate / 1000), f64(amp) / 100.0, u32(seed));
    outPath = pos[4];
  } else if (!pos.empty() && pos[0] == "noise" && pos.size() == 3) {
    if (!Number("MS", pos[1], 600000, &ms)) return 2;
    audio.samples = sndgen::Noise(u32(seed), u32(ms * rate / 1000), f64(amp) / 100.0);
    outPath = pos[2];
  } else {
    return cli::Refuse();
  }
  std::string error;
  if (!cli::WriteFile(outPath, wav::Write(audio), &error)) {
    std::fprintf(stderr, "sndgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("sndgen", kUsage, Main, argc, argv); }
