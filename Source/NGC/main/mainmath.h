// Two small maths routines that live with the main init.
#pragma once
#include "Source/NGC/main/maths_provisional.h"

// Moves pos in place by distance along the direction (0, distance, 0) rotated
// about x by angleX and about z by angleZ (24-bit angle units); w is kept.
void Move3d(Vec4_t* pos, int angleZ, int angleX, float distance);
// Writes the rotation of the angles (applied z, y, x) into the matrix and
// keeps its translation; the bottom row becomes (0, 0, 0, 1).
void MathBasicEulerToOrientMat(Orient3_t* angles, Mat_t* m);
