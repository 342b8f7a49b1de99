// The sample disc's speech: the race speech event database (nsound.dat 42),
// the bank headers in a nested resource file (43) and nspchdat.dat, one
// resource per phrase: bank after bank in the order they are added, every
// sub-bank of an array bank in turn, so a phrase's resource is the bank's
// first resource plus its unit offset. Phrases are spoken by the formant
// voice (or a text-to-speech program), XA-coded streams at 24 kHz mono.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "resfile/resfile.h"
#include "sndstream/sndstream.h"
#include "spchdb/spchdb.h"

namespace spchdb {
namespace {

// The synthesis, the filters and the stream header all use this rate. DiscSpeech narrows it to 16
// bits, so it must stay below 65536.
constexpr u32 kRate = 24000;
constexpr u32 kUnit = 256;  // unit code 0
constexpr f64 kPeak = 32767.0 * 0.70794578;  // -3 dBFS

// A linear congruential generator that wraps at 32 bits, so one seed gives the same sequence on
// each run. Next drops the low eight bits, which repeat soonest in such a generator. Uniform runs
// from 0 to 65535/65536 and never reaches 1.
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
  // The bandwidth sets the pole radius, which is below 1 for a positive bw, so the ringing dies
  // away: 60 Hz gives about 0.992. The output history is left alone, so a filter can be retuned
  // between syllables without a jump to silence.
  void Set(f64 hz, f64 bw) {
    const f64 r = std::exp(-M_PI * bw / kRate);
    a1 = 2 * r * std::cos(2 * M_PI * hz / kRate);
    a2 = -r * r;
    g = 1 - r;
  }
  f64 Run(f64 x) {
    const f64 y = g * x + a1 * y1 + a2 * y2;
    // The older output moves first; in the other order both would hold the new one.
    y2 = y1;
    y1 = y;
    return y;
  }
};

// A speech-like phrase: two to five syllables, each an optional noise onset
// then a voiced vowel through three formants, on a falling pitch.
std::vector<s16> SpokenPhrase(u32 seed, f64 basePitch = 125) {
  // Each row holds one vowel's three formant frequencies in Hz, in the order of the three
  // resonators.
  static const f64 kVowels[][3] = {{730, 1090, 2440}, {270, 2290, 3010}, {300, 870, 2240},
                                   {530, 1840, 2480}, {570, 840, 2410},  {660, 1720, 2410}};
  // The multiplication wraps and spreads neighbouring seeds far apart. All later choices come from
  // this generator, so adding or moving a draw changes the phrases that follow from it.
  Rng rng{seed * 2654435761u + 17};
  const u32 syllables = 2 + rng.Next() % 4;
  std::vector<f64> out;
  Resonator f[3];
  f64 phase = 0;
  f64 pitch = basePitch + 40 * rng.Uniform();
  for (u32 s = 0; s < syllables; ++s) {
    if (rng.Next() % 3 != 0) {  // a consonant: a short hiss
      // 25 to 64 ms, or 600 to 1536 samples. Multiplying before dividing by 1000 keeps the
      // whole-number result exact to the sample. The half sine over the hiss starts at zero and
      // ends close to it, which avoids clicks.
      const u32 n = kRate * (25 + rng.Next() % 40) / 1000;
      Resonator hiss;
      hiss.Set(2500 + 2000 * rng.Uniform(), 1200);
      for (u32 i = 0; i < n; ++i) out.push_back(0.6 * hiss.Run(rng.Uniform() * 2 - 1) * std::sin(M_PI * i / n));
    }
    const f64* v = kVowels[rng.Next() % 6];
    // Bandwidths are 60, 100 and 140 Hz from the first formant to the third.
    for (int k = 0; k < 3; ++k) f[k].Set(v[k], 60 + 40 * k);
    const u32 n = kRate * (110 + rng.Next() % 120) / 1000;
    for (u32 i = 0; i < n; ++i) {
      const f64 t = f64(i) / n;
      // The phase counts pitch periods and fires one pulse each time it passes 1. Taking off 1
      // instead of clearing it keeps the remainder, so the average pitch is right even when a
      // period is not a whole number of samples. At 125 Hz a pulse falls about every 192 samples,
      // and the spacing widens as the pitch drops 15 percent over the vowel.
      phase += (pitch * (1.0 - 0.15 * t)) / kRate;
      const f64 pulse = phase >= 1.0 ? 1.0 : 0.0;
      if (phase >= 1.0) phase -= 1.0;
      const f64 src = pulse * 6.0 + (rng.Uniform() - 0.5) * 0.02;
      const f64 y = f[0].Run(src) + 0.6 * f[1].Run(src) + 0.3 * f[2].Run(src);
      // Fades in over the first twelfth of the vowel and out over the last sixth.
      const f64 env = std::min(1.0, t * 12) * std::min(1.0, (1 - t) * 6);
      out.push_back(y * env);
    }
    // The next vowel starts 4 percent below this one's starting pitch, not at the lower pitch this
    // one ended on.
    pitch *= 0.96;
    const u32 gap = kRate * (20 + rng.Next() % 40) / 1000;
    out.insert(out.end(), gap, 0.0);
  }
  // The small floor keeps the division below defined when every sample is zero.
  f64 peak = 1e-9;
  for (f64 x : out) peak = std::max(peak, std::fabs(x));
  std::vector<s16> pcm(out.size());
  for (size_t i = 0; i < out.size(); ++i) pcm[i] = s16(std::lround(out[i] / peak * kPeak));
  return pcm;
}


// Who speaks a line.
enum Speaker : u8 { kAnnouncer, kSpotter, kCrew };
// Base pitch in Hz, indexed by Speaker, so the order must follow the enum. kProgramVoices is
// indexed the same way.
constexpr f64 kSpeakerPitch[3] = {105, 135, 118};

// A race speech event's lines: the parameter whose bits choose the line
// (0: none), its texts by bit, the parameter naming a car by number (0:
// none), and the line said when nothing else fits.
struct EventLines {
  // DiscSpeechSource also derives the event's two bank ids from this number, so an event may
  // appear only once in the table.
  u16 event;
  Speaker speaker;
  u8 codeParm;
  // The position in the list is the bit number. An empty string marks a bit with no line and holds
  // the place of those after it.
  std::vector<const char*> byBit;
  u8 numberParm;
  const char* fallback;
};

// Built on the first call and shared after that. The order of the rows decides the order of the
// banks and so the resource number of each phrase; inserting a row moves all the phrases after it.
const std::vector<EventLines>& Lines() {
  static const std::vector<EventLines> kLines = {
      {0, kSpotter, 1, {"Rubbed him there.", "Hard contact, check your gauges."}, 2, "Contact. You're okay."},
      {1, kAnnouncer, 0, {}, 0, "Good afternoon, race fans, and welcome to the speedway."},
      {2, kSpotter, 1, {"You're the leader!", "Up to second.", "Third place now.", "", "Fifth.", "", "Tenth place.", "Moving up, good job."}, 2, "Got him, clear."},
      {4, kAnnouncer, 0, {}, 0, "Let's look at the season standings."},
      {8, kAnnouncer, 1, {"On the front row,", "Row two,", "Row three,", "Row four,", "Row five,"}, 2, "Rolling off next, side by side."},
      {9, kAnnouncer, 0, {}, 2, "The points leader starts from here today."},
      {11, kCrew, 1, {"Five bonus points for leading a lap.", "You've locked up most laps led."}, 0, "Bonus points are yours."},
      {13, kCrew, 1, {"We're done for the day.", "That's the engine, bring it in.", "Too much damage, we're out.", "They parked us.", "We're finished."}, 0, "That's it for us today."},
      {15, kCrew, 1, {"Your stall is on the front row.", "Your stall is on the back row."}, 0, "Look for the crew."},
      {20, kAnnouncer, 1, {"Takes the checkered flag for the win!", "", "Finishes fourth or fifth.", "A top ten run.", "Middle of the pack today.", "A long day, in the back.", "Comes home second.", "Third at the line."}, 2, "Across the line."},
      {23, kCrew, 1, {"Good lap.", "Strong lap, top ten pace.", "Fastest lap yet.", "Off the pace a bit.", "Losing time to the leaders."}, 0, "Keep it steady."},
      {24, kSpotter, 0, {}, 0, "Nice driving, keep digging."},
      {26, kSpotter, 1, {"Fifty laps down.", "One hundred in the books.", "Two hundred done.", "Three hundred down.", "Four hundred laps.", "Halfway there.", "Twenty to go.", "Ten to go.", "Five to go.", "Two to go.", "White flag, last lap.", "Pole speed, great lap."}, 0, "Keep logging laps."},
      {27, kCrew, 2, {"Front end damage.", "Right side damage.", "Left side damage.", "Rear damage.", "Roof damage.", "Hood damage.", "Engine temp is up."}, 0, "Car looks okay."},
      {28, kCrew, 1, {"", "Quick repairs.", "Fuel only.", "", "Four tires.", "Wedge change."}, 2, "Pit road is open."},
      {29, kCrew, 1, {"Go go go!", "Slow stop, sorry.", "Gained spots on pit road.", "Lost a few spots."}, 0, "You're clear to go."},
      {30, kSpotter, 1, {"Lost a spot.", "Back to second.", "Third now.", "Down to fourth.", "Sixth place."}, 3, "He got by."},
      {31, kSpotter, 1, {"Wrong way, turn it around!", "You hit the wall.", "", "Get that car moving."}, 0, "Easy out there."},
      {32, kAnnouncer, 1, {"Wins the pole!", "Starts on the outside pole.", "A top ten start.", "Qualified in the top half.", "Mid pack start.", "Starts at the back."}, 0, "Qualifying is in the books."},
      {33, kSpotter, 0, {}, 0, "Crash ahead, watch it."},
      {34, kSpotter, 1, {"", "Green flag, go go go.", "", "", "", "Let's get ready to go."}, 0, "Flag's out."},
      {35, kSpotter, 1, {"Pace car is out.", "Pace car is about to lap you."}, 0, "Pace car."},
      {36, kSpotter, 2, {"Clear to merge.", "Traffic coming, hold your line."}, 0, "Watch the merge."},
      {37, kSpotter, 1, {"", "", "", "", "", "", "", "Car inside.", "Car outside.", "Three wide.", "Still there.", "Clear."}, 3, "Still there."},
      {38, kSpotter, 0, {}, 0, "Hold your position."},
      {39, kSpotter, 2, {"Car leaving pit road.", "Car slowing for pit road.", "Slow car ahead.", "Car on the apron.", "Car stopped ahead!"}, 1, "Trouble ahead, heads up."},
      {40, kSpotter, 2, {"He's coming fast.", "He's gaining on you."}, 1, "Car behind gaining."},
      {45, kSpotter, 1, {"", "Green flag, let's qualify.", "", "", "White flag, make it count.", "Get ready to qualify.", "", "", "", "", "", "Qualifying lap."}, 0, "Good qualifying run."},
      {49, kAnnouncer, 0, {}, 0, "Here is your starting lineup."},
      {51, kAnnouncer, 0, {}, 0, "A championship on the line."},
      {53, kCrew, 3, {"", "", "Tires are going away.", "Tires are worn out.", "", "", "", "Tires are smoking."}, 0, "Watch your tires."},
      {64, kAnnouncer, 0, {}, 0, "Trouble for one of the leaders."},
      {65, kCrew, 1, {"Right on his bumper.", "One second back.", "A second and a half.", "Two seconds.", "Two and a half.", "Three seconds.", "Three and a half.", "Four seconds.", "Four and a half.", "Five seconds back.", "Six seconds.", "Seven seconds.", "Eight seconds.", "Nine seconds.", "Ten seconds back."}, 0, "Gap to the leader."},
      {66, kAnnouncer, 0, {}, 0, "The leaders are heading for pit road."},
      {67, kCrew, 0, {}, 0, "Sorry, we fumbled that one."},
      {69, kCrew, 0, {}, 0, "Too fast on pit road, penalty!"},
      {70, kSpotter, 0, {}, 1, "Car broken down."},
      {71, kCrew, 0, {}, 0, "Lap time."},
      {86, kAnnouncer, 0, {}, 0, "Lightning round."},
      {88, kAnnouncer, 0, {}, 0, "Welcome to a special evening of racing."},
      {90, kSpotter, 2, {"Run up front.", "Pass for second.", "Third place.", "Fourth place.", "Fifth place.", "Back in the pack.", "Car is hurt.", "Tires are worn."}, 0, "Let's do this."},
      {91, kSpotter, 1, {"You did it!", "So close.", "Not this time."}, 0, "Challenge over."},
      {92, kSpotter, 1, {"Missed the mark.", "Too slow.", "Too much damage.", "Out of time."}, 0, "Disqualified."},
      {93, kSpotter, 0, {}, 0, "Watch this one."},
      {94, kSpotter, 0, {}, 1, "Your rival is close."},
      {96, kSpotter, 2, {"He respects you.", "He's warming up to you.", "He's not happy.", "He's angry now."}, 0, "Word on the radio."},
      {97, kSpotter, 0, {}, 3, "Your rival made a move."},
      {98, kCrew, 1, {"Wrong pit order.", "We're a lap down.", "Top five after the stops.", "Top twenty now.", "Top forty.", "Only car to pit.", "Stayed out, top five."}, 0, "Line up behind the pace car."},
      {99, kCrew, 1, {"Turn it around or get black flagged.", "Pick up the pace.", "Don't stop on track.", "Watch it, black flag."}, 0, "Officials are watching."},
      {100, kSpotter, 0, {}, 1, "Car back on track."},
      {119, kSpotter, 0, {}, 0, "Easy, it's only practice."},
      {120, kAnnouncer, 0, {}, 0, "You have a message."},
      {121, kAnnouncer, 0, {}, 0, "A look back at today's race."},
      {122, kAnnouncer, 0, {}, 0, "That's all from the speedway, good night."},
  };
  return kLines;
}

// Invented names of the name banks.
const char* const kOnes[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine",
                             "ten", "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen",
                             "seventeen", "eighteen", "nineteen"};
// The two blanks let the tens digit serve as the index; numbers below 20 never get here.
const char* const kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};
// Splits off the hundreds and calls itself for both parts: 256 becomes "two" + " hundred" + "
// fifty six". A zero remainder adds nothing, so 200 is "two hundred", and "zero" is said only for
// 0 itself.
std::string NumberWords(u32 n) {
  if (n >= 100) return NumberWords(n / 100) + " hundred" + (n % 100 ? " " + NumberWords(n % 100) : "");
  if (n < 20) return kOnes[n];
  return std::string(kTens[n / 10]) + (n % 10 ? std::string(" ") + kOnes[n % 10] : "");
}
const char* const kSurnames[] = {"Ardell", "Brisco", "Calloway", "Denholm", "Everley", "Fenwick", "Galloway", "Harlan",
                                 "Ingram", "Jessup", "Kellerman", "Lockridge", "Maddox", "Norcross", "Oakley", "Pruitt",
                                 "Quarles", "Rowland", "Sutter", "Tillman", "Upchurch", "Vance", "Whitlow", "Yardley"};
