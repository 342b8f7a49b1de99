// Primitive set-up shared by the picture back ends: primitives become
// triangles (lines and points become quads the GX way), clipped to the near
// and far planes and culled, so both back ends rasterise the same triangles.
#pragma once
#include <vector>

#include "platform/gx_backend.h"

namespace plat::gx::raster {

// A set-up vertex: window position (pixels, y down, depth 0..1), clip w (1
// for orthographic) and the attributes.
struct SVert {
  f32 x, y, z, w;
  f32 col[2][4];
  f32 tex[8][3];
};

// Appends the triangles of a draw, three vertices each.
void Assemble(const FragmentState& state, const Draw& draw, std::vector<SVert>* tris);

}  // namespace plat::gx::raster
