// "GaugesExt": the HUD clip's values written by the extension's methods, run
// on the recording host with plain objects as the clip and its children.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../runtime/runtime_fixture.h"
#include "game/flow/gamemanager.h"
#include "game/race/gauges.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/StringPool.h"

namespace {

// Plain objects stand in for the HUD clip and its children, while a car held by the fixture sits
// in player slot 0 and supplies the numbers. SetUp registers the extension and wires both sides
// together. A test then changes car fields or clip variables, runs one extension method through
// the interpreter with Call, and reads the values left on the clip with Get. The car's parts are
// reached by pointer, so a changed field counts at the next Call without rewiring.
class GaugesExt : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    IvoxExtGaugesRegister();
    car.pPhysics = &phys;
    car.pDamage = &damage;
    car.pInfo = &info;
    car.pTires = tires;
    car.iCarIndex = -1;
    info.setup.fFuelCellSize = 22.0f;
    for (CarTire_t& t : tires) t.fCondition = 1.0f;
    damage.fEngine = 1.0f;
    gPlayerCars[0] = &car;
    clip = Obj();
    for (const char* child : {"FaceGlow", "RPMText", "GearText", "SpeedText", "FuelGraphic", "LapTime", "PitTime",
                              "PrevLap", "BestLap"}) {
      IvoxObject* o = Obj();
      children.push_back(o);
      Set(clip, child, o);
    }
    Set(clip, "nPlayerID", IvoxInteger::Create(0));
  }
  void TearDown() override {
    // The global slot would otherwise keep pointing at a car that dies with this fixture.
    gPlayerCars[0] = nullptr;
    for (IvoxObject* o : children) Drop(o);
    Drop(clip);
    RuntimeTest::TearDown();
  }
  // The added reference belongs to the test, so each object needs one matching Drop.
  static IvoxObject* Obj() {
    IvoxObject* o = new IvoxObject();
    o->AddRef();
    return o;
  }
  // Members are emptied before the release, so links between clip and children do not depend on
  // the last reference going. Values without a hash are only released.
  static void Drop(IvoxValue* v) {
    if (IvoxNativeHash* h = v->getNativeHashVirtual()) h->ClearData(), h->DestroyGCPointers();
    v->Release();
  }
  static void Set(IvoxValue* o, const char* name, IvoxValue* v) {
    const KivStringC n(name);
    gIvoxActionInterpreter.setVariable(o, &n, v);
  }
  // A dotted path reaches into a child, as in "GearText.text". A missing variable comes back as
  // the text "undefined", so it fails a comparison instead of being dereferenced.
  static std::string Get(IvoxValue* o, const char* path) {
    IvoxValue* v = gIvoxActionInterpreter.getVariable(o, path);
    if (!v || !v->isDefined()) return "undefined";
    KivStringC s;
    v->toString(s);
    return s.c_str();
  }
  // Calls method with the clip (or nothing); the result as text.
  std::string Call(const char* method, bool withClip = true) {
    IvoxActionInterpreter& in = gIvoxActionInterpreter;
    IvoxValue* ext = in.getVariable(clip, "GaugesExt");
    IvoxValue* fn = in.getVariable(clip, (std::string("GaugesExt.") + method).c_str());
    // The depth before the argument goes on tells a returned value from none, and popping back to
    // it keeps repeated calls from piling up.
    const int base = in.StackCount();
    if (withClip) in.push(clip);
    in.callFunction(ext, fn, withClip ? 1 : 0);
    std::string r = "undefined";
    if (in.StackCount() > base && in.top()->isDefined()) {
      KivStringC s;
      in.top()->toString(s);
      r = s.c_str();
    }
    while (in.StackCount() > base) in.pop();
    return r;
  }
  Car_t car{};
  CarPhysics_t phys{};
  CarDamage_t damage{};
  CarInfo_t info{};
  CarTire_t tires[4]{};
  IvoxObject* clip = nullptr;
  // Tests index this in SetUp's name order: 4 is FuelGraphic, 8 is BestLap.
  std::vector<IvoxObject*> children;
};

