// The sample disc's speech: the event database (nsound.dat 42), the bank
// headers in a nested resource file (43) and nspchdat.dat, whose resource k
// holds the phrase streams of the k-th bank (the speech library's bank
// handles count up from 0 in the order the banks are added). Phrases are
// formant-synthesized syllables, XA-coded streams at 24 kHz mono, each
// starting on a unit boundary.
#include <cmath>

#include "resfile/resfile.h"
#include "sndstream/sndstream.h"
#include "spchdb/spchdb.h"

namespace spchdb {
namespace {

const char* const kDiscSource = R"(# Spotter lines of the sample disc.
database project=1 dat=0 globals=0
event id=1 priority=10 expiry=240 parms=1
  sentence weight=1 frequency=100
    phrase bank=1
    phrase bank=2
event id=2 priority=40 expiry=240 parms=1 flags=interrupt
  sentence weight=1 frequency=100
    phrase bank=3
bank id=1 sub=0 recent=2 end=3
  sample start=0
  sample start=1
  sample start=2
bank id=2 sub=0 cycle=2 end=4
  sample start=0
  sample start=1
  sample start=2
  sample start=3
bank id=3 sub=0 end=2
  sample start=0
  sample start=1
)";

constexpr u32 kRate = 24000;
constexpr u32 kUnit = 256;  // unit code 0

struct Rng {
  u32 s;
  u32 Next() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  }
  f64 Uniform() { return f64(Next() & 0xFFFF) / 65536.0; }
};

// A two-pole resonator at a formant.
struct Resonator {
  f64 a1 = 0, a2 = 0, g = 0, y1 = 0, y2 = 0;
  void Set(f64 hz, f64 bw) {
    const f64 r = std::exp(-M_PI * bw / kRate);
    a1 = 2 * r * std::cos(2 * M_PI * hz / kRate);
    a2 = -r * r;
    g = 1 - r;
  }
  f64 Run(f64 x) {
    const f64 y = g * x + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// A speech-like phrase: two to five syllables, each an optional noise onset
// then a voiced vowel through three formants, on a falling pitch.
std::vector<s16> SpokenPhrase(u32 seed) {
  static const f64 kVowels[][3] = {{730, 1090, 2440}, {270, 2290, 3010}, {300, 870, 2240},
                                   {530, 1840, 2480}, {570, 840, 2410},  {660, 1720, 2410}};
  Rng rng{seed * 2654435761u + 17};
  const u32 syllables = 2 + rng.Next() % 4;
  std::vector<f64> out;
  Resonator f[3];
  f64 phase = 0;
  f64 pitch = 125 + 40 * rng.Uniform();
  for (u32 s = 0; s < syllables; ++s) {
    if (rng.Next() % 3 != 0) {  // a consonant: a short hiss
      const u32 n = kRate * (25 + rng.Next() % 40) / 1000;
      Resonator hiss;
      hiss.Set(2500 + 2000 * rng.Uniform(), 1200);
      for (u32 i = 0; i < n; ++i) out.push_back(0.6 * hiss.Run(rng.Uniform() * 2 - 1) * std::sin(M_PI * i / n));
    }
    const f64* v = kVowels[rng.Next() % 6];
    for (int k = 0; k < 3; ++k) f[k].Set(v[k], 60 + 40 * k);
    const u32 n = kRate * (110 + rng.Next() % 120) / 1000;
    for (u32 i = 0; i < n; ++i) {
      const f64 t = f64(i) / n;
      phase += (pitch * (1.0 - 0.15 * t)) / kRate;
      const f64 pulse = phase >= 1.0 ? 1.0 : 0.0;
      if (phase >= 1.0) phase -= 1.0;
      const f64 src = pulse * 6.0 + (rng.Uniform() - 0.5) * 0.02;
      const f64 y = f[0].Run(src) + 0.6 * f[1].Run(src) + 0.3 * f[2].Run(src);
      const f64 env = std::min(1.0, t * 12) * std::min(1.0, (1 - t) * 6);
      out.push_back(y * env);
    }
    pitch *= 0.96;
    const u32 gap = kRate * (20 + rng.Next() % 40) / 1000;
    out.insert(out.end(), gap, 0.0);
  }
  f64 peak = 1e-9;
  for (f64 x : out) peak = std::max(peak, std::fabs(x));
  std::vector<s16> pcm(out.size());
  for (size_t i = 0; i < out.size(); ++i) pcm[i] = s16(std::lround(out[i] / peak * 16000.0));
  return pcm;
}

}  // namespace

bool DiscSpeech(std::vector<u8>* database, std::vector<u8>* bankFile, std::vector<u8>* phraseFile,
                std::string* error) {
  Database db;
  std::vector<Bank> banks;
  std::string e;
  if (!ParseSource(kDiscSource, db, banks, e)) {
    *error = "disc speech source: " + e;
    return false;
  }
  *database = BuildDatabase(db);
  std::vector<resfile::Entry> headers, phrases;
  sndstream::Spec spec;
  spec.rep = 10;
  spec.rate = u16(kRate);
  spec.generic = true;
  u32 seed = 1;
  for (Bank& b : banks) {
    std::vector<u8> data;
    for (Sample& s : b.samples) {
      s.start = u16(data.size() / kUnit);
      std::vector<u8> stream = sndstream::Encode({SpokenPhrase(seed++)}, spec);
      stream.resize((stream.size() + kUnit - 1) / kUnit * kUnit);
      data.insert(data.end(), stream.begin(), stream.end());
    }
    b.unitCode = 0;
    b.end = u16(data.size() / kUnit);
    headers.push_back({"spchbank_" + std::to_string(b.id), BuildBank(b), 0});
    phrases.push_back({"phrases_" + std::to_string(b.id), std::move(data), 0});
  }
  resfile::Options raw;
  raw.Compress = false;
  return resfile::Build(headers, resfile::Options(), *bankFile, error) &&
         resfile::Build(phrases, raw, *phraseFile, error);
}

}  // namespace spchdb
