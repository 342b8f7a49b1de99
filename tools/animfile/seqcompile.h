// The sequence compiler: a scene written as a cast (by tag), each member's
// timeline of rig motions with user opcodes at frames, camera shots with
// position and target keys, and locators, compiled into the sequencer file
// (resource n) and the big file of per-actor motions (resource n + 1).
#pragma once
#include <vector>

#include "animfile/animfile.h"
#include "animfile/humanoid.h"

namespace animfile {

struct ScriptKey {
  f32 Time = 0;  // ticks (60 a second)
  f32 Value[3] = {0, 0, 0};
};
struct ScriptCamera {
  std::vector<ScriptKey> Position, Target;  // at least one key each
};
struct ScriptOpcode {
  u32 Frame = 0;  // frame of the actor's timeline the opcode precedes
  u16 Opcode = 0xC000;
  std::vector<s32> Params;
};
struct ScriptActor {
  u32 Tag = 0;
  bool Static = false;  // a prop: the static list
  std::vector<Motion> Timeline;
  std::vector<ScriptOpcode> Opcodes;
  f32 Pos[3] = {0, 0, 0};
  f32 Rot = 0;
  u16 StateIndex = 0;
  // Own poses (raw frames) in place of the humanoid timeline: props.
  std::vector<Pose> Poses;
  // The frames played, by index into the timeline's (or the poses') frames;
  // empty: each once in order. Opcode frames count positions in this list,
  // so a held pose costs a word, not a frame.
  std::vector<u16> Order;
  s32 ObjectType = -1;  // -1: the sequence's
};
struct Script {
  u16 Index = 0;
  u32 Flags = 0;
  std::vector<ScriptActor> Cast;  // the first player is the key player
  std::vector<ScriptCamera> Cameras;  // camera group 1, sub-group 1
  std::vector<Locator> Locators;
};
struct CompiledSequence {
  std::vector<u8> Sequencer;  // resource n
  std::vector<u8> Motions;    // resource n + 1
};
// objectType: the motion files' model number (the actors' object-type index).
CompiledSequence CompileSequence(const Script& s, u16 objectType);

}  // namespace animfile