// The draft is held to 0..1, so 3.0 reads as 1.0000 and -1.0 as 0.0000. Steps are eighths cut
// down, not rounded: 0.12 * 8 = 0.96 gives 0.
TEST_F(GaugesExt, DraftLevelTextGlowAndSteps) {
  const struct {
    f32 draft;
    const char *text, *alpha, *steps;
  } cases[] = {{0.5f, "0.5000", "50", "4"}, {1.0f, "1.0000", "100", "8"}, {3.0f, "1.0000", "100", "8"},
               {0.12f, "0.1200", "12", "0"}, {-1.0f, "0.0000", "0", "0"}};
  for (const auto& c : cases) {
    phys.fDraftStrength = c.draft;
    EXPECT_EQ(Call("UpdateDraft"), c.steps) << c.draft;
    EXPECT_EQ(Get(clip, "sDraftLevel"), c.text);
    EXPECT_EQ(Get(clip, "FaceGlow._alpha"), c.alpha);
  }
  EXPECT_EQ(Call("UpdateDraft", false), "0") << "no clip";
}

// Gear 0 shows N and 5 shows R; the others tested show their digit. Rpm and speed drop their
// fraction, and half the fuel leaves half the bar, 120 * 0.5 = 60.
TEST_F(GaugesExt, DigitalGaugeTextsAndFuelBar) {
  Set(clip, "constFuelBarOriginalWidth", IvoxInteger::Create(120));
  const struct {
    s8 gear;
    const char* text;
  } gears[] = {{0, "N"}, {5, "R"}, {1, "1"}, {4, "4"}};
  for (const auto& g : gears) {
    phys.cGear = g.gear;
    phys.fRpm = 6500.7f;
    phys.fSpeed = 200.0f;  // 136.36 mph
    damage.fFuelUsed = 0.5f;
    Call("UpdateDigitalGauge");
    EXPECT_EQ(Get(clip, "GearText.text"), g.text);
    EXPECT_EQ(Get(clip, "RPMText.text"), "6500");
    EXPECT_EQ(Get(clip, "SpeedText.text"), "136");
    EXPECT_EQ(Get(clip, "FuelGraphic._width"), "60");
  }
  // Without a bar width the gauge turns: the fraction of the greatest angle.
  IvoxObject* other = Obj();
  Set(other, "nPlayerID", IvoxInteger::Create(0));
  Set(other, "FuelGraphic", children[4]);
  Set(other, "constMaxFuelGraphicAngle", IvoxInteger::Create(270));
  // Call and Get work on the member clip, so the bare one takes its place for a while. Fuel is
  // still at 0.5, hence 270 * 0.5 = 135. Swapping back lets TearDown drop the original.
  std::swap(clip, other);
  Call("UpdateDigitalGauge");
  EXPECT_EQ(Get(clip, "FuelGraphic._rotation"), "135");
  std::swap(clip, other);
  Drop(other);
}

TEST_F(GaugesExt, TimeClusterKeepsTheBestLapWhileThePitTimerShows) {
  Set(clip, "bTimeClusterVisible", IvoxBoolean::Create(true));
  Set(clip, "bPitTimerVisible", IvoxBoolean::Create(true));
  Set(clip, "sPrevLap", IvoxString::Create("Last 31.250"));
  Set(clip, "sBestLap", IvoxString::Create("Best 30.000"));
  // A marker text: it survives only if the method leaves BestLap unwritten.
  Set(children[8], "text", IvoxString::Create("kept"));
  Call("UpdateTimeCluster");
  EXPECT_EQ(Get(clip, "PrevLap.text"), "Last 31.250");
  EXPECT_EQ(Get(clip, "BestLap.text"), "kept");
  Set(clip, "bPitTimerVisible", IvoxBoolean::Create(false));
  Call("UpdateTimeCluster");
  EXPECT_EQ(Get(clip, "BestLap.text"), "Best 30.000");
  // A hidden cluster is left alone.
  Set(clip, "bTimeClusterVisible", IvoxBoolean::Create(false));
  // The new value differs from the text on show, so a write to the hidden cluster would be
  // noticed.
  Set(clip, "sPrevLap", IvoxString::Create("new"));
  Call("UpdateTimeCluster");
  EXPECT_EQ(Get(clip, "PrevLap.text"), "Last 31.250");
}

TEST_F(GaugesExt, FpsIntervalAndAPlayerOutsideTheTable) {
  Call("GetFps");
  EXPECT_EQ(Get(clip, "sFps"), " ");
  Call("GetRealTimeInterval");
  EXPECT_EQ(Get(clip, "sInterval"), "--.--") << "no race monitor: no interval";
  for (int player : {-1, 4, 1000}) {
    Set(clip, "nPlayerID", IvoxInteger::Create(player));
    // Reset on each pass, since an untouched "x" is the proof that nothing was written for that
    // player.
    Set(clip, "sFps", IvoxString::Create("x"));
    Call("GetFps");
    EXPECT_EQ(Get(clip, "sFps"), "x") << player;
    EXPECT_EQ(Call("UpdateDraft"), "0");
  }
}

}  // namespace
