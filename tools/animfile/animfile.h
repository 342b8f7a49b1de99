// Writers of the animation modules' files: animation files (states, opcode
// streams, transitions, plug-ins, frame lists, both state-list layouts), big
// files (layouts 0, 1 and 2), sequence files and character skeletons. All
// big-endian, offsets from the file's start.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace animfile {

// ---- animation files ----------------------------------------------------------------
struct Plugin {
  u16 PlugInNum = 0;
  std::vector<u8> Data;  // written after the 4-byte header (DataSize = its size)
};
struct TransPlugin {  // the standard transition plug-in
  u16 Type = 0;
  u16 Frames = 0;
  f32 Weight = 0.0f;
  u16 TransAnimFileID = 0;
  u16 TransAnimIndex = 0;
};
struct Transition {
  u16 ToFileState = 0, ToAnim = 0, FromAnim = 0xFFFF, FromAnimFrameStart = 0, FromAnimFrameEnd = 0xFFFF;
  bool HasPlugin = false;
  TransPlugin Plugin;
};
struct StateAnim {
  u16 AnimNum = 0;
  bool HasStateData = false;
  std::vector<u8> StateData;  // 4 parameter bytes of the standard plug-in
};
struct State {
  u16 Id = 0;
  u16 FileNum = 0;
  u16 FrameGroup = 0;
  std::vector<StateAnim> Anims;
  bool HasPlugin = false;
  Plugin StatePlugin;
  bool HasTransitions = true;  // false: no list at all
  std::vector<Transition> Transitions;
};
struct Animation {
  u8 FrameTime = 16;  // sixteenths of a tick
  u8 Flags = 0;
  std::vector<u16> Words;  // opcode stream; its length is the frame count
};
// A compression table: per channel a bias, a scale and a width in bits
// (1-16); a channel's value is ((field << (16 - width)) * scale >> 15) + bias.
struct CmpTable {
  std::vector<s16> Bias, Scale;
  std::vector<u8> Widths;
  u32 NumChannels() const { return u32(Widths.size()); }
};
struct FrameGroup {
  std::vector<std::vector<u8>> Frames;
  bool Compressed = false;  // with flag 1: Cmp is this group's table
  CmpTable Cmp;
};
struct File {
  u16 ModelNum = 0, FileNum = 0;
  u16 FileFormat = 0x8;  // 8: current state-list layout; 0: the older one
  std::vector<State> States;
  std::vector<Animation> Anims;
  std::vector<std::vector<u8>> Frames;  // global frame list
  std::vector<FrameGroup> Groups;       // per-state groups (flag 4 with flag 8)
  CmpTable Cmp;                         // the global list's table (flag 1)
};
// Frame data is followed by 8 bytes of padding, so a reader of whole 64-bit
// words never needs a byte past the file.
std::vector<u8> Build(const File& f);

// ---- motion frames ------------------------------------------------------------------
// A pose: root translation (feet, read in 1/4096), root yaw (16-bit angle)
// and three 16-bit joint angles a joint.
struct Pose {
  f32 Root[3] = {0, 0, 0};
  s16 Yaw = 0;
  std::vector<s16> Angles;  // 3 per joint
  bool ExtendedZ = false;   // the root Z as an 18-bit value
};
// The 10-byte header and raw joint data.
std::vector<u8> EncodeRawFrame(const Pose& p);
// The 10-byte header and the joint data packed by the table.
std::vector<u8> EncodeCmpFrame(const Pose& p, const CmpTable& t);
// A table covering every pose's channels with an error of at most maxError
// angle units a channel (after the reader's truncation).
CmpTable FitCmpTable(const std::vector<Pose>& poses, u32 maxError);
// What a reader decodes from a channel's field.
s16 DecodeChannel(const CmpTable& t, u32 channel, u32 field);
u32 EncodeChannel(const CmpTable& t, u32 channel, s16 value);

