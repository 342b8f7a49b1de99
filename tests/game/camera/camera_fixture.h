// Shared set-up of the camera tests: the race-world fixture (heaps, maths,
// database, a generated track on demand) with the object, viewport and
// camera modules and the viewport manager, and a car record built by hand
// that a test places and turns.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../world/world_fixture.h"
#include "Source/Common/Camera/camera.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/object/object.h"
#include "Source/Common/viewport/viewport.h"
#include "game/camera/camchase.h"
#include "game/camera/camgame.h"
#include "game/camera/cammain.h"
#include "game/camera/camshaky.h"
#include "game/camera/camtool.h"
#include "game/camera/vptmanager.h"
#include "game/race/racemanager.h"
#include "game/render/carobj.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"

// A car with its own physics object, setup, tyres, summary and track record.
struct TestCar {
  Car_t car{};
  PhysObj_t obj{};
  CarSetup_t setup{};
  CarTire_t tires[4]{};
  CarPhysics_t phys{};
  CarTrackLoc_t loc{};
  PhysBB_t bb{};

  TestCar() {
    car.pPhysObj = &obj;
    car.pSetup = &setup;
    car.pTires = tires;
    car.pPhysics = &phys;
    car.pTrackLoc = &loc;
    car.pBB = &bb;
    car.iCarIndex = 0;
    car.cPlayerIndex = 0;
    car.render.uFlags = CAROBJ_VISIBLE;  // drawn: the television may show it
    for (CarTire_t& t : tires) t.fLoad = 1000.0f;
    loc.vGroundPlane = Vec4_t{0.0f, 0.0f, 1.0f, 0.0f};
    Place(Vec3_t{0.0f, 0.0f, 0.0f}, 0, 0, 0, 0.0f);
  }
  // Position, heading (about Z), pitch (about X), roll (about Y), speed
  // along the heading in ft/s. The box is 6 x 16 x 4 ft round the centre.
  void Place(const Vec3_t& p, s32 heading, s32 pitch, s32 roll, f32 speed) {
    Mat_t& m = obj.mOrientation;
    MatMakeUnitMatrix(&m);
    // R = Rz(heading) Ry(roll) Rx(pitch), the order the engine reads back.
    f32 sz, cz, sy, cy, sx, cx;
    MathSinCos(heading, &sz, &cz);
    MathSinCos(roll, &sy, &cy);
    MathSinCos(pitch, &sx, &cx);
    const f32 r[9] = {cz * cy, cz * sy * sx - sz * cx, cz * sy * cx + sz * sx,
                      sz * cy, sz * sy * sx + cz * cx, sz * sy * cx - cz * sx,
                      -sy,     cy * sx,                cy * cx};
    for (u32 i = 0; i < 3; ++i)
      for (u32 j = 0; j < 3; ++j) m.m[4 * i + j] = r[3 * i + j];
    m.m[3] = p.vx, m.m[7] = p.vy, m.m[11] = p.vz;
    obj.vXAxis = Vec4_t{r[0], r[3], r[6], 0.0f};
    obj.vYAxis = Vec4_t{r[1], r[4], r[7], 0.0f};
    obj.vZAxis = Vec4_t{r[2], r[5], r[8], 0.0f};
    obj.vPosition = Vec4_t{p.vx, p.vy, p.vz, 0.0f};
    obj.oAngles = Orient3_t{pitch, roll, heading};
    const f32 perTick = speed / 60.0f;
    obj.vVelocity = Vec4_t{r[1] * perTick, r[4] * perTick, r[7] * perTick, 0.0f};
    obj.vMomentum = Vec4_t{obj.vVelocity.vx * 100.0f, obj.vVelocity.vy * 100.0f, obj.vVelocity.vz * 100.0f, 0.0f};
    phys.fSpeed = speed;
    for (u32 k = 0; k < 8; ++k) {
      const f32 lx = (k & 2) ? -3.0f : 3.0f, ly = (k & 4) ? 8.0f : -8.0f, lz = (k & 1) ? -2.0f : 2.0f;
      bb.aCorners[k] = Vec4_t{p.vx + r[0] * lx + r[1] * ly + r[2] * lz, p.vy + r[3] * lx + r[4] * ly + r[5] * lz,
                              p.vz + r[6] * lx + r[7] * ly + r[8] * lz, 0.0f};
    }
  }
  Vec3_t Pos() const { return Vec3_t{obj.vPosition.vx, obj.vPosition.vy, obj.vPosition.vz}; }
};

class CameraTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    ASSERT_EQ(DSInit(), 0u);
    ASSERT_EQ(ObjInit(4), 0u);
    const VptInitBlock_t block = {8, 12, 80, 0, 8, nullptr};
    ASSERT_EQ(VptInit(&block), 0u);
    ASSERT_EQ(CamInit(27, 3, CamType_CameraList, 0), 0u);
    _gmData.numPlayersLocal = 1;
    for (u8& s : _gmData.cameraShake) s = 1;
    VptManagerSetAspectRatio(4.0f / 3.0f);
    VptManagerInit();
    CamRandInit(1234);
    AbsentClearJournal();
  }
  void TearDown() override {
    for (s32 l = 0; l < VPT_NUM_TYPES; ++l) CamGameShutdown(l);
    for (VptViewportHdr_t* v : m_open) {
      VptManagerRemoveViewport(v);
      VptClose(v);
    }
    VptManagerShutdown();
    CamRandShutdown();
    CamShutdown();
    VptShutdown();
    ObjShutdown();
    DSShutdown();
    WorldTest::TearDown();
  }
  // Opens and adds a layout's viewport.
  VptViewportHdr_t* Open(s32 type) {
    VptViewportHdr_t* v = VptManagerInitViewport(type);
    EXPECT_NE(v, nullptr);
    if (!v) return nullptr;
    VptManagerAddViewport(v, type);
    m_open.push_back(v);
    return v;
  }
  // A layout's viewport with its game camera of a type following a car.
  CamMain_t* Start(s32 layout, s32 type, Car_t* car) {
    VptViewportHdr_t* v = Open(layout);
    // A known stream, kept by the start (it only creates a missing one).
    if (!CamRandIsUp()) CamRandInit(1234);
    CamGameStart(v, layout);
    CamMain_t* cam = CamGameGetCamera(layout);
    if (car) CamMainFollow(cam, CAMFOCUS_CAR, car, 0);
    if (type != CAMTYPE_HELICOPTER) CamGameChangeType(layout, type);
    cam = CamGameGetCamera(layout);
    if (car) CamMainFollow(cam, CAMFOCUS_CAR, car, 0);
    return cam;
  }
  static u32 CountCalls(const char* name) {
    AbsentJournalEntryT j[256];
    const u32 n = AbsentGetJournal(j, 256);
    u32 c = 0;
    for (u32 i = 0; i < n; ++i) c += std::string(j[i].pCall) == name;
    return c;
  }
  static std::vector<std::string> Args(const char* name) {
    AbsentJournalEntryT j[256];
    const u32 n = AbsentGetJournal(j, 256);
    std::vector<std::string> out;
    for (u32 i = 0; i < n; ++i)
      if (std::string(j[i].pCall) == name) out.push_back(j[i].aArg);
    return out;
  }
  std::vector<VptViewportHdr_t*> m_open;
};