const char* const kSponsors[] = {"Blue Heron Tools", "Copperline Oil", "Dunmore Feed", "Eastbrook Tires",
                                 "Fairlane Mills", "Granite Batteries", "Hollis Freight", "Ironwood Grills"};

// These ids have to stay clear of the event banks, which use twice the event number and the one
// after it. The highest event, 122, reaches 245; an event numbered 1000 would collide with this
// bank.
constexpr u16 kNumberBank = 2000;   // 'DISN': "number forty two"
constexpr u16 kSurnameBank = 2001;  // 'MAND' and 'DISD'
constexpr u16 kSponsorBank = 2002;  // 'DISS'
constexpr u16 kTimeBank = 2003;     // 0..99 of a lap time
constexpr u16 kPointBank = 2004;    // "point"

// Two lists in step: entry i is the text and the speaker of phrase resource i. The bank builders
// add to both, so banks must be built in the order they are stored.
struct Phrases {
  std::vector<std::string> text;
  std::vector<Speaker> speaker;
};

// A one-sample-per-entry bank; its phrases are added to the list in order.
Bank TopicBank(u16 id, const std::vector<std::pair<u8, std::string>>& entries, Speaker who, Phrases& out) {
  Bank b;
  b.id = id;
  // A first entry with bit 255 means the bank takes no parameter, and that choice holds for all
  // its entries.
  b.numParms = entries.empty() || entries[0].first == 255 ? 0 : 1;
  for (const auto& [bit, text] : entries) {
    Sample s;
    // Each sample takes one unit, so its start is its place in the bank: three entries start at 0,
    // 1 and 2, and the end is 3.
    s.start = u16(b.samples.size());
    if (b.numParms) s.parms.push_back(bit);
    b.samples.push_back(s);
    out.text.push_back(text);
    out.speaker.push_back(who);
  }
  b.end = u16(b.samples.size());
  return b;
}

