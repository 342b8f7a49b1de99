// The block arrows' low level and the geometry of one arrow.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "platform/types.h"

struct Car_t;
struct PhysObj_t;

struct SZBlockArrowColor_t {
  u8 r, g, b, a;
};
extern const SZBlockArrowColor_t kSZBlockArrowDefault;     // close, not yet blocked
extern const SZBlockArrowColor_t kSZBlockArrowInProgress;  // being blocked

void LLSZBlockArrowInit();
void LLSZBlockArrowShutdown();
void LLSZBlockArrowPreDraw();
void LLSZBlockArrowPostDraw();
void LLSZBlockArrowDraw(Mat_t* frame, f32 height, Vec3_t* offset, s32 angle, const SZBlockArrowColor_t* colour);

namespace blockarrow {
struct ArrowPose_t {
  u8 valid;       // 0: the car sits at the player's position
  f32 height;     // 10..20
  f32 degrees;    // -45..45
  s32 angle;      // engine angle units
  Vec3_t offset;
};
// One arrow's height, turn and offset from the player's rigid body (its
// position and x axis) and the car's position.
ArrowPose_t Pose(const PhysObj_t* player, const PhysObj_t* car);
// The arrow's frame: the car's orientation flattened, at the player.
void Frame(const PhysObj_t* player, const PhysObj_t* car, Mat_t* out);
s32 Count();
Car_t* PlayerCar();
}  // namespace blockarrow
