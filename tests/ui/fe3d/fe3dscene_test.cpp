// The front-end 3D scene: capacity, the object table, both message tables,
// replacing a scene, and what queries answer without a scene.
#include <gtest/gtest.h>

#include <cmath>

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/viewport/viewport.h"
#include "fe3d_fixture.h"
#include "ui/fe3d/fe3dcarobj.h"
#include "ui/fe3d/fe3dscene.h"
#include "ui/fe3d/uiscarobj.h"
#include "ui/fe3d/uislight.h"
#include "ui/host/fenramessage.h"
#include "ui/host/fenraveltra.h"

namespace {

// An object that counts what the scene asks of it.
struct Probe final : FE3DObject {
  // One counter for all probes, static so that it outlives the objects it counts. Nothing resets
  // it between tests, so a test that reads it sets it to zero first.
  static inline u32 s_deleted = 0;
  u32 updates = 0, renders = 0;
  Vec3_t pos{0, 0, 0};
  ~Probe() override { ++s_deleted; }
  void SetPosition(const Vec3_t* p) override { pos = *p; }
  void SetOrientation(const Vec3_t*) override {}
  void SetScale(f32) override {}
  void GetPosition(Vec3_t* out) const override { *out = pos; }
  void GetOrientation(Vec3_t* out) const override { *out = {0, 0, 0}; }
  f32 GetScale() const override { return 1.0f; }
  void Update() override { ++updates; }
  void Render() override { ++renders; }
  void StartLoadingModel(s32) override {}
  u8 IsModelLoaded() const override { return 1; }
  void UseLoadedModel() override {}
};

// Every test starts without a scene and makes its own, through a script message or
// FE3DScene::Create. The viewport module is started only by tests that call ViewportsUp.
class FE3DSceneTest : public fe3dtest::Fixture {
 protected:
  // The scene goes down first because it still holds a viewport in one of the FenraVeltraCustom3DC
  // slots; the slots and then the viewport module can go only after it.
  void TearDown() override {
    FE3DScene::Destroy();
    FenraVeltraCustom3DC::Destroy();
    if (vpt) VptShutdown();
    Fixture::TearDown();
  }
  // A failed ASSERT leaves just this helper, not the test. The flag is set after VptInit succeeds,
  // so TearDown shuts down only a module that came up.
  void ViewportsUp() {
    VptInitBlock_t vb{8, 4, 0, u8(MAT_NUM_RESERVED_STACKS + 1), 16, nullptr};
    ASSERT_EQ(VptInit(&vb), 0u);
    vpt = true;
    FenraVeltraCustom3DC::Create();
  }
  // Sends every field as a float, indices and counts included: a capacity of 2 travels as 2.0.
  static u8 Scene(u16 msg, std::initializer_list<f32> fields, FenraMessage* out = nullptr) {
    FenraMessage in;
    for (f32 f : fields) in.AddFloat(f);
    return FE3DScene::OnSceneMsg(msg, in, out);
  }
  // Sends every field as an int. Tests that need a float or bool field build their message by hand
  // and call OnObjMsg themselves.
  static u8 Obj(u16 msg, std::initializer_list<int> ints, FenraMessage* out = nullptr) {
    FenraMessage in;
    for (int i : ints) in.AddInt(i);
    return FE3DScene::OnObjMsg(msg, in, out);
  }
  // The returned pointer is only borrowed: a placed probe belongs to the scene, which deletes it
  // when it is destroyed or replaced. Probes share id 0 by default, so tests address them by table
  // index, in order of placing.
  static Probe* Place(u32 id = 0) {
    auto* p = new Probe();
    return FE3DScene::Current()->PlaceObject(p, FE3D_CAR, id) ? p : nullptr;
  }
  bool vpt = false;
};

TEST_F(FE3DSceneTest, PlaceholdersDrawOnlyObjectsOfTheTable) {
  ASSERT_EQ(Scene(0, {2}), 1);
  Probe* a = Place();
  Probe* b = Place();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Place(), nullptr) << "beyond the capacity";
  // Capacity 2 gives the indices 0 and 1, so 2 is the first one past the end and must draw
  // nothing.
  FE3DScene::RenderObject(2);
  FE3DScene::RenderObject(1);
  EXPECT_EQ(a->renders, 0u);
  EXPECT_EQ(b->renders, 1u);
  // Hidden: still updated (its animation goes on), not drawn.
  ASSERT_EQ(Obj(3, {1, 0}), 1);
  FE3DScene::RenderObject(1);
  // RenderObject both updates and draws. Two calls reached b, one shown and one hidden, hence two
  // updates but a single render.
  EXPECT_EQ(b->updates, 2u);
  EXPECT_EQ(b->renders, 1u);
  FenraMessage out;
  // Each query appends its answer to the same message, so the fields come in call order: b hidden,
  // a shown, then two indices outside the table that answer 0 like a hidden object.
  Obj(22, {1}, &out);
  Obj(22, {0}, &out);
  Obj(22, {2}, &out);
  Obj(22, {-1}, &out);
  ASSERT_EQ(out.GetNumFields(), 4u);
  EXPECT_EQ(out.GetIntField(0), 0);
  EXPECT_EQ(out.GetIntField(1), 1);
  EXPECT_EQ(out.GetIntField(2), 0);
  EXPECT_EQ(out.GetIntField(3), 0);
}