// An array bank of one sample: entry i is sub-bank i.
Bank ArrayBank(u16 id, const std::vector<std::string>& entries, Speaker who, Phrases& out) {
  Bank b;
  b.id = id;
  b.samples.push_back(Sample{0, {}});
  b.end = 1;
  // One sample repeated over many sub-banks, each with its own phrase resource. The number bank
  // has 257 of them, and sub-bank 42 is "number forty two".
  b.arrayCount = u16(entries.size());
  for (const std::string& t : entries) {
    out.text.push_back(t);
    out.speaker.push_back(who);
  }
  return b;
}

Phrase Plain(u16 bank) {
  Phrase p;
  p.bank = bank;
  return p;
}
// Goes with a TopicBank whose samples carry bit numbers; parm is the event parameter that holds
// the bits.
Phrase ByBits(u16 bank, u8 parm) {
  Phrase p;
  p.bank = bank;
  p.parms.push_back(PhraseParm{0xFFFFFFFFu, parm, 255, 0});
  return p;
}
// Goes with an ArrayBank; parm is the event parameter that names the entry to speak.
Phrase Named(u16 bank, u8 parm) {
  Phrase p;
  p.bank = bank;
  p.ref = 2;
  p.parm = parm;
  return p;
}

// ---- the text-to-speech program ----
// Announcer, spotter and crew chief: voice variant, words a minute, pitch.
struct ProgramVoice {
  const char* variant;
  int rate, pitch;
};
constexpr ProgramVoice kProgramVoices[3] = {{"en-us+m3", 160, 40}, {"en-us+m1", 185, 58}, {"en-us+m7", 172, 34}};
constexpr const char* kProgram = "espeak-ng";

