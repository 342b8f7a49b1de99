/*
 * Builds banks of sound graphs as byte images and decides which race classes go into which bank. A
 * Graph grows two buffers side by side: a template holding an instance's starting state, and a
 * program of 12-byte steps that name template words by byte offset, so a block has to be added
 * before a step can refer to it. Build then joins programs, definitions, templates, tables, ids
 * and fixup lists into one image, with the sample banks behind them; later sections need the
 * offsets of earlier ones, so their order matters. ClassGraph picks a graph's shape from a class
 * row, and NsoundEntries pairs such graphs with samples to make the numbered entries.
 */
#include "aemsbank/aemsbank.h"

#include "aemsbank/aemscontacts.h"
#include "aemsbank/aemsfield.h"
#include "aemsbank/aemstires.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "aemsbank/engines.h"
#include "platform/byteorder.h"
#include "sndbank/sndbank.h"
#include "sndgen/sndgen.h"
#include "sndstream/sndstream.h"
#include "vormsys/vormsys.h"

namespace aemsbank {

namespace {

// Size of the image header that Build fills in. The first program starts right behind it, and
// since 88 is a multiple of 4 the programs and definitions need no padding.
constexpr u32 kHeader = 88;
constexpr u8 kCall = 1, kStore = 2, kCopy = 3;  // 0 ends a program

// Copies the word in the host's byte order, unlike put_be32 and PushBe32, which write big-endian.
// Template words and the stale class key use this order, while program steps, the other definition
// fields and the fixup lists are big-endian, so the helpers are not interchangeable.
void Le32(std::vector<u8>& v, u32 at, u32 x) { std::memcpy(&v[at], &x, 4); }
void PushBe32(std::vector<u8>& v, u32 x) {
  const size_t at = v.size();
  v.resize(at + 4);
  plat::put_be32(&v[at], x);
}
// Rounds the size up to a multiple of n with zero bytes: 61 bytes with n = 4 become 64, and 64
// stay 64.
void Align(std::vector<u8>& v, u32 n) { v.resize((v.size() + n - 1) / n * n, 0); }

// An unresolved handle: no entry, the stale key.
State HandleBytes() { return State{}.S32(0).S32(-3); }

// The race's pause variable, as the class table declares it.
Id PauseVariable() {
  // If no global row has this name, the fallback below still gives a usable Id, with id 0.
  for (const vormsys::ClassRow& r : vormsys::kClasses)
    if (r.global && std::strcmp(r.name, "RacePaused") == 0) return Id{r.name, vormsys::kSystemId, s16(r.id)};
  return Id{"RacePaused", vormsys::kSystemId, 0};
}

// The pause variable's input (right after the destructor) and the sum that
// turns it into a player state: 1 plays, 2 pauses.
struct PauseInput {
  // Both are byte offsets into the graph's template: the variable's handle block and the state of
  // the sum.
  u32 variable = 0, state = 0;
};
// Separate from PauseStateModule because the data block goes between the two: the graphs here lay
// down globals before data and modules after it.
PauseInput AddPauseInput(Graph& g) {
  PauseInput in;
  in.variable = g.Global(PauseVariable());
  return in;
}
void PauseStateModule(Graph& g, PauseInput& in) { in.state = g.Module(36, State{}.S32(1).S32(0)); }
// Puts the variable in the sum's second word, where the first already holds 1, and stores the
// result as the player's state: 0 gives 1 + 0 = 1, and 1 gives 1 + 1 = 2. These steps go ahead of
// the player's own call, so that the call sees the new state.
void PausePlayer(Graph& g, const PauseInput& in, u32 player) {
  g.Call(2, in.variable);
  g.Store(in.state + 4);
  g.Call(36, in.state);
  g.Store(Graph::PlayerState(player));
}

}  // namespace

// The writers append without aligning, so bytes must be padded to a full word by hand before the
// next S32 or F32, as U8(1).Pad(3) does.
State& State::U8(u8 v) {
  bytes.push_back(v);
  return *this;
}
State& State::U16(u16 v) {
  bytes.resize(bytes.size() + 2);
  std::memcpy(&bytes[bytes.size() - 2], &v, 2);
  return *this;
}
State& State::S32(s32 v) {
  bytes.resize(bytes.size() + 4);
  std::memcpy(&bytes[bytes.size() - 4], &v, 4);
  return *this;
}
State& State::F32(f32 v) {
  bytes.resize(bytes.size() + 4);
  std::memcpy(&bytes[bytes.size() - 4], &v, 4);
  return *this;
}
State& State::Pad(u32 n) {
  bytes.resize(bytes.size() + n, 0);
  return *this;
}

// The template opens with 24 zero bytes, so no block can sit at offset 0. DestroyBlock relies on
// this when it takes 0 to mean that its block is not made yet.
Graph::Graph(const Id& c, s16 lim) : cls(c), limit(lim), templ(24, 0) {}

// Returns an offset and not a pointer, because the vector may move as it grows. Aligning at both
// ends keeps each returned offset a multiple of 4.
u32 Graph::Append(const std::vector<u8>& bytes) {
  Align(templ, 4);
  const u32 at = u32(templ.size());
  templ.insert(templ.end(), bytes.begin(), bytes.end());
  Align(templ, 4);
  return at;
}

u32 Graph::Destructor() {
  destructor = true;
  return Append(std::vector<u8>(20, 0));
}
// Takes 28 bytes: an unresolved handle and 20 zero bytes. The entry in handles lets Build write
// the fixup that ties this block to its id; kind 0 stands for a global.
u32 Graph::Global(const Id& id) {
  ++globals;
  const u32 at = Append(HandleBytes().Pad(20).bytes);
  handles.push_back({at, id, 0});
  return at;
}
// The word count sits in byte 16 and the words start at byte 20, so three words take 20 + 12 = 32
// bytes. The count has a single byte, which limits words to 255.
u32 Graph::Data(u32 words) {
  data = true;
  return Append(State{}.Pad(16).U8(u8(words)).Pad(3 + 4 * words).bytes);
}
// The layout of Data with an eight-byte handle in front, so the count moves to byte 24 and the
// words to byte 28.
u32 Graph::Function(const Id& id, u32 words) {
  ++functions;
  const u32 at = Append(HandleBytes().Pad(16).U8(u8(words)).Pad(3 + 4 * words).bytes);
  handles.push_back({at, id, 2});
  return at;
}
// The kind is not stored with the state; it reaches the image through the Call step. The kind
// passed to Call must therefore match the one this state was laid out for, and nothing checks that
// it does.
u32 Graph::Module(u8, const State& state) {
  modules = true;
  return Append(state.bytes);
}
// The first word of the state is the table's pointer. It keeps the value given here until Build
// has placed the table and overwrites it.
u32 Graph::TableModule(u8 kind, const State& state, const std::vector<u8>& table) {
  const u32 at = Module(kind, state);
  tables.push_back({at, table});
  return at;
}
// The table pointer is the second state word, hence at + 4 below. Controls follow the 28-byte head
// at 12 bytes each in the order of kinds, and callers address them by position, not by kind: with
// kinds {0, 2, 3}, kind 3 is control 2.
u32 Graph::Player(const std::vector<Sample>& samples, const std::vector<u8>& kinds, bool outputs) {
  State s;
  s.S32(0).S32(0).S32(-1).U8(0).U8(0).U8(u8(kinds.size())).U8(outputs ? 1 : 0).U8(0xFF).Pad(3).S32(0).S32(0);
  for (u8 k : kinds) s.U8(k).Pad(3).S32(0).S32(0);
  if (outputs) s.S32(0).S32(0);
  const u32 at = Module(27, s);
  players.push_back(at);
  State t;
  // The table is a count and then 12 bytes for each sample, so a single sample gives 16 bytes.
  t.S32(s32(samples.size()));
  for (const Sample& e : samples) t.U8(e.type).U8(e.priority).Pad(2).S32(e.offset).S32(e.loop);
  tables.push_back({at + 4, t.bytes});
  return at;
}
// The byte after the first three words says whether there are limits, not how many. Each pair adds
// 8 bytes ahead of the member words, which shifts them: with two pairs they start at 16 + 16 + 8 =
// 40.
u32 Graph::Control(const Id& c, u32 members, const std::vector<std::pair<s32, s32>>& limits) {
  State s = HandleBytes();
  s.S32(0).U8(limits.empty() ? 0 : 1).U8(u8(members)).Pad(2);
  for (auto& l : limits) s.S32(l.first).S32(l.second);
  s.S32(0).S32(0).Pad(4 * members);
  const u32 at = Module(38, s);
  controls.push_back(at);
  handles.push_back({at, c, 1});
  return at;
}
// The handle's eight bytes go in front of rest, so offsets into the block are 8 higher than in
// rest. NoiseGraph stores to set + 20 to reach the word at byte 12 of the state it passed.
u32 Graph::HandleModule(u8 kind, const Id& id, bool global, const State& rest) {
  State s = HandleBytes();
  s.bytes.insert(s.bytes.end(), rest.bytes.begin(), rest.bytes.end());
  const u32 at = Module(kind, s);
  handles.push_back({at, id, u8(global ? 0 : 2)});
  return at;
}
// Makes the block on the first call and returns the same offset afterwards, so a graph's builder
// and Build can both ask for it.
u32 Graph::DestroyBlock() {
  if (!destroy) destroy = Module(4, State{}.Pad(16));
  return destroy;
}

// One step is op, kind, two zero bytes, then a and b. Both operands are offsets within the
// template, so Build can copy programs as they are, wherever the template lands.
void Graph::Step(u8 op, u8 kind, u32 a, u32 b) {
  const size_t at = program.size();
  program.resize(at + 12, 0);
  program[at] = op;
  program[at + 1] = kind;
  plat::put_be32(&program[at + 4], a);
  plat::put_be32(&program[at + 8], b);
}
void Graph::Call(u8 kind, u32 state) { Step(kCall, kind, state, 0); }
// Keeps the result of the latest Call. Several Stores may share one Call: EngineGraph sends the
// value of held to both target and awake.
void Graph::Store(u32 word) { Step(kStore, 0, word, 0); }
void Graph::Copy(u32 from, u32 to) { Step(kCopy, 0, from, to); }

bool Build(const Bank& bank, std::vector<u8>* out, std::string* error) {
  // Works on copies, since each graph gains an end step and perhaps a destroy block; the caller's
  // bank stays as it was and can be built again.
  std::vector<Graph> graphs = bank.graphs;
  for (Graph& g : graphs) {
    g.DestroyBlock();
    g.program.insert(g.program.end(), 12, 0);  // the end step
  }
  // The header holds the graph count in 16 bits.
  if (graphs.size() > 0xFFFF) {
    if (error) *error = "too many graphs";
    return false;
  }
  std::vector<u8> b(kHeader, 0);
  plat::put_be16(&b[10], u16(graphs.size()));
  // Programs: the code region.
  std::vector<u32> programAt;
  for (const Graph& g : graphs) {
    programAt.push_back(u32(b.size()));
    b.insert(b.end(), g.program.begin(), g.program.end());
  }
  // End of the programs, counted from the start of the image: one graph of ten steps plus its end
  // step gives 88 + 11 * 12 = 220.
  const u32 code = u32(b.size());
  // Definitions.
  std::vector<u32> defAt;
  plat::put_be32(&b[28], u32(b.size()));
  for (const Graph& g : graphs) {
    const u32 at = u32(b.size());
    defAt.push_back(at);
    // 60 fixed bytes and one word for each player and control, so a graph with one player and no
    // control takes 64.
    b.resize(at + 60 + 4 * (g.players.size() + g.controls.size()), 0);
    Le32(b, at + 8, u32(-3));  // the class handle, stale until resolved
    plat::put_be16(&b[at + 30], u16(g.limit));
    plat::put_be16(&b[at + 32], g.globals);
    plat::put_be16(&b[at + 34], g.functions);
    b[at + 36] = u8(g.players.size());
    b[at + 37] = g.destructor ? 1 : 0;
    b[at + 38] = g.data ? 1 : 0;
    b[at + 39] = u8(g.controls.size());
    plat::put_be32(&b[at + 48], u32(g.templ.size()));
    plat::put_be32(&b[at + 52], g.destroy);
    u32 k = at + 60;
    // Players come first, then controls, both as template offsets; the counts in bytes 36 and 39
    // show where one list ends and the other begins.
    for (u32 p : g.players) plat::put_be32(&b[k], p), k += 4;
    for (u32 c : g.controls) plat::put_be32(&b[k], c), k += 4;
  }
  // Templates.
  std::vector<u32> templAt;
  for (size_t i = 0; i < graphs.size(); ++i) {
    Align(b, 16);
    templAt.push_back(u32(b.size()));
    // Set in this later pass because the template's place is known only after alignment. These two
    // are image offsets, unlike the destroy, player and control words, which count from the start
    // of the template.
    plat::put_be32(&b[defAt[i] + 40], programAt[i]);
    plat::put_be32(&b[defAt[i] + 44], templAt[i]);
    b.insert(b.end(), graphs[i].templ.begin(), graphs[i].templ.end());
  }
  // Tables, and the pointer words that lead to them.
  std::vector<u32> pointers;
  for (size_t i = 0; i < graphs.size(); ++i) {
    for (const Graph::Table& t : graphs[i].tables) {
      Align(b, 4);
      const u32 at = u32(b.size());
      b.insert(b.end(), t.bytes.begin(), t.bytes.end());
      // The word receives the table's image offset, and the word's own position goes into
      // pointers, which is written out below as the pointer fixup list.
      Le32(b, templAt[i] + t.word, at);
      pointers.push_back(templAt[i] + t.word);
    }
  }
  // Id blocks and interface fixups.
  struct Fix {
    // Image offsets of a handle and of its id block. The kind is 0 for a global, 1 for a class or
    // control and 2 for a function or other handle module.
    u32 handle, id;
    u8 kind;
  };
  std::vector<Fix> fixes;
  auto idBlock = [&](const Id& id) {
    // Holds system, id and the zero-terminated name. Names may have any length because the next
    // block aligns itself again; an id used by two handles is written twice.
    Align(b, 4);
    const u32 at = u32(b.size());
    b.resize(at + 4);
    plat::put_be16(&b[at], u16(id.system));
    plat::put_be16(&b[at + 2], u16(id.id));
    b.insert(b.end(), id.name.begin(), id.name.end());
    b.push_back(0);
    return at;
  };
  for (size_t i = 0; i < graphs.size(); ++i) {
    // The class handle starts at byte 4 of the definition, so its second word is the stale key
    // written at byte 8.
    fixes.push_back({defAt[i] + 4, idBlock(graphs[i].cls), 1});
    for (const Graph::Handle& h : graphs[i].handles) fixes.push_back({templAt[i] + h.at, idBlock(h.id), h.kind});
  }
  // Three lists follow, each a count and its entries, with header words 48, 52 and 56 leading to
  // the counts. A pointer entry is 4 bytes; an interface entry is 12: two offsets, the kind and
  // three zero bytes.
  Align(b, 4);
  plat::put_be32(&b[48], u32(b.size()));
  PushBe32(b, 0);  // no function fixups
  plat::put_be32(&b[52], u32(b.size()));
  PushBe32(b, u32(pointers.size()));
  for (u32 p : pointers) PushBe32(b, p);
  plat::put_be32(&b[56], u32(b.size()));
  PushBe32(b, u32(fixes.size()));
  for (const Fix& f : fixes) {
    PushBe32(b, f.handle);
    PushBe32(b, f.id);
    b.push_back(f.kind);
    b.insert(b.end(), 3, 0);
  }
  // The graph data ends at this 32-byte boundary and the samples start there; header word 24
  // records the position.
  Align(b, 32);
  const u32 resident = u32(b.size());
  plat::put_be32(&b[20], code);
  plat::put_be32(&b[24], resident);
  auto sample = [&](const std::vector<u8>& s, u32 at) {
    // An empty bank leaves its offset and size words at 0. For others the size is taken before
    // padding: 100 bytes are recorded as 100 and occupy 128.
    if (s.empty()) return;
    plat::put_be32(&b[at], u32(b.size()));
    plat::put_be32(&b[at + 4], u32(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    Align(b, 32);
  };
  // The caller's buffer has not been touched at this point, so a failed build leaves its old
  // contents in place.
  if (bank.sampleBankA.empty() && !bank.sampleBankB.empty()) {
    if (error) *error = "sample bank B without A";
    return false;
  }
  sample(bank.sampleBankA, 32);
  sample(bank.sampleBankB, 40);
  *out = std::move(b);
  return true;
}

// ---- the disc's graphs ----------------------------------------------------------------------

Graph EngineGraph(const Id& cls, u32 count, u32 rpm, u32 level, f32 gain, s32 base, s32 running, s32 patch,
                  f32 pitchScale, bool pausable) {
  // Level times gain plus base is multiplied by "not released", so a release sends the ramp's
  // target to 0. While the instance is held, awake is the ramp plus 1 and cannot be 0 even at
  // volume 0; after the release it is the ramp alone, so the instance lasts until the fade is
  // over.
  Graph g(cls, 8);
  const u32 dtor = g.Destructor();
  PauseInput pause;
  if (pausable) pause = AddPauseInput(g);
  const u32 data = g.Data(count);
  if (pausable) PauseStateModule(g, pause);
  const u32 latch = g.Module(6, State{}.S32(0).S32(1).S32(0).U8(1).Pad(3).S32(0).S32(-1));
  const u32 pitch = g.Module(35, State{}.F32(pitchScale).S32(0).S32(1));
  const u32 loud = g.Module(35, State{}.F32(gain).S32(0).S32(1));
  const u32 floor = g.Module(36, State{}.S32(0).S32(base));
  const u32 held = g.Module(23, State{}.S32(1).S32(0));
  const u32 target = g.Module(24, State{}.S32(0).S32(0));
  const u32 ramp = g.Module(29, State{}.F32(0).F32(0).S32(0).S32(0).S32(300).S32(4096).S32(0));
  // The player's level times the running word (0 pauses at once, past the ramp).
  const u32 run = running >= 0 ? g.Module(24, State{}.S32(0).S32(1)) : 0;
  const u32 player = g.Player({{0, 0, patch, 0}}, {0, 2}, false);
  // Volume plus "not released": 0 only once released and faded out.
  const u32 awake = g.Module(36, State{}.S32(0).S32(0));
  const u32 silent = g.Module(10, State{}.S32(0).S32(0).S32(1).S32(0x7FFFFFFF).U8(0).U8(0).Pad(2).S32(0));
  const u32 destroy = g.DestroyBlock();
  // The player plays from the first tick; its template state input is 1.
  std::memcpy(&g.templ[Graph::PlayerState(player)], "\x01\0\0\0", 4);
  g.Call(0, dtor);
  g.Store(latch + 16);
  g.Call(1, data);
  if (running >= 0) g.Copy(Graph::DataWord(data, u32(running)), run + 4);
  g.Copy(Graph::DataWord(data, rpm), pitch + 4);
  g.Call(35, pitch);
  g.Store(Graph::PlayerControl(player, 0));
  g.Copy(Graph::DataWord(data, level), loud + 4);
  g.Call(35, loud);
  g.Store(floor);
  g.Call(36, floor);
  g.Store(target);
  g.Call(6, latch);
  g.Store(held + 4);
  g.Call(23, held);
  g.Store(target + 4);
  g.Store(awake + 4);
  g.Call(24, target);
  g.Store(ramp + 24);
  g.Call(29, ramp);
  // The ramp's output is kept for the end test before the running word scales it, so a running
  // word of 0 mutes the player without changing awake.
  g.Store(awake);
  if (running >= 0) {
    g.Store(run);
    g.Call(24, run);
  }
  g.Store(Graph::PlayerControl(player, 1));
  if (pausable) PausePlayer(g, pause, player);
  g.Call(27, player);
  g.Call(36, awake);
  g.Store(silent + 20);
  g.Call(10, silent);
  g.Store(destroy + 12);
  g.Call(4, destroy);
  return g;
}

Graph NoiseGraph(const Id& cls, u32 count, s32 volume, s32 pitch, s32 patch, s32 tail, s32 azimuth, Pause pause) {
  // A negative volume, pitch or azimuth index means that the class has no such member, and the
  // step that would copy it is left out.
  Graph g(cls, 8);
  const u32 dtor = g.Destructor();
  PauseInput in;
  if (pause == Pause::Follows) in = AddPauseInput(g);
  const u32 data = g.Data(count);
  if (pause == Pause::Follows) PauseStateModule(g, in);
  // The pause graph: 1 - "released" into the pause variable, so it reads 1
  // while the instance lives and 0 from the tick of its release.
  const u32 alive = pause == Pause::Sets ? g.Module(23, State{}.S32(1).S32(0)) : 0;
  const u32 set = pause == Pause::Sets
                      ? g.HandleModule(39, PauseVariable(), true, State{}.S32(0).S32(1).S32(-1).S32(0))
                      : 0;
  const u32 latch = g.Module(6, State{}.S32(0).S32(1).S32(0).U8(1).Pad(3).S32(0).S32(-1));
  // An idle timer the release starts: the sound goes tail ms later.
  const u32 after = tail > 0 ? g.Module(11, State{}.F32(-1.0f).U8(0).Pad(3).S32(0).S32(tail)) : 0;
  const u32 player =
      g.Player({{0, 0, patch, 0}}, azimuth >= 0 ? std::vector<u8>{0, 2, 3} : std::vector<u8>{0, 2}, false);
  const u32 destroy = g.DestroyBlock();
  std::memcpy(&g.templ[Graph::PlayerState(player)], "\x01\0\0\0", 4);
  const s32 unity = 4096;  // a class without a pitch word plays at pitch 1.0
  std::memcpy(&g.templ[Graph::PlayerControl(player, 0)], &unity, 4);
  g.Call(0, dtor);
  // The steps that set the pause variable are in the branch without a tail, so a Pause::Sets graph
  // needs tail 0; ClassGraph builds PauseEvent that way.
  if (tail > 0) {
    g.Store(after + 8);
    g.Call(11, after);
  } else {
    g.Store(latch + 16);
    if (pause == Pause::Sets) {
      g.Copy(latch + 16, alive + 4);
      g.Call(23, alive);
      g.Store(set + 20);
      g.Call(39, set);
    }
    // Has to be the last call of this branch: the Store below serves both branches and keeps the
    // latest result, which must be the latch's here and the timer's above.
    g.Call(6, latch);
  }
  g.Store(destroy + 12);
  g.Call(1, data);
  if (pitch >= 0) g.Copy(Graph::DataWord(data, u32(pitch)), Graph::PlayerControl(player, 0));
  if (azimuth >= 0) g.Copy(Graph::DataWord(data, u32(azimuth)), Graph::PlayerControl(player, 2));
  if (volume >= 0) g.Copy(Graph::DataWord(data, u32(volume)), Graph::PlayerControl(player, 1));
  if (pause == Pause::Follows) PausePlayer(g, in, player);
  g.Call(27, player);
  g.Call(4, destroy);
  return g;
}

// The order fixes the patch numbers: SampleBank(3) from 0, tires and wind from
// EventBankPatchBase(), contacts kTireAndWindPatches later. ClassGraph passes these bases on, so a
// reordering here must be matched there.
sndbank::Bank EventBankSamples() {
  sndbank::Bank b = sndbank::SampleBank(3);
  const sndbank::Bank tires = TireAndWindSamples();
  b.patches.insert(b.patches.end(), tires.patches.begin(), tires.patches.end());
  const sndbank::Bank contacts = ContactSamples();
  b.patches.insert(b.patches.end(), contacts.patches.begin(), contacts.patches.end());
  return b;
}

s32 EventBankPatchBase() {
  // Counting means generating the whole sample bank, so the result is kept after the first call.
  static const s32 base = s32(sndbank::SampleBank(3).patches.size());
  return base;
}

Graph ClassGraph(const vormsys::ClassRow& row) {
  // The special builders are asked in turn and the first to return true supplies the graph. The
  // rules further down serve the classes that none of them takes.
  if (Graph field(Id{}, 0); FieldClassGraph(row, &field)) return field;
  if (Graph tires(Id{}, 0); TireClassGraph(row, EventBankPatchBase(), &tires)) return tires;
  if (Graph contacts(Id{}, 0);
      ContactClassGraph(row, EventBankPatchBase() + s32(kTireAndWindPatches), &contacts))
    return contacts;
  const Id id{row.name, vormsys::kSystemId, s16(row.id)};
  const u32 count = vormsys::MemberCount(row);
  const s32 rpm = vormsys::MemberIndex(row, "rpm");
  const s32 throttle = vormsys::MemberIndex(row, "throttle");
  const s32 volume = vormsys::MemberIndex(row, "volume");
  if (rpm >= 0) {
    // The player engine: a character's crossfaded loops. AI engines and the
    // pack give their volume as it is.
    if (throttle >= 0) return PlayerEngineGraph(row, kPlayerEnginePatchBase);
    // The scale turns 4,000 rpm into 4096, which is pitch 1.0. A class with rpm but neither
    // throttle nor volume falls through to NoiseGraph.
    if (volume >= 0) return EngineGraph(id, count, u32(rpm), u32(volume), 1.0f, 0, -1, 0, 4096.0f / 4000.0f, true);
  }
  s32 pitch = vormsys::MemberIndex(row, "pitch");
  if (pitch < 0) pitch = vormsys::MemberIndex(row, "doppler");
  // Race audio creates these and releases them at once: they play on a while.
  const std::string name = row.name;
  // For these the release starts a 600 ms timer and the destroy block waits for it; for other
  // classes the release itself ends the sound.
  const bool burst = name == "TireBlowEvent" || name == "DonutEvent" || name == "DebrisEvent";
  // Every race graph pauses its players while the pause variable is 1; the
  // pause graph itself sets it.
  const Pause pause = name == "PauseEvent" ? Pause::Sets : Pause::Follows;
  return NoiseGraph(id, count, volume, pitch, 0, burst ? 600 : 0, vormsys::MemberIndex(row, "azimuth"), pause);
}

bool DiscBank(const std::vector<Graph>& graphs, std::vector<u8>* out, std::string* error) {
  sndbank::Bank samples;
  for (u32 kind : {1u, 3u, 4u}) {  // engine loops, scrapes, squeal
    const sndbank::Bank part = sndbank::SampleBank(kind);
    samples.patches.insert(samples.patches.end(), part.patches.begin(), part.patches.end());
  }
  // A player engine's graph plays the first character's loops after those.
  for (const Graph& g : graphs)
    if (g.cls.name == "GEN5_Engine") samples = PlayerEngineSamples(0);
  Bank bank;
  bank.graphs = graphs;
  if (!sndbank::Build(samples, &bank.sampleBankA, error)) return false;
  return Build(bank, out, error);
}

namespace {
// The race classes played by module graphs in the engine-slot banks and bank
// 2. The backfire is the slot-1 banks' and the crowd the slot-2 banks'.
std::vector<const vormsys::ClassRow*> GraphRows() {
  // The rows are pointers into kClasses, not copies.
  std::vector<const vormsys::ClassRow*> rows;
  for (const vormsys::ClassRow& r : vormsys::kClasses)
    if (!r.global && !r.triplet && std::strcmp(r.name, "BackfireEvent") != 0 &&
        std::strcmp(r.name, CrowdClassName()) != 0)
      rows.push_back(&r);
  return rows;
}
std::vector<u32> GraphBanks() {
  // Leaves out 4, 5, 6 and 16, which NsoundEntries fills with crowd streams and descriptors. The
  // 23 banks here and those four make up entries 0 to 26.
  std::vector<u32> banks = {0, 1, 2, 3};
  for (u32 i = 7; i <= 15; ++i) banks.push_back(i);
  for (u32 i = 17; i <= 26; ++i) banks.push_back(i);
  return banks;
}

// A race loads four event-module banks: an engine pair by series and car
// model (slot 0 the player engine and the field over the character's loops,
// slot 1 only that character's backfire, in its 1,024-byte heap), a crowd
// bank over its stream (slot 2, 1,024 bytes too) and bank 2 (slot 3) with
// every other race class, so that each class is defined in one loaded bank.
constexpr u32 kEventSlotBank = 2;
// The bank NsoundBankOf names for the engine classes (every engine-slot bank
// holds them; this one is the sound stage's).
constexpr u32 kStageEngineBank = 18;
// Among banks that have a character, bank 1 and the even ones from 8 up hold engines; the rest
// hold the backfire. Bank 18, for example, passes as even.
bool IsEngineSlotBank(u32 bank) { return EngineCharacterOfBank(bank) >= 0 && (bank == 1 || (bank >= 7 && bank % 2 == 0)); }
bool IsBackfireSlotBank(u32 bank) { return EngineCharacterOfBank(bank) >= 0 && !IsEngineSlotBank(bank); }
bool IsPlayerBankClass(const char* name) {
  return std::strcmp(name, "GEN5_Engine") == 0 || std::strcmp(name, "EngineEvent_AICar") == 0 ||
         std::strcmp(name, "ThePack") == 0;
}
bool IsCrowdBank(u32 bank) { return bank == 3 || bank == 15; }
const vormsys::ClassRow& ClassRowNamed(const char* name) {
  // A name without a match gives the table's first row and no error, so a class renamed in the
  // table has to be renamed at the callers too.
  for (const vormsys::ClassRow& r : vormsys::kClasses)
    if (std::strcmp(r.name, name) == 0) return r;
  return vormsys::kClasses[0];
}
}  // namespace

// Gives -1 for names that GraphRows leaves out: globals, triplets, the backfire and the crowd, as
// well as unknown names.
s32 NsoundBankOf(const char* className) {
  for (const vormsys::ClassRow* r : GraphRows())
    if (std::strcmp(r->name, className) == 0) return s32(IsPlayerBankClass(r->name) ? kStageEngineBank : kEventSlotBank);
  return -1;
}

bool NsoundEntries(std::vector<std::pair<u32, std::vector<u8>>>* out, std::string* error) {
  // Entries are not added in numerical order, so the number in each pair, not its position,
  // identifies the bank. After a failure the list may hold the entries made so far.
  out->clear();
  out->push_back({5, vormsys::SystemDescriptor()});
  out->push_back({6, vormsys::CompatDescriptor()});
  for (u32 i : {4u, 16u}) {  // the crowd beds the slot-2 banks loop
    sndstream::Spec spec;
    spec.rep = 10;
    spec.rate = u16(kCrowdRate);
    spec.generic = true;
    out->push_back({i, sndstream::Encode({CrowdBed(i)}, spec)});
  }
  const std::vector<const vormsys::ClassRow*> rows = GraphRows();
  // Every race sample leaves the mix its headroom (sndbank::LeaveRaceHeadroom).
  auto build = [error](sndbank::Bank samples, std::vector<u8>* to) {
    // The bank came in by value, so the caller's samples keep their levels.
    sndbank::LeaveRaceHeadroom(&samples);
    return sndbank::Build(samples, to, error);
  };
  std::vector<u8> eventSamples;
  // Encoded once ahead of the loop, then copied into each bank that takes the remaining race
  // classes.
  if (!build(EventBankSamples(), &eventSamples)) return false;
  for (u32 bank : GraphBanks()) {
    Bank b;
    // May be negative; the casts to u32 below are reached only after a test that has ruled that
    // out.
    const s32 character = EngineCharacterOfBank(bank);
    if (IsEngineSlotBank(bank)) {
      for (const vormsys::ClassRow* r : rows)
        if (IsPlayerBankClass(r->name)) b.graphs.push_back(ClassGraph(*r));
      if (!build(PlayerEngineSamples(u32(character)), &b.sampleBankA)) return false;
    } else if (IsBackfireSlotBank(bank)) {
      // The character's pop as the bank's only patch.
      sndbank::Bank pop;
      // As the pop is the bank's single patch, the graph is given patch 0, whereas WriteSeeds uses
      // kBackfirePopPatch within a larger bank.
      sndbank::Timbre t;
      t.channels = {BackfirePop(u32(character))};
      t.rate = u16(kEngineRate);
      pop.patches.push_back({"backfire" + std::to_string(character), false, {t}});
      b.graphs.push_back(BackfireGraph(ClassRowNamed("BackfireEvent"), 0));
      if (!build(pop, &b.sampleBankA)) return false;
    } else if (IsCrowdBank(bank)) {
      // No sample bank is set, so the image's sample words stay 0.
      b.graphs.push_back(CrowdGraph(ClassRowNamed(CrowdClassName())));
    } else {
      for (const vormsys::ClassRow* r : rows)
        if (!IsPlayerBankClass(r->name)) b.graphs.push_back(ClassGraph(*r));
      b.sampleBankA = eventSamples;
    }
    std::vector<u8> image;
    if (!Build(b, &image, error)) return false;
    out->push_back({bank, std::move(image)});
  }
  return true;
}

bool WriteSeeds(const std::string& dir, std::string* error) {
  const std::string d = dir + "/fuzz_aemsbank";
  // Existing folders are fine, but a failure to create one throws instead of returning false.
  std::filesystem::create_directories(d);
  std::vector<std::vector<u8>> seeds(2);
  auto row = [](const char* name) -> const vormsys::ClassRow& {
    for (const vormsys::ClassRow& r : vormsys::kClasses)
      if (std::strcmp(r.name, name) == 0) return r;
    return vormsys::kClasses[0];
  };
  // The player engine's graphs over the small generic samples (its
  // character's loops would make the seed some 200 KB).
  Bank engine;
  // Two graphs in one image, so this seed has several definitions and id blocks, while the second
  // seed holds a single graph and no samples.
  engine.graphs = {ClassGraph(row("GEN5_Engine")), BackfireGraph(row("BackfireEvent"), kBackfirePopPatch)};
  sndbank::Bank generic = sndbank::SampleBank(1);
  if (!sndbank::Build(generic, &engine.sampleBankA, error) || !Build(engine, &seeds[0], error)) return false;
  Bank plain;
  plain.graphs = {ClassGraph(row("WindEvent"))};
  if (!Build(plain, &seeds[1], error)) return false;
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream f(d + "/seed" + std::to_string(i), std::ios::binary);
    f.write(reinterpret_cast<const char*>(seeds[i].data()), std::streamsize(seeds[i].size()));
    if (!f) {
      if (error) *error = "cannot write " + d;
      return false;
    }
  }
  return true;
}

}  // namespace aemsbank