// Scripts send the show flag as a number or as a comparison's result; a
// true must show the object (a bool field reads 0 as an int).
TEST_F(FE3DSceneTest, TheShowFlagReadsNumbersAndBools) {
  ASSERT_EQ(Scene(0, {1}), 1);
  Probe* p = Place();
  ASSERT_NE(p, nullptr);
  // The last column is the number of draws one RenderObject call must add. Any number other than
  // zero shows the object, so 2 and -1 count as true.
  const struct {
    FenraFieldTypeE type;
    int value;
    u32 shown;
  } kCases[] = {{FENRA_FIELD_BOOL, 1, 1}, {FENRA_FIELD_BOOL, 0, 0}, {FENRA_FIELD_INT, 1, 1},
                {FENRA_FIELD_INT, 0, 0},  {FENRA_FIELD_INT, 2, 1},  {FENRA_FIELD_INT, -1, 1},
                {FENRA_FIELD_FLOAT, 1, 1}, {FENRA_FIELD_FLOAT, 0, 0}};
  for (const auto& c : kCases) {
    // Hidden first, so each case's show is its own.
    ASSERT_EQ(Obj(3, {0, c.shown ? 0 : 1}), 1);
    FenraMessage in;
    in.AddInt(0);
    if (c.type == FENRA_FIELD_BOOL) in.AddBool(u8(c.value));
    else if (c.type == FENRA_FIELD_FLOAT) in.AddFloat(f32(c.value));
    else in.AddInt(c.value);
    ASSERT_EQ(FE3DScene::OnObjMsg(3, in, nullptr), 1);
    // The probe lives through all the cases, so only the growth of its render count belongs to
    // this one.
    const u32 before = p->renders;
    FE3DScene::RenderObject(0);
    EXPECT_EQ(p->renders - before, c.shown) << "type " << int(c.type) << " value " << c.value;
  }
}

TEST_F(FE3DSceneTest, CapacitiesOutsideOneToSixtyFourAreRefused) {
  const struct {
    int capacity;
    bool made;
  } kCases[] = {{0, false}, {-1, false}, {1, true}, {64, true}, {65, false}, {1000000, false}};
  for (const auto& c : kCases) {
    // Without this, a refused capacity would leave the previous case's scene in place and
    // Current() would not be null.
    FE3DScene::Destroy();
    Scene(0, {f32(c.capacity)});
    ASSERT_EQ(FE3DScene::Current() != nullptr, c.made) << c.capacity;
    if (c.made) {
      EXPECT_EQ(FE3DScene::Current()->GetCapacity(), u32(c.capacity));
    }
  }
  // A refused capacity leaves the current scene as it was.
  ASSERT_NE(FE3DScene::Create(3), nullptr);
  FE3DScene* s = FE3DScene::Current();
  EXPECT_EQ(FE3DScene::Create(0), nullptr);
  EXPECT_EQ(FE3DScene::Current(), s);
}