bool ProgramPresent() {
  // The shell is asked once per process and the answer kept, so a program installed while this
  // runs is not noticed.
  static const int present = std::system("command -v espeak-ng >/dev/null 2>&1") == 0 ? 1 : 0;
  return present != 0;
}

// The 16-bit mono samples and rate of a WAV file's data chunk.
bool ReadWav(const std::string& path, std::vector<f64>* out, u32* rate) {
  // A file that cannot be opened leaves the buffer empty, and the size check below then returns
  // false.
  std::ifstream in(path, std::ios::binary);
  std::vector<u8> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Neither reader checks bounds; each call below comes after a test that the bytes are there.
  auto le32 = [&](size_t at) { return u32(b[at]) | u32(b[at + 1]) << 8 | u32(b[at + 2]) << 16 | u32(b[at + 3]) << 24; };
  auto le16 = [&](size_t at) { return u32(b[at]) | u32(b[at + 1]) << 8; };
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF") return false;
  u32 channels = 0, bits = 0;
  for (size_t at = 12; at + 8 <= b.size();) {
    const std::string id(b.begin() + long(at), b.begin() + long(at) + 4);
    const u32 len = le32(at + 4);
    const size_t body = at + 8;
    // The format has to come before the samples: until it is read, channels and bits are zero and
    // a data chunk is passed over.
    if (id == "fmt " && body + 16 <= b.size()) {
      channels = le16(body + 2);
      *rate = le32(body + 4);
      bits = le16(body + 14);
    } else if (id == "data" && channels >= 1 && bits == 16) {
      const size_t end = std::min(b.size(), body + size_t(len));  // the program streams a length it may not fill
      // Steps over whole sample frames and keeps the first channel only. Dividing by 32768 maps
      // the samples to -1 up to just under 1.
      for (size_t i = body; i + 2 * channels <= end; i += 2 * channels) out->push_back(f64(s16(le16(i))) / 32768.0);
      return *rate > 0;
    }
    // RIFF pads chunks to an even length, so a chunk of 5 bytes is followed by one more byte to
    // skip.
    at = body + len + (len & 1);
  }
  return false;
}

