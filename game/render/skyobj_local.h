// Shared loading of the sky's models (dome and clouds).
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "platform/types.h"

struct SkyModel_t {
  TMModel_T model{};
  bool bound = false;
  Mat_t world{};
  s32 entry = -1;
  void* image = nullptr;
  u32 size = 0;
  Mat_t* matrices = nullptr;
  u32 numMatrices = 0;
  TMInstanceDef_T** heads = nullptr;
  u32 numHeads = 0;
  f32 color[4] = {0, 0, 0, 0};
  u8 bBlend = 0;
};

// Loads entry of tk_sky.dat into the record and binds it as a model; false
// when the entry is missing or not a model.
bool SkyModelLoad(SkyModel_t* s, s32 entry);
// Binds a model image already in memory (the caller keeps it).
bool SkyModelBind(SkyModel_t* s, void* image, u32 size);
void SkyModelUnload(SkyModel_t* s);
// Clips the instances of a loaded model for a viewport and draws node 0.
void SkyModelClipAndDraw(SkyModel_t* s, const Mat_t* projection, const Mat_t* camera, u32 vpt);
void SkyModelBlend(SkyModel_t* s, f32 t);
