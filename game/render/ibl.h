// The driving-line assist: the ribbon of vertex pairs built once per race
// along the fast line, each local player's enable flag and colour state, and
// which stretch of the ribbon a frame draws in which colour. The ribbon
// renderer (`LLIBLRender`) does the drawing.
#pragma once
#include "game/render/iblrender.h"
#include "platform/types.h"

using IBLVertexPairT = IBLPair_t;

// Per local player: smoothed colour value (-1 green .. 1 red), place on the
// fast line (t, segment) and the enabled flag. Segments are kept wide: a
// fast line may have more than 255.
struct IBLPlayerDataT {
  f32 fColor;
  f32 fT;
  u32 uSeg;
  u8 bEnabled;
};

// Pairs per fast-line segment, ribbon half-width (ft) and lift above the
// surface (ft).
inline constexpr u32 kIBLPairsPerSeg = 10;
inline constexpr f32 kIBLHalfWidth = 1.5f;
inline constexpr f32 kIBLLift = 0.4f;

// Clears the enabled flags and builds the ribbon from the loaded track's
// fast line (none without one).
void IBLInit();
void IBLShutdown();
void IBLSetEnable(s32 player, u8 on);
// As IBLSetEnable, but turning on keeps the colour's smoothing and computes
// the colour once.
void IBLSetEnableInGame(s32 player, u8 on);
void IBLRefreshShowStatusBasedOnDB();
// The driving line of the current viewport (race frame, per viewport).
void IBLRender();
void IBLGetData(u32* count, const IBLVertexPairT** pairs);
// The player's ribbon colour, RGBA8; steps the smoothing once.
void IBLCalcColor(s32 player, u8 rgba[4]);

// ---- pieces, for the race frame's tests --------------------------------------------
// The stretch of segments to draw for a player: first, and end one past the
// last (both wrapped to the lap); the player's place is refreshed.
void _IBLCalcDrawRange(u32* first, u32* end, s32 player);
// The stretch for a place on a line of n segments and length (ft).
void IBLDrawRangeFor(u32 seg, u32 n, f32 lengthFt, u32* first, u32* end);
// Hands the stretch of segments first to end of a ribbon of segs segments
// to the ribbon renderer; first equal to end is the whole lap, drawn as a
// closed ring.
void _IBLRenderStretch(s32 player, u32 first, u32 end, u32 segs);
// The look-ahead point for a place and a speed (ft/s): 0.85 s ahead along
// the fast line, wrapping past its last segment.
void IBLLookAhead(u32 seg, f32 t, f32 speed, u32* aheadSeg, f32* aheadT);
// A colour value from a speed (ft/s) against the recorded speed (mph).
f32 _IBLRampColorFor(f32 speed, f32 recordedMph);
// Smooths value into the player's stored state and gives the colour.
void _IBLConvertColor(s32 player, f32 value, u8 rgba[4]);
IBLPlayerDataT* IBLGetPlayerData(s32 player);
