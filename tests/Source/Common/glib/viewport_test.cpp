// Viewports, the video-memory table and the deferred-free service.
#include <gtest/gtest.h>

#include <cmath>

#include "Source/Common/maths/maths.h"
#include "Source/Common/trash/trash.h"
#include "Source/Common/viewport/viewport.h"
#include "Source/Common/vram/vram.h"
#include "glib_fixture.h"

namespace {

using namespace glibtest;

// The first two numbers are limits that tests below run into: five viewport records and twelve
// callback records.
const VptInitBlock_t kBlock = {5, 12, 80, 0, 8, nullptr};

// The record starts zeroed, so a test states only the fields it cares about.
VptViewportParms_t Parms(u16 w, u16 h, u16 priority = 0) {
  VptViewportParms_t p{};
  p.Priority = priority;
  p.Width = w;
  p.Height = h;
  return p;
}

class Vpt : public GlibTest {
 protected:
  // The base starts first and stops last, so the viewport module goes up and down while the heap,
  // the matrix stacks and the driver are there.
  void SetUp() override {
    GlibTest::SetUp();
    ASSERT_EQ(VptInit(&kBlock), 0u);
  }
  void TearDown() override {
    // Some tests stop the module themselves, and a second stop would return an error.
    if (VptIsActive()) VptShutdown();
    GlibTest::TearDown();
  }
  static void ExpectMat(const Mat_t& a, const Mat_t& b) {
    // The tolerance is absolute near zero and grows with the entry: 0.0001 for 0, about 0.032 for
    // 320.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.m[i], b.m[i], 1e-4f * (1 + std::fabs(b.m[i]))) << i;
  }
};

// These two do nothing and differ only by address, which is what removal by function goes by.
void Nothing(VptViewportHdr_t*) {}
void Other(VptViewportHdr_t*) {}
// It works on the current matrix, so a test can also call it directly and get the matrix that the
// viewport's camera update should have made.
void MoveBack(VptViewportHdr_t*, void* data) {
  const Vec3_t* v = static_cast<const Vec3_t*>(data);
  MatRotX(0x100000);
  MatTranslate(v);
}

TEST_F(Vpt, StartAndStopReportTheirCodesAndCallsWhileDownAreRefused) {
  EXPECT_EQ(VptInit(&kBlock), VPT_ERROR_MODACTIVE);
  EXPECT_EQ(VptShutdown(), 0u);
  EXPECT_EQ(VptShutdown(), VPT_ERROR_MODINACTIVE);
  const VptViewportParms_t p = Parms(640, 448);
  EXPECT_EQ(VptOpen(&p), nullptr);
  // VptOpen returns a pointer, so its reason for refusing is found only in the last error. The
  // calls below return their code directly.
  EXPECT_EQ(SysGetLastError(), VPT_ERROR_MODINACTIVE);
  VptViewportHdr_t v{};
  EXPECT_EQ(VptSetSize(&v, 1, 1), VPT_ERROR_MODINACTIVE);
  EXPECT_EQ(VptSetUpRender(&v), VPT_ERROR_MODINACTIVE);
  EXPECT_EQ(VptFlushObjectTrash(), VPT_ERROR_MODINACTIVE);
  EXPECT_EQ(VptClose(&v), VPT_ERROR_MODINACTIVE);
}

TEST_F(Vpt, OpenCentresVerticallyAndKeepsPriorityOrder) {
  VptViewportParms_t p = Parms(640, 224, 5);
  VptViewportHdr_t* a = VptOpen(&p);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->PosX, 0.0f);
  // The height left over is split evenly: (448 - 224) / 2 = 112.
  EXPECT_EQ(a->PosY, 112.0f);
  EXPECT_EQ(a->SizeX, 640.0f);
  EXPECT_EQ(a->ScaleSizeY, 224.0f);
  EXPECT_EQ(a->Flags, u32(VPT_FLAG_OPEN));
  EXPECT_EQ(a->ZScale, 1.0f);
  p = Parms(100, 100, 1);
  VptViewportHdr_t* b = VptOpen(&p);
  p = Parms(100, 100, 9);
  VptViewportHdr_t* c = VptOpen(&p);
  // The viewports were opened with priorities 5, 1 and 9 and are listed as 1, 5, 9, so the index
  // follows priority and not the order of opening.
  EXPECT_EQ(VptGetViewport(0), b);
  EXPECT_EQ(VptGetViewport(1), a);
  EXPECT_EQ(VptGetViewport(2), c);
  // Five records: the sixth open finds none, a close frees one.
  EXPECT_NE(VptOpen(&p), nullptr);
  EXPECT_NE(VptOpen(&p), nullptr);
  EXPECT_EQ(VptOpen(&p), nullptr);
  EXPECT_EQ(VptClose(a), 0u);
  // The list was b, a, c and two later viewports that share c's priority of 9. With a gone, c
  // moves up to index 1, which also shows that equal priorities stay in the order they were
  // opened.
  EXPECT_EQ(VptGetViewport(1), c);
  EXPECT_NE(VptOpen(&p), nullptr);
}