// Opcode helpers: a parameter of one or two words.
void PushParam(std::vector<u16>* words, s32 value);

// ---- big files --------------------------------------------------------------------
struct BigEntry {
  u32 ModelID = 0;
  std::vector<u8> CharMotion;   // empty: absent
  std::vector<u8> FacialMotion;  // empty: absent
};
// layout 0: version-0 records; 1: camera block then container; 2: container.
std::vector<u8> BuildBig(u32 layout, const std::vector<BigEntry>& entries,
                         const std::vector<std::vector<u8>>& cameras = {});

// ---- sequence files -----------------------------------------------------------------
struct Curve {
  u8 Static = 0, Step = 0;
  std::vector<f32> Values;  // 6 (Hermite) or 11 (Bezier) floats
};
struct CurveList {
  u16 Type = 0;
  f32 StartTime = 0, EndTime = 0;
  std::vector<Curve> Curves;
};
struct Camera {
  f32 Pivot[3] = {0, 0, 0};
  CurveList Lists[15];
};
struct SubGroup {
  u16 Id = 0;
  std::vector<Camera> Cameras;  // written only for layout 2 (cameras in the file)
  u16 NumCameras = 0;           // used when Cameras is empty
};
struct CamGroup {
  u16 Id = 0;
  std::vector<SubGroup> Subs;
};
struct Player {
  u32 IFF = 0, StartFrame = 0, EndFrame = 0;
  u16 Major = 0, Minor = 0, StateIndex = 0;
  u8 HFlip = 0, RightHand = 0;
  u32 StaticModelIFF = 0;
  f32 Rot = 0, X = 0, Y = 0, Z = 0;
  u16 ModelID = 0;
  std::vector<std::pair<f32, u16>> Attach;
  f32 Base[4] = {0, 0, 0, 0};  // key player only
};
struct Locator {
  u16 Index = 0;
  f32 T[3] = {0, 0, 0};
  std::vector<s32> Data;
};
struct AICamera {
  u16 Shot = 0, Pitch = 0, Yaw = 0, Zoom = 0;
  u32 IFF = 0;
  f32 Weight = 0;
};
struct Sequence {
  u16 Index = 0, Motion = 0;
  u32 Flags = 0;
  bool HasKey = true;
  Player Key;
  std::vector<Player> Players;
  std::vector<Player> Statics;
  std::vector<Locator> Locators;
  std::vector<CamGroup> Groups;
  std::vector<AICamera> AICams;
};
std::vector<u8> BuildSeq(u32 version, const std::vector<Sequence>& seqs, bool camerasInFile);
// One 252-byte camera record with curve offsets relative to `base` + the
// record's own curves appended to `tail` (for big-file camera blocks).
std::vector<u8> BuildCameraBlock(const std::vector<Camera>& cams, u32 blockStart);

// ---- character skeletons -------------------------------------------------------------
struct Joint {
  std::string Name;
  s32 Parent = -1;
  f32 Pos[3] = {0, 0, 0};
  s16 Ref[3] = {0, 0, 0};
};
// Joints in hierarchy order (a parent before its children).
std::vector<u8> BuildSkeleton(u32 fileId, const std::vector<Joint>& joints);

}  // namespace animfile

namespace animfile {
// chardat.dat: the pit crew and props (240-255, 781, 786), resident
// animation files 769-773, the autograph scene's skeletons 774-777, fans 779
// and 780, garage 482 and its textures 484; entries by number (empty:
// absent).
struct ScriptCamera;
// The tracks' intro cameras, by 'CRPT' (sequence 256 + 2 x it).
using IntroCameras = std::vector<std::pair<u32, const ScriptCamera*>>;
bool CharDatEntries(std::vector<std::vector<u8>>* entries, std::string* error, const IntroCameras& intros = {});
bool WriteCharDat(const std::string& dir, std::string* error, const IntroCameras& intros = {});
}  // namespace animfile
