// The front-end 3D scene drawn inside interface screens: scripts drive it
// through two screen handlers, and a custom control "3DModel_<n>" draws
// object n.
#pragma once
#include "platform/types.h"

struct FenraMessage;

class FE3DScene {
 public:
  // Messages of the scene (handler 63) and of its objects (handler 20);
  // nonzero when the message number is known.
  static u8 OnSceneMsg(u16 message, const FenraMessage& in, FenraMessage* out);
  static u8 OnObjMsg(u16 message, const FenraMessage& in, FenraMessage* out);
  // Draws one object of the scene inside the UI pass.
  static void RenderObject(u32 index);
};

// The scene's camera (position, and orientation angles in degrees) as the
// autograph backdrop sets it after its intro. Until the scene host is built
// this stand-in record holds it; the autograph host draws through it.
struct FE3DSceneCamera_t {
  f32 afPos[3];
  f32 afOrient[3];
  u32 uSets;  // how often it was set
};
extern FE3DSceneCamera_t FE3DScene_Camera;
void FE3DSceneSetCamera(const f32 pos[3], const f32 orient[3]);