TEST_F(FE3DSceneTest, CreatingOverASceneDestroysItsObjectsAndFreesItsViewport) {
  ViewportsUp();
  FenraVeltraCustom3DC* c = FenraVeltraCustom3DC::GetInstance();
  // The counter still holds the deletions of earlier tests in the same run.
  Probe::s_deleted = 0;
  for (u32 i = 0; i < 8; ++i) {
    ASSERT_EQ(Scene(0, {2}), 1);
    ASSERT_NE(Place(), nullptr);
    ASSERT_NE(Place(), nullptr);
    // Id 0 in every round shows that the old scene gave its viewport back. If it were kept, the
    // next scene would have to take another id.
    EXPECT_EQ(FE3DScene::Current()->GetViewportId(), 0) << "round " << i;
  }
  // Eight rounds of two probes, of which seven were replaced: 7 x 2 = 14. The last two go with
  // message 1 below, which makes 16.
  EXPECT_EQ(Probe::s_deleted, 14u);
  for (u32 slot = 1; slot < FenraVeltraCustom3DC::kSlots; ++slot) EXPECT_EQ(c->GetViewport(slot), nullptr);
  ASSERT_EQ(Scene(1, {}), 1);
  EXPECT_EQ(Probe::s_deleted, 16u);
  EXPECT_EQ(FE3DScene::Current(), nullptr);
  EXPECT_EQ(c->GetViewport(0), nullptr);
}

// Messages sent with no scene still return 1, as handled. Queries append a fixed answer, so a
// script that reads its result finds a field there: -1 for the kind, 0 for the show flag and the
// position.
TEST_F(FE3DSceneTest, MessagesWithoutASceneOrObjectChangeNothingAndQueriesAnswerNeutrally) {
  FenraMessage out;
  // No scene.
  for (u16 m : {2, 3, 4, 5, 6, 12}) EXPECT_EQ(Scene(m, {0, 1, 2, 3}), 1) << m;
  for (u16 m : {3, 4, 5, 6, 9, 11, 13, 15, 23, 25, 27}) EXPECT_EQ(Obj(m, {0, 1, 2, 3}), 1) << m;
  Obj(0, {1, 0, 0});  // creates nothing without a scene
  Obj(26, {0}, &out);
  Obj(22, {0}, &out);
  ASSERT_EQ(out.GetNumFields(), 2u);
  EXPECT_EQ(out.GetIntField(0), -1);
  EXPECT_EQ(out.GetIntField(1), 0);
  // A scene without that index.
  ASSERT_NE(FE3DScene::Create(4), nullptr);
  out.Clear();
  Obj(26, {0}, &out);
  Obj(26, {-7}, &out);
  Obj(16, {3}, &out);
  EXPECT_EQ(out.GetIntField(0), -1);
  EXPECT_EQ(out.GetIntField(1), -1);
  EXPECT_EQ(out.GetIntField(2), 0);
  EXPECT_EQ(FE3DScene::Current()->GetObjectCount(), 0u);
  // Kinds outside 0..4 make nothing.
  for (int kind : {-1, 5, 99}) Obj(0, {kind, 0, 0});
  EXPECT_EQ(FE3DScene::Current()->GetObjectCount(), 0u);
}

TEST_F(FE3DSceneTest, KindTwoIsACarAndPositionsAnswerTruncated) {
  ASSERT_NE(FE3DScene::Create(2), nullptr);
  // The fields start with the kind, 2, and end with the car's id, 1, the slot read back through
  // UISCarObjGetPosition below.
  ASSERT_EQ(Obj(0, {2, 77, 1}), 1);
  FenraMessage out;
  Obj(26, {0}, &out);
  EXPECT_EQ(out.GetIntField(0), 2);
  FenraMessage in;
  in.AddInt(0), in.AddFloat(1.7f), in.AddFloat(-0.2f), in.AddFloat(3.0f);
  FE3DScene::OnObjMsg(4, in, nullptr);
  out.Clear();
  // The message that set the position is sent again as the query, which needs only the index in
  // field 0.
  FE3DScene::OnObjMsg(16, in, &out);
  ASSERT_EQ(out.GetNumFields(), 3u);
  // Truncation goes toward zero: 1.7 gives 1 and -0.2 gives 0, where rounding down would give -1.
  // Only the answer is cut; the renderer keeps 1.7.
  EXPECT_EQ(out.GetIntField(0), 1);
  EXPECT_EQ(out.GetIntField(1), 0);
  EXPECT_EQ(out.GetIntField(2), 3);
  // The car keeps its place in the renderer's slot of its id.
  Vec3_t p;
  UISCarObjGetPosition(1, &p);
  EXPECT_FLOAT_EQ(p.vx, 1.7f);
  // Scale and alpha: 1.0 and 255 once the id is given; alpha takes the low 8 bits.
  out.Clear();
  // 0x164 is 356; its low 8 bits are 0x64, or 100.
  Obj(27, {0, 0x164});
  Obj(28, {0}, &out);
  Obj(18, {0}, &out);
  EXPECT_EQ(out.GetIntField(0), 0x64);
  EXPECT_EQ(out.GetFloatField(1), 1.0f);
}

