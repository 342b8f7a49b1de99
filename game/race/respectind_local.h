// Respect indicators: the markers' records and placement rules, and what they
// need of the viewports, the HUD and the renderer.
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"
#include "game/race/gauges.h"

struct Car_t;

struct RespectIndT {
  Vec4_t colour;    // the car's primary colour, alpha = fade
  Vec2_t position;  // screen, -1..1, y up
  s32 carIndex;
  u16 rating;
  u16 draftPartner;  // bit 0: the player's active draft partner
};
struct RespectIndPlayerT {
  s32 count;
  RespectIndT markers[4];
};
extern RespectIndPlayerT* _RespectInd_pInfo;  // 4 local players; null while stopped

enum RespectIndBatchE : s32 { RESPECTIND_BATCH_TILE = 0, RESPECTIND_BATCH_BADGE = 1, RESPECTIND_BATCH_HIGHLIGHT = 2 };

// Fade and size of a marker d feet ahead.
f32 _RespectIndCalcAlpha(f32 feet);
f32 _RespectIndCalcScale(f32 feet);
// Clip-space point to screen: false behind the camera or outside the band
// markers may use.
bool _RespectIndClipToScreen(const Vec4_t& clip, Vec2_t* out);
// Moves a full-screen position into the player's part of a split screen.
void _RespectIndAdjustPosition(s32 player, s32 localPlayers, Vec2_t* pos);
// The badge colour of a marker: false for none.
bool _RespectIndBadgeColour(const RespectIndT& m, bool otherHuman, Vec4_t* out);
// Walks the cars ahead of player p's car and makes its markers.
void _RespectIndUpdateFront(s32 p);
// Draws every player's markers (lift, badge lift, vertical scale).
void _RespectIndRender(f32 lift, f32 badgeLift, f32 yScale);

// ---- services of viewports, HUD, car objects and the renderer --------------
s32 VptManagerGetNumVpts();
s32 VptManagerGetRearMirrorIdx();
f32 VptManagerGetAspectRatioInv(s32 player);
u8 CarObjGetVisibility(const Car_t* car);
// The world point in the clip space of player p's default viewport camera
// (the projection-times-view matrix the race frame saved for that viewport),
// 2.5 ft along the camera's up axis above the point; false when the player
// has no such viewport.
bool RespectIndCameraClipPoint(s32 player, const Vec4_t* world, Vec4_t* clip);
// The low-level quad renderer: textures of the batches (0..2) and of each
// racer's number (100 + car index), loaded from the in-race number library;
// one quad (centre and half-extents in screen units, -1..1 with y up, mapped
// onto the frame driver's screen in pixels; colour bytes) with the depth
// test less-or-equal and depth writes off.
void LLRespectIndInit();
void LLRespectIndShutdown();
void LLRespectIndDrawQuad(s32 texture, const u8 rgba[4], f32 x, f32 y, f32 w, f32 h);
// Tests and pictures: the textures given directly (null entries draw
// nothing), and every quad reported in pixels (centre and half-extents, y
// down) before it is drawn.
struct TMTexLib_t;
void LLRespectIndBindTextures(TMTexLib_t* const batches[3], TMTexLib_t* const numbers[44]);
using LLRespectIndQuadLogT = void (*)(s32 texture, const u8 rgba[4], f32 x, f32 y, f32 w, f32 h);
void LLRespectIndSetQuadLog(LLRespectIndQuadLogT log);