// Windowed-sinc resampling (Blackman window, 32 zero crossings a side, cut
// at the lower Nyquist).
std::vector<f64> Resample(const std::vector<f64>& in, u32 from, u32 to) {
  // Going down in rate, the cutoff shrinks with the ratio to keep out aliases: 48000 to 24000
  // gives 0.5. Going up, it stays at 1. The source rate must not be zero, which ReadWav makes sure
  // of when it succeeds.
  const f64 ratio = f64(to) / f64(from), cutoff = std::min(1.0, ratio);
  constexpr int kHalf = 32;
  const size_t n = size_t(f64(in.size()) * ratio);
  std::vector<f64> out(n);
  for (size_t k = 0; k < n; ++k) {
    const f64 t = f64(k) / ratio;
    const long c = long(std::floor(t));
    f64 acc = 0;
    // Covers the 64 input samples around t, from c - 31 to c + 32. Those outside the input are
    // skipped, which treats them as silence.
    for (long j = c - kHalf + 1; j <= c + kHalf; ++j) {
      if (j < 0 || j >= long(in.size())) continue;
      const f64 x = t - f64(j);
      const f64 w = 0.42 + 0.5 * std::cos(M_PI * x / kHalf) + 0.08 * std::cos(2 * M_PI * x / kHalf);
      const f64 arg = M_PI * x * cutoff;
      // The sinc divides by zero at its centre, so its limit, the cutoff, is used there. Scaling
      // by the cutoff keeps the level steady when the filter narrows.
      acc += in[size_t(j)] * (std::fabs(arg) < 1e-12 ? cutoff : cutoff * std::sin(arg) / arg) * (std::fabs(x) < kHalf ? w : 0);
    }
    out[k] = acc;
  }
  return out;
}

