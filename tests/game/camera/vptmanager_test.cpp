// Viewport manager: layouts and players, the camera stack, render slots,
// the mirror and the display aspect.
#include "camera_fixture.h"

namespace {

class Vpt : public CameraTest {};

TEST_F(Vpt, PlayersMapToLayoutsAndBack) {
  struct Case {
    s8 players;
    s32 player, layout;
  } cases[] = {{1, 0, 0}, {1, 1, 0}, {2, 0, 2}, {2, 1, 3}, {2, 2, 0}, {3, 0, 4}, {3, 2, 6},
               {3, 3, 7}, {4, 3, 7}, {4, -1, 0}, {4, 4, 0}, {5, 0, 0}, {0, 0, 0}, {4, 256 + 1, 5}};
  for (const Case& c : cases) {
    _gmData.numPlayersLocal = c.players;
    EXPECT_EQ(VptManagerGetDefaultVptForPlayerId(c.player), c.layout) << int(c.players) << " " << c.player;
  }
  const s32 back[] = {0, 0, 0, 1, 0, 1, 2, 3, 0, 0};
  for (s32 t = -1; t <= 8; ++t) EXPECT_EQ(VptManagerGetPlayerIdFromVptType(t), back[t < 0 ? 9 : t]) << t;
  // One open viewport gives layout 0 whatever the player count.
  _gmData.numPlayersLocal = 2;
  Open(VPT_BOTTOM_HALF);
  EXPECT_EQ(VptManagerGetVptFromPlayerId(1), 0);
  Open(VPT_TOP_HALF);
  EXPECT_EQ(VptManagerGetVptFromPlayerId(1), 3);
  EXPECT_EQ(VptManagerGetNumVpts(), 2);
}

TEST_F(Vpt, LayoutsGivePixelRectanglesAndRefuseWhatTheyCannotHold) {
  struct Case {
    s32 type, x, y, w, h;
  } cases[] = {{0, 0, 0, 640, 448},   {1, 228, 35, 184, 56},  {2, 0, 0, 640, 224},   {3, 0, 224, 640, 224},
               {4, 0, 0, 320, 224},   {5, 320, 0, 320, 224},  {6, 0, 224, 320, 224}, {7, 320, 224, 320, 224}};
  for (const Case& c : cases) {
    VptViewportHdr_t* v = VptManagerInitViewport(c.type);
    ASSERT_NE(v, nullptr);
    EXPECT_FLOAT_EQ(v->ZScale > 0.0f ? v->Fovy : 0.0f, 45.0f);
    VptRenderViewport_t* tm = VptManagerAddViewport(v, c.type);
    if (c.type < 5) {
      ASSERT_NE(tm, nullptr) << c.type;
      m_open.push_back(v);
      EXPECT_EQ(tm->x, c.x);
      EXPECT_EQ(tm->y, c.y);
      EXPECT_EQ(tm->w, c.w);
      EXPECT_EQ(tm->h, c.h);
      EXPECT_EQ(VptManagerGetRenderViewport(c.type), tm);
      EXPECT_EQ(VptManagerGetVptTypeFromViewport(v), c.type);
      // A second add changes nothing.
      EXPECT_EQ(VptManagerAddViewport(v, c.type), tm);
    } else {
      // A sixth viewport is refused, nothing written.
      EXPECT_EQ(tm, nullptr) << c.type;
      EXPECT_EQ(VptManagerGetRenderViewport(c.type), nullptr);
      VptClose(v);
    }
  }
  EXPECT_EQ(VptManagerGetNumVpts(), 5);
  EXPECT_EQ(VptManagerInitViewport(8), nullptr);
  EXPECT_EQ(VptManagerInitViewport(-1), nullptr);
  EXPECT_EQ(VptManagerGetParms(8), nullptr);
  // Removing one frees its renderer viewport; an unknown viewport changes nothing.
  VptManagerRemoveViewport(m_open[1]);
  EXPECT_EQ(VptManagerGetRenderViewport(1), nullptr);
  EXPECT_EQ(VptManagerGetVptTypeFromViewport(m_open[1]), 0);
  VptManagerRemoveViewport(nullptr);
  EXPECT_EQ(VptManagerGetNumVpts(), 4);
}

TEST_F(Vpt, CameraStackPushesPopsAndReplaces) {
  VptViewportHdr_t* v = Open(0);
  CamHdr_t* c[6];
  for (auto& p : c) p = CamCreate(0, nullptr);
  // An empty stack has no camera and no position.
  EXPECT_EQ(VptManagerGetCurrentCamera(v), nullptr);
  EXPECT_EQ(VptManagerGetCurrentCameraPosition(v), nullptr);
  EXPECT_EQ(VptManagerPushCamera(v, c[0]), 1u);
  EXPECT_EQ(VptGetCamera(v), c[0]);
  // Pushing the top again neither detaches nor re-attaches it.
  c[0]->pViewport = nullptr;
  EXPECT_EQ(VptManagerPushCamera(v, c[0]), 1u);
  EXPECT_EQ(c[0]->pViewport, nullptr);
  c[0]->pViewport = v;
  EXPECT_EQ(VptManagerPushCamera(v, c[1]), 1u);
  EXPECT_EQ(VptGetCamera(v), c[1]);
  EXPECT_EQ(c[0]->pViewport, nullptr);
  // Replacing below the top only changes the entry.
  EXPECT_EQ(VptManagerReplaceCamera(v, c[0], c[2]), 1u);
  EXPECT_EQ(VptGetCamera(v), c[1]);
  EXPECT_EQ(c[2]->pViewport, nullptr);
  // Replacing the top attaches the new camera at once.
  EXPECT_EQ(VptManagerReplaceCamera(v, c[1], c[3]), 1u);
  EXPECT_EQ(VptGetCamera(v), c[3]);
  EXPECT_EQ(VptManagerGetCurrentCameraPosition(v), &c[3]->ObjHdr.Pos);
  EXPECT_EQ(VptManagerReplaceCamera(v, c[1], c[4]), 0u);
  // Pushing a camera from below brings it to the top.
  EXPECT_EQ(VptManagerPushCamera(v, c[2]), 1u);
  EXPECT_EQ(VptGetCamera(v), c[2]);
  // Popping the top attaches the next; popping the last leaves none.
  EXPECT_EQ(VptManagerPopCamera(v, c[5]), 0u);
  EXPECT_EQ(VptManagerPopCamera(v, c[2]), 1u);
  EXPECT_EQ(VptGetCamera(v), c[3]);
  EXPECT_EQ(VptManagerPopCamera(v, c[3]), 1u);
  EXPECT_EQ(VptGetCamera(v), nullptr);
  EXPECT_EQ(VptManagerGetCurrentCamera(v), nullptr);
  // Five fit, a sixth is refused and the top stays.
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(VptManagerPushCamera(v, c[i]), 1u);
  EXPECT_EQ(VptManagerPushCamera(v, c[5]), 0u);
  EXPECT_EQ(VptGetCamera(v), c[4]);
  // A viewport the manager does not hold is refused.
  VptViewportHdr_t* stranger = VptManagerInitViewport(0);
  EXPECT_EQ(VptManagerPushCamera(stranger, c[5]), 0u);
  EXPECT_EQ(VptManagerPopCamera(stranger, c[5]), 0u);
  EXPECT_EQ(VptGetCamera(stranger), nullptr);
  VptClose(stranger);
  for (u32 i = 0; i < 5; ++i) VptManagerPopCamera(v, c[i]);
  for (auto* p : c) CamDestroy(p);
}

TEST_F(Vpt, MirrorIndexFollowsTheMirrorViewportAndPermission) {
  Open(0);
  VptManagerSetAllowRearView(1);
  EXPECT_EQ(VptManagerGetRearMirrorIdx(), 6);
  Open(1);
  EXPECT_EQ(VptManagerGetRearMirrorIdx(), 0);
  VptManagerSetAllowRearView(2);
  EXPECT_EQ(VptManagerGetRearMirrorIdx(), 6);
  VptManagerSetAllowRearView(1);
  _gmData.numPlayersLocal = 2;
  EXPECT_EQ(VptManagerGetRearMirrorIdx(), 6);
}

TEST_F(Vpt, RenderSlotsRecordLayoutsAndRefuseOutsideFive) {
  VptViewportHdr_t* full = Open(0);
  VptViewportHdr_t* mirror = Open(1);
  VptParmSetVpt(0);
  VptManagerParmSetup(mirror);
  VptParmSetVpt(1);
  VptManagerParmSetup(full);
  EXPECT_EQ(VptManagerGetVptTypeIdx(0), 1);
  EXPECT_EQ(VptManagerGetVptTypeIdx(1), 0);
  EXPECT_EQ(VptParmGetIdx(0), VptManagerGetRenderViewport(1));
  EXPECT_EQ(VptParmGetIdx(1), VptManagerGetRenderViewport(0));
  VptParmSetVpt(5);
  EXPECT_EQ(VptParmGetVpt(), 1u);
  EXPECT_EQ(VptParmGetIdx(5), nullptr);
  EXPECT_EQ(VptManagerGetVptTypeIdx(99), 0);
}

TEST_F(Vpt, MatricesSaveAndRestore) {
  VptManagerStack_t rec{};
  Mat_t a;
  MatMakeUnitMatrix(&a);
  a.m[3] = 7.0f;
  MatSetSlot(3, &a);
  MatLoad(&a);
  VptManagerSaveMatrices(&rec);
  Mat_t b;
  MatMakeUnitMatrix(&b);
  MatSetSlot(3, &b);
  MatLoad(&b);
  VptManagerRestoreMatrices(&rec);
  Mat_t out;
  MatGetSlot(3, &out);
  EXPECT_EQ(out.m[3], 7.0f);
  EXPECT_EQ(MatGetCurMatrixPtr()->m[3], 7.0f);
}

TEST_F(Vpt, AspectSetBeforeInitSurvivesIt) {
  VptManagerShutdown();
  VptManagerSetAspectRatio(16.0f / 9.0f);
  VptManagerInit();
  EXPECT_FLOAT_EQ(VptManagerGetAspectRatio(), 16.0f / 9.0f);
  EXPECT_FLOAT_EQ(VptManagerGetAspectRatioInv(), 9.0f / 16.0f);
  EXPECT_EQ(VptManagerGetAllowRearView(), 0);
}

}  // namespace
