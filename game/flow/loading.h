// Loading screens: while the flow starts the modules of a loading stage the
// main thread blocks in loads; the screen fades a picture in, then hands
// drawing to a retrace callback that redraws the last frame with a progress
// bar on top until the load ends. The same callback fades the screen out to
// a colour at the end of a race. Pictures come from "loaddata.dat".
//
// Drawing has one owner at a time: the main thread until retrace drawing
// begins, the retrace callback (under the interrupt lock) until it ends.
#pragma once
#include "Source/Common/tmrender/tmrender.h"
#include "game/flow/gamemanager.h"
#include "platform/types.h"

struct ResFileT;

enum LoadingStateEnumT : s32 {
  LOADING_COLDBOOT = 1,
  LOADING_INGAME = 2,
  LOADING_DEMO = 3,
  LOADING_FRONTEND = 4,
};

// A texture-library record and the first image's texture and palette.
struct LLTextureT {
  TMTexLib_t TexLib;
  TMTexture_t* pTexture;
  TMClut_t* pClut;
  u32 ResIndex;
  void* pData;  // the loaded resource, freed at unload
};

// A screen quad: corners top-left, top-right, bottom-left, bottom-right.
struct LoadingPoly_t {
  s32 positions[8];
  f32 texCoords[8];
  u8 colour[4];
  LLTextureT texture;
  u8 hasTexture;
};

// Bar and fade state, for tests and the music player.
struct LoadingBarStateT {
  s32 iLeftX, iRightX, iBarStep, iBarFraction, iSegmentBegin, iSegmentEnd;
  u8 bFinishUp, bRenderLoadingBar;
};
inline constexpr s32 LOADING_FULL = 0x20000;
inline constexpr s32 LOADING_FADE_FULL = 2550000;

// Retrace callback steps: one bar step and one fade step.
void LoadingUpdateLoadingBar();
void LoadingUpdateFade();
// Sets the bar up as LoadingBeginLoad does for a bar step, and the
// finish-up flag as LoadingEndLoad does (tests).
void LoadingSetUpBar(s32 step);
void LoadingSetFinishUp(u8 on);
const LoadingBarStateT& LoadingGetBarState();
s32 LoadingGetFadeCounter();
// The picture the last LoadingBeginLoad showed (resource index), -1 for none.
s32 LoadingGetShownImage();
// Forgets that the controller tip was shown (a new start-up).
void LoadingResetTips();
// Retraces LoadingEndLoad and LoadingEndFadeOut wait at most for the
// callback to finish before they give up and say so.
inline constexpr u32 LOADING_WAIT_RETRACES = 600;

// ---- console layer -------------------------------------------------------------------
void LLLoadingInit(ResFileT* pFile);
void LLLoadingShutdown();
u32 LLLoadingLoadTexture(LLTextureT* pOut, ResFileT* pFile, u32 index);
void LLLoadingUnloadTexture(ResFileT* pFile, LLTextureT* pTexture);
void LLLoadingRenderBegin();
void LLLoadingRenderPoly(const LoadingPoly_t* pPoly);
void LLLoadingRenderEnd();
void LLLoadingBeginLoadingBar(LoadingPoly_t* pPoly);
void LLLoadingEndLoadingBar();
void LLLoadingBeginFade(LoadingPoly_t* pPoly);
void LLLoadingEndFade();
// True while the retrace callback owns drawing.
u8 LLLoadingCallbackDraws();
// Retraces the callback has drawn since start-up.
u32 LLLoadingCallbackFrames();
