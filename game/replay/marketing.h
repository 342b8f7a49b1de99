// Marketing capture mode: the single reel loops (replay kind 1) while the
// operator picks the car to look at, flies the free capture camera or
// orbits, steps through the track cameras, winds the reel back and forth,
// hides a car, swaps two cars' looks and reads the camera's position.
//
// The capture screen is not built: the script word "capture" stands for
// its messages (MarketingRegisterScript).
#pragma once
#include "platform/types.h"

struct CamMain_t;

enum FloatingCamModeE : s32 { MARKETING_FIXED_CAM = 0, MARKETING_FLOATING_CAM = 1 };

inline constexpr u32 TICKS_TO_INCREMENT = 9;
inline constexpr u32 NUM_FRAMES_TO_DECREMENT = 20;

// ---- capture state --------------------------------------------------------------------------------
extern s32 _Hlr_CarToLookAt;
extern s32 _Hlr_SwapSourceCar;
extern FloatingCamModeE _Marketing_FloatingCamMode;
extern u8 _Marketing_LockedToCars;
extern u8 _Marketing_CamPosEnabled;
extern f32 _Marketing_fFineTuneMult;

// ---- operations of the capture screen --------------------------------------------------------------
s32 MarketingReplayInit();
s32 HlrMarketingReplayUpdate();
void _Marketing_FormatFrontEndText(const char* word);
void Marketing_SetFloatingCameraMode(s32 mode);
void Marketing_MatrixCam();
void Marketing_SwitchCar(s32 direction);
void Marketing_LockToCars();
void Marketing_RestartAction();
void Marketing_ToggleSelectedCarVisibility();
void Marketing_ClearEffects();
void Marketing_FastForwardAction();
void Marketing_RewindAction();
void Marketing_SwitchToPrevTrackCam();
void Marketing_SwitchToNextTrackCam();
void Marketing_SwapCar();
void Marketing_GetSwapCarSourceInfo(s32 direction);
void Marketing_GetCamPos(u8 enable);
void Marketing_CamFineTune(u8 fine);
void Marketing_Snapshot();
void Marketing_SetCamPos();
void HlrFastForward();
void HlrRewind();
void InputHandlerChaseToMatrix(CamMain_t* cam);
void InputHandlerMatrixToChase(CamMain_t* cam);

// ---- what the free capture camera reads and writes --------------------------------------------------
// The camera movement multiplier (scales the free camera's move and turn steps).
f32 Marketing_GetFineTuneMult();
// Entry 0's camera text, then the screen's texts refreshed.
void _Marketing_SetCameraText(const char* text);

// ---- screen texts (bounded; a name's fields are read within their size) -------------------------------
// "Target: #%s,  %c. %s" for a car; "" without one.
void Marketing_FormatTargetText(s32 carIndex, char* out, u32 size);
// "#%s, %c. %s" for a car.
void Marketing_FormatCarInfo(s32 carIndex, char* out, u32 size);
// The last interface function called and its arguments, "path|arg|arg..." (tests).
const char* Marketing_LastInterfaceCall();

// Back to the start-of-program capture state.
void MarketingReset();

// ---- script device --------------------------------------------------------------------------------
// Registers the script word "capture": one operation of the capture screen
// by name, with its values (acted on in the marketing replay's frames).
void MarketingRegisterScript();
void MarketingScriptReset();
// Acts on the capture words said since the last frame (main thread).
void MarketingScriptProcess();