TEST_F(Vpt, AScaledViewportKeepsItsScaleSize) {
  const VptViewportParms_t p = Parms(640, 448);
  VptViewportHdr_t* v = VptOpen(&p);
  VptSetSize(v, 320, 224);
  EXPECT_EQ(v->ScaleSizeX, 320.0f);
  EXPECT_EQ(v->ScaleSizeY, 224.0f);
  // Until now the scale size followed the size. Once its width has a value of its own, a resize
  // leaves that 160 alone, while the untouched height still follows to 200.
  v->ScaleSizeX = 160;
  VptSetSize(v, 300, 200);
  EXPECT_EQ(v->SizeX, 300.0f);
  EXPECT_EQ(v->ScaleSizeX, 160.0f);
  EXPECT_EQ(v->ScaleSizeY, 200.0f);
}

TEST_F(Vpt, FortyFiveDegreesKeepTheDepthScale) {
  const VptViewportParms_t p = Parms(640, 448);
  VptViewportHdr_t* v = VptOpen(&p);
  VptSetPerspective(v, 45.0f, 4.0f / 3.0f, 2.0f, 1000.0f);
  EXPECT_EQ(v->Flags & (VPT_FLAG_PERSPECTIVE | VPT_FLAG_ORTHO), u32(VPT_FLAG_PERSPECTIVE));
  // The top edge on the near plane is the near distance times the tangent of half the angle, here
  // 2 * 0.414 = 0.828. The right edge is that times the aspect ratio, about 1.105.
  EXPECT_NEAR(v->Top, 2.0f * std::tan(22.5f * 3.14159265f / 180.0f), 1e-3f);
  EXPECT_EQ(v->Bottom, -v->Top);
  EXPECT_FLOAT_EQ(v->Right, v->Top * 4.0f / 3.0f);
  // At 45 degrees the requested scale must pass through unchanged, which makes this angle the
  // reference for the wider one below.
  VptSetZScale(v, 0.75f);
  EXPECT_NEAR(v->ZScale, 0.75f, 1e-5f);
  // A wider view scales depth down.
  VptSetPerspective(v, 90.0f, 1.0f, 2.0f, 1000.0f);
  VptSetZScale(v, 1.0f);
  EXPECT_LT(v->ZScale, 0.5f);
}