// A biquad (RBJ cookbook) run in place.
void Biquad(std::vector<f64>& x, int kind, f64 hz, f64 q, f64 gainDb = 0) {
  const f64 w = 2 * M_PI * hz / kRate, cw = std::cos(w), sw = std::sin(w), alpha = sw / (2 * q);
  // Used by the peaking filter only. It is the square root of the peak's gain, which appears once
  // above and once below the fraction: 3 dB gives A about 1.19 and a gain of about 1.41.
  const f64 A = std::pow(10.0, gainDb / 40);
  f64 b0, b1, b2, a0, a1, a2;
  if (kind == 0) {  // high-pass
    b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = (1 + cw) / 2, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
  } else if (kind == 1) {  // low-pass
    b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = (1 - cw) / 2, a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
  } else {  // peaking
    b0 = 1 + alpha * A, b1 = -2 * cw, b2 = 1 - alpha * A, a0 = 1 + alpha / A, a1 = -2 * cw, a2 = 1 - alpha / A;
  }
  f64 x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (f64& v : x) {
    const f64 y = (b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
    // The input has to be saved in x1 before v is overwritten with the output, and the older
    // values must move before the newer ones.
    x2 = x1, x1 = v, y2 = y1, y1 = y, v = y;
  }
}

// A phrase spoken by the program: resampled to 24 kHz, the radio band and a
// squelch tail for spotter and crew chief, broadcast colour for the
// announcer, silence trimmed, peaks at -3 dBFS. Empty when the program fails.
std::vector<s16> ProgramPhrase(const std::string& text, Speaker who, u32 seed) {
  // mkstemp creates the file and writes the chosen name over the X's, so this must be a writable
  // array. The descriptor is closed at once because the program opens the file by name.
  char path[] = "/tmp/veltra_speech_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  std::string quoted;  // the texts are ours; quote them for the shell all the same
  // A single quote cannot stand inside a single-quoted shell string, so it closes the string, adds
  // an escaped quote and opens it again: You're becomes You'\''re.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  const ProgramVoice& v = kProgramVoices[who % 3];
  const std::string cmd = std::string(kProgram) + " -v " + v.variant + " -s " + std::to_string(v.rate) + " -p " +
                          std::to_string(v.pitch) + " -w " + path + " '" + quoted + "' >/dev/null 2>&1";
  std::vector<f64> raw;
  u32 rate = 0;
  // The file is read only if the program exits with 0. It is removed on the next line either way,
  // before any return.
  const bool ok = std::system(cmd.c_str()) == 0 && ReadWav(path, &raw, &rate);
  std::remove(path);
  if (!ok || raw.empty()) return {};
  std::vector<f64> x = Resample(raw, rate, kRate);
  // Trim leading and trailing silence.
  size_t first = 0, last = x.size();
  while (first < last && std::fabs(x[first]) < 1e-3) ++first;
  while (last > first && std::fabs(x[last - 1]) < 1e-3) --last;
  // When no sample reaches the threshold, first meets last and x ends up empty.
  x = std::vector<f64>(x.begin() + long(first), x.begin() + long(last));
  if (who == kAnnouncer) {
    Biquad(x, 0, 90, 0.7);
    Biquad(x, 2, 3000, 1.0, 3.0);
  } else {
    // Each filter runs twice to double its slope, leaving a band of roughly 320 to 3200 Hz.
    Biquad(x, 0, 320, 0.7);
    Biquad(x, 0, 320, 0.7);
    Biquad(x, 1, 3200, 0.7);
    Biquad(x, 1, 3200, 0.7);
    // Soft clipping: full scale stays at full scale while quiet samples grow about 2.5 times,
    // which evens out the level.
    for (f64& s : x) s = std::tanh(2.5 * s) / std::tanh(2.5);
    Rng rng{seed};
    // 90 ms, or 2160 samples of noise fading in a straight line. It is added after the trimming
    // and the filters, so neither touches it, but before the peak is measured.
    const size_t tail = kRate * 90 / 1000;  // the squelch as the key is let go
    for (size_t i = 0; i < tail; ++i) x.push_back(0.12 * (rng.Uniform() * 2 - 1) * (1.0 - f64(i) / f64(tail)));
  }
  f64 peak = 1e-9;
  for (f64 s : x) peak = std::max(peak, std::fabs(s));
  std::vector<s16> pcm(x.size());
  for (size_t i = 0; i < x.size(); ++i) pcm[i] = s16(std::lround(x[i] / peak * kPeak));
  return pcm;
}

}  // namespace

