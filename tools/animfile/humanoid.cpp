// The procedural humanoid rig and its motions.
#include "animfile/humanoid.h"

#include <cmath>

namespace animfile {
namespace {
// Builds a rig of joints, computes looping poses for it from sine curves, and packs chosen motions
// into an animation file. The numbering below ties these together: one index picks a joint in the
// skeleton, its row of angles in MotionPose and the place of its three angles in Pose::Angles.
// MotionFile goes through the poses twice, first to gather them for fitting a compression table,
// then to encode them and write the script that plays them. MotionFrames gives the loop length
// that poses, events and script share.
enum J : u32 {
  kHips, kSpine, kChest, kNeck, kHead,
  kClavL, kUpArmL, kForeL, kHandL, kClavR, kUpArmR, kForeR, kHandR,
  kThighL, kShinL, kFootL, kToeL, kThighR, kShinR, kFootR, kToeR,
  kJaw, kHat, kPropR, kNumJoints
};
// Equals the leg's drop of 0.15 + 1.45 + 1.3 + 0.15, so the toe joints rest at height 0; changing
// a leg offset means changing this too.
constexpr f32 kHipHeight = 3.05f;
constexpr f32 kTau = 6.28318530718f;
// A full turn is 65536 units, so 90 degrees gives 16384. 180 degrees would wrap to -32768 in the
// s16; the motions here stay within 170.
s16 Deg(f32 d) { return s16(std::lround(d * 65536.0f / 360.0f)); }
}  // namespace

std::vector<Joint> HumanoidSkeleton() {
  // Offsets from the parent, feet; Y up, the figure faces +Z.
  std::vector<Joint> j(kNumJoints);
  auto set = [&](u32 i, const char* name, s32 parent, f32 x, f32 y, f32 z) {
    j[i].Name = name;
    j[i].Parent = parent;
    j[i].Pos[0] = x, j[i].Pos[1] = y, j[i].Pos[2] = z;
  };
  set(kHips, "hips", -1, 0, kHipHeight, 0);
  set(kSpine, "spine", kHips, 0, 0.55f, 0);
  set(kChest, "chest", kSpine, 0, 0.6f, 0);
  set(kNeck, "neck", kChest, 0, 0.55f, 0);
  set(kHead, "head", kNeck, 0, 0.35f, 0);
  set(kClavL, "clavicle_l", kChest, 0.25f, 0.45f, 0);
  set(kUpArmL, "upperarm_l", kClavL, 0.45f, 0, 0);
  set(kForeL, "forearm_l", kUpArmL, 0, -1.0f, 0);
  set(kHandL, "hand_l", kForeL, 0, -0.9f, 0);
  set(kClavR, "clavicle_r", kChest, -0.25f, 0.45f, 0);
  set(kUpArmR, "upperarm_r", kClavR, -0.45f, 0, 0);
  set(kForeR, "forearm_r", kUpArmR, 0, -1.0f, 0);
  set(kHandR, "hand_r", kForeR, 0, -0.9f, 0);
  set(kThighL, "thigh_l", kHips, 0.35f, -0.15f, 0);
  set(kShinL, "shin_l", kThighL, 0, -1.45f, 0);
  set(kFootL, "foot_l", kShinL, 0, -1.3f, 0);
  set(kToeL, "toe_l", kFootL, 0, -0.15f, 0.55f);
  set(kThighR, "thigh_r", kHips, -0.35f, -0.15f, 0);
  set(kShinR, "shin_r", kThighR, 0, -1.45f, 0);
  set(kFootR, "foot_r", kShinR, 0, -1.3f, 0);
  set(kToeR, "toe_r", kFootR, 0, -0.15f, 0.55f);
  set(kJaw, "jaw", kHead, 0, 0.05f, 0.2f);
  set(kHat, "hat", kHead, 0, 0.55f, 0);
  set(kPropR, "prop_r", kHandR, 0, -0.3f, 0.1f);
  return j;
}

f32 HumanoidHeight() {
  const std::vector<Joint> j = HumanoidSkeleton();
  // Soles: the hips less the leg; top: the head joint plus the skull (0.55).
  const f32 sole = j[kHips].Pos[1] + j[kThighL].Pos[1] + j[kShinL].Pos[1] + j[kFootL].Pos[1] + j[kToeL].Pos[1];
  // The sum is 5.65 feet, which is also the height while the sole lies at 0.
  const f32 top = j[kHips].Pos[1] + j[kSpine].Pos[1] + j[kChest].Pos[1] + j[kNeck].Pos[1] + j[kHead].Pos[1] + 0.55f;
  return top - sole;
}

const char* MotionName(Motion m) {
  static const char* const k[] = {"stand", "walk", "run", "kneel", "reach", "carry", "wave", "point", "clap", "armsup"};
  return k[u32(m)];
}

u32 MotionFrames(Motion m) {
  switch (m) {
    case Motion::Walk: return 32;  // a stride of two steps a little over a second
    case Motion::Run: return 20;
    case Motion::Kneel: return 24;
    default: return 30;
  }
}

std::vector<u32> MotionEvents(Motion m) {
  const u32 n = MotionFrames(m);
  switch (m) {
    case Motion::Walk:
    case Motion::Run: return {0, n / 2};
    // With 30 frames these are 7 and 22, just before the hands are closest at 7.5 and 22.5 in
    // MotionPose.
    case Motion::Clap: return {n / 4, 3 * n / 4};
    case Motion::Wave: return {n / 2};
    default: return {};
  }
}

Pose MotionPose(Motion m, u32 frame) {
  // The remainder wraps the frame into the loop, so frame 35 of a 32-frame walk is frame 3. t
  // stays below 1, so the last frame doesn't repeat frame 0.
  const f32 t = f32(frame % MotionFrames(m)) / f32(MotionFrames(m));  // 0..1 over the loop
  const f32 s = std::sin(t * kTau), c = std::cos(t * kTau);
  f32 a[kNumJoints][3] = {};
  f32 rootY = 0.0f;
  // Arms hang by the sides: the upper arms turned down about Z.
  a[kUpArmL][2] = 0.0f;
  a[kUpArmR][2] = 0.0f;
  // Set ahead of the switch so that a motion can replace it, as Point does.
  a[kHead][1] = 4.0f * s;  // a little life in every motion
  switch (m) {
    case Motion::Stand:
      a[kSpine][0] = 2.0f * s;
      a[kChest][0] = -1.5f * s;
      break;
    case Motion::Walk:
    case Motion::Run: {
      const f32 k = m == Motion::Run ? 1.8f : 1.0f;
      a[kThighL][0] = -25.0f * k * s;
      a[kThighR][0] = 25.0f * k * s;
      // The clamp at 0 keeps a knee from bending backwards, and the opposite signs of c make the
      // knees take turns. At c = 1 a walk bends the right one by 30 degrees, a run by 54.
      a[kShinL][0] = 30.0f * k * std::fmax(0.0f, -c);
      a[kShinR][0] = 30.0f * k * std::fmax(0.0f, c);
      a[kUpArmL][0] = 20.0f * k * s;
      a[kUpArmR][0] = -20.0f * k * s;
      a[kForeL][0] = -25.0f * k;
      a[kForeR][0] = -25.0f * k;
      a[kSpine][0] = m == Motion::Run ? 12.0f : 3.0f;
      a[kHips][1] = 6.0f * s;
      rootY = 0.08f * k * std::fabs(c);
      break;
    }
    case Motion::Kneel: {
      // With 24 frames, frame 6 is half way down (root 0.65 feet lower) and d reaches 1 at frame
      // 12.
      const f32 d = std::fmin(1.0f, t * 2.0f);  // down over half the loop, then held
      a[kThighL][0] = -90.0f * d;
      a[kShinL][0] = 90.0f * d;
      a[kThighR][0] = -10.0f * d;
      a[kShinR][0] = 100.0f * d;
      a[kFootR][0] = -10.0f * d;
      a[kSpine][0] = 15.0f * d;
      rootY = -1.3f * d;
      break;
    }
    case Motion::Reach:
      a[kSpine][0] = 25.0f * (0.5f - 0.5f * c);
      a[kUpArmR][0] = -80.0f * (0.5f - 0.5f * c);
      a[kForeR][0] = -10.0f;
      break;
    case Motion::Carry:
      a[kUpArmL][0] = -35.0f;
      a[kUpArmR][0] = -35.0f;
      a[kForeL][0] = -70.0f;
      a[kForeR][0] = -70.0f;
      a[kSpine][0] = -4.0f + 2.0f * s;
      break;
    case Motion::Wave:
      a[kUpArmR][2] = 150.0f;
      a[kForeR][2] = 25.0f * s;
      break;
    case Motion::Point:
      a[kUpArmR][0] = -90.0f;
      a[kUpArmR][1] = -20.0f + 5.0f * s;
      a[kHead][1] = -15.0f;
      break;
    case Motion::Clap: {
      // Runs at twice the loop's rate, so the hands meet twice a loop; the clap's event frames
      // depend on this.
      const f32 open = 0.5f + 0.5f * std::cos(2.0f * t * kTau);
      a[kUpArmL][0] = -60.0f;
      a[kUpArmR][0] = -60.0f;
      a[kUpArmL][1] = 35.0f * open;
      a[kUpArmR][1] = -35.0f * open;
      a[kForeL][0] = -40.0f;
      a[kForeR][0] = -40.0f;
      break;
    }
    case Motion::ArmsUp:
      a[kUpArmL][2] = -(160.0f + 10.0f * s);
      a[kUpArmR][2] = 160.0f + 10.0f * s;
      a[kChest][0] = -8.0f;
      break;
  }
  Pose p;
  // Feet to stored units: a full kneel stores -1.3 / 6.5616803, about -0.198.
  p.Root[1] = rootY / kRootUnit;
  for (u32 i = 0; i < kNumJoints; ++i)
    for (u32 k = 0; k < 3; ++k) p.Angles.push_back(Deg(a[i][k]));
  return p;
}

File MotionFile(u16 fileNum, const std::vector<Motion>& motions, bool compressed, bool perState) {
  File f;
  f.FileNum = fileNum;
  f.FileFormat = u16(0x8 | (compressed ? 0x1 : 0) | (perState ? 0x4 : 0));
  std::vector<Pose> all;
  for (Motion m : motions)
    for (u32 k = 0; k < MotionFrames(m); ++k) all.push_back(MotionPose(m, k));
  // One table serves all the motions in the file, so it has to be fitted to all their poses before
  // a frame is encoded.
  const CmpTable table = compressed ? FitCmpTable(all, kMotionMaxError) : CmpTable{};
  f.Cmp = table;
  u16 first = 0;
  for (size_t i = 0; i < motions.size(); ++i) {
    const Motion m = motions[i];
    std::vector<std::vector<u8>> frames;
    for (u32 k = 0; k < MotionFrames(m); ++k)
      frames.push_back(compressed ? EncodeCmpFrame(MotionPose(m, k), table) : EncodeRawFrame(MotionPose(m, k)));
    Animation a;
    a.FrameTime = kMotionFrameTime;
    const std::vector<u32> events = MotionEvents(m);
    // Per-state words count from 0 within the state's own group. Otherwise the frames share one
    // pool, so a Run placed after a Walk uses words 32 to 51.
    const u16 base = perState ? 0 : first;
    for (u32 k = 0; k < MotionFrames(m); ++k) {
      // The event opcode goes just ahead of the word of the frame it belongs to.
      for (u32 e : events)
        if (e == k) a.Words.push_back(kMotionEventOpcode);
      a.Words.push_back(u16(base + k));
    }
    a.Words.push_back(0x8001);  // loop
    f.Anims.push_back(a);
    State s;
    s.Id = u16(i + 1);
    s.FileNum = fileNum;
    s.FrameGroup = u16(i);
    s.Anims = {{u16(i), true, {u8(i), 0, 0, 0}}};
    s.HasTransitions = false;
    f.States.push_back(s);
    if (perState) {
      FrameGroup g;
      g.Frames = frames;
      g.Compressed = compressed;
      g.Cmp = table;
      f.Groups.push_back(g);
    } else {
      f.Frames.insert(f.Frames.end(), frames.begin(), frames.end());
    }
    // In the shared layout this keeps first equal to the size of f.Frames, where the next motion's
    // frames begin.
    first = u16(first + MotionFrames(m));
  }
  return f;
}

}  // namespace animfile
