// Writer of event-module banks. A graph is described in code: its inputs
// first (destructor, global variables, member data, functions, in that
// order), then its module states, players and controlled classes, then the
// program (calls, stores and copies). The writer lays out the bank: header,
// programs (the code region), definitions, templates, tables, id blocks and
// the fixup tables, then sample banks A and B.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"
#include "sndbank/sndbank.h"
#include "vormsys/vormsys.h"

namespace aemsbank {

// Bytes of one module state in host order.
struct State {
  std::vector<u8> bytes;
  State& U8(u8 v);
  State& U16(u16 v);
  State& S32(s32 v);
  State& F32(f32 v);
  State& Pad(u32 n);
};

struct Sample {
  u8 type = 0;  // 0 bank patch, 1 one-shot stream, 2 looping stream
  u8 priority = 0;
  s32 offset = 0;  // the patch, or the stream's start offset
  s32 loop = 0;
};

struct Id {
  std::string name;
  s16 system = 0;
  s16 id = 0;
};

class Graph {
 public:
  Graph(const Id& cls, s16 limit);
  // Inputs (before any module); each returns its state's offset.
  u32 Destructor();
  u32 Global(const Id& id);
  u32 Data(u32 words);
  u32 Function(const Id& id, u32 words);
  // A module state of the kind; its offset.
  u32 Module(u8 kind, const State& state);
  // A state whose first word points at a table of bytes in the bank (kinds 9
  // and 15).
  u32 TableModule(u8 kind, const State& state, const std::vector<u8>& table);
  // A player with its sample table, control kinds and optional outputs.
  u32 Player(const std::vector<Sample>& samples, const std::vector<u8>& controls, bool outputs);
  // A controlled class with n member words (limits: pairs, or none).
  u32 Control(const Id& cls, u32 members, const std::vector<std::pair<s32, s32>>& limits = {});
  // Kinds 5 and 39 name an interface in their handle.
  u32 HandleModule(u8 kind, const Id& id, bool global, const State& rest);
  // The destroy block (made once, on first use).
  u32 DestroyBlock();

  void Call(u8 kind, u32 state);
  void Store(u32 word);
  void Copy(u32 from, u32 to);

  // Offsets inside common states.
  static u32 DataWord(u32 state, u32 i) { return state + 20 + 4 * i; }
  static u32 PlayerSelect(u32 player) { return player + 20; }
  static u32 PlayerState(u32 player) { return player + 24; }
  static u32 PlayerControl(u32 player, u32 i) { return player + 28 + 12 * i + 8; }
  static u32 ControlMember(u32 control, u32 limits, u32 i) { return control + 16 + 8 * limits + 8 + 4 * i; }
  static u32 ControlCreate(u32 control, u32 limits) { return control + 16 + 8 * limits; }
  static u32 ControlRelease(u32 control, u32 limits) { return control + 16 + 8 * limits + 4; }

  // Writer internals.
  struct Handle {
    u32 at;
    Id id;
    u8 kind;  // 0 global, 1 class, 2 function
  };
  struct Table {
    u32 word;  // template offset of the pointer word
    std::vector<u8> bytes;
  };
  Id cls;
  s16 limit;
  bool destructor = false, data = false;
  u16 globals = 0, functions = 0;
  std::vector<u8> templ;
  std::vector<u8> program;
  std::vector<u32> players, controls;
  u32 destroy = 0;
  bool modules = false;
  std::vector<Handle> handles;
  std::vector<Table> tables;

 private:
  u32 Append(const std::vector<u8>& bytes);
  void Step(u8 op, u8 kind, u32 a, u32 b);
};

struct Bank {
  std::vector<Graph> graphs;
  std::vector<u8> sampleBankA, sampleBankB;  // "BNKb" images, or empty
};

// The bank image; false with a reason.
bool Build(const Bank& bank, std::vector<u8>* out, std::string* error);

// The sample disc's two generated graphs, each reading count member words
// (its class's whole block, never more): an engine (rpm to pitch, a level
// word times gain plus base to volume, fading out after the release) and a
// noise (volume and pitch words, -1 for none: silent, or pitch 1.0; with a
// tail it sounds on that many ms after the release, else it goes at once).
// The engine may also take a running word (-1 none: 0 silences the player
// at once), the patch it loops and the pitch per rpm (4096 = 1.0); the noise
// an azimuth word (-1 none: straight ahead). A pausable graph reads the
// race's pause variable `RacePaused` and pauses its player while it is 1; a
// graph that sets it holds it at 1 while its instance lives.
enum class Pause { None, Follows, Sets };
Graph EngineGraph(const Id& cls, u32 count, u32 rpm, u32 level, f32 gain, s32 base, s32 running = -1,
                  s32 patch = 0, f32 pitchScale = 4096.0f / 4000.0f, bool pausable = false);
Graph NoiseGraph(const Id& cls, u32 count, s32 volume, s32 pitch, s32 patch, s32 tail = 0, s32 azimuth = -1,
                 Pause pause = Pause::None);
// The samples of the event-module slot's bank (2): the generic noises, then
// the tires' and the wind's from EventBankPatchBase.
sndbank::Bank EventBankSamples();
s32 EventBankPatchBase();
// The nsound.dat index of the event-module bank that plays a class (-1 none).
s32 NsoundBankOf(const char* className);
// The disc graph of a race class, reading the words its member layout names.
Graph ClassGraph(const vormsys::ClassRow& row);
// A bank of those graphs over a generated sample bank.
bool DiscBank(const std::vector<Graph>& graphs, std::vector<u8>* out, std::string* error);
// The sample disc's nsound.dat entries of the event modules: banks 0-3,
// 7-15 and 17-26 (the race classes over the two graphs), the ambience
// streams 4 and 16, the system descriptor 5 and the compatibility
// descriptor 6. Each pair is {index, bytes}.
bool NsoundEntries(std::vector<std::pair<u32, std::vector<u8>>>* out, std::string* error);
// Writes fuzz seeds under dir/fuzz_aemsbank.
bool WriteSeeds(const std::string& dir, std::string* error);

}  // namespace aemsbank
