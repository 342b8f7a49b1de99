// The start-up the figure pictures share once the heap is up: the disc and
// resource files, the model renderer with the game's shaders, one matrix
// stack and the cluster objects. Call it through ASSERT_NO_FATAL_FAILURE.
#pragma once
#include <gtest/gtest.h>

#include "Source/Common/Resource/res.h"
#include "Source/Common/char/char.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "game/render/shaders.h"
#include "platform/dvd.h"
#include "support/engine_state.h"
#include "support/tmrender_rig.h"

namespace tmrig {

inline void FigureSceneUp(Rig& rig) {
  MathInit();
  PlatDvdSetRoot(TestDiscRoot());
  ASSERT_EQ(TestFilesUp(8), 0u);
  ResInit(8);
  rig.Up(64, 256, 64);
  TMShaderStockShutdown();
  TMShaderLibRegistryShutdown();
  ShadersInit();
  ASSERT_EQ(MatInit(1), 0u);
  ASSERT_EQ(MatNewStack(MAT_NUM_RESERVED_STACKS, 16), 0u);
  MatSetStack(MAT_NUM_RESERVED_STACKS);
  MatMakeUnit();
  ASSERT_EQ(TMClusterObjInit(2160, TMCLUSTEROBJ_SINGLEBUFFERED), 0u);
}

}  // namespace tmrig