// Each matrix is rebuilt by hand and compared with its slot: 1 screen, 2 projection, 3 camera, 4
// projection with camera, 5 all three, 6 screen with projection.
TEST_F(Vpt, SetUpFillsTheSixSlotsFromScreenProjectionAndCamera) {
  const VptViewportParms_t p = Parms(640, 224);
  VptViewportHdr_t* v = VptOpen(&p);
  VptSetPerspective(v, 60.0f, 640.0f / 224.0f, 1.0f, 500.0f);
  Vec3_t back = {1.0f, -2.0f, -10.0f};
  VptSetCamera(v, MoveBack, &back);
  // The viewport keeps the pointer it was given, so the data must outlive the camera's use.
  EXPECT_EQ(VptGetCamera(v), &back);
  ASSERT_EQ(VptUpdateCamera(v), 0u);
  EXPECT_EQ(v->CameraUpdated, 1u);
  ASSERT_EQ(VptSetUpRender(v), 0u);

  Mat_t cam, proj, screen;
  // MoveBack multiplies onto the top matrix, so the viewport's stack is selected and reset before
  // the camera is rebuilt.
  MatSetStack(VptGetMatrixStack());
  MatResetStack();
  MoveBack(v, &back);
  cam = *MatGetCurMatrixPtr();
  ExpectMat(v->CameraMatrix, cam);
  VptFrustum(&proj, v->Left, v->Right, v->Bottom, v->Top, 1.0f, 500.0f, 1.0f);
  VptViewport(&screen, 0, 112, 640, 224, 0);
  // Slots are numbered from 1, so entry 0 stays unused and s[i] matches slot i.
  Mat_t s[7];
  for (u32 i = 1; i <= 6; ++i) MatGetSlot(i, &s[i]);
  Mat_t pc, sp, spc;
  MatMulMatrices4x4(&pc, &proj, &cam);
  MatMulMatrices4x4(&sp, &screen, &proj);
  MatMulMatrices4x4(&spc, &sp, &cam);
  ExpectMat(s[1], screen);
  ExpectMat(s[2], proj);
  ExpectMat(s[3], cam);
  ExpectMat(s[4], pc);
  ExpectMat(s[5], spc);
  ExpectMat(s[6], sp);
  ExpectMat(v->ProjectionMatrix, proj);
  // The camera matrix stays on top; hardware viewport and scissor follow.
  ExpectMat(*MatGetCurMatrixPtr(), cam);
  EXPECT_TRUE(Has("GXSetViewport 0 112 640 224"));
  EXPECT_TRUE(Has("GXSetScissor 0 112 640 224"));
  // The screen matrix scales x by half the width, 320, and moves y to the viewport's centre, 112 +
  // 224 / 2 = 224.
  EXPECT_EQ(screen.m[0], 320.0f);
  EXPECT_EQ(screen.m[7], 224.0f);
  VptRemoveCamera(v);
  EXPECT_EQ(VptGetCamera(v), nullptr);
}

TEST_F(Vpt, AnOrthographicViewportUsesTheOrthoMatrix) {
  const VptViewportParms_t p = Parms(640, 448);
  VptViewportHdr_t* v = VptOpen(&p);
  v->Flags |= VPT_FLAG_ORTHO;
  v->Left = 0, v->Right = 640, v->Top = 0, v->Bottom = 448, v->NearPlane = 1, v->FarPlane = 2;
  VptSetUpRender(v);
  Mat_t o;
  // The near and far planes 1 and 2 go in negated. Passing 448 as the bottom and 0 as the top
  // makes y grow downwards, as on a screen.
  VptOrtho(&o, 0, 640, 448, 0, -1, -2);
  ExpectMat(v->ProjectionMatrix, o);
  // The 640 units of width cover the clip range from -1 to 1, so one unit is 2 / 640.
  EXPECT_NEAR(o.m[0], 2.0f / 640.0f, 1e-7f);
}

TEST_F(Vpt, RemovingCallbacksByFunctionOrAll) {
  const VptViewportParms_t p = Parms(640, 448);
  VptViewportHdr_t* a = VptOpen(&p);
  VptViewportHdr_t* b = VptOpen(&p);
  VptSetCallback(a, VPT_CALLBACK_PREPROCESS, Nothing, 3);
  VptSetCallback(a, VPT_CALLBACK_POSTPROCESS, Other, 1);
  VptSetCallback(a, VPT_CALLBACK_AFTERRENDERSETUP, Nothing, 2);
  VptSetCallback(b, VPT_CALLBACK_PREPROCESS, Nothing, 0);
  EXPECT_EQ(VptGetNumCallbacks(), 4u);
  VptRemoveCallback(a, Nothing);
  // Viewport a loses both entries for Nothing and keeps Other. The entry for Nothing in b survives
  // because removal looks only at the viewport named.
  EXPECT_EQ(VptGetNumCallbacks(), 2u);
  VptSetCallback(a, VPT_CALLBACK_PREPROCESS, Nothing, 3);
  // A null function stands for all of this viewport's callbacks: a gives up two of the three
  // records and b keeps one.
  VptRemoveCallback(a, nullptr);
  EXPECT_EQ(VptGetNumCallbacks(), 1u);
  VptSetCallback(b, VPT_CALLBACK_POSTPROCESS, Other, 5);
  // Closing must also drop the viewport's callbacks, or the records would refer to a closed
  // viewport.
  VptClose(b);
  EXPECT_EQ(VptGetNumCallbacks(), 0u);
  // Twelve records: the thirteenth is refused.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(VptSetCallback(a, VPT_CALLBACK_PREPROCESS, Nothing, u32(i)), 0u);
  EXPECT_NE(VptSetCallback(a, VPT_CALLBACK_PREPROCESS, Nothing, 0), 0u);
}

