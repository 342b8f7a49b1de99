// Geometry instances: one display list placed many times, culled per
// viewport through a region tree with four detail levels, faded by distance
// and drawn per scene-graph node of the bound model.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "platform/types.h"

// Detail-level distances: up to the first level 0, the second 1, the third
// 2, beyond 3 (the fourth value is not read).
inline constexpr f32 kGeomInstLodDist[4] = {1600.0f, 2400.0f, 2800.0f, 3200.0f};
// Geometry flag: alpha by camera distance from the fade table.
inline constexpr u8 GEOMINST_FLAG_FADE = 0x20;
// Centimetres of the model to feet of the world, halved for the box centre.
inline constexpr f32 kGeomInstHalfCmToFt = 0.0164042f;

// Marks every instance whose transform is the identity (position 0, angles
// 0, scale 1) as having none of its own (-1).
void GeomInstPatchXform(TMInstanceDefHeader_t* header);
// A new heap array of transforms + 1 matrices, the last the base (identity
// when base is null); its count goes to outCount. Null when there is no
// header or no memory.
Mat_t* GeomInstCreateMatrices(TMInstanceDefHeader_t* header, u32* outCount, const Mat_t* base);
void GeomInstFreeMatrices(Mat_t* matrices);

void GeomInstClipSetProjMat(const Mat_t* m);
void GeomInstClipSetCamAndWorldMats(const Mat_t* camera, const Mat_t* localToWorld);
void GeomInstClipSetInstDefListArray(TMInstanceDef_T** heads, u32 count);
// Rebuilds the per-geometry lists of what the viewport sees.
void GeomInstClipViewport(TMModel_T* model, u32 vpt);

void GeomInstRenderSetInstDefListArray(TMInstanceDef_T** heads, u32 count);
// Entries of the bound model's fade table (from its chunk length); a
// geometry past them draws opaque.
void GeomInstRenderSetFadeEntries(u32 n);
void GeomInstRenderBindFadeDistScales(const f32* scales, u32 count);
// Draws every geometry of a node of the bound model from the lists.
void GeomInstRenderByNode(u32 node, const Mat_t* matrices, u32 matrixCount, u32 vpt);

// Alpha of a faded geometry at distance d (feet, already truncated).
u32 GeomInstFadeAlpha(u32 nearDist, u32 farDist, u32 d);
// Instances of a model: the end of its last geometry's range, never past the
// definitions its identifiers name.
u32 GeomInstGetNumInstances(const TMInstanceDefHeader_t* header);
// Detail level of a distance, before the empty-level fallback.
u32 GeomInstLodOfDistance(f32 d);