bool SpeechProgramPresent() { return ProgramPresent(); }

// Uses the program when asked for and present, and falls back to the formant voice if that gives
// no samples. The speaker is taken modulo 3, so any value selects a voice.
std::vector<s16> SpeakPhrase(const std::string& text, u8 speaker, bool program) {
  // An FNV-1a hash of the text, so the same line gets the same seed wherever it stands in the
  // list.
  u32 seed = 2166136261u;
  for (char c : text) seed = (seed ^ u8(c)) * 16777619u;
  const Speaker who = Speaker(speaker % 3);
  std::vector<s16> pcm = program && ProgramPresent() ? ProgramPhrase(text, who, seed) : std::vector<s16>{};
  return pcm.empty() ? SpokenPhrase(seed, kSpeakerPitch[who]) : pcm;
}

// Fills the event list, the banks and the phrase lists together and always returns true. The
// shared banks come first: numbers take phrases 0 to 256, surnames 257 to 304, sponsors 305 to
// 328, times 329 to 428 and "point" 429. The events' own lines start at 430.
bool DiscSpeechSource(Database* db, std::vector<Bank>* banks, std::vector<std::string>* texts,
                      std::vector<u8>* speakers) {
  Phrases ph;
  db->project = 0;
  db->datId = 0;
  db->events.clear();
  banks->clear();
  std::vector<std::string> numbers, surnames, sponsors, times;
  for (u32 i = 0; i <= 256; ++i) numbers.push_back("number " + NumberWords(i));
  // The 24 names go round twice: entry 0 is "Ardell" and entry 24 "Ardell junior". The sponsors
  // below go round three times in the same way.
  for (u32 i = 0; i < 48; ++i) surnames.push_back(kSurnames[i % 24] + std::string(i < 24 ? "" : " junior"));
  for (u32 i = 0; i < 24; ++i) sponsors.push_back(std::string(kSponsors[i % 8]) + (i < 8 ? "" : i < 16 ? " car" : " machine"));
  for (u32 i = 0; i < 100; ++i) times.push_back(NumberWords(i));
  banks->push_back(ArrayBank(kNumberBank, numbers, kSpotter, ph));
  banks->push_back(ArrayBank(kSurnameBank, surnames, kSpotter, ph));
  banks->push_back(ArrayBank(kSponsorBank, sponsors, kSpotter, ph));
  banks->push_back(ArrayBank(kTimeBank, times, kCrew, ph));
  banks->push_back(TopicBank(kPointBank, {{255, "point"}}, kCrew, ph));
  for (const EventLines& l : Lines()) {
    Event e;
    e.id = l.event;
    e.priority = 50;
    e.expiry = 600;
    e.numParms = 9;
    // Event 71, for example, owns banks 142 and 143. The topic bank is made only if the event has
    // coded lines, the fallback bank for every event.
    const u16 topic = u16(l.event * 2), fallback = u16(l.event * 2 + 1);
    std::vector<std::pair<u8, std::string>> entries;
    // Blank lines get no sample, but the others keep their original bit, so event 28 has samples
    // for bits 1, 2, 4 and 5.
    for (size_t b = 0; b < l.byBit.size(); ++b)
      if (*l.byBit[b]) entries.push_back({u8(b), l.byBit[b]});
    if (l.codeParm && !entries.empty()) {
      banks->push_back(TopicBank(topic, entries, l.speaker, ph));
      Sentence coded;
      coded.phrases.push_back(ByBits(topic, l.codeParm));
      // Adds a second form of the coded sentence with the car's number in front, listed ahead of
      // the plain one.
      if (l.numberParm) {
        Sentence named = coded;
        named.phrases.insert(named.phrases.begin(), Named(kNumberBank, l.numberParm));
        e.sentences.push_back(named);
      }
      e.sentences.push_back(coded);
    } else if (l.numberParm) {
      // With no coded lines, the number leads into the fallback text, as in "number forty two",
      // "Car broken down."
      Sentence named;
      named.phrases.push_back(Named(kNumberBank, l.numberParm));
      named.phrases.push_back(Plain(fallback));
      e.sentences.push_back(named);
    }
    if (l.event == 71) {  // seconds point hundredths
      Sentence t;
      // Parameters of 48 and 25 are spoken as "forty eight", "point", "twenty five". Both numbers
      // come from the same bank, which covers 0 to 99.
      t.phrases = {Named(kTimeBank, 1), Plain(kPointBank), Named(kTimeBank, 2)};
      e.sentences.push_back(t);
    }
    banks->push_back(TopicBank(fallback, {{255, l.fallback}}, l.speaker, ph));
    Sentence last;  // weight 0: tried after every weighted sentence
    last.weight = 0;
    last.phrases.push_back(Plain(fallback));
    e.sentences.push_back(last);
    db->events.push_back(std::move(e));
  }
  *texts = std::move(ph.text);
  speakers->assign(ph.speaker.begin(), ph.speaker.end());
  return true;
}

