// The sequence compiler.
#include "animfile/seqcompile.h"

namespace animfile {
namespace {
// Linear Hermite segments through the keys of one component.
CurveList Keys(const std::vector<ScriptKey>& keys, u32 axis) {
  CurveList l;
  l.Type = 0;
  if (keys.empty()) return l;
  l.StartTime = keys.front().Time;
  l.EndTime = keys.back().Time;
  for (size_t i = 0; i < keys.size(); ++i) {
    const ScriptKey& a = keys[i];
    const bool last = i + 1 == keys.size();
    // The last key gets slope 0, which holds its value. So does a key whose successor isn't later,
    // which also avoids dividing by zero. From 450 at tick 0 to 520 at tick 1200 the slope is
    // 0.0583, giving 485 halfway.
    const f32 slope = last || keys[i + 1].Time <= a.Time
                          ? 0.0f
                          : (keys[i + 1].Value[axis] - a.Value[axis]) / (keys[i + 1].Time - a.Time);
    // Value, time, then the cubic a t^3 + b t^2 + c t + d in the time since the key.
    l.Curves.push_back({u8(keys.size() == 1), 0, {a.Value[axis], a.Time, 0.0f, 0.0f, slope, a.Value[axis]}});
  }
  return l;
}

// A file of raw poses: one state playing them in order.
File PoseFile(u16 fileNum, const std::vector<Pose>& poses) {
  File f;
  f.FileNum = fileNum;
  f.FileFormat = 0x8;
  Animation a;
  a.FrameTime = kMotionFrameTime;
  for (size_t k = 0; k < poses.size(); ++k) {
    f.Frames.push_back(EncodeRawFrame(poses[k]));
    a.Words.push_back(u16(k));
  }
  a.Words.push_back(0x8001);
  f.Anims.push_back(a);
  State s;
  s.Id = 1;
  s.FileNum = fileNum;
  s.Anims = {{0, true, {0, 0, 0, 0}}};
  s.HasTransitions = false;
  f.States.push_back(s);
  return f;
}

File ActorFile(const ScriptActor& a, u16 fileNum, u16 objectType) {
  // Own poses win over the timeline, and an actor with neither stands, so the file is never
  // without a motion.
  File f = !a.Poses.empty()
               ? PoseFile(fileNum, a.Poses)
               : MotionFile(fileNum, a.Timeline.empty() ? std::vector<Motion>{Motion::Stand} : a.Timeline, true, false);
  f.ModelNum = objectType;
  // One animation playing the whole timeline once, with the opcodes.
  Animation whole;
  whole.FrameTime = kMotionFrameTime;
  const u32 frames = a.Order.empty() ? u32(f.Frames.size()) : u32(a.Order.size());
  // Runs one step past the last frame so that an opcode at exactly the track's length still gets
  // in before the end word. Opcodes beyond that are not written. Parameters must directly follow
  // their opcode.
  for (u32 k = 0; k <= frames; ++k) {
    for (const ScriptOpcode& o : a.Opcodes)
      if (o.Frame == k) {
        whole.Words.push_back(o.Opcode);
        for (s32 p : o.Params) PushParam(&whole.Words, p);
      }
    if (k < frames) whole.Words.push_back(a.Order.empty() ? u16(k) : a.Order[k]);
  }
  whole.Words.push_back(0x8000);  // end
  f.Anims.insert(f.Anims.begin(), whole);
  // The whole timeline now sits at animation 0, so the existing states' animation numbers move up
  // by one to keep pointing at their own.
  for (State& s : f.States)
    for (StateAnim& sa : s.Anims) ++sa.AnimNum;
  State all;
  all.Id = 0x10;
  all.FileNum = fileNum;
  all.Anims = {{0, false, {}}};
  all.HasTransitions = false;
  f.States.insert(f.States.begin(), all);
  return f;
}

// Minor carries the file number, the link from a player to its motions in the big file.
Player PlayerOf(const ScriptActor& a, u16 fileNum, u32 frames) {
  Player p;
  p.IFF = a.Tag;
  p.EndFrame = frames;
  p.Minor = fileNum;
  p.StateIndex = a.StateIndex;
  p.Rot = a.Rot;
  p.X = a.Pos[0], p.Y = a.Pos[1], p.Z = a.Pos[2];
  return p;
}
}  // namespace

CompiledSequence CompileSequence(const Script& s, u16 objectType) {
  Sequence q;
  q.Index = s.Index;
  q.Flags = s.Flags;
  q.HasKey = false;
  std::vector<BigEntry> motions;
  for (size_t i = 0; i < s.Cast.size(); ++i) {
    const ScriptActor& a = s.Cast[i];
    // Cast position doubles as file number, so the motions must be pushed once per member and in
    // cast order, props included.
    const u16 fileNum = u16(i);
    const u16 type = a.ObjectType >= 0 ? u16(a.ObjectType) : objectType;
    const File f = ActorFile(a, fileNum, type);
    motions.push_back({0x10000u | type, Build(f), {}});
    // The end frame must count played frames as ActorFile does: the length of Order when there is
    // one, otherwise the stored frames. A pose held for 600 frames is one stored frame but ends at
    // 600.
    const Player p = PlayerOf(a, fileNum, a.Order.empty() ? u32(f.Frames.size()) : u32(a.Order.size()));
    if (a.Static) q.Statics.push_back(p);
    else if (!q.HasKey) q.HasKey = true, q.Key = p;
    else q.Players.push_back(p);
  }
  q.Locators = s.Locators;
  // Without cameras no group is written. A script with cameras and no cast, as for the intros,
  // leaves HasKey false and the motions empty.
  if (!s.Cameras.empty()) {
    CamGroup g;
    g.Id = 1;
    SubGroup sub;
    sub.Id = 1;
    for (const ScriptCamera& c : s.Cameras) {
      Camera cam;
      for (u32 k = 0; k < 3; ++k) {
        cam.Lists[k] = Keys(c.Position, k);      // TransX..Z
        cam.Lists[3 + k] = Keys(c.Target, k);    // CenterPtX..Z
      }
      sub.Cameras.push_back(cam);
    }
    g.Subs.push_back(sub);
    q.Groups.push_back(g);
  }
  return {BuildSeq(2, {q}, true), BuildBig(2, motions)};
}

}  // namespace animfile
