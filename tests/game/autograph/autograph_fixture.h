// The autograph scene on a small disc of its own: the sample database (the
// signing's settings and offer rows), chardat.dat with the crowd's motions,
// skeletons and a locator model of the test's choosing, and the engine
// modules the scene stands on.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Common/Anim/anim.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/tmrender/tmrender.h"
#include "animfile/autograph.h"
#include "animfile/crowd.h"
#include "game/render/aggarage.h"
#include "game/render/animintf.h"
#include "game/render/autograph.h"
#include "game/render/presrand.h"
#include "game/time/gamerand.h"
#include "Source/Common/maths/maths.h"
#include "platform/dvd.h"
#include "resfile/resfile.h"
#include "support/db_engine.h"
#include "support/engine_state.h"

namespace agtest {

// Locators of the given kinds in a row, 60 cm apart.
inline std::vector<animfile::CrowdLocator> Row(const std::vector<u32>& kinds) {
  std::vector<animfile::CrowdLocator> out;
  for (size_t i = 0; i < kinds.size(); ++i) {
    animfile::CrowdLocator l;
    l.Pos[2] = f32(i) * 60.0f;
    l.Rot[1] = 90.0f;
    l.Kind = kinds[i];
    out.push_back(l);
  }
  return out;
}

class AutographTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestSampleDbImage(); }
  void SetUp() override { Up(animfile::GarageCrowd(), true); }
  void TearDown() override { Down(); }

  // Everything up on a disc with these locators (none: no model 778).
  void Up(const std::vector<animfile::CrowdLocator>& locs, bool withLocators) {
    ASSERT_TRUE(TestGameDbUp(0xC00000));
    ASSERT_TRUE(TestSampleDbLoad());
    const std::string& dir = TestTempFolder("autograph");
    PlatDvdSetRoot(dir.c_str());
    ASSERT_EQ(TestFilesUp(32), 0u);
    ASSERT_EQ(ResInit(16), 0u);
    DSInit();
    ASSERT_EQ(ObjInit(17), 0u);
    ASSERT_EQ(MatInit(1), 0u);
    ASSERT_EQ(MatNewStack(MAT_NUM_RESERVED_STACKS, 16), 0u);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
    TMModelResInit(4);
    TMModelResAddChunkType(TMChunkId("Loca"), nullptr, 0);
    std::string error;
    std::vector<u8> img;
    ASSERT_TRUE(animfile::CrowdCharDatImage(withLocators ? &locs : nullptr, &img, &error)) << error;
    ASSERT_TRUE(resfile::WriteFile(dir + "/chardat.dat", img));
    AnimAutograph();
    PresRandSeed(7);
    InitRand(7);
    _AutographGarage_uDbgCrowdSize = 0;
    SetFans(0);
  }
  void Down() {
    AutographShutdown();
    DeInitRand();
    AnimIntfShutdownAfterGame();
    ObjShutdown();
    DSShutdown();
    MatShutdown();
    ResShutdown();
    FileShutdown();
    TMModelResShutdown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdown();
  }
  static void AnimAutograph() { AutographAnimInit(); }
  // The player's fan support, written past the ratings' clamp.
  static void SetFans(s32 fans) {
    ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'RLPC' set 'SAFC' = \x82", fans), QDB_ERROR_NONE);
  }
  static void SetOfferChance(f32 chance) {
    ASSERT_EQ(QDbCompilePerformOp(nullptr, "update 'FOGA' set 'NCHC' = \x86", f64(chance)), QDB_ERROR_NONE);
  }
  // A fan of a placed locator.
  static VLMaleFan_t* Male(u32 i) { return static_cast<VLMaleFan_t*>(_VL_Data_Crowd_pCrowdObjList[i].pObj); }
  static VLFemaleFan_t* Female(u32 i) { return static_cast<VLFemaleFan_t*>(_VL_Data_Crowd_pCrowdObjList[i].pObj); }
  static u8 Active(u32 i) {
    const VLCrowdRec_t& r = _VL_Data_Crowd_pCrowdObjList[i];
    if (!r.pObj) return 0;
    return r.uKind == 0 || r.uKind == 2 ? Male(i)->bActive : Female(i)->bActive;
  }
  static Character_t* CharOf(u32 i) {
    const VLCrowdRec_t& r = _VL_Data_Crowd_pCrowdObjList[i];
    return r.uKind == 0 || r.uKind == 2 ? &Male(i)->Char : &Female(i)->Char;
  }
  static u32 FlagsOf(u32 i) {
    const VLCrowdRec_t& r = _VL_Data_Crowd_pCrowdObjList[i];
    return r.uKind == 0 || r.uKind == 2 ? Male(i)->uFlags : Female(i)->uFlags;
  }
};

}  // namespace agtest
