// The procedural humanoid: a rig of named joints (Y up, feet) and keyframed
// motions on it, sampled at 30 frames a second.
#pragma once
#include <string>
#include <vector>

#include "animfile/animfile.h"

namespace animfile {

constexpr f32 kRootUnit = 6.5616803f;  // the motion object's root scale: stored root x this = feet
constexpr u32 kMotionHz = 30;
constexpr u8 kMotionFrameTime = 32;  // sixteenths of a 60 Hz tick: one frame is two ticks

// About two dozen joints, parents first: hips, spine, chest, neck, head, and
// each side's clavicle, upper arm, forearm, hand, thigh, shin, foot and toe.
std::vector<Joint> HumanoidSkeleton();
// Standing height of the rig's reference pose (feet), from the soles to the
// top of the head.
f32 HumanoidHeight();

enum class Motion { Stand, Walk, Run, Kneel, Reach, Carry, Wave, Point, Clap, ArmsUp };
constexpr u32 kNumMotions = 10;
const char* MotionName(Motion m);
// The pose at a frame (three 16-bit Euler angles a joint, root in kRootUnit).
Pose MotionPose(Motion m, u32 frame);
u32 MotionFrames(Motion m);
// Frames of the motion whose events are user opcode 0xC010 (footfalls, the
// clap's contact, the hand at the top of a wave).
std::vector<u32> MotionEvents(Motion m);
constexpr u16 kMotionEventOpcode = 0xC010;
// The largest angle error a compressed motion may have (16-bit units).
constexpr u32 kMotionMaxError = 24;

// An animation file of motions (one state and one animation each, state ids
// from 1); compressed with a table fitted to kMotionMaxError when asked, in
// the per-state layout when perState.
File MotionFile(u16 fileNum, const std::vector<Motion>& motions, bool compressed, bool perState);

}  // namespace animfile
