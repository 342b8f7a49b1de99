// Drawing of hanging parts: the fixed pieces of each part's group, and the
// moving piece turned about its pivot by the part's matrix.
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/carobj.h"
#include "game/world/car.h"
#include "game/world/caranim.h"
#include "game/world/carphys.h"
#include "platform/gx.h"

namespace {
constexpr u32 kGeomSet = 34;  // the swap node of the hanging parts
constexpr u32 kPartMatrix = 27;  // a position matrix slot of its own

void DrawPiece(const Car_t* car, s32 group, s32 piece) {
  const s32 shape = car->pSetup ? s32(car->pSetup->uShapeIndex) : 0;
  TMRenderGeomNode(kGeomSet, u32(shape * 15 + (group - 3) * 3 + piece));
}

// a = b x c for the 3x4 affine matrices of the graphics library.
void Concat(const f32 b[3][4], const f32 c[3][4], f32 a[3][4]) {
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 4; ++k)
      a[r][k] = b[r][0] * c[0][k] + b[r][1] * c[1][k] + b[r][2] * c[2][k] + (k == 3 ? b[r][3] : 0.0f);
  }
}
}  // namespace

void LLCarAnimDrawHIDPsForCar(Car_t* car, u8 zone9Only) {
  if (!car) return;
  for (s32 group = 3; group <= 7; ++group) {
    const CarAnimHIDPInfo_t* p = CarAnimGetHIDPInfo(car, group);
    if (!p || !p->pInfo) continue;
    const CarOffsetInfo_t& r = *p->pInfo;
    if (zone9Only && r.activationZone != 9) continue;
    GXSetTevKColor(GX_KCOLOR1, GXColor{255, 0, 0, 255});
    DrawPiece(car, group, 2);
    DrawPiece(car, group, 0);
    if (!(p->flags & 1u)) {
      f32 view[3][4], pivot[3][4] = {{1, 0, 0, r.pivot[0]}, {0, 1, 0, r.pivot[1]}, {0, 0, 1, r.pivot[2]}};
      f32 part[3][4], a[3][4], m[3][4];
      for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) part[i][k] = p->matrix.m[4 * i + k];
      LLCarObjGetViewMatrix(car, view);
      Concat(view, pivot, a);
      Concat(a, part, m);
      GXLoadPosMtxImm(m, kPartMatrix);
      GXSetCurrentMtx(kPartMatrix);
      DrawPiece(car, group, 1);
      if (r.activationZone == 3) {
        const s32 model = s32(car->pSetup ? car->pSetup->uCarModel : 0);
        GXSetCullMode(GX_CULL_FRONT);
        TMRenderGeomNode(kGeomSet, u32(60 + 2 * model));
        TMRenderGeomNode(kGeomSet, u32(61 + 2 * model));
      }
      GXSetCurrentMtx(0);
    }
    GXSetTevKColor(GX_KCOLOR1, GXColor{0, 0, 0, 255});
  }
}
