/*
 * Renders a timed script to a WAV in three passes: the lines are split up and their word counts
 * checked, the files they name are read into memory, and only then is the library started and the
 * lines played in order on the virtual clock. Before a line runs, the render advances to its time
 * and services the streams on the way. Most values are checked only when their line is reached, so
 * a bad one ends the render partway, and teardown still runs. Banks, streams, sounds and class
 * instances are found by their script names through maps.
 */
#include "sndrender/sndrender.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <map>
#include <sstream>

#include "cli/cli.h"
#include "Source/Common/sndlib/sndaems.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "Source/Common/sndlib/sndstrm.h"
#include "platform/memmap.h"
#include "platform/axsink.h"
#include "platform/interrupt.h"
#include "platform/os.h"
#include "vormsys/vormsys.h"

namespace sndrender {
namespace {

// Times divide by this and round down, so a line at 12 ms runs at frame 2.
constexpr u32 kFrameMs = 5;
constexpr s32 kHeapBytes = 204800;
// The library heap, event-module banks, the audio-core descriptor and class
// instances lie in the console map: the module system keeps 32-bit addresses.
constexpr u32 kHeapAt = plat::kMainRamBase + 0x00C00000u;
constexpr u32 kAemsAt = plat::kMainRamBase + 0x01000000u;

// Hands out blocks in steps of 16 bytes and takes none back: a released instance's memory stays
// used for the rest of the render.
struct Bump : Kiv::Allocator::IAllocator {
  u8* next = nullptr;
  u8* end = nullptr;
  void* Alloc(u32 size, Kiv::TagValuePair&) override {
    // The spare 16 bytes cover the rounding below: a size of 20 takes 32 bytes and is granted only
    // if 36 are left.
    if (u32(end - next) < size + 16) return nullptr;
    u8* p = next;
    next += (size + 15) & ~15u;
    return p;
  }
  void Free(void*, u32) override {}
  void AddRef() override {}
  void Release() override {}
} g_alloc;

// Returns the block it was given, so an event-module bank stays where it was copied in the console
// map.
void* KeepInPlace(void* block, u32, u32) { return block; }

// Clears platform and library globals first, so one render does not carry over into the next in
// the same process. On false the caller must still call Down, since the platform is already up by
// then.
bool Up(const Options& o, const std::string& out, std::string* error) {
  PlatReset();
  PlatSetClockMode(PlatClockMode::Virtual);
  OSInit();
  sndgs = SndGlobalState{};
  Snd::gMaxFxBuses = 1;
  Snd::gMutexLockFn = Snd::DefaultMutexLockFn;
  Snd::gMutexUnlockFn = Snd::DefaultMutexUnlockFn;
  Snd::gVariableTimerList = nullptr;
  Snd::outputmode = o.channels == 1 ? Snd::kOutputMono : o.channels == 2 ? Snd::kOutputStereo : Snd::kOutputSurround;
  if (!PlatAudioOpenWav(out.c_str(), error)) return false;
  plat::MemMapInit();
  Snd::Memory::SetHeap(Snd::kDeviceCpu, plat::MemMapPtr(kHeapAt), kHeapBytes);
  Snd::System::Init(0);
  if (Snd::System::IsInited()) return true;
  *error = "the sound library did not start";
  return false;
}

// Also fits a failed Up: the library is restored only if it had started, while the audio stop and
// platform reset run either way.
void Down() {
  if (Snd::System::IsInited()) Snd::System::Restore();
  PlatAudioStop();
  PlatReset();
}

// Relies on each yield letting the virtual clock move on; a frame already reached returns at once.
void RunTo(u64 frame) {
  while (PlatAudioFrames() < frame) OSYieldThread();
}

// Parses a signed number in lo..hi and leaves *out alone on failure. A negative's magnitude may be
// one above hi, so -2147483648 passes with hi 2147483647; with -360..360, -361 gets through the
// parser and the range check turns it away. A lo further below zero than hi + 1 would not be
// reachable.
bool Number(const std::string& w, s64 lo, s64 hi, s64* out) {
  u64 v = 0;
  const bool neg = !w.empty() && w[0] == '-';
  if (!cli::ParseNumber(neg ? w.substr(1) : w, u64(hi < 0 ? 0 : hi) + (neg ? 1 : 0), &v)) return false;
  const s64 s = neg ? -s64(v) : s64(v);
  if (s < lo || s > hi) return false;
  *out = s;
  return true;
}

}  // namespace

bool Render(const std::string& script, const std::string& dir, const std::string& out, const Options& options,
            std::vector<std::string>* log, std::string* error) {
  struct Line {
    u32 number;
    u64 ms;
    std::vector<std::string> words;
  };
  std::vector<Line> lines;
  std::istringstream in(script);
  std::string text;
  u32 number = 0;
  u64 endMs = 0;
  bool hasEnd = false;
  // Sets the error and returns false, so the first two passes can return it directly and the play
  // loop can assign it to ok. error must not be null.
  auto bad = [&](u32 n, const std::string& why) {
    *error = "line " + std::to_string(n) + ": " + why;
    return false;
  };
  while (std::getline(in, text)) {
    ++number;
    // A hash cuts the line wherever it stands, so no name or file can contain one.
    if (const size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    std::istringstream ws(text);
    Line l{number, 0, {}};
    std::string first;
    // Blank and comment lines are skipped after being counted, so errors give the script's own
    // line numbers.
    if (!(ws >> first)) continue;
    s64 ms = 0;
    if (!Number(first, 0, 3600000, &ms)) return bad(number, "a line starts with its time in milliseconds");
    // Equal times are allowed; such lines run in script order.
    if (!lines.empty() && u64(ms) < lines.back().ms) return bad(number, "times go backwards");
    l.ms = u64(ms);
    for (std::string w; ws >> w;) l.words.push_back(w);
    if (l.words.empty()) return bad(number, "a time without a word");
    // Least and most words, counting the command but not the time. patch has room for four option
    // pairs (4 + 8), and class and member for 16 member words each, which also keeps them well
    // inside the members block.
    static const std::map<std::string, std::pair<size_t, size_t>> kArity = {
        {"bank", {3, 4}}, {"patch", {4, 12}}, {"stop", {2, 2}}, {"vol", {3, 3}},
        {"pitch", {3, 3}}, {"pan", {3, 3}}, {"end", {1, 1}}, {"stream", {3, 5}}, {"sfade", {4, 4}},
        {"stime", {3, 3}}, {"slow", {3, 3}}, {"shigh", {3, 3}}, {"saz", {3, 3}}, {"spurge", {2, 2}},
        {"aems", {2, 2}}, {"class", {3, 19}}, {"member", {2, 18}}, {"release", {2, 2}}};
    const auto a = kArity.find(l.words[0]);
    if (a == kArity.end()) return bad(number, "unknown word \"" + l.words[0] + "\"");
    if (l.words.size() < a->second.first || l.words.size() > a->second.second)
      return bad(number, "wrong number of words for " + l.words[0]);
    if (hasEnd) return bad(number, "a line after the end");
    if (l.words[0] == "end") {
      hasEnd = true;
      endMs = l.ms;
    }
    lines.push_back(l);
  }
  if (!hasEnd) endMs = (lines.empty() ? 0 : lines.back().ms) + 1000;

  // Everything is read before the library starts: banks first.
  std::map<std::string, std::vector<u8>> files;
  for (const Line& l : lines) {
    if (l.words[0] == "stream") {
      // Four words would be a hold without its value.
      if (l.words.size() == 4 || (l.words.size() == 5 && l.words[3] != "hold"))
        return bad(l.number, "stream NAME FILE [hold MS]");
      std::vector<u8> bytes;
      std::string e;
      const std::string path = dir.empty() ? l.words[2] : dir + "/" + l.words[2];
      if (!cli::ReadFile(path, &bytes, &e)) return bad(l.number, e);
      // Keyed by the name as the script writes it; a file named twice is read twice and keeps one
      // entry.
      files[l.words[2]] = std::move(bytes);
      continue;
    }
    if (l.words[0] == "aems") {
      std::vector<u8> bytes;
      std::string e;
      if (!cli::ReadFile(dir.empty() ? l.words[1] : dir + "/" + l.words[1], &bytes, &e)) return bad(l.number, e);
      files[l.words[1]] = std::move(bytes);
      continue;
    }
    if (l.words[0] != "bank") continue;
    if (l.words.size() == 4 && l.words[3] != "async") return bad(l.number, "bank NAME FILE [async]");
    std::vector<u8> bytes;
    std::string e;
    const std::string path = dir.empty() ? l.words[2] : dir + "/" + l.words[2];
    if (!cli::ReadFile(path, &bytes, &e)) return bad(l.number, e);
    bytes.resize((bytes.size() + 31) & ~size_t(31));  // transfers move whole 32-byte blocks
    files[l.words[2]] = std::move(bytes);
  }
  if (!Up(options, out, error)) {
    Down();
    return false;
  }
  std::list<std::vector<u8>> banks;  // in place while registered
  std::map<std::string, s32> bankHandles, sounds, streams;
  // Stream memory in the console map (queued chunks carry 32-bit addresses).
  plat::MemMapInit();
  // Four streams at most take 4 x 98304 = 393216 bytes, which ends well below the library heap at
  // kHeapAt.
  constexpr s32 kStreamBytes = 96 * 1024;
  u8* streamMemory = static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase + 0x00800000u));
  // Event modules: the race classes' descriptor, a bump allocator for class
  // instances, and banks laid one after another.
  u8* aems = static_cast<u8*>(plat::MemMapPtr(kAemsAt));
  // Null until the first aems line, so it also tells whether the module system is up.
  u8* aemsNext = nullptr;
  std::vector<s32> aemsBanks;
  std::map<std::string, Vorm::Class*> objects;
  alignas(16) s32 members[256] = {};
  // Clears the whole block before filling it, so member words the script leaves out are zero, for
  // member lines as well as class lines.
  auto memberWords = [&](const std::vector<std::string>& w, size_t from) {
    std::memset(members, 0, sizeof members);
    for (size_t i = from; i < w.size(); ++i) {
      s64 v = 0;
      if (!Number(w[i], -2147483648ll, 2147483647ll, &v)) return false;
      members[i - from] = s32(v);
    }
    return true;
  };
  // From here a bad line sets this and breaks instead of returning, so that the teardown below
  // runs.
  bool ok = true;
  u64 frame = 0;
  for (const Line& l : lines) {
    // The stream service runs once per (60 Hz) game frame, as the facade's does.
    for (const u64 want = l.ms / kFrameMs; frame < want;) {
      // Stops at each multiple of 3 frames and at the line's own frame: from 0 to a line at 35 ms
      // (frame 7) it stops at 3, 6 and 7, and the next stop after that is 9.
      frame = std::min<u64>(want, (frame / 3 + 1) * 3);
      RunTo(frame);
      SNDSYS_service();
    }
    const std::vector<std::string>& w = l.words;
    if (w[0] == "end") break;
    s32 r = 0;
    s64 v = 0;
    if (w[0] == "stream") {
      auto it = streams.find(w[1]);
      if (it == streams.end()) {
        if (streams.size() >= 4) {
          ok = bad(l.number, "at most four streams");
          break;
        }
        SNDPLAYOPTS o;
        SNDplaysetdef(&o);
        // Streams are never erased from the map during a render, so its size gives the next unused
        // slot. A failed create keeps its slot, and later stream lines of that name log the same
        // error code.
        const s32 st = SNDSTRM_create(&o, 4, 45, streamMemory + kStreamBytes * streams.size(), kStreamBytes);
        it = streams.emplace(w[1], st).first;
      }
      s64 hold = 0;
      if (w.size() == 5 && !Number(w[4], -1, 60000, &hold)) {
        ok = bad(l.number, "hold is -1..60000 ms");
        break;
      }
      // The data stays put in files, which outlives the streams.
      r = it->second < 0 ? it->second : SNDSTRM_queuemem(it->second, s32(hold), files[w[2]].data());
    } else if (w[0] == "aems") {
      if (!aemsNext) {
        Vorm::System::Init();
        const std::vector<u8> sys = vormsys::SystemDescriptor();
        std::memcpy(aems, sys.data(), sys.size());
        Vorm::System::Subscribe(aems);
        // Layout from kAemsAt: the descriptor in the first 0x10000 bytes, class instances up to
        // 0x40000, then the banks.
        g_alloc.next = aems + 0x10000;
        g_alloc.end = aems + 0x40000;
        Vorm::System::SetAllocator(&g_alloc);
        aemsNext = aems + 0x40000;
      }
      const std::vector<u8>& b = files[w[1]];
      std::memcpy(aemsNext, b.data(), b.size());
      r = SNDAEMS_addmodulebank(aemsNext, u32(b.size()), nullptr, 0, KeepInPlace);
      if (r >= 0) aemsBanks.push_back(r);
      // Steps to the next multiple of 32: a bank of 100 bytes moves it by 128, even if the library
      // refused the bank.
      aemsNext += (b.size() + 31) & ~size_t(31);
    } else if (w[0] == "class" || w[0] == "member" || w[0] == "release") {
      const bool create = w[0] == "class";
      if (!aemsNext) {
        ok = bad(l.number, "no event-module bank loaded");
        break;
      }
      const auto it = objects.find(w[1]);
      // Wrong in both directions: class needs a name not yet in use, member and release one that
      // exists.
      if (create == (it != objects.end())) {
        ok = bad(l.number, (create ? "a class instance named " : "no class instance named ") + w[1]);
        break;
      }
      if (w[0] != "release" && !memberWords(w, create ? 3 : 2)) {
        ok = bad(l.number, "member words are 32-bit numbers");
        break;
      }
      if (create) {
        const vormsys::ClassRow* row = nullptr;
        for (const vormsys::ClassRow& c : vormsys::kClasses)
          if (w[2] == c.name && !c.global) row = &c;
        if (!row) {
          ok = bad(l.number, "no race class named " + w[2]);
          break;
        }
        Vorm::ClassHandle h;
        Vorm::Class* c = nullptr;
        SNDSYS_entercritical();
        r = h.Set({row->name, vormsys::kSystemId, s16(row->id)});
        if (r == 0) r = Vorm::Class::CreateInstance(h, members, &c);
        SNDSYS_leavecritical();
        // A failed create leaves the name free; the code is logged and the render goes on.
        if (c) objects[w[1]] = c;
      } else {
        SNDSYS_entercritical();
        r = w[0] == "member" ? it->second->SetMemberData(members) : it->second->Release();
        SNDSYS_leavecritical();
        // Forgotten at once, so the teardown does not release it a second time.
        if (w[0] == "release") objects.erase(it);
      }
    } else if (w[0][0] == 's' && w[0] != "stop") {
      const auto st = streams.find(w[1]);
      if (st == streams.end()) {
        ok = bad(l.number, "no stream named " + w[1]);
        break;
      }
      s64 a = 0, b = 0;
      const bool fine = (w[0] == "spurge") || (w[0] == "sfade" && Number(w[2], 0, 127, &a) && Number(w[3], 0, 60000, &b)) ||
                        (w[0] == "stime" && Number(w[2], 0, 65535, &a)) || (w[0] == "slow" && Number(w[2], 0, 65535, &a)) ||
                        (w[0] == "shigh" && Number(w[2], 0, 65535, &a)) || (w[0] == "saz" && Number(w[2], -360, 360, &a));
      if (!fine) {
        ok = bad(l.number, "bad value for " + w[0]);
        break;
      }
      if (w[0] == "spurge") r = SNDSTRM_purge(st->second);
      // The script gives level then time; the call takes the time first.
      if (w[0] == "sfade") r = SNDSTRM_autovol(st->second, s32(b), s32(a));
      if (w[0] == "stime") r = SNDSTRM_timemult(st->second, s32(a));
      if (w[0] == "slow") r = SNDSTRM_lowpass(st->second, s32(a));
      if (w[0] == "shigh") r = SNDSTRM_highpass(st->second, s32(a));
      if (w[0] == "saz") r = SNDSTRM_setazimuth(st->second, -1, f32(a));
    } else if (w[0] == "bank") {
      // Each bank line registers its own copy. A list never moves its elements, so earlier banks
      // keep their addresses as more are added.
      std::vector<u8>& b = banks.emplace_back(files[w[2]]);
      s32 h = -1;
      auto* bank = reinterpret_cast<BANKVER5*>(b.data());
      if (w.size() == 4) {
        SNDSYS_entercritical();
        r = SNDBANK_asyncloadmem(&h, bank, u32(b.size()));
        SNDSYS_leavecritical();
      } else {
        r = SNDbankadd(&h, bank, u32(b.size()));
      }
      // Only a registered bank gets its name; a patch line naming a failed one ends the render.
      if (r >= 0) bankHandles[w[1]] = h;
    } else if (w[0] == "patch") {
      const auto bank = bankHandles.find(w[2]);
      s64 index = 0;
      if (bank == bankHandles.end()) {
        ok = bad(l.number, "no bank named " + w[2]);
        break;
      }
      if (!Number(w[3], 0, 65535, &index)) {
        ok = bad(l.number, "a patch index is 0..65535");
        break;
      }
      SNDPLAYOPTS o;
      SNDplaysetdef(&o);
      // The condition amounts to i < w.size(), so a lone last word still enters the loop and is
      // reported as lacking a value.
      for (size_t i = 4; i + 1 < w.size() + 1 && ok; i += 2) {
        if (i + 1 >= w.size()) {
          ok = bad(l.number, "option " + w[i] + " without a value");
        } else if (w[i] == "key" && Number(w[i + 1], 0, 127, &v)) {
          o.keynum = s8(v);
        } else if (w[i] == "vel" && Number(w[i + 1], 0, 127, &v)) {
          o.velocity = s8(v);
        } else if (w[i] == "vol" && Number(w[i + 1], 0, 127, &v)) {
          o.vol = s8(v);
        } else if (w[i] == "pan" && Number(w[i + 1], 0, 65535, &v)) {
          o.azimuth = u16(v);
        } else {
          // Reached by an unknown option and by a known one whose value is out of range.
          ok = bad(l.number, "bad option " + w[i] + " " + w[i + 1]);
        }
      }
      if (!ok) break;
      SNDSYS_entercritical();
      r = SNDBANK_play(bank->second, s32(index), &o);
      SNDSYS_leavecritical();
      // Stored even when it is an error code, so later lines for this sound pass that code on and
      // log the result. Reusing a name drops the older handle.
      sounds[w[1]] = r;
    } else {
      const auto s = sounds.find(w[1]);
      if (s == sounds.end()) {
        ok = bad(l.number, "no sound named " + w[1]);
        break;
      }
      const bool number = w[0] == "stop" || (w[0] == "vol" && Number(w[2], 0, 127, &v)) ||
                          (w[0] == "pitch" && Number(w[2], 0, 65535, &v)) ||
                          (w[0] == "pan" && Number(w[2], 0, 65535, &v));
      if (!number) {
        ok = bad(l.number, "bad value for " + w[0]);
        break;
      }
      SNDSYS_entercritical();
      if (w[0] == "stop") r = SNDstop(s->second);
      if (w[0] == "vol") r = SNDvol(s->second, s32(v));
      if (w[0] == "pitch") r = SNDpitchmult(s->second, u16(v));
      if (w[0] == "pan") r = SND3dpos(s->second, u16(v), 0);
      SNDSYS_leavecritical();
    }
    // w[1] exists here: end has left the loop, and the other commands take at least two words.
    if (log) log->push_back(std::to_string(l.ms) + " " + w[0] + " " + w[1] + ": " + std::to_string(r));
  }
  // Renders the tail after the last line. With an end line the loop above has already reached this
  // frame, and after an error the tail is skipped.
  if (ok)
    for (const u64 want = endMs / kFrameMs; frame < want;) {
      frame = std::min<u64>(want, (frame / 3 + 1) * 3);
      RunTo(frame);
      SNDSYS_service();
    }
  // Instances go before the module banks, and both before the descriptor and allocator are
  // withdrawn. Down comes last, while the bank and file bytes are still alive.
  for (const auto& [name, st] : streams)
    if (st >= 0) SNDSTRM_destroy(st);
  SNDSYS_entercritical();
  for (auto& [name, c] : objects) c->Release();
  SNDSYS_leavecritical();
  for (s32 h : aemsBanks) SNDAEMS_removemodulebank(h);
  if (aemsNext) {
    Vorm::System::Unsubscribe(aems);
    Vorm::System::SetAllocator(nullptr);
  }
  Down();
  return ok;
}

}  // namespace sndrender