TEST_F(FE3DSceneTest, HandledNumbers) {
  ASSERT_NE(FE3DScene::Create(1), nullptr);
  Place();
  for (u16 m = 0; m <= 101; ++m) {
    const bool handled = m == 0 || m == 3 || m == 4 || m == 5 || m == 6 || m == 9 || m == 10 || m == 11 ||
                         (m >= 13 && m <= 18) || (m >= 21 && m <= 28) || m == 100;
    FenraMessage out;
    if (m == 0) continue;  // would create
    EXPECT_EQ(Obj(m, {0, 0, 0}, &out), handled ? 1 : 0) << m;
  }
  // Starts at 2 because 0 makes a scene and 1 destroys it. The queries 7 to 11 get no out message
  // here and must still return 1.
  for (u16 m = 2; m <= 20; ++m) EXPECT_EQ(Scene(m, {0, 0, 0, 0}), m <= 12 ? 1 : 0) << m;
}

TEST_F(FE3DSceneTest, CameraAndLightMessages) {
  ASSERT_NE(FE3DScene::Create(1), nullptr);
  FenraMessage out;
  Scene(7, {}, &out);
  Scene(8, {}, &out);
  Scene(9, {}, &out);
  // Messages 7 and 8 answer three floats each and 9 answers one. These are the defaults of a new
  // scene; 2, 3 and 4 set the same values in that order.
  const f32 want[7] = {0, 0, 10, 0, 0, 0, 45};
  ASSERT_EQ(out.GetNumFields(), 7u);
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(out.GetFloatField(i), want[i]) << i;
  Scene(2, {1, 2, 3});
  Scene(3, {10, 20, 30});
  Scene(4, {30});
  out.Clear();
  Scene(7, {}, &out);
  Scene(8, {}, &out);
  Scene(9, {}, &out);
  const f32 set[7] = {1, 2, 3, 10, 20, 30, 30};
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(out.GetFloatField(i), set[i]) << i;

  // The script names where the light comes from; it shines the other way.
  Scene(5, {1, 0, 1, 0});
  Vec3_t d;
  UISLightGetDirection(1, &d);
  // The negated zeros may be -0.0, which compares equal to 0.0, so the sign does not matter.
  // Message 10 negates again and returns what the script sent.
  EXPECT_EQ(d.vx, 0.0f);
  EXPECT_EQ(d.vy, -1.0f);
  EXPECT_EQ(d.vz, 0.0f);
  out.Clear();
  Scene(10, {1}, &out);
  EXPECT_EQ(out.GetFloatField(0), 0.0f);
  EXPECT_EQ(out.GetFloatField(1), 1.0f);
  EXPECT_EQ(out.GetFloatField(2), 0.0f);
  // Colours: light 3 is the ambient one; a negative light is none.
  Scene(6, {3, 0.5f, 0.25f, 1.0f});
  // The 2.0 values would show up in the read of light 3 below if a negative index reached it.
  Scene(6, {-1, 2.0f, 2.0f, 2.0f});
  out.Clear();
  Scene(11, {3}, &out);
  EXPECT_EQ(out.GetFloatField(0), 0.5f);
  EXPECT_EQ(out.GetFloatField(1), 0.25f);
  EXPECT_EQ(out.GetFloatField(2), 1.0f);
  // A new scene brings the default lights back.
  ASSERT_NE(FE3DScene::Create(1), nullptr);
  // The direction set above had x = 0, so an x over 0.5 can only come from the new scene's reset.
  UISLightGetDirection(1, &d);
  EXPECT_GT(d.vx, 0.5f);
}

}  // namespace
