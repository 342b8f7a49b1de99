// The pit stop's choreographies.
//
// Character space: x along the car (front +), y up, z across it (the wall
// side, where the left tires are, +); feet here, root translations in the
// motion object's root unit. Cameras are in the stall's frame (side, ahead,
// up) in centimetres. Frames are the motions' 30 a second; the crew plays
// them at its speed (72.875 ticks a second at the middle skill), so a
// service of t seconds spans t x 72.875 / 2 frames.
#include "animfile/pitchoreo.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "animfile/figures.h"

namespace animfile {
namespace {

// The pit manager's crew sequence indices by service kind and gas group,
// the resources of the indices whose sides trade without inside pits, the
// fumble groups' masks and sequence lists (inside pits; the other is + 1).
constexpr u32 kSeq[16][5] = {
    {2, 4, 6, 8, 10},     {12, 14, 14, 16, 16}, {18, 20, 20, 22, 22}, {24, 26, 26, 28, 28},
    {30, 32, 34, 36, 38}, {40, 42, 42, 44, 44}, {46, 48, 48, 50, 50}, {52, 54, 54, 56, 56},
    {3, 5, 7, 9, 11},     {13, 15, 15, 17, 17}, {19, 21, 21, 23, 23}, {25, 27, 27, 29, 29},
    {31, 33, 35, 37, 39}, {41, 43, 43, 45, 45}, {47, 49, 49, 51, 51}, {53, 55, 55, 57, 57},
};
// Pairs of crew sequence index and the resource it takes in place of 2 x index. The pairs swap
// places, so no resource is lost or doubled: index 13 takes 38 and index 19 takes 26, each the
// other's usual number.
constexpr u32 kTrades[12][2] = {{13, 38}, {15, 42}, {17, 46}, {19, 26}, {21, 30}, {23, 34},
                                {41, 94}, {43, 98}, {45, 102}, {47, 82}, {49, 86}, {51, 90}};
// One bit per kind of service, indexed by gas group. Groups 1 and 2 share a bit, as do 3 and 4,
// except in kGas, where each group has its own. The fumble masks below are built from these bits.
constexpr u32 kBoth[5] = {0x1, 0x2, 0x2, 0x4, 0x4}, kRight[5] = {0x8, 0x10, 0x10, 0x20, 0x20},
              kLeft[5] = {0x40, 0x80, 0x80, 0x100, 0x100}, kGas[5] = {0x200, 0x400, 0x800, 0x1000, 0x2000};
struct FumbleGroup {
  u32 Mask;
  std::vector<u32> Inside;
};
// The lists run through the even indices 58 to 118, so with their + 1 partners they cover
// resources 116 to 238 once each. A mask is a union of service bits: 0x3f takes the four-tire and
// right-side services, 0x1c7 the four-tire and left-side ones.
const FumbleGroup kGroups[19] = {
    {0x3f, {58, 60}},     {0x3f, {62, 64}},     {0x1c7, {66, 68}},    {0x1c7, {70, 72}},  {0x3f, {74, 76, 78}},
    {0x3f, {80, 82, 84}}, {0x1c7, {86, 88, 90}}, {0x1c7, {92, 94, 96}}, {0x1c7, {98}},     {0x1c7, {100}},
    {0x3db6, {102}},      {0x4, {104}},         {0x7, {106}},         {0x6, {108}},       {0x4, {110}},
    {0x3f, {112}},        {0x7, {114}},         {0x3f, {116}},        {0x3f, {118}},
};
// Middle-skill seconds: tires (both, near side, far side, wedge) and fuel by group.
constexpr f32 kFourTires = (18.12f + 15.341f) / 2, kNearSide = (10.102f + 8.837f) / 2,
              kFarSide = (11.978f + 10.081f) / 2, kWedge = (4.369f + 3.479f) / 2;
constexpr f32 kFuel[5] = {0, (7.9f + 7.2f) / 2, (9.604f + 7.993f) / 2, (10.5f + 9.7f) / 2, (11.978f + 10.013f) / 2};

constexpr u32 kOverWall = 12;     // frames from the wall to the car
constexpr u32 kBackToWall = 24;   // after the release
// Must not be less than kBackToWall: PitCrewScript subtracts the two as unsigned numbers to size
// the jack man's last hold.
constexpr u32 kDoneAfter = 30;    // the key player's end after the release
constexpr u32 kFumbleFrames = 36;  // a fumble costs about a second at the middle speed
constexpr f32 kWallZ = 8.5f, kWaitZ = 9.8f;

// At the middle speed a second is 36.4375 frames, so the 16.73 seconds of four tires round to 610
// frames.
u32 Frames(f32 seconds) { return u32(std::lround(seconds * kPitCrewMiddleSpeed / 2.0f)); }

// Builds one actor's poses and the order they play in.
struct Track {
  ScriptActor A;
  f32 X = 0, Z = 0, Y = 0;
  // X and Z replace the pose's own root position, while Y is added, so the motion keeps its own
  // height, such as the drop of a kneel.
  Pose At(Pose p) const {
    p.Root[0] = X / kRootUnit;
    p.Root[1] += Y / kRootUnit;
    p.Root[2] = Z / kRootUnit;
    return p;
  }
  // The index ends up as a plain word in the compiled animation, among control words that start at
  // 0x8000, so an actor's poses must number fewer than that.
  u16 Add(const Pose& p) {
    A.Poses.push_back(p);
    return u16(A.Poses.size() - 1);
  }
  // The next frame to be written, since Order holds one entry for each frame played.
  u32 Now() const { return u32(A.Order.size()); }
  // Stores one pose and repeats its index, so a long hold adds to the sequencer's order of frames
  // but hardly to the stored motion frames.
  void Hold(u32 frames, Motion m = Motion::Stand, u32 poseFrame = 0) {
    if (!frames) return;
    const u16 i = Add(At(MotionPose(m, poseFrame)));
    A.Order.insert(A.Order.end(), frames, i);
  }
  // Loops a motion in place.
  void Work(u32 frames, Motion m) {
    // Stores at most one cycle of poses and replays it by index: 50 frames of a 20-frame motion
    // store 20 poses and end on the tenth of the third pass. This keeps long work within the
    // animation buffer.
    if (!frames) return;
    const u32 n = std::min(MotionFrames(m), frames);
    const u16 first = u16(A.Poses.size());
    for (u32 k = 0; k < n; ++k) Add(At(MotionPose(m, k)));
    for (u32 k = 0; k < frames; ++k) A.Order.push_back(u16(first + k % n));
  }
  // Each frame needs its own pose because the root moves. The fraction runs from 1/frames to 1, so
  // the last frame stands on the target and the next call starts there. With zero frames the actor
  // is placed at the target and nothing is written.
  void MoveTo(f32 x, f32 z, u32 frames, Motion m = Motion::Run) {
    const f32 x0 = X, z0 = Z;
    for (u32 k = 0; k < frames; ++k) {
      const f32 t = f32(k + 1) / f32(frames);
      X = x0 + (x - x0) * t;
      Z = z0 + (z - z0) * t;
      A.Order.push_back(Add(At(MotionPose(m, k % MotionFrames(m)))));
    }
    X = x, Z = z;
  }
  // Pads up to an absolute frame and does nothing once the track is there or past it. It never
  // shortens a track, so the steps before it must fit.
  void HoldUntil(u32 frame, Motion m = Motion::Stand, u32 poseFrame = 0) {
    if (Now() < frame) Hold(frame - Now(), m, poseFrame);
  }
  // The frame is a position in Order, not a pose number. Opcodes may be added out of frame order,
  // since ActorFile looks them up frame by frame; those on the same frame keep the order they were
  // added in.
  void Op(u32 frame, u16 op, std::vector<s32> params = {}) { A.Opcodes.push_back({frame, op, std::move(params)}); }
};

// Packs the tag with its first letter in the top byte, so "CJAK" becomes 0x434A414B. The casts to
// u8 keep a signed char from spreading into the higher bytes.
Track Crew(const char (&tag)[5], f32 x, f32 z) {
  Track t;
  t.A.Tag = u32(u8(tag[0])) << 24 | u32(u8(tag[1])) << 16 | u32(u8(tag[2])) << 8 | u8(tag[3]);
  t.X = x, t.Z = z;
  return t;
}

// A prop: its own poses (one joint, or the jack's two), object type 1 or 2.
struct PropTrack : Track {
  u32 Joints = 1;
  // Takes absolute feet and ignores the track's X, Y and Z. The lift goes into the first angle of
  // the second joint when there are two, as on the jack, and otherwise into the only joint, which
  // turns the whole prop.
  u16 Pos(f32 x, f32 y, f32 z, s16 lift = 0) {
    Pose p;
    p.Root[0] = x / kRootUnit, p.Root[1] = y / kRootUnit, p.Root[2] = z / kRootUnit;
    p.Angles.assign(Joints * 3, 0);
    p.Angles[Joints == 2 ? 3 : 0] = lift;
    return Add(p);
  }
  // The end is an absolute frame, as in HoldUntil, so a prop's timeline reads as a list of poses
  // with the frame each one ends on. An end already reached adds nothing.
  void HoldPose(u16 pose, u32 until) {
    if (Now() < until) A.Order.insert(A.Order.end(), until - Now(), pose);
  }
};
// Static puts the prop in the sequence's static list, so it can't become the key player wherever
// it stands in the cast.
PropTrack Prop(const char (&tag)[5], u32 joints) {
  PropTrack t;
  t.A.Tag = u32(u8(tag[0])) << 24 | u32(u8(tag[1])) << 16 | u32(u8(tag[2])) << 8 | u8(tag[3]);
  t.A.Static = true;
  t.A.ObjectType = joints == 2 ? 1 : 2;
  t.Joints = joints;
  return t;
}

// The order matters: entries 1 to 4 pair with the position tables in PitCrewScript, and 1 to 6
// with those in PitFumbleScript.
const char* const kCrewTags[7] = {"CJAK", "CFRA", "CBKA", "CFRT", "CBKT", "CGAS", "CCAT"};
// The code reads these letters: a T in third place marks a tire, whose first letter gives the
// side, second the front or rear, and fourth N for new or O for worn. Entry 6 is taken to be the
// two-joint jack, and PropRest's tables follow this order.
const char* const kPropTags[17] = {"PGCT", "PBKA", "PFRA", "PGC1", "PGC2", "PGST", "PJAK", "LFTN", "LFTO",
                                   "LRTN", "LRTO", "RFTN", "RFTO", "RRTN", "RRTO", "PCAR", "PWWR"};
// Views a pointer as the five-char array that Crew and Prop take. It holds only for strings of
// exactly four letters and their terminator, as in the two tables above.
const char (&Tag(const char* t))[5] { return *reinterpret_cast<const char(*)[5]>(t); }

// Where each prop rests at the wall.
void PropRest(u32 k, f32* x, f32* z) {
  static constexpr f32 kX[17] = {-7.5f, -3.0f, 3.0f, -6.0f, -5.0f, -8.5f, 0.0f, 4.5f, 3.8f,
                                 -4.5f, -3.8f, 5.5f, 3.8f,  -5.5f, -3.8f, 0.0f, -2.0f};
  static constexpr f32 kZ[17] = {7.8f, 7.8f, 7.8f, 8.2f, 8.2f, 8.6f, 7.6f, 7.2f, 3.0f,
                                 7.2f, 3.0f, 7.2f, -3.0f, 7.2f, -3.0f, 0.0f, 8.0f};
  *x = kX[k];
  *z = kZ[k];
}

// A tire stands on its tread (its joint at the wheel's centre); every other
// prop's joint is at its foot.
f32 RestHeight(u32 k) { return kPropTags[k][2] == 'T' ? kPitTireRadius : 0.0f; }

// The count must not exceed the six shots in the table.
std::vector<ScriptCamera> Cameras(u32 count) {
  // Side ahead-up positions in centimetres, some moving over the stop.
  struct Shot {
    f32 From[3], To[3], Look[3];
  } shots[6] = {
      {{900, 0, 220}, {900, 0, 220}, {0, 0, 60}},          {{450, 650, 260}, {520, 560, 240}, {0, 60, 50}},
      {{350, -800, 520}, {350, -700, 480}, {0, -80, 40}},  {{1000, 300, 180}, {950, -300, 180}, {0, 0, 70}},
      {{250, 900, 140}, {250, 900, 140}, {60, 0, 60}},     {{600, -500, 800}, {600, 500, 800}, {0, 0, 0}},
  };
  std::vector<ScriptCamera> out;
  for (u32 i = 0; i < count; ++i) {
    ScriptCamera c;
    const Shot& s = shots[i];
    // The position glides over 1200 ticks, 20 seconds at 60 a second, while the target has one key
    // and stays put. Shots with equal ends are fixed cameras.
    c.Position = {{0, {s.From[0], s.From[1], s.From[2]}}, {1200, {s.To[0], s.To[1], s.To[2]}}};
    c.Target = {{0, {s.Look[0], s.Look[1], s.Look[2]}}};
    out.push_back(c);
  }
  return out;
}

// Inverts kSeq in two steps, first by sequence index and then by resource. The row number's bits
// are the service: row 9 is 8 + 1, the left side with an outside pit.
std::map<u32, PitService> ServiceTable() {
  std::map<u32, PitService> byIndex;
  for (u32 k = 0; k < 16; ++k)
    for (u32 g = 0; g < 5; ++g) {
      PitService s;
      s.Left = k & 1, s.Right = k & 2, s.Wedge = k & 4, s.Outside = k & 8;
      s.Gas = g;
      auto it = byIndex.find(kSeq[k][g]);
      // Gas groups that share a sequence leave the largest one in the table. Index 14 serves
      // groups 1 and 2 and is kept as 2, so its fuel work is laid out for the longer time.
      if (it == byIndex.end() || it->second.Gas < g) byIndex[kSeq[k][g]] = s;
    }
  std::map<u32, PitService> byResource;
  for (const auto& [i, s] : byIndex) {
    u32 r = 2 * i;
    for (const auto& t : kTrades)
      if (t[0] == i) r = t[1];
    byResource[r] = s;
  }
  return byResource;
}

// Wedge and Outside play no part here: a wedge stop without tires gets the bit of its gas group.
// Gas groups above 4 count as 4.
u32 ServiceBit(const PitService& s) {
  const u32 g = s.Gas < 5 ? s.Gas : 4;
  if (s.Left && s.Right) return kBoth[g];
  if (s.Left) return kLeft[g];
  if (s.Right) return kRight[g];
  return kGas[g];
}

}  // namespace

bool PitServiceOfResource(u32 r, PitService* out) {
  // Built on the first call and shared by later ones. The out pointer may be null when the caller
  // only asks whether the resource is a crew sequence.
  static const std::map<u32, PitService> table = ServiceTable();
  const auto it = table.find(r);
  if (it == table.end()) return false;
  if (out) *out = it->second;
  return true;
}

// Each listed index stands for itself and the next: index 102 answers for resources 204 and 206,
// both in group 10.
s32 PitFumbleGroupOfResource(u32 r) {
  for (u32 g = 0; g < 19; ++g)
    for (u32 i : kGroups[g].Inside)
      if (r == 2 * i || r == 2 * (i + 1)) return s32(g);
  return -1;
}

// A fuel-only stop of gas group 1 has bit 0x400, which only group 10's mask holds, so the result
// is that one group.
std::vector<u32> PitFumbleGroupsFor(const PitService& s) {
  const u32 bit = ServiceBit(s);
  std::vector<u32> out;
  for (u32 g = 0; g < 19; ++g)
    if ((kGroups[g].Mask & bit) == bit) out.push_back(g);
  return out;
}

f32 PitServiceSeconds(const PitService& s) {
  f32 tires = 0.0f;
  if (s.Left && s.Right) tires = kFourTires;
  else if (s.Left) tires = s.Outside ? kFarSide : kNearSide;
  else if (s.Right) tires = s.Outside ? kNearSide : kFarSide;
  else if (s.Wedge) tires = kWedge;
  // Tires and fuel go on at the same time, so the slower one sets the length. A near-side stop
  // takes 9.47 seconds of tire work, but gas group 4 stretches it to about 11.
  return std::max(tires, kFuel[s.Gas < 5 ? s.Gas : 4]);
}

Script PitWaitingScript(bool outside) {
  Script s;
  for (u32 i = 0; i < 7; ++i) {
    Track t = Crew(Tag(kCrewTags[i]), -7.0f + 2.3f * f32(i), kWaitZ);
    // Each actor and prop gets a single frame, which keeps this sequence within the smallest of
    // the buffers.
    t.Hold(1, i % 2 ? Motion::Stand : Motion::Clap, 0);
    s.Cast.push_back(t.A);
  }
  for (u32 k = 0; k < 17; ++k) {
    PropTrack p = Prop(Tag(kPropTags[k]), k == 6 ? 2 : 1);
    f32 x, z;
    PropRest(k, &x, &z);
    p.HoldPose(p.Pos(x, RestHeight(k), z), 1);
    s.Cast.push_back(p.A);
  }
  s.Index = outside ? 1 : 0;
  return s;
}

// Lays every track out separately against shared frame marks: over the wall up to ready, work up
// to release, back at the wall by end. For four tires D is 610, giving ready 12, release 622 and
// end 646. A change to one mark must be followed in all the tracks that use it.
Script PitCrewScript(const PitService& sv) {
  // At least one frame, so a service with no tires, wedge or fuel still has its release after
  // ready.
  const u32 D = std::max<u32>(1, Frames(PitServiceSeconds(sv)));
  const u32 ready = kOverWall, release = kOverWall + D, end = release + kBackToWall;
  const bool tires = sv.Left || sv.Right;
  const bool both = sv.Left && sv.Right;
  // Near side first; a stop of one side works only there.
  const f32 side1 = both || sv.Left ? 1.0f : -1.0f;
  // With D at 610 the first side takes 268 frames and the crossing 73, so the second side starts
  // at 353. It runs to release and takes up what rounding leaves, 269 frames here.
  const u32 phase1 = both ? u32(f32(D) * 0.44f) : D;
  const u32 cross = both ? u32(f32(D) * 0.12f) : 0;
  const u32 start2 = ready + phase1 + cross;
  // Never longer than D, because the service time is the larger of tires and fuel. The gas man is
  // thus done by release.
  const u32 fuelFrames = Frames(kFuel[sv.Gas < 5 ? sv.Gas : 4]);
  Script s;
  // The jack man: the key player, with the stop's own opcodes.
  Track jack = Crew("CJAK", 0.0f, kWallZ);
  jack.Op(ready, 0xC004);
  jack.Op(release, 0xC010);
  jack.Op(release + kDoneAfter, 0xC000);
  const u32 trigger = ready + D / 2;
  // The group number picks the opcode: groups 0 to 18 give 0xC017 to 0xC029, just below the 0xC02A
  // used further down. All of them sit at the middle of the service and carry that frame as their
  // last parameter.
  for (u32 g : PitFumbleGroupsFor(sv)) jack.Op(trigger, u16(0xC017 + g), {s32(g), 0, s32(trigger)});
  if (tires) {
    jack.MoveTo(0.0f, 4.2f * side1, kOverWall);
    jack.Op(jack.Now(), 0xC02A);
    jack.Hold(phase1, Motion::Kneel, 6);
    if (both) {
      jack.MoveTo(0.0f, -4.2f, cross);
      jack.Op(jack.Now(), 0xC02B);
      jack.HoldUntil(release, Motion::Kneel, 6);
    }
  } else if (sv.Wedge) {
    jack.MoveTo(-5.0f, 3.4f, kOverWall);
    jack.Work(D, Motion::Reach);
  } else {
    jack.Hold(release);
  }
  jack.HoldUntil(release);
  jack.MoveTo(0.0f, kWallZ, kBackToWall);
  // Seven frames, so the track reaches one frame beyond the closing opcode at release + 30.
  jack.Hold(kDoneAfter - kBackToWall + 1);
  // He must go into the cast first: CompileSequence makes the first actor that isn't static the
  // key player.
  s.Cast.push_back(jack.A);

  // Changers and carriers: front and back.
  const f32 xs[4] = {3.8f, -3.8f, 5.2f, -5.2f};
  const f32 zs[4] = {4.0f, 4.0f, 4.6f, 4.6f};
  for (u32 i = 0; i < 4; ++i) {
    // Changers wait a foot ahead of their work position and carriers a foot behind, so the four
    // stand apart at the wall. The way back below returns to the same spots.
    Track t = Crew(Tag(kCrewTags[1 + i]), xs[i] + (i < 2 ? 1.0f : -1.0f), kWallZ);
    if (tires) {
      t.MoveTo(xs[i], zs[i] * side1, kOverWall);
      t.Work(phase1, i < 2 ? Motion::Kneel : Motion::Carry);
      if (i < 2) t.Op(ready + 4, 0xC02D);
      if (both) {
        t.MoveTo(xs[i], -zs[i], cross);
        t.Work(release - t.Now(), i < 2 ? Motion::Kneel : Motion::Carry);
      }
    }
    t.HoldUntil(release);
    t.MoveTo(xs[i] + (i < 2 ? 1.0f : -1.0f), kWallZ, kBackToWall);
    t.HoldUntil(end + 1);
    s.Cast.push_back(t.A);
  }
  // The gas man and the catch-can man at the filler, left rear.
  Track gas = Crew("CGAS", -6.5f, kWallZ), cat = Crew("CCAT", -7.5f, kWallZ);
  if (sv.Gas) {
    gas.MoveTo(-6.5f, 3.8f, kOverWall, Motion::Walk);
    gas.Work(fuelFrames, Motion::Carry);
    cat.MoveTo(-7.5f, 4.2f, kOverWall, Motion::Walk);
    cat.Hold(fuelFrames, Motion::Kneel, 6);
    gas.Op(ready, 0xC00E);
    gas.Op(ready + fuelFrames, 0xC00F);
  }
  for (Track* t : {&gas, &cat}) {
    // Fueling may end well before the tires do, so both wait here and leave with the rest of the
    // crew. Without fuel they simply stay at the wall.
    t->HoldUntil(release);
    t->MoveTo(t->X, kWallZ, kBackToWall, Motion::Walk);
    t->HoldUntil(end + 1);
    s.Cast.push_back(t->A);
  }

  // The props.
  for (u32 k = 0; k < 17; ++k) {
    PropTrack p = Prop(Tag(kPropTags[k]), k == 6 ? 2 : 1);
    f32 x, z;
    PropRest(k, &x, &z);
    const std::string tag = kPropTags[k];
    const u16 rest = p.Pos(x, RestHeight(k), z);
    const bool tire = tag[2] == 'T';
    if (tire) {
      const f32 tx = tag[1] == 'F' ? 3.8f : -3.8f, tz = tag[0] == 'L' ? 3.0f : -3.0f;
      const bool served = (tag[0] == 'L' && sv.Left) || (tag[0] == 'R' && sv.Right);
      const bool first = (tz > 0) == (side1 > 0);
      // The frame work starts on this tire's side, and how long it lasts. In the 610-frame stop a
      // left tire has 12 and 268, a right one 353 and 269.
      const u32 on = first ? ready : start2, span = first ? phase1 : release - start2;
      if (tag[3] == 'O') {
        // The worn tire: on the car (hidden) until it comes off.
        const u16 wheel = p.Pos(tx, 1.1f, tz);
        p.Op(0, 0xC002);
        // The worn tire comes off a quarter into the span and the new one goes on at half. For the
        // left side of the 610-frame stop that is frames 79 and 146.
        if (served) p.Op(on + span / 4, 0xC003);
        p.HoldPose(wheel, end + 1);
      } else {
        // The new tire: carried to its wheel and mounted (hidden into the car).
        p.HoldPose(rest, served ? on : end + 1);
        if (served) {
          p.HoldPose(p.Pos(tx, 1.1f, tz + (tz > 0 ? 1.4f : -1.4f)), on + span / 2);
          p.Op(on + span / 2, 0xC002);
          p.HoldPose(rest, end + 1);
        }
      }
    } else if (tag == "PJAK" && tires) {
      // The jack and the car (PCAR below) are separate tracks that change pose on the same frames:
      // three after each side starts, then at the end of phase one and two before release. Move
      // these together, or the car will tilt without the jack.
      const u16 down1 = p.Pos(0.0f, 0.0f, 3.5f * side1), up1 = p.Pos(0.0f, 0.0f, 3.5f * side1, 2400);
      p.HoldPose(rest, ready);
      p.HoldPose(down1, ready + 3);
      p.Op(ready + 3, 0xC00C);
      p.HoldPose(up1, ready + phase1);
      p.Op(ready + phase1, 0xC00D);
      if (both) {
        const u16 up2 = p.Pos(0.0f, 0.0f, -3.5f, 2400);
        p.HoldPose(p.Pos(0.0f, 0.0f, -3.5f), start2 + 3);
        p.Op(start2 + 3, 0xC00C);
        p.HoldPose(up2, release - 2);
        p.Op(release - 2, 0xC00D);
      }
      p.HoldPose(rest, end + 1);
    } else if (tag == "PCAR" && tires) {
      // The sign of the tilt follows the side being worked: 455 for the left, -455 for the right.
      // Between the two sides the car lies flat while the crew crosses.
      const u16 flat = p.Pos(0, 0, 0), lift1 = p.Pos(0, 0, 0, s16(side1 * 455)), lift2 = p.Pos(0, 0, 0, -455);
      p.HoldPose(flat, ready + 3);
      p.HoldPose(lift1, ready + phase1);
      if (both) {
        p.HoldPose(flat, start2 + 3);
        p.HoldPose(lift2, release - 2);
      }
      p.HoldPose(flat, end + 1);
    } else if ((tag == "PFRA" || tag == "PBKA") && tires) {
      const u16 op = tag == "PFRA" ? 0xC00A : 0xC00B;
      p.HoldPose(rest, ready + 2);
      p.Op(ready + 2, op);
      if (both) p.Op(start2 + 2, op);
      p.HoldPose(p.Pos(tag == "PFRA" ? 3.8f : -3.8f, 0.3f, 3.6f * side1), end + 1);
    } else if ((tag == "PGC1" || (tag == "PGC2" && sv.Gas >= 3)) && sv.Gas) {
      const u32 from = tag == "PGC1" ? ready : ready + fuelFrames / 2;
      const u32 to = tag == "PGC1" ? ready + fuelFrames / 2 : ready + fuelFrames;
      p.HoldPose(rest, from);
      p.Op(from, 0xC005);
      p.HoldPose(p.Pos(-6.2f, 2.8f, 3.2f), to);
      p.Op(to, 0xC006);
      p.HoldPose(rest, end + 1);
    } else if (tag == "PWWR" && sv.Wedge && !tires) {
      p.HoldPose(rest, ready);
      p.Op(ready, 0xC008);
      p.HoldPose(p.Pos(-5.0f, 1.2f, 3.0f), release);
      p.Op(release, 0xC009);
      p.HoldPose(rest, end + 1);
    } else {
      p.HoldPose(rest, end + 1);
    }
    s.Cast.push_back(p.A);
  }
  s.Cameras = Cameras(6);
  return s;
}

Script PitFumbleScript(u32 group) {
  // The kind: a dropped lug nut, a runaway tire, a jack slip, a fuel spill.
  const u32 kind = group < 4 ? 0 : group < 8 ? 1 : group == 10 || group >= 17 ? 3 : 2;
  static constexpr Motion kMotion[4] = {Motion::Reach, Motion::Run, Motion::ArmsUp, Motion::Wave};
  static constexpr u16 kSpeech[4] = {0xC02E, 0xC02F, 0xC030, 0xC031};
  Script s;
  Track key = Crew("CJAK", 0.0f, 4.2f);
  key.Op(2, kSpeech[kind]);
  key.Op(kFumbleFrames, 0xC000);
  // The run is 18 frames out and 19 back, 37 in all, the same length as the other kinds, so the
  // closing opcode at 36 falls inside the track.
  if (kind == 1) key.MoveTo(6.0f, 6.5f, kFumbleFrames / 2), key.MoveTo(0.0f, 4.2f, kFumbleFrames / 2 + 1);
  else key.Work(kFumbleFrames + 1, kMotion[kind]);
  s.Cast.push_back(key.A);
  // These are the places PitCrewScript gives the crew at work on the wall side.
  const f32 xs[6] = {3.8f, -3.8f, 5.2f, -5.2f, -6.5f, -7.5f};
  const f32 zs[6] = {4.0f, 4.0f, 4.6f, 4.6f, 3.8f, 4.2f};
  for (u32 i = 0; i < 6; ++i) {
    Track t = Crew(Tag(kCrewTags[1 + i]), xs[i], zs[i]);
    t.Hold(kFumbleFrames + 1, i < 2 ? Motion::Kneel : Motion::Stand, 6);
    s.Cast.push_back(t.A);
  }
  for (u32 k = 0; k < 17; ++k) {
    PropTrack p = Prop(Tag(kPropTags[k]), k == 6 ? 2 : 1);
    f32 x, z;
    PropRest(k, &x, &z);
    p.HoldPose(p.Pos(x, 0.0f, z), kFumbleFrames + 1);
    s.Cast.push_back(p.A);
  }
  s.Cameras = Cameras(3);
  return s;
}

// Stops at the first sequence that doesn't fit. Entries written before that stay filled, so on
// false the caller must not take the set as complete.
bool PitChoreographies(std::vector<std::vector<u8>>* entries, std::string* error, const PitLimits& limits) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (entries->size() < 240) entries->resize(240);
  // Which buffer a sequence plays in: waiting 2, stop 0, fumble 1.
  u32 slots[3] = {0, 0, 0};
  auto put = [&](u32 id, const Script& sc, u32 buffer) {
    const CompiledSequence c = CompileSequence(sc, 0);
    if (c.Sequencer.size() > limits.SeqBuffer[buffer])
      return fail("pit sequence " + std::to_string(id) + ": " + std::to_string(c.Sequencer.size()) +
                  " bytes outgrow its sequencer buffer of " + std::to_string(limits.SeqBuffer[buffer]));
    if (c.Motions.size() > limits.AnimBuffer[buffer])
      return fail("pit sequence " + std::to_string(id) + ": motions of " + std::to_string(c.Motions.size()) +
                  " bytes outgrow their buffer of " + std::to_string(limits.AnimBuffer[buffer]));
    // The three buffers are loaded side by side, so each counts with its largest cast. Every
    // script here has 24 members, seven crew and 17 props, which makes 72 of the 75 slots.
    slots[buffer] = std::max<u32>(slots[buffer], u32(sc.Cast.size()));
    (*entries)[id] = c.Sequencer;
    (*entries)[id + 1] = c.Motions;
    return true;
  };
  if (!put(0, PitWaitingScript(false), 2) || !put(2, PitWaitingScript(true), 2)) return false;
  for (u32 r = 4; r <= 114; r += 2) {
    PitService sv;
    if (!PitServiceOfResource(r, &sv)) return fail("no service for pit sequence " + std::to_string(r));
    Script sc = PitCrewScript(sv);
    sc.Index = u16(r / 2);
    if (!put(r, sc, 0)) return false;
  }
  for (u32 r = kPitFirstFumble; r <= kPitLastFumble; r += 2) {
    const s32 g = PitFumbleGroupOfResource(r);
    if (g < 0) return fail("no fumble group for pit sequence " + std::to_string(r));
    Script sc = PitFumbleScript(u32(g));
    sc.Index = u16(r / 2);
    if (!put(r, sc, 1)) return false;
  }
  if (slots[0] + slots[1] + slots[2] > limits.VirtualSlots)
    return fail("the pit's big files need " + std::to_string(slots[0] + slots[1] + slots[2]) +
                " virtual slots of " + std::to_string(limits.VirtualSlots));
  return true;
}

bool IntroSequences(std::vector<std::vector<u8>>* entries, const IntroCameras& intros, std::string* error) {
  for (const auto& [id, cam] : intros) {
    const u32 n = kIntroFirstSequence + 2 * id;
    // The highest id that passes is 255, with entries 766 and 767. The list is not grown here, so
    // the caller must size it first, and a null camera is refused as well.
    if (!cam || n + 1 >= 769 || n + 1 >= entries->size()) {
      if (error) *error = "intro sequence " + std::to_string(id) + " has no room";
      return false;
    }
    Script s;
    s.Index = u16(n / 2);
    s.Cameras = {*cam};
    const CompiledSequence c = CompileSequence(s, 0);
    (*entries)[n] = c.Sequencer;
    (*entries)[n + 1] = c.Motions;
  }
  return true;
}

}  // namespace animfile
