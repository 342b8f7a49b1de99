/*
 * Turns a description of patches and their sample layers into one big-endian bank image. The
 * description is filled in by code or by parsing a line source. Building goes in two passes. The
 * first encodes each patch on its own while pooling tables, mixer data and samples across the
 * whole bank. The second lays the pools out, and only then are the 4-byte offsets into them known
 * and patched in. The rest makes ready banks from synthesised tones and noise, scales volumes for
 * the race, and writes small images out as fuzz seeds.
 */
#include "sndbank/sndbank.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "cli/cli.h"
#include "platform/byteorder.h"
#include "sndenc/sndenc.h"
#include "sndgen/sndgen.h"
#include "wav/wav.h"

namespace sndbank {
namespace {

// Bytes before the offset table: the magic at 0, the patch count at 6, the resident size at 8, the
// sample size at 12 and a zero word at 16.
constexpr u32 kHeader = 20;
// These four arrays are indexed by channel number, so six channels is the hard limit. Build checks
// it before anything indexes them.
constexpr u8 kOffsetTags[6] = {136, 137, 148, 149, 162, 163};
constexpr u8 kCoefTags[6] = {143, 144, 145, 171, 172, 173};
constexpr u8 kLoopContextTags[6] = {141, 142, 139, 168, 169, 170};
constexpr u8 kLoopOffsetTags[6] = {26, 38, 39, 40, 41, 42};
constexpr u16 kRenderCpu = 0x4;

// A 4-byte value written later: a sample position (to become an offset from
// the bank start), a table (to become an offset from the value itself) or a
// position in the mixer's data (an offset from the bank start).
enum class Kind { Sample, Table, Cpu };
// `at` counts from the patch's first byte, so a patch can be encoded before its place in the bank
// is known. `value` is a position inside the pool that `kind` selects.
struct Fixup {
  size_t at;
  Kind kind;
  u32 value;
};

// One encoded patch. The places named by the fixups hold zeros until Build has laid out the bank.
struct PatchImage {
  std::vector<u8> bytes;
  std::vector<Fixup> fixups;
};

// Lengths up to 254 take one byte. 0xFF is the escape for a 4-byte length, so 255 itself already
// needs the long form: 300 bytes of data are preceded by FF 00 00 01 2C.
void Tag(std::vector<u8>& p, u8 tag, const std::vector<u8>& data) {
  p.push_back(tag);
  if (data.size() < 255) {
    p.push_back(u8(data.size()));
  } else {
    p.push_back(0xFF);
    p.resize(p.size() + 4);
    plat::put_be32(&p[p.size() - 4], u32(data.size()));
  }
  p.insert(p.end(), data.begin(), data.end());
}

// The shortest big-endian form that reads back as the same signed value.
void Num(std::vector<u8>& p, u8 tag, s32 v) {
  // The sign bit decides the width, not just the magnitude: 200 needs two bytes (00 C8), because
  // C8 alone would read back as -56. 40000 needs three (00 9C 40), and -1 fits in one (FF).
  const u32 n = v >= -128 && v <= 127 ? 1 : v >= -32768 && v <= 32767 ? 2 : v >= -8388608 && v <= 8388607 ? 3 : 4;
  std::vector<u8> d(n);
  for (u32 i = 0; i < n; ++i) d[i] = u8(u32(v) >> (8 * (n - 1 - i)));
  Tag(p, tag, d);
}

// Reserves a full four bytes whatever the value, unlike Num, so filling it in afterwards can't
// move anything that follows. The payload is the last thing written, hence the size minus 4.
void Later(PatchImage& img, u8 tag, Kind kind, u32 value) {
  Tag(img.bytes, tag, std::vector<u8>(4));
  img.fixups.push_back({img.bytes.size() - 4, kind, value});
}

// Keeps the bit pattern of the signed values: -1 becomes 255.
std::vector<u8> Be16s(const std::vector<s8>& v) { return std::vector<u8>(v.begin(), v.end()); }

// Returns false so that a caller can report and leave in one statement. A null error drops the
// text.
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// The value a timbre's settings give a tag last, or fallback.
s32 SettingOr(const Timbre& t, u8 tag, s32 fallback) {
  for (const auto& [g, v] : t.settings)
    if (g == tag) fallback = v;
  return fallback;
}

// Tells a setting given explicitly from one that merely equals its default, so that CodeForMixer
// doesn't write a tag twice.
bool HasSetting(const Timbre& t, u8 tag) {
  for (const auto& s : t.settings)
    if (s.first == tag) return true;
  return false;
}

// A timbre coded for the CPU mixer: each channel's data (and loop data) is
// appended to the mixer's region of the resident part; the offsets of the
// data count from the bank start, those of the loop data from channel 0's.
void CodeForMixer(const Timbre& t, PatchImage& img, std::vector<u8>& cpu) {
  // Build has already written the timbre's own settings, so only the missing ones are added here.
  // The version is still needed as a number, because it also steers the encoders below.
  const s32 version = SettingOr(t, 128, 3);
  if (!HasSetting(t, 128)) Num(img.bytes, 128, version);
  if (!HasSetting(t, 140)) Num(img.bytes, 140, kRenderCpu);
  const bool loop = t.loopStart >= 0;
  const u32 frames = u32(t.channels[0].size());
  // Where channel 0 starts in the mixer's region, which may already hold data of earlier timbres.
  const u32 first = u32(cpu.size());
  std::vector<u32> loopAt(t.channels.size(), 0);
  std::vector<std::vector<u8>> loops(t.channels.size());
  for (size_t k = 0; k < t.channels.size(); ++k) {
    const std::vector<s16>& x = t.channels[k];
    std::vector<u8> data;
    if (t.rep == 10 && loop) {
      // The loop end passed is the last frame, inclusive, matching the value Build writes under
      // tag 135.
      sndenc::XaLoop l = sndenc::EncodeXaLoop(x, u32(t.loopStart), frames - 1, version);
      data = std::move(l.data);
      loops[k] = std::move(l.loopdata);
    } else if (t.rep == 10) {
      data = sndenc::EncodeXa(x);
    } else if (t.rep == 4 || t.rep == 22) {
      // A loop replays from the loop data, always in the marker format.
      data = sndenc::EncodeBlockSpeech(x, false, loop || version > 2 ? 1 : 0);
      // Encodes the tail from the loop start to the end a second time, as a stream of its own.
      if (loop) loops[k] = sndenc::EncodeBlockSpeech(std::vector<s16>(x.begin() + t.loopStart, x.end()), false, 1);
    } else {
      data = sndenc::EncodePcm16(x);
    }
    // Must run before the append below: the region's current size is this channel's start.
    Later(img, kOffsetTags[k], Kind::Cpu, u32(cpu.size()));
    if (data.empty()) data.push_back(0);  // (a loop at 0 needs none) its start still lies in the bank
    cpu.insert(cpu.end(), data.begin(), data.end());
  }
  // Loop data follows the data of all channels, so it needs a second pass. Its offset is already
  // final and takes no fixup: with 1000 bytes in the region beforehand and 600 bytes of channel
  // data, `first` is 1000, the loop data lands at 1600, and 600 is written.
  for (size_t k = 0; k < t.channels.size(); ++k) {
    if (loops[k].empty()) continue;
    Num(img.bytes, kLoopOffsetTags[k], s32(cpu.size() - first));
    cpu.insert(cpu.end(), loops[k].begin(), loops[k].end());
  }
}

}  // namespace

// All checks come before `out` is touched, so a failed build leaves the caller's vector as it was.
bool Build(const Bank& bank, std::vector<u8>* out, std::string* error) {
  // Empty patches keep an unused image here, so that indexes stay equal to those in the bank.
  std::vector<PatchImage> patches(bank.patches.size());
  // Shared by all patches. Positions recorded in fixups count from the start of these pools until
  // the layout below places them.
  std::vector<u8> tables, samples, cpu;
  for (size_t pi = 0; pi < bank.patches.size(); ++pi) {
    const Patch& patch = bank.patches[pi];
    if (patch.empty) continue;
    PatchImage& img = patches[pi];
    img.bytes = {'P', 'T', 0, 0};
    if (patch.layers.empty()) return Fail(error, "patch " + patch.name + " has no layer");
    for (size_t li = 0; li < patch.layers.size(); ++li) {
      const Timbre& t = patch.layers[li];
      const std::string where = "patch " + patch.name + " layer " + std::to_string(li);
      if (t.channels.empty() || t.channels[0].empty()) return Fail(error, where + " has no sample");
      const u32 frames = u32(t.channels[0].size());
      // Frame count, loop points and the size of a channel's sample data are written or computed
      // once per layer, so the channels must agree in length.
      for (const auto& c : t.channels)
        if (c.size() != frames) return Fail(error, where + ": channels of different lengths");
      if (t.channels.size() > 6) return Fail(error, where + ": more than 6 channels");
      // Negative loop starts pass: anything below 0 is treated as a one-shot.
      if (t.loopStart >= s32(frames)) return Fail(error, where + ": loop start past the sample");
      for (const auto& [tag, value] : t.settings) Num(img.bytes, tag, value);
      // A mono layer gets no channel count.
      if (t.channels.size() != 1) Num(img.bytes, 130, s32(t.channels.size()));
      Num(img.bytes, 132, t.rate);
      Num(img.bytes, 133, s32(frames));
      Num(img.bytes, 134, t.loopStart);
      // The loop end is the last frame itself, not one past it: 2399 for a loop of 2400 frames.
      Num(img.bytes, 135, t.loopStart >= 0 ? s32(frames - 1) : -1);
      Num(img.bytes, 160, t.rep);
      if (t.cpu) {
        if (t.rep != 7 && t.rep != 10 && t.rep != 4 && t.rep != 22)
          return Fail(error, where + ": the mixer decodes representations 7, 10, 4 and 22");
        CodeForMixer(t, img, cpu);
      }
      // Sample data: the channels one after another, as the DSP reads them.
      const u32 at = u32(samples.size());
      const bool adpcm = t.rep == 18;
      // ADPCM packs 14 samples into 8 bytes, and a partial group takes a whole one: 2400 frames
      // give 172 groups, or 1376 bytes, against 4800 as PCM. The second channel therefore starts
      // 1376 bytes after the first.
      const u32 perchannel = adpcm ? (frames + 13) / 14 * 8 : frames * 2;
      // Mixer timbres skip this loop, as their data already sits in the resident part.
      for (size_t k = 0; k < t.channels.size() && !t.cpu; ++k) {
        Later(img, kOffsetTags[k], Kind::Sample, at + u32(k) * perchannel);
        if (adpcm) {
          sndenc::AdpcmChannel a = sndenc::EncodeAdpcm(t.channels[k], t.loopStart >= 0 ? u32(t.loopStart) : sndenc::kNoLoop);
          // Forces the computed size, so the next channel begins exactly where its offset says.
          a.data.resize(perchannel);
          samples.insert(samples.end(), a.data.begin(), a.data.end());
          std::vector<u8> cb = sndenc::CoefBlock(a);
          // The coefficients fill the first 32 bytes. The four 16-bit words after them are a zero,
          // the predictor and scale of the start, and two more zeros.
          cb.resize(40);
          plat::put_be16(&cb[32], 0);
          plat::put_be16(&cb[34], a.predScale);
          plat::put_be16(&cb[36], 0);
          plat::put_be16(&cb[38], 0);
          Tag(img.bytes, kCoefTags[k], cb);
          // The decoder state at the loop start: predictor and scale, then the two previous output
          // samples. ADPCM decodes from its history, so a jump back without this would continue
          // from the wrong values. The tag is written for one-shots too.
          std::vector<u8> lc(6);
          plat::put_be16(&lc[0], a.loopPredScale);
          plat::put_be16(&lc[2], u16(a.loopYn1));
          plat::put_be16(&lc[4], u16(a.loopYn2));
          Tag(img.bytes, kLoopContextTags[k], lc);
        } else {
          const std::vector<u8> b = sndenc::EncodePcm16(t.channels[k]);
          samples.insert(samples.end(), b.begin(), b.end());
        }
      }
      if (!t.cpu) Tag(img.bytes, 138, std::vector<u8>(4));  // the aux-RAM address, set at registration
      // An empty table writes no tag. Otherwise the pool's size before the append is the table's
      // position.
      auto table = [&](u8 tag, const std::vector<u8>& bytes) {
        if (bytes.empty()) return;
        Later(img, tag, Kind::Table, u32(tables.size()));
        tables.insert(tables.end(), bytes.begin(), bytes.end());
      };
      if (!t.envelope.empty()) {
        // Eight bytes a point, ticks then level. The table carries no length, so the number of
        // points goes out separately under tag 9: the blip's {2, 127}, {8, 0} makes 16 bytes and a
        // count of 2.
        std::vector<u8> env(t.envelope.size() * 8);
        for (size_t i = 0; i < t.envelope.size(); ++i) {
          plat::put_be32(&env[i * 8], u32(t.envelope[i].first));
          plat::put_be32(&env[i * 8 + 4], u32(t.envelope[i].second));
        }
        Num(img.bytes, 9, s32(t.envelope.size()));
        table(25, env);
      }
      table(18, Be16s(t.volumeCurve));
      table(23, Be16s(t.bendCurve));
      table(29, Be16s(t.volMod));
      table(32, Be16s(t.pitchMod));
      for (const auto& u : t.userData) Tag(img.bytes, 20, u);
      for (const auto& [tag, data] : t.raw) Tag(img.bytes, tag, data);
      // 0xFE says another layer follows; 0xFF ends the patch.
      img.bytes.push_back(li + 1 < patch.layers.size() ? 0xFE : 0xFF);
    }
  }
  // Layout: header, offsets, patches, tables, the mixer's data; samples after
  // the resident part.
  std::vector<u8>& b = *out;
  // Zero-filled, so empty patches keep an offset of 0 without further work.
  b.assign(kHeader + 4 * bank.patches.size(), 0);
  std::vector<size_t> patchAt(patches.size(), 0);
  for (size_t i = 0; i < patches.size(); ++i) {
    if (bank.patches[i].empty) continue;
    patchAt[i] = b.size();
    b.insert(b.end(), patches[i].bytes.begin(), patches[i].bytes.end());
  }
  const size_t tablesAt = b.size();
  b.insert(b.end(), tables.begin(), tables.end());
  const size_t cpuAt = b.size();
  b.insert(b.end(), cpu.begin(), cpu.end());
  // Pads to a multiple of 32: 1000 bytes become 1024, while 992 stay as they are. The resident
  // size is taken after this, since the samples begin right there.
  b.resize((b.size() + 31) & ~size_t(31), 0xFC);
  const u32 resident = u32(b.size());
  for (size_t i = 0; i < patches.size(); ++i) {
    if (bank.patches[i].empty) continue;
    const size_t offsetAt = kHeader + 4 * i;
    // Counted from the offset's own field, not from the bank start. In a bank of one patch the
    // field is at 20 and the patch at 24, so 4 is stored. A real patch lies after the table, so
    // its offset can't be 0.
    plat::put_be32(&b[offsetAt], u32(patchAt[i] - offsetAt));
    for (const Fixup& f : patches[i].fixups) {
      const size_t at = patchAt[i] + f.at;
      // Table offsets count from the field being filled; the other two kinds count from the bank
      // start.
      const u32 v = f.kind == Kind::Table ? u32(tablesAt + f.value - at)
                    : f.kind == Kind::Cpu ? u32(cpuAt + f.value)
                                          : resident + f.value;
      plat::put_be32(&b[at], v);
    }
  }
  std::copy_n("BNKb", 4, b.begin());
  plat::put_be16(&b[6], u16(bank.patches.size()));
  plat::put_be32(&b[8], resident);
  plat::put_be32(&b[12], u32(samples.size()));
  plat::put_be32(&b[16], 0);
  // Goes last: until here b.size() and the resident size are the same number.
  b.insert(b.end(), samples.begin(), samples.end());
  return true;
}

// Uses the same tag encoding as the patches, so the length varies with the values: 2 channels,
// 32000 Hz, 1000 frames and representation 10 give 23 bytes.
std::vector<u8> GenericHeader(u8 channels, u16 rate, u32 frames, u8 rep) {
  std::vector<u8> h = {'G', 'S', 'T', 'R', 0, 0, 0, 0};
  Num(h, 130, channels);
  Num(h, 132, rate);
  Num(h, 133, s32(frames));
  Num(h, 160, rep);
  h.push_back(0xFF);
  return h;
}

// ---- line source ------------------------------------------------------------------------------

namespace {

// Takes the whole word or fails. Base 0 accepts hex and also octal, so "010" reads as 8. A number
// too big for strtoll is clamped to its extreme and then fails the range check, given the narrower
// limits used here.
bool Int(const std::string& w, s64 lo, s64 hi, s64* out) {
  if (w.empty()) return false;
  char* end = nullptr;
  const long long v = std::strtoll(w.c_str(), &end, 0);
  if (*end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

// Works line by line, with the current layer as the only state carried over. It checks syntax and
// ranges; whether the layers make a valid bank, such as a loop inside its sample, is left to
// Build.
bool ParseSource(const std::string& text, const std::string& dir, Bank* out, std::string* error) {
  *out = Bank{};
  std::istringstream in(text);
  std::string line;
  u32 number = 0;
  // Points into the vectors of `out`. Adding a patch or a layer may move those, so the first
  // clears this pointer and the second sets it anew.
  Timbre* layer = nullptr;
  auto bad = [&](const std::string& why) { return Fail(error, "line " + std::to_string(number) + ": " + why); };
  while (std::getline(in, line)) {
    ++number;
    // A hash cuts the line wherever it stands, so names and file names can't contain one.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream ws(line);
    std::vector<std::string> w;
    // Splits on white space with no quoting, so a WAV name with a space in it becomes two words
    // and is refused.
    for (std::string x; ws >> x;) w.push_back(x);
    if (w.empty()) continue;
    const std::string& k = w[0];
    s64 v = 0, v2 = 0;
    if (k == "patch" || k == "empty") {
      if (k == "patch" && w.size() != 2) return bad("patch NAME");
      Patch p;
      p.name = k == "patch" ? w[1] : "-";
      p.empty = k == "empty";
      out->patches.push_back(p);
      layer = nullptr;
      continue;
    }
    if (k == "layer") {
      if (out->patches.empty() || out->patches.back().empty) return bad("a layer belongs to a patch");
      out->patches.back().layers.emplace_back();
      layer = &out->patches.back().layers.back();
      continue;
    }
    if (!layer) return bad("\"" + k + "\" before the first layer");
    if (k == "tone" || k == "noise") {
      // Index of the length word: a tone has its wave and frequency in front of it. Amplitude and
      // seed, both optional, follow it in either form.
      const size_t first = k == "tone" ? 3 : 1;
      sndgen::Wave wave = sndgen::Wave::Sine;
      s64 hz = 0, ms = 0, amp = 50, seed = 0;
      if (w.size() < first + 1 || w.size() > first + 3) return bad(k == "tone" ? "tone WAVE HZ MS [AMP [SEED]]" : "noise MS [AMP [SEED]]");
      if (k == "tone" && (!sndgen::WaveByName(w[1], &wave) || !Int(w[2], 1, 20000, &hz))) return bad("bad wave or hertz");
      if (!Int(w[first], 1, 60000, &ms) || (w.size() > first + 1 && !Int(w[first + 1], 0, 100, &amp)) ||
          (w.size() > first + 2 && !Int(w[first + 2], 0, 0xFFFFFFFF, &seed)))
        return bad("bad length, amplitude or seed");
      // Uses the layer's rate as it is now, so a rate line belongs before the tone: 100 ms at
      // 24000 Hz is 2400 samples. Changing the rate afterwards keeps the samples and alters their
      // pitch and duration.
      const u32 n = u32(ms * layer->rate / 1000);
      layer->channels = {k == "tone" ? sndgen::Tone(wave, f64(hz), layer->rate, n, f64(amp) / 100.0, u32(seed))
                                     : sndgen::Noise(u32(seed), n, f64(amp) / 100.0)};
    } else if (k == "wav" && w.size() == 2) {
      wav::Audio a;
      std::string e;
      if (!wav::ReadFile((std::filesystem::path(dir) / w[1]).string(), &a, &e)) return bad(e);
      if (a.channels != 1) return bad(w[1] + " is not mono");
      // The file's rate replaces one set earlier; a rate line after the wav line overrides it.
      layer->rate = u16(a.sampleRate);
      layer->channels = {a.samples};
    } else if (k == "rate" && w.size() == 2 && Int(w[1], 1, 65535, &v)) {
      layer->rate = u16(v);
    } else if (k == "cpu" && w.size() == 1) {
      layer->cpu = true;
    } else if (k == "adpcm" || k == "pcm16") {
      layer->rep = k == "adpcm" ? 18 : 7;
    } else if (k == "rep" && w.size() == 2 && Int(w[1], 0, 255, &v)) {
      layer->rep = u8(v);
    } else if (k == "loop" && w.size() == 2 && Int(w[1], 0, 0x7FFFFFFF, &v)) {
      // Not compared with the sample here, so the loop line may come before the sample's.
      layer->loopStart = s32(v);
    } else if (k == "channels" && w.size() == 2 && Int(w[1], 1, 6, &v)) {
      if (layer->channels.empty()) return bad("channels before the sample");
      // Added channels copy channel 0. A later tone, noise or wav line replaces the whole list and
      // leaves the layer mono again.
      layer->channels.resize(size_t(v), layer->channels[0]);
    } else if (k == "set" && w.size() >= 3 && w.size() % 2 == 1) {
      // Names and values come in pairs, so with the keyword the word count is odd.
      for (size_t i = 1; i < w.size(); i += 2) {
        const Setting* s = nullptr;
        for (const Setting& x : kSettings)
          if (w[i] == x.name) s = &x;
        if (!s) return bad("unknown setting \"" + w[i] + "\"");
        if (!Int(w[i + 1], -0x80000000ll, 0x7FFFFFFF, &v)) return bad("bad value for " + w[i]);
        // Appends rather than replaces: a name set twice is written twice, in order.
        layer->Set(s->tag, s32(v));
      }
    } else if (k == "envelope" && w.size() >= 2) {
      for (size_t i = 1; i < w.size(); ++i) {
        const size_t colon = w[i].find(':');
        if (colon == std::string::npos || !Int(w[i].substr(0, colon), -1, 0x7FFFFFFF, &v) ||
            !Int(w[i].substr(colon + 1), 0, 127, &v2))
          return bad("envelope TICKS:LEVEL ...");
        layer->envelope.emplace_back(s32(v), s32(v2));
      }
    } else if ((k == "volcurve" || k == "bendcurve" || k == "volmod" || k == "pitchmod") && w.size() >= 2) {
      // Values are added to the table, so a long one can be spread over several lines.
      std::vector<s8>& t = k == "volcurve" ? layer->volumeCurve : k == "bendcurve" ? layer->bendCurve
                           : k == "volmod"  ? layer->volMod : layer->pitchMod;
      for (size_t i = 1; i < w.size(); ++i) {
        if (!Int(w[i], -128, 127, &v)) return bad("table values are -128..127");
        t.push_back(s8(v));
      }
    } else if (k == "userdata" && w.size() == 2 && w[1].size() % 2 == 0) {
      std::vector<u8> d;
      for (size_t i = 0; i < w[1].size(); i += 2) {
        // Two digits a byte: "0aFF" gives 10 and 255. The prefix makes Int read them as hex, and a
        // bad digit stops the parse early and fails.
        if (!Int("0x" + w[1].substr(i, 2), 0, 255, &v)) return bad("userdata takes hex bytes");
        d.push_back(u8(v));
      }
      // Each line makes a block of its own.
      layer->userData.push_back(d);
    } else {
      return bad("cannot read \"" + line + "\"");
    }
  }
  if (out->patches.empty()) return Fail(error, "no patch");
  return true;
}

// ---- sample banks ----------------------------------------------------------------------------

namespace {

// Leaves the representation at its default, DSP ADPCM. CpuSampleBank changes it afterwards.
Timbre Layer(std::vector<s16> s, u16 rate, s32 loop) {
  Timbre t;
  t.channels = {std::move(s)};
  t.rate = rate;
  t.loopStart = loop;
  return t;
}

Patch One(const std::string& name, Timbre t) { return Patch{name, false, {std::move(t)}}; }

}  // namespace

void LeaveRaceHeadroom(Bank* bank) {
  for (Patch& p : bank->patches)
    for (Timbre& t : p.layers) {
      bool set = false;
      // Integer division rounds down: a volume of 80 becomes 80 * 32 / 127 = 20, and 127 becomes
      // 32. Run it once per bank, because a second pass would scale again, taking 32 down to 8.
      for (auto& [tag, value] : t.settings)
        if (tag == 14) value = value * kRaceTimbreVolume / 127, set = true;
      if (!set) t.Set(14, kRaceTimbreVolume);
    }
}

Bank SampleBank(u32 kind) {
  using sndgen::Wave;
  constexpr u16 kRate = 24000;
  Bank b;
  // Kinds wrap around, so 5 gives the blips again.
  switch (kind % 5) {
    case 0:  // blips: menu moves, accept, back, error
      for (u32 i = 0; i < 4; ++i) {
        // Tones of 660, 880, 1100 and 1320 Hz, a tenth of a second long.
        Timbre t = Layer(sndgen::Tone(i == 3 ? Wave::Square : Wave::Sine, 660.0 + 220.0 * i, kRate, 2400, 0.5, 0),
                         kRate, -1);
        t.envelope = {{2, 127}, {8, 0}};
        t.Set(28, 0);
        b.patches.push_back(One("blip" + std::to_string(i), t));
      }
      break;
    case 1: {  // engine loops: idle, mid, high; two layers on the high one
      // The loops hold whole periods, so the end meets the start without a step: 4800 samples are
      // 0.2 s, or 11, 22 and 44 periods. The second layer's 440 Hz over 2400 samples also makes
      // 44.
      const f64 hz[3] = {55, 110, 220};
      for (u32 i = 0; i < 3; ++i) {
        Patch p = One("engine" + std::to_string(i), Layer(sndgen::Tone(Wave::Saw, hz[i], kRate, 4800, 0.5, 1), kRate, 0));
        if (i == 2) {
          Timbre t = Layer(sndgen::Tone(Wave::Square, hz[i] * 2, kRate, 2400, 0.2, 2), kRate, 0);
          t.Set(14, 80);
          p.layers.push_back(t);
        }
        b.patches.push_back(p);
      }
      break;
    }
    case 2:  // crash bursts
      for (u32 i = 0; i < 3; ++i) {
        // Bursts of 0.3, 0.4 and 0.5 s. The fall of the envelope lengthens along with them, from
        // 20 to 40 ticks.
        Timbre t = Layer(sndgen::Noise(10 + i, 7200 + 2400 * i, 0.8), kRate, -1);
        t.envelope = {{0, 127}, {20 + 10 * s32(i), 0}};
        t.Set(36, 200);  // patch pitch range in cents
        b.patches.push_back(One("crash" + std::to_string(i), t));
      }
      break;
    case 3: {  // scrapes: looped noise with a wobble
      Timbre t = Layer(sndgen::Noise(20, 4800, 0.4), kRate, 0);
      t.volMod = {127, 100, 80, 100};
      // The number of entries in volMod. Build doesn't derive it from the table, so the two must
      // be changed together; the same goes for tag 33 and pitchMod below.
      t.Set(30, 4);
      b.patches.push_back(One("scrape", t));
      Timbre u = Layer(sndgen::Noise(21, 2400, 0.3), kRate, 0);
      u.Set(17, 100);
      b.patches.push_back(One("grind", u));
      break;
    }
    default: {  // tyre squeal: a looped high tone with a pitch wobble
      Timbre t = Layer(sndgen::Tone(Wave::Triangle, 1400, kRate, 4800, 0.4, 3), kRate, 0);
      // Swings 12 either side of 64.
      t.pitchMod = {64, 70, 76, 70, 64, 58, 52, 58};
      t.Set(33, 8);
      t.Set(34, 100);
      b.patches.push_back(One("squeal", t));
      break;
    }
  }
  return b;
}

Bank CpuSampleBank() {
  using sndgen::Wave;
  constexpr u16 kRate = 24000;
  Bank b;
  // The version is set explicitly on every timbre, even where it equals the default of 3.
  auto add = [&](const std::string& name, u8 rep, s32 loop, s32 version, u32 channels, Wave wave, f64 hz) {
    Timbre t = Layer(sndgen::Tone(wave, hz, kRate, 2400, 0.5, 4), kRate, loop);
    t.channels.resize(channels, t.channels[0]);
    t.rep = rep;
    t.cpu = true;
    t.Set(128, version);
    b.patches.push_back(One(name, t));
  };
  add("pcm", 7, -1, 3, 1, Wave::Sine, 440);
  add("xa", 10, -1, 3, 1, Wave::Saw, 330);
  // The same loop start under codec versions 3 and 2, which the loop encoder is told apart by.
  add("xaloop3", 10, 100, 3, 1, Wave::Triangle, 550);
  add("xaloop2", 10, 100, 2, 1, Wave::Square, 220);
  add("xastereo", 10, -1, 3, 2, Wave::Sine, 660);
  add("speech", 4, -1, 3, 1, Wave::Saw, 180);
  add("speechloop", 22, 500, 3, 1, Wave::Triangle, 240);
  return b;
}

// Stops at the first failure and leaves the files already written in place.
bool WriteSeeds(const std::string& dir, std::string* error) {
  const std::string banks = dir + "/fuzz_sndbank", patches = dir + "/fuzz_sndpatch";
  if (!cli::MakeFolders(banks, error) || !cli::MakeFolders(patches, error)) return false;
  for (u32 kind = 0; kind < 6; ++kind) {
    Bank b = kind < 5 ? SampleBank(kind) : CpuSampleBank();
    // Keep seeds small: short samples.
    for (Patch& p : b.patches)
      for (Timbre& t : p.layers) {
        // After the cut to 300 samples a loop start of 500, as in "speechloop", would lie past the
        // end and Build would refuse the bank. Loops are therefore moved to 40 for mixer timbres
        // and to 0 for the others.
        for (auto& c : t.channels) c.resize(std::min<size_t>(c.size(), 300));
        if (t.loopStart >= 0) t.loopStart = t.cpu ? 40 : 0;
      }
    std::vector<u8> image;
    if (!Build(b, &image, error)) return false;
    if (!cli::WriteFile(banks + "/bank" + std::to_string(kind), image, error)) return false;
    // Each patch alone, from its header to its end mark.
    const u32 count = plat::be16(&image[6]);
    for (u32 i = 0; i < count; ++i) {
      // The stored offset counts from its own field, so the patch begins at `at + off`.
      const u32 at = kHeader + 4 * i, off = plat::be32(&image[at]);
      if (!off) continue;
      const u32 end = plat::be32(&image[8]);
      // The slice runs to the end of the resident part. The tables come along, and since their
      // offsets count from the fields that hold them, they still lead to the right bytes in the
      // cut-out patch.
      std::vector<u8> patch(image.begin() + at + off, image.begin() + end);
      if (!cli::WriteFile(patches + "/patch" + std::to_string(kind) + "_" + std::to_string(i), patch, error))
        return false;
    }
  }
  if (!cli::WriteFile(patches + "/generic", GenericHeader(2, 32000, 1000, 10), error)) return false;
  // The sound settings: steps of {0 column value} writes, 1 refreshes and 3
  // or 7 the movie cap off and on (fuzz_nsnd_settings reads them).
  const std::string settings = dir + "/fuzz_nsnd_settings";
  if (!cli::MakeFolders(settings, error)) return false;
  const std::vector<std::vector<u8>> steps = {
      {0, 0, 99, 0, 1, 0, 0, 2, 99, 0, 3, 99, 0, 4, 99, 0, 5, 99, 0, 7, 99, 1},  // every column at its top
      {0, 6, 1, 1, 0, 6, 2, 1, 1, 0, 6, 0, 1, 0, 6, 0, 1},                       // output modes, one repeated
      {0, 0, 0x80, 0, 2, 0x7F, 0, 5, 0xFF, 1, 3, 7, 1, 0, 6, 250, 0x7F, 0xFF, 0xFF, 0xFF, 1},  // out of range
  };
  for (size_t i = 0; i < steps.size(); ++i)
    if (!cli::WriteFile(settings + "/seed" + std::to_string(i), steps[i], error)) return false;
  return true;
}

}  // namespace sndbank
