// The sample disc's nsound.dat: one table in resource order, each row naming
// the tool that writes it. The front-end banks 28 and 29 hold synthesized
// menu effects; 36 and 37 modal-synthesis crashes, the repair ratchet and
// the blown engine; 27 the pit crew's tools and voices; previews 44-48 are short stereo
// music streams; 42 and 43 are the speech event database and the nested
// file of speech bank headers; the event modules (banks, ambience streams,
// descriptors) come from aemsbank; every other index is an empty record
// until its writer exists.
#include "sndbank/nsound.h"

#include <algorithm>

#include "aemsbank/aemsbank.h"
#include "platform/byteorder.h"
#include "resfile/resfile.h"
#include "sndbank/contacts.h"
#include "sndbank/passby.h"
#include "sndbank/sndbank.h"
#include "sndgen/sndgen.h"
#include "sndstream/sndstream.h"
#include "spchdb/spchdb.h"

namespace sndbank {
namespace {

enum Kind : u32 { kBlips = 0, kEngine = 1, kCrash = 2, kScrape = 3, kSqueal = 4 };

struct PatchBankRow {
  u32 index;
  std::vector<u32> kinds;  // sample banks joined in order; empty: the menu bank
};
const PatchBankRow kPatchBanks[] = {
    {27, {}}, {28, {}}, {29, {}}, {35, {}}, {36, {}}, {37, {}}, {38, {}}, {39, {}}, {40, {}},
};

constexpr const char* kAems = "aemsbank";
constexpr const char* kSndbank = "sndbank";

std::vector<NsoundRow> BuildTable() {
  std::vector<NsoundRow> t;
  for (u32 i = 0; i < kNsoundEntries; ++i) t.push_back({i, "empty", ""});
  auto set = [&](u32 i, const char* label, const char* writer) { t[i] = {i, label, writer}; };
  for (u32 i : {0u, 1u, 2u, 3u}) set(i, "aems_bank", kAems);
  set(4, "aems_ambience_stream", kAems);
  set(5, "aems_system", "vormsys");
  set(6, "aems_compatibility", "vormsys");
  for (u32 i = 7; i <= 26; ++i) set(i, i == 16 ? "aems_ambience_stream" : "aems_bank", kAems);
  set(27, "bank_pitrow", kSndbank);
  set(28, "bank_resident_menu", kSndbank);
  set(29, "bank_frontend", kSndbank);
  set(35, "bank_night_effects", kSndbank);
  set(36, "bank_resident_b", kSndbank);
  set(37, "bank_race", kSndbank);
  set(38, "bank_effects", kSndbank);
  set(39, "bank_passby", kSndbank);
  set(40, "bank_autograph", kSndbank);
  set(41, "custom_effect", "");  // an empty record, handed over uninterpreted
  set(42, "speech_events", "spchdb");
  set(43, "speech_banks", "spchdb");
  for (u32 i = 44; i <= 48; ++i) set(i, "preview", "sndstream");
  set(49, "celebration_start", "sndstream");
  set(50, "celebration_loop", "sndstream");
  for (u32 i = 51; i <= 87; ++i) set(i, "victory_lane_song", "sndstream");
  for (u32 i = 88; i <= 92; ++i) set(i, "series_theme", "sndstream");
  return t;
}

// ---- the menu effects

constexpr u32 kRate = 24000;
u32 Ms(u32 ms) { return kRate * ms / 1000; }

Patch Effect(const char* name, const sndgen::Signal& x, f64 peak) {
  Timbre t;
  t.channels = {sndgen::ToSamples(x, peak)};
  t.rate = u16(kRate);
  return Patch{name, false, {t}};
}

// A click: a short band of noise with a ringing partial.
sndgen::Signal Click(u32 seed, f64 hz, u32 ms) {
  sndgen::Signal n = sndgen::NoiseSignal(seed, Ms(ms));
  sndgen::BandPass(&n, hz, 4.0, kRate);
  sndgen::Signal ring = sndgen::Partials(hz, {{1.0, 0.6, 0.012}}, kRate, Ms(ms), seed);
  sndgen::Signal x = sndgen::Mix(n, ring, 1.0);
  sndgen::Adsr(&x, 1, 15, 0.0, 5, kRate);
  return x;
}

// A struck plate or bell: an impulse-and-noise strike into modes.
sndgen::Signal Struck(u32 seed, const std::vector<sndgen::Mode>& modes, u32 ms) {
  sndgen::Signal strike = sndgen::NoiseSignal(seed, Ms(ms));
  sndgen::Adsr(&strike, 0, 3, 0.0, 0, kRate);
  sndgen::Signal x = sndgen::Modal(strike, modes, kRate);
  sndgen::Adsr(&x, 0, 0, 1.0, 30, kRate);
  return x;
}

}  // namespace

Bank MenuBank() {
  using sndgen::Signal;
  Bank b;
  b.patches.resize(47);
  for (Patch& p : b.patches) p.empty = true;
  // Start: a rising FM chime with a bright tail.
  Signal start = sndgen::Fm(523.25, 2.0, 3.0, 0.08, 1.5, kRate, Ms(420));
  sndgen::Adsr(&start, 5, 160, 0.25, 120, kRate);
  b.patches[0] = Effect("Start", start, 0.7);
  b.patches[1] = Effect("LeftRight", Click(11, 1800, 45), 0.6);
  b.patches[2] = Effect("UpDown", Click(12, 1300, 45), 0.6);
  // Select: two bright partials, quickly decaying.
  Signal select = sndgen::Partials(880, {{1.0, 1.0, 0.09}, {2.0, 0.5, 0.05}, {3.01, 0.25, 0.03}}, kRate, Ms(260), 3);
  sndgen::Adsr(&select, 2, 0, 1.0, 40, kRate);
  b.patches[3] = Effect("Select", select, 0.7);
  // Cancel: a falling tone.
  Signal cancel = sndgen::Fm(660, 1.0, 1.2, 0.1, 0.5, kRate, Ms(240));
  sndgen::Adsr(&cancel, 3, 90, 0.3, 60, kRate);
  b.patches[4] = Effect("Cancel", cancel, 0.65);
  // The plates: a metal slide, a page turn, a dull refusal and a bell.
  Signal slideNoise = sndgen::NoiseSignal(15, Ms(300));
  sndgen::Adsr(&slideNoise, 20, 120, 0.2, 80, kRate);
  Signal slide = sndgen::Modal(slideNoise, {{410, 0.08, 0.4}, {1130, 0.05, 0.3}, {2270, 0.03, 0.2}}, kRate);
  b.patches[5] = Effect("PlatesMove", slide, 0.6);
  Signal page = sndgen::NoiseSignal(16, Ms(220));
  sndgen::BandPass(&page, 2500, 0.8, kRate);
  sndgen::Adsr(&page, 40, 80, 0.0, 40, kRate);
  b.patches[6] = Effect("PlatesPage", page, 0.55);
  Signal no = sndgen::Fm(110, 1.0, 4.0, 0.0, 1.0, kRate, Ms(300));
  sndgen::LowPass(&no, 900, 0.7, kRate);
  sndgen::Adsr(&no, 5, 0, 1.0, 60, kRate);
  b.patches[7] = Effect("PlatesNo", no, 0.6);
  b.patches[8] = Effect("PlatesBuy", Struck(18, {{1568, 0.35, 1.0}, {2637, 0.2, 0.6}, {4186, 0.1, 0.3}}, 600), 0.7);
  // Help: a soft chime of three partials.
  Signal help = sndgen::Partials(659.25, {{1.0, 1.0, 0.3}, {1.5, 0.5, 0.2}, {2.0, 0.3, 0.15}}, kRate, Ms(500), 9);
  sndgen::Adsr(&help, 10, 0, 1.0, 80, kRate);
  b.patches[9] = Effect("Help", help, 0.5);
  b.patches[10] = Effect("ListUpDown", Click(20, 2200, 35), 0.5);
  // Draft sharing: a lock that rises, an unlock that falls, a growl.
  Signal lock = sndgen::Fm(440, 1.5, 2.0, 0.05, 2.0, kRate, Ms(300));
  sndgen::Adsr(&lock, 5, 120, 0.4, 60, kRate);
  b.patches[43] = Effect("DraftLock", lock, 0.65);
  Signal unlock = sndgen::Fm(880, 1.5, 2.0, 0.05, 0.5, kRate, Ms(300));
  sndgen::Adsr(&unlock, 5, 120, 0.4, 60, kRate);
  b.patches[44] = Effect("DraftUnlock", unlock, 0.65);
  Signal growl = sndgen::Fm(70, 0.5, 6.0, 0.3, 1.3, kRate, Ms(500));
  Signal grit = sndgen::NoiseSignal(45, Ms(500));
  sndgen::LowPass(&grit, 600, 0.7, kRate);
  growl = sndgen::Mix(growl, grit, 0.4);
  sndgen::Adsr(&growl, 30, 200, 0.5, 100, kRate);
  b.patches[45] = Effect("Intimidate", growl, 0.7);
  // The phone: two bursts of a two-tone bell ring with a fast tremolo.
  Signal ring = sndgen::Mix(sndgen::Partials(1000, {{1.0, 0.6, 0.0}, {2.7, 0.15, 0.0}}, kRate, Ms(1800), 0),
                            sndgen::Partials(1250, {{1.0, 0.6, 0.0}}, kRate, Ms(1800), 0), 1.0);
  sndgen::Tremolo(&ring, 20, 0.8, kRate);
  for (u32 i = 0; i < ring.size(); ++i) {
    const u32 ms = i * 1000 / kRate;
    const bool on = ms < 700 || (ms >= 1000 && ms < 1700);
    if (!on) ring[i] = 0.0;
  }
  b.patches[46] = Effect("PhoneRing", ring, 0.6);
  return b;
}

namespace {
Patch Looped(const char* name, const sndgen::Signal& x, f64 peak) {
  Patch p = Effect(name, x, peak);
  p.layers[0].loopStart = 0;
  return p;
}
}  // namespace

Bank EffectsBank() {
  using sndgen::Signal;
  Bank b;
  auto beep = [](f64 hz, u32 ms) {
    Signal x = sndgen::Partials(hz, {{1.0, 1.0, 0.0}, {2.0, 0.2, 0.0}, {3.0, 0.08, 0.0}}, kRate, Ms(ms), 0);
    sndgen::Adsr(&x, 3, 0, 1.0, 30, kRate);
    return x;
  };
  b.patches.push_back(Effect("CountdownBeep", beep(880, 180), 0.7));
  b.patches.push_back(Effect("CountdownGo", beep(1760, 420), 0.7));
  Signal bonus = sndgen::Mix(sndgen::Partials(1046.5, {{1.0, 1.0, 0.2}, {2.0, 0.4, 0.1}}, kRate, Ms(350), 1),
                             sndgen::Partials(1568, {{1.0, 0.8, 0.2}}, kRate, Ms(350), 2), 0.7);
  sndgen::Adsr(&bonus, 2, 120, 0.5, 120, kRate);
  b.patches.push_back(Effect("SpeedZoneBonus", bonus, 0.7));
  Signal finish = sndgen::Fm(523.25, 2.0, 2.5, 0.1, 1.0, kRate, Ms(700));
  sndgen::Adsr(&finish, 5, 250, 0.4, 200, kRate);
  b.patches.push_back(Effect("SpeedZoneFinish", finish, 0.7));
  b.patches.push_back(Effect("SpeedZoneGold", Struck(41, {{1318.5, 0.5, 1.0}, {1975.5, 0.3, 0.6}, {2637, 0.2, 0.4}}, 800), 0.7));
  Signal penalty = sndgen::Fm(98, 1.0, 5.0, 0.0, 1.0, kRate, Ms(450));
  sndgen::LowPass(&penalty, 1200, 0.7, kRate);
  sndgen::Adsr(&penalty, 5, 0, 1.0, 60, kRate);
  b.patches.push_back(Effect("SpeedZonePenalty", penalty, 0.65));
  Signal failed = sndgen::Fm(392, 1.0, 1.5, 0.1, 0.5, kRate, Ms(600));
  sndgen::Adsr(&failed, 5, 200, 0.3, 200, kRate);
  b.patches.push_back(Effect("SpeedZoneOver", failed, 0.65));
  // The scenario's running loop: a soft pulsing drone a whole number of
  // pulses long, so its loop point does not click.
  Signal loop = sndgen::Partials(220, {{1.0, 0.8, 0.0}, {1.5, 0.3, 0.0}, {2.0, 0.2, 0.0}}, kRate, Ms(1000), 0);
  sndgen::Tremolo(&loop, 4, 0.5, kRate);
  b.patches.push_back(Looped("SpeedZoneLoop", loop, 0.45));
  return b;
}

Bank NightEffectsBank() {
  using sndgen::Signal;
  Bank b;
  b.patches.resize(14);
  for (Patch& p : b.patches) p.empty = true;
  b.patches[0] = Effect("Chime", Struck(50, {{784, 0.4, 1.0}, {1175, 0.25, 0.5}}, 500), 0.6);
  for (u32 i = 1; i <= 5; ++i) b.patches[i] = Effect("Crowd", Click(50 + i, 600 + 150 * i, 120), 0.5);
  for (u32 i = 6; i <= 9; ++i)
    b.patches[i] = Effect("Horn", sndgen::Fm(180 + 40 * i, 1.0, 1.5, 0.05, 1.0, kRate, Ms(300)), 0.5);
  b.patches[11] = Effect("Flash", Click(61, 3000, 60), 0.5);
  b.patches[12] = Effect("Announce", Struck(62, {{523, 0.3, 1.0}, {659, 0.3, 0.8}, {784, 0.3, 0.6}}, 700), 0.6);
  Signal hum = sndgen::NoiseSignal(63, Ms(1000));
  sndgen::LowPass(&hum, 400, 0.7, kRate);
  b.patches[13] = Looped("NightHum", hum, 0.4);
  b.patches[10].empty = true;
  return b;
}

namespace {
// A loop whose end fades into its start: `fade` samples past the loop's
// length are blended over its head, so the loop point does not click.
sndgen::Signal Seamless(sndgen::Signal x, u32 fade) {
  if (fade * 2 >= x.size()) return x;
  const u32 n = u32(x.size()) - fade;
  for (u32 i = 0; i < fade; ++i) {
    const f64 t = f64(i) / f64(fade);
    x[i] = x[i] * t + x[n + i] * (1.0 - t);
  }
  x.resize(n);
  return x;
}

// Many voices far off: low band-limited noise, slowly swelling.
sndgen::Signal Voices(u32 seed, f64 centre, f64 q, u32 ms) {
  sndgen::Signal x = sndgen::NoiseSignal(seed, Ms(ms));
  sndgen::BandPass(&x, centre, q, kRate);
  return x;
}

// A cheer: bright voices swelling then falling away, with whoops that glide up.
sndgen::Signal Cheer(u32 seed, u32 ms) {
  sndgen::Signal x = Voices(seed, 1100, 0.7, ms);
  for (u32 k = 0; k < 3; ++k) {
    sndgen::Signal whoop = sndgen::Fm(380 + 90 * ((seed + k) % 4), 1.0, 0.8, 0.2, 1.6, kRate, Ms(ms * 2 / 3));
    sndgen::Adsr(&whoop, 60, 200, 0.4, 150, kRate);
    x = sndgen::Mix(x, whoop, 0.12);
  }
  sndgen::Adsr(&x, 120, 300, 0.6, ms / 3.0, kRate);
  return x;
}

// Applause: short noise claps at uneven intervals over a soft bed.
sndgen::Signal Claps(u32 seed, u32 ms) {
  sndgen::Signal x = Voices(seed, 900, 0.5, ms);
  for (f64& v : x) v *= 0.15;
  u32 state = seed * 2654435761u + 1;
  for (u32 at = 0; at + Ms(40) < x.size();) {
    sndgen::Signal clap = Click(seed + at, 1500 + f64(state % 1200), 40);
    for (u32 i = 0; i < clap.size(); ++i) x[at + i] += clap[i] * 0.8;
    state = state * 1103515245u + 12345u;
    at += Ms(45 + (state >> 16) % 60);
  }
  sndgen::Adsr(&x, 40, 0, 1.0, ms / 4.0, kRate);
  return x;
}

// A groan: low voices whose pitch sinks, swelling and dying away.
sndgen::Signal Groan(u32 seed, u32 ms) {
  sndgen::Signal x = Voices(seed, 380, 0.9, ms);
  sndgen::Signal moan = sndgen::Fm(170 + 15 * (seed % 5), 1.0, 1.2, 0.3, 0.6, kRate, Ms(ms));
  sndgen::LowPass(&moan, 700, 0.7, kRate);
  x = sndgen::Mix(x, moan, 0.35);
  sndgen::Adsr(&x, 150, 250, 0.5, ms / 2.0, kRate);
  return x;
}
}  // namespace

Bank AutographBank() {
  Bank b;
  b.patches.resize(19);
  // The murmur: two bands of far-off voices with a slow swell, a seamless loop.
  sndgen::Signal murmur = sndgen::Mix(Voices(401, 450, 0.6, 2200), Voices(402, 1300, 1.0, 2200), 0.4);
  sndgen::Tremolo(&murmur, 0.5, 0.25, kRate);
  b.patches[0] = Looped("CrowdMurmur", Seamless(murmur, Ms(200)), 0.5);
  for (u32 i = 1; i <= 4; ++i) b.patches[i] = Effect("Cheer", Cheer(410 + i, 900 + 100 * i), 0.7);
  for (u32 i = 5; i <= 8; ++i) b.patches[i] = Effect("Claps", Claps(420 + i, 800 + 100 * (i - 4)), 0.7);
  b.patches[9].empty = true;
  for (u32 i = 10; i <= 18; ++i) b.patches[i] = Effect("Groan", Groan(430 + i, 700 + 50 * (i - 10)), 0.65);
  return b;
}

const std::vector<NsoundRow>& NsoundTable() {
  static const std::vector<NsoundRow> table = BuildTable();
  return table;
}

bool NsoundEntries(std::vector<resfile::Entry>* out, std::string* error) {
  out->clear();
  for (const NsoundRow& r : NsoundTable()) out->push_back({r.label + std::string("_") + std::to_string(r.index), {}, 0});
  for (const PatchBankRow& e : kPatchBanks) {
    Bank bank;
    if (e.kinds.empty())
      bank = e.index == 38   ? EffectsBank()
             : e.index == 35 ? NightEffectsBank()
             : e.index == 39 ? PassbyBank()
             : e.index == 36 ? CrashBaseBank()
             : e.index == 37 ? CrashHeavyBank()
             : e.index == 27 ? PitRowBank()
             : e.index == 40 ? AutographBank()
                             : MenuBank();
    for (u32 k : e.kinds) {
      const Bank part = SampleBank(k);
      bank.patches.insert(bank.patches.end(), part.patches.begin(), part.patches.end());
    }
    // The race's banks leave the mix its headroom; the menus' and the
    // autograph scene's play alone and keep theirs.
    if (e.index != 28 && e.index != 29 && e.index != 40) LeaveRaceHeadroom(&bank);
    if (!Build(bank, &(*out)[e.index].Data, error)) return false;
  }
  std::vector<std::pair<u32, std::vector<u8>>> aems;  // event modules: banks, ambiences, descriptors
  if (!aemsbank::NsoundEntries(&aems, error)) return false;
  for (auto& [index, bytes] : aems) (*out)[index].Data = std::move(bytes);
  // nspchdat.dat is written by mkdisc.
  if (!spchdb::DiscSpeech(&(*out)[42].Data, &(*out)[43].Data, nullptr, error)) return false;
  for (u32 i = 44; i <= 48; ++i) (*out)[i].Data = sndstream::PreviewStream(i - 44);
  for (u32 i = 49; i <= 92; ++i) (*out)[i].Data = sndstream::EffectStream(i);
  return true;
}

bool WriteNsound(const std::string& dir, std::string* error) {
  std::vector<resfile::Entry> entries;
  std::vector<u8> image;
  if (!NsoundEntries(&entries, error) || !resfile::Build(entries, resfile::Options(), image, error)) return false;
  if (!resfile::WriteFile(dir + "/nsound.dat", image)) {
    if (error) *error = "cannot write " + dir + "/nsound.dat";
    return false;
  }
  return true;
}

// ---- heap budgets

namespace {
u32 Round32(u32 n) { return (n + 31u) & ~31u; }
bool IsPatchBank(const std::vector<u8>& r) { return r.size() >= 12 && std::equal(r.begin(), r.begin() + 4, "BNKb"); }
}  // namespace

BankNeed NeedOf(const std::vector<u8>& r, bool eventModules) {
  BankNeed n;
  n.size = u32(r.size());
  if (IsPatchBank(r)) {
    n.residentBytes = std::min(plat::be32(&r[8]), n.size);
    n.auxBytes = Round32(n.size - n.residentBytes);
    return n;
  }
  if (!eventModules || r.size() < 48) return n;
  for (u32 at : {32u, 40u}) {
    const u32 off = plat::be32(&r[at]), size = plat::be32(&r[at + 4]);
    if (!size || off > r.size() || size > r.size() - off) continue;
    n.auxBytes += NeedOf(std::vector<u8>(r.begin() + off, r.begin() + off + size), false).auxBytes;
  }
  return n;
}

std::vector<std::string> NsoundHeapProblems(const std::vector<resfile::Entry>& e) {
  std::vector<std::string> out;
  auto need = [&](u32 i, bool aems) { return i < e.size() ? NeedOf(e[i].Data, aems) : BankNeed{}; };
  auto check = [&](const std::string& what, u32 bytes, u32 heap, u32 room) {
    if (bytes > room)
      out.push_back(what + " needs " + std::to_string(bytes) + " bytes of heap " + std::to_string(heap) + " (" +
                    std::to_string(room) + ")");
  };
  // Event-module slots (the sound-data flow module's choices per series).
  const u32 slot0[] = {1, 8, 10, 12, 14, 18, 20, 22, 24, 26};
  const u32 slot1[] = {0, 7, 9, 11, 13, 17, 19, 21, 23, 25};
  u32 largest0 = 0;
  for (u32 i : slot0) largest0 = std::max(largest0, need(i, true).auxBytes);
  const u32 heap1 = largest0 + need(40, false).auxBytes + need(5, true).auxBytes + need(6, true).auxBytes;
  check("event-module slot 0, patch slot 8 and the system", heap1, 1, 995328);
  for (u32 i : slot1) check("event-module bank " + std::to_string(i) + " (slot 1)", need(i, true).auxBytes, 2, 1024);
  for (u32 i : {3u, 15u}) check("event-module bank " + std::to_string(i) + " (slot 2)", need(i, true).auxBytes, 3, 1024);
  check("event-module bank 2 (slot 3)", need(2, true).auxBytes, 4, 460800);
  check("patch bank 28 (slot 1)", need(28, false).auxBytes, 5, 149504);
  check("patch bank 36 (slot 2)", need(36, false).auxBytes, 6, 273408);
  for (u32 i : {29u, 35u, 27u, 37u, 38u, 39u}) {
    const BankNeed n = need(i, false);
    const std::string what = "patch bank " + std::to_string(i);
    check(what, n.auxBytes, 7, 471040);
    if (n.size > kSharedSoundBufferBytes)
      out.push_back(what + " is " + std::to_string(n.size) + " bytes, more than the shared buffer's " +
                    std::to_string(kSharedSoundBufferBytes));
    if (n.residentBytes > kSwapResidentBytes)
      out.push_back(what + " keeps " + std::to_string(n.residentBytes) + " resident bytes, more than " +
                    std::to_string(kSwapResidentBytes));
  }
  return out;
}

}  // namespace sndbank
