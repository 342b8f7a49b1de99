// Line travel and Bezier segments: world points, headings and distances
// along the track model's AI lines, and the nearest point of a segment.
#pragma once
#include "Source/Common/maths/maths.h"
#include "game/world/ptrack_query.h"

// ---- [SECTION] Lines -----------------------------------------------------------
void LineGetPos(const LineLocId_t* pos, Vec3_t* out);
s32 LineGetYaw(const LineLocId_t* pos);
void LineGetYawAndVectors(const LineLocId_t* pos, s32* yaw, Vec2_t* forward, Vec2_t* side);
// The same vectors, and in place of the yaw its direction: the yaw is
// MathArcTan2(dy, dx) less a quarter turn (for callers taking four at once).
void LineGetVectorsAndYawDirection(const LineLocId_t* pos, Vec2_t* forward, Vec2_t* side, f32* dy, f32* dx);
// Moves from by a signed distance in feet (to may be from); travelled gets
// the distance covered, shorter when an open line's end stops the move.
void LineTravel(const LineLocId_t* from, f32 distance, LineLocId_t* to, f32* travelled);
// Moves in 1-ft steps until the ground under the line is pit road
// (surface 3). 1 on success; 0 with to = from when a line end or a whole
// line's length of steps comes first.
u32 LineTravelToPitRoadEdge(const LineLocId_t* from, LineLocId_t* to);
// The segment and t of a line nearest to a point in plan: over the whole
// line, or near a previous segment when hint >= 0 (falling back to the whole
// line when the answer lies at the window's edge). 0 without a model.
u32 LineNearestPoint(s32 type, u32 index, const Vec3_t* point, u8* segment, f32* t, s32 hint = -1);

// ---- [SECTION] Bezier segments -------------------------------------------------
// t of the segment at which the stored arc length from its start is arc; 0
// for a segment of no length.
f32 BezTravel(const LineSegId_t* seg, f32 arc);
s32 BezGetYaw(const Vec3_t* cv, f32 t);
void BezGetOrient(const Vec3_t* cv, f32 t, Orient3_t* out);
void BezTangentNormVec2(const Vec3_t* cv, f32 t, Vec2_t* out);
void BezGetYawAndVectors(const Vec3_t* cv, f32 t, s32* yaw, Vec2_t* forward, Vec2_t* side);
f32 _BezDerivative(f32 t, f32 p0, f32 p1, f32 p2);
f32 _BezDeltaX(const Vec3_t* cv, f32 t);
f32 _BezDeltaY(const Vec3_t* cv, f32 t);
f32 _BezDeltaZ(const Vec3_t* cv, f32 t);

// ---- [SECTION] Nearest point ----------------------------------------------------
// Nearest point of a segment in plan: the signed sideways offset, with the
// point and its parameter. The reference argument is not used.
f32 LLBezierNearestPoint(const Vec3_t* position, const Vec3_t* cv, const void* reference, Vec4_t* point, f32* t);
f32 LLBezierFindNearestPoint(const Vec3_t* position, const Vec3_t* cv, const void* reference, Vec4_t* point);