// With a null phraseFile only the database and the bank headers are built and nothing is spoken.
// The database is written first, so it is already filled in when a later step fails.
bool DiscSpeech(std::vector<u8>* database, std::vector<u8>* bankFile, std::vector<u8>* phraseFile,
                std::string* error, DiscVoice voice) {
  Database db;
  std::vector<Bank> banks;
  std::vector<std::string> texts;
  std::vector<u8> speakers;
  DiscSpeechSource(&db, &banks, &texts, &speakers);
  *database = BuildDatabase(db);
  std::vector<resfile::Entry> headers, phrases;
  sndstream::Spec spec;
  spec.rep = 10;
  spec.rate = u16(kRate);
  spec.generic = true;
  for (Bank& b : banks) headers.push_back({"spchbank_" + std::to_string(b.id), BuildBank(b), 0});
  // The checks run left to right, so the shell is not asked about the program when no phrases are
  // wanted or the formant voice was chosen.
  const bool program = phraseFile && voice != kFormantVoice && ProgramPresent();
  if (phraseFile && voice == kProgramVoice && !program) {
    *error = std::string(kProgram) + " is not installed (scripts/deps.sh installs it); without it the phrases would be babble";
    return false;
  }
  if (phraseFile && voice == kAnyVoice && !program)
    std::fprintf(stderr, "spchdb: %s is not installed; the phrases are spoken by the formant voice\n", kProgram);
  // Every text must yield exactly one resource, in list order, because the banks find their
  // phrases by position.
  for (size_t i = 0; phraseFile && i < texts.size(); ++i) {
    std::vector<s16> pcm;
    if (program) {
      // The same hash as in SpeakPhrase. For a program voice it seeds only the squelch noise.
      u32 seed = 2166136261u;
      for (char c : texts[i]) seed = (seed ^ u8(c)) * 16777619u;
      pcm = ProgramPhrase(texts[i], Speaker(speakers[i] % 3), seed);
      // Only kProgramVoice treats a silent phrase as an error; otherwise the empty result falls
      // through to the formant voice below.
      if (pcm.empty() && voice == kProgramVoice) {
        *error = std::string(kProgram) + " did not speak phrase " + std::to_string(i) + " \"" + texts[i] + "\"";
        return false;
      }
    }
    // Passing false goes straight to the formant voice instead of running the program a second
    // time.
    if (pcm.empty()) pcm = SpeakPhrase(texts[i], speakers[i], false);
    std::vector<u8> stream = sndstream::Encode({pcm}, spec);
    phrases.push_back({"phrase_" + std::to_string(i), std::move(stream), 0});
  }
  // Both files are read by index only.
  resfile::Options byIndex;
  byIndex.HashType = 0;
  resfile::Options raw = byIndex;
  // Applies to the phrase file alone; the bank headers are built with byIndex and keep the default
  // setting.
  raw.Compress = false;
  // The bank file is built first, and if that fails the phrase file is not attempted.
  return resfile::Build(headers, byIndex, *bankFile, error) &&
         (!phraseFile || resfile::Build(phrases, raw, *phraseFile, error));
}

}  // namespace spchdb
