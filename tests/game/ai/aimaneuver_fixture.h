// Shared set-up of the manoeuvre tests: the AI core fixture with every car's
// box around its body, cars placed by feet along the reference line, and
// the running order and relative distances the traffic scan walks.
#pragma once
#include <cmath>

#include "ai_fixture.h"
#include "game/ai/aimaneuver.h"
#include "game/race/racemon_local.h"

class ManeuverTest : public AICoreTest {
 protected:
  void SetUp() override {
    AICoreTest::SetUp();
    AI_Globals.fTargetInOutDeltaLimit = 2.0f;
    AI_Globals.fLaneFactor = 16.2f / PtkGetTrackLength() * 1.25f;
    for (s32 i = 0; i < CAR_MAX; ++i) {
      AICarData_t* d = AICarGetDataByIndex(i);
      AIManeuverDataInit(&d->CurManeuver);
      AIManeuverDataInit(&d->PrevManeuver);
      d->fDrvSpeed = 1.0f;
    }
  }
  // The box of car i around its body: 16.2 ft long, 6.25 ft wide.
  void Box(s32 i) {
    const PhysObj_t& b = r->body[i];
    static constexpr f32 kCorner[8][2] = {{1, -1}, {1, -1}, {-1, -1}, {-1, -1}, {1, 1}, {1, 1}, {-1, 1}, {-1, 1}};
    for (s32 k = 0; k < 8; ++k) {
      const f32 x = kCorner[k][0] * AIM_HALF_WIDTH, y = kCorner[k][1] * AIM_CAR_LENGTH * 0.5f;
      r->box[i].aCorners[k] = Vec4_t{b.vPosition.vx + b.vXAxis.vx * x + b.vYAxis.vx * y,
                                     b.vPosition.vy + b.vXAxis.vy * x + b.vYAxis.vy * y, b.vPosition.vz, 1.0f};
    }
  }
  // Puts car i `feet` along the reference line from its start, `offset` to the
  // side, with its box, race-monitor facts and a lap fraction.
  void At(s32 i, f32 feet, f32 offset = 0.0f, s32 lineType = 0, u32 lineIndex = 0) {
    const LineLocId_t start{LineId_t{0, 0}, 0, 0.0f};
    LineLocId_t loc{};
    f32 travelled = 0.0f;
    LineTravel(&start, feet, &loc, &travelled);
    PlaceOnLine(i, 0, 0, loc.segment, loc.t, offset);
    if (lineType != 0 || lineIndex != 0) {
      const Vec4_t q = r->body[i].vPosition;
      AILineCalcNearestPoint(i, lineType, s32(lineIndex), cars[i].ai.pCurLine, &q);
    }
    Box(i);
    RMOHalfRate(i);
    const f32 lap = PtkGetLapPos(cars[i].ai.pRefLine->loc.segment, cars[i].ai.pRefLine->loc.t);
    RMOSetLapPctComplete(i, lap);
    RMOSetCarAILap(i, lap);
  }
  // Running order by lap fraction, every relative distance refreshed.
  void Order(s32 n = CAR_MAX) {
    RMOTrafficSort();
    for (s32 a = 0; a < n; ++a)
      for (s32 b = a + 1; b < n; ++b) RMOTrafficGetRelativeDistBruteForce(u8(a), u8(b));
  }
  // Parks every car but the listed ones half a lap away, out of the scan.
  void ParkOthers(std::initializer_list<s32> keep) {
    s32 k = 0;
    const f32 half = PtkGetTrackLength() * 0.5f;
    for (s32 i = 0; i < CAR_MAX; ++i) {
      bool kept = false;
      for (s32 c : keep) kept = kept || c == i;
      if (!kept) At(i, half + 30.0f * f32(k++));
    }
  }
  void Speed(s32 i, f32 v) {
    r->phys[i].fSpeed = v;
    RMOSetCarTrackSpeed(i, v);
  }
};