int g_released = 0;
void Release(void*) { ++g_released; }

TEST_F(Vpt, TheTrashCanWaitsForItsLatency) {
  g_released = 0;
  // Only the address is used, so the object needs no value.
  int obj;
  ASSERT_EQ(VptTrashObject(&obj, Release), 1u);
  VptSetTrashLatency(2);
  // With a latency of 2, two flushes leave the object held and the third releases it.
  VptFlushObjectTrash();
  VptFlushObjectTrash();
  EXPECT_EQ(g_released, 0);
  VptFlushObjectTrash();
  EXPECT_EQ(g_released, 1);
  // The sync flush waits for the processor and flushes three times.
  VptTrashObject(&obj, Release);
  // The three flushes inside the one sync call are just enough to outlast a latency of 2.
  VptSetTrashLatency(2);
  VptFlushObjectTrashSync();
  EXPECT_EQ(g_released, 2);
  // Shutting down releases what a longer latency still holds.
  VptTrashObject(&obj, Release);
  VptSetTrashLatency(9);
  VptShutdown();
  EXPECT_EQ(g_released, 3);
}

TEST_F(Vpt, VideoMemoryTableStartsUnused) {
  const VramInitBlock_t block = {3};
  ASSERT_EQ(VramInit(&block), 0u);
  EXPECT_EQ(VramInit(&block), VRAM_ERROR_MODACTIVE);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(VramGetBlock(i)->Type, VRAM_BLOCK_UNUSED);
  // Three blocks have indexes 0 to 2, and the first index past them gives null.
  EXPECT_EQ(VramGetBlock(3), nullptr);
  EXPECT_EQ(VramShutdown(), 0u);
  EXPECT_EQ(VramShutdown(), VRAM_ERROR_MODINACTIVE);
}

TEST_F(Vpt, TrashRefusesRingsThatAreNotPowersOfTwo) {
  EXPECT_EQ(TrashInit(500, 256), u32(TRASH_ERROR_BADCOUNT));
  // Zero needs a refusal of its own, since the usual test n & (n - 1) would let it pass as a power
  // of two.
  EXPECT_EQ(TrashInit(512, 0), u32(TRASH_ERROR_BADCOUNT));
  EXPECT_EQ(TrashGetInfo()->bInitialized, 0u);
  ASSERT_EQ(TrashInit(4, 2), 0u);
  // Two nodes give the mask 1. An index is wrapped with this mask, which works only when the count
  // is a power of two.
  EXPECT_EQ(TrashGetInfo()->MemNodeMask, 1u);
  void* a = MemHAllocMem(MEM_HEAP_MAIN, 256, 0, 0);
  EXPECT_EQ(TrashFreeMem(MEM_HEAP_MAIN, a), 1u);
  // One slot stays free so that a full ring is not an empty one.
  void* b = MemHAllocMem(MEM_HEAP_MAIN, 256, 0, 0);
  // The refused block still belongs to the caller, so the test frees it itself further down.
  EXPECT_EQ(TrashFreeMem(MEM_HEAP_MAIN, b), 0u);
  TrashSetLatency(1);
  TrashFlushFrame();
  // The first flush only ages the entry under a latency of 1. The second one frees it and moves
  // the end index on to 1.
  EXPECT_EQ(TrashGetInfo()->EndMemNode, 0u);
  TrashFlushFrame();
  EXPECT_EQ(TrashGetInfo()->EndMemNode, 1u);
  // A size of 0 shows that the heap no longer has a block at this address.
  EXPECT_EQ(MemGetSizeByAddr(MEM_HEAP_MAIN, a), 0u);
  MemFree(b);
  TrashShutdown();
}

}  // namespace
