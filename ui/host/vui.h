// UI host layer: the UI in its three modes, asset libraries and preload groups.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"
#include "game/race/gauges.h"
#include "ui/host/fenralibtype.h"
struct VuiGroupT {
  u16 id;
  const char* pFile;
};

// The interface's modes: each has its own limits.
enum VuiModeE : s32 { VUI_MODE_BOOT = 0, VUI_MODE_FRONTEND = 1, VUI_MODE_INGAME = 2 };

// Creates the UI layer in a mode (0 boot, 1 front end, 2 in game).
void VuiStart(s32 mode);
// Destroys the UI layer objects.
void VuiStop(s32 mode);
// Loads a UI movie into a level.
void VuiLoad(const char* pMovie, const char* pLevel);
// Unloads the movie of a level.
void VuiUnload(const char* pLevel);
// Releases every preloaded group.
void VuiReleasePreloads();
// Declares one asset library.
void VuiSetLibrary(u16 id, const char* pFile, FenraLibraryTypeE type);
// Declares the UI video library.
void VuiSetFMVLibrary(u16 id, const char* pFile, u8 alphaMap, u8 sound);
// Preloads a UI asset group.
void VuiPreloadGroup(u16 group);
// Opens the group's resource file and closes it at once.
void VuiFakePreloadGroup(const VuiGroupT* pGroup);
// Takes a reference to one library item.
void VuiLoadLibraryItem(u16 library, s32 item);
// Releases a reference to one library item.
void VuiUnloadLibraryItem(u16 library, s32 item);
// The texture library of a loaded item, for game-side drawing; null while
// it is not loaded.
struct TMTexLib_t;
TMTexLib_t* VuiGetLibraryItem(u16 library, s32 item);
// Fills the screen-transition table.
void TransitionInit();
// Clears the black-flag information shown by the UI.
void MsgBlackFlagResetInfo();
// The prologue's destination (0 none, 1 story mode).
u8 MsgPrologueGetDestination();
// The prologue's starting place set by a UI script.
s32 MsgPrologueGetStartedFrom();
// True while the interface flow group is at its race-weekend stage (10) or
// its in-game loading stage (8).
u8 VuiIsRaceWeekend();
// The same answer for a given interface stage.
u8 VuiIsRaceWeekendStage(s32 stage);
// Script calls of the race weekend and the pause: the online race start,
// qualifying start and quit (each also suspends the surface rumble), the
// pause screen's forced unload and an online message.
void VuiUnloadRaceWeekendProceedToRace();
void VuiUnloadRaceWeekendProceedToQualify();
void VuiUnloadRaceWeekendProceedToQuit();
void VuiForceUnloadPause();
void VuiDisplayOnlineMessage(const char* text);
// The UI viewport (null while stopped), and the stage the interface object
// describes: 854 x 480 units, widescreen as the display is.
void* VuiGetViewport();
f32 VuiGetStageWidth();
f32 VuiGetStageHeight();
u8 VuiIsWidescreen();
// Shuts the global video library down (the front end's stop).
void VuiClearFMVLibrary();
// The mode the running UI was started in; -1 while stopped.
s32 VuiStartedMode();
// A `vui expect` line failed: the run stops and exits with 2.
u8 VuiScriptFailed();
// The frame's end for the `vui` device: checks that no interface pass took
// in this frame are answered now.
void VuiScriptFrame();
// The movie a level shows ("" when it is empty or still loading).
std::string VuiLevelMovie(s32 level);
// Whether the runtime's updates play movies: the levels tick on the clock
// of the first level, so an emptied first level (a load of a movie the
// project lacks) holds every movie still.
u8 VuiMoviesPlay();
// The UI's asset libraries: the global one of an index, and its frame.
struct UIGLibraryInfo_t;
UIGLibraryInfo_t* UIGLibraryGetGlobal(s32 index);
void UIGLibraryProcess(UIGLibraryInfo_t* library);
// True while the user-interface runtime runs.
u8 VuiIsStarted();
// Where the prologue's end leads (1 back to the story mode).
void MsgPrologueSetDestination(u8 destination);
// The game's completion as a percentage.
u32 MsgGameStatusGetGameProgress();
struct Car_t;
// The interface's input: the message function of channels in an interface
// layout, and the channel it alone listens to (-1 every channel).
void VuiAddUserInput(u32 channel, u32 message, f32 value);
void VuiSetExclusiveChannel(s32 channel);
// The exclusive channel; 6 when every channel reaches the interface.
u32 VuiGetExclusiveChannel();
// Lets every channel reach the interface again (6).
void VuiClearExclusiveChannel();
// The runtime's input code for a command code; 503 for one it ignores.
u32 VuiRemapEventMsgToIvoxInput(u32 code);
// The exclusive-channel and auto-repeat filter for one event (1: passes);
// a passing or refused event updates the channel's repeat entry.
u8 VuiAllowInput(u32 channel, u32 code, f32 value);
// What decides whether Start goes to the race instead of the interface.
struct VuiPauseStateT {
  u8 raceStarted;      // the race flow group runs
  u8 interfacePaused;  // the interface group is at its pause stage
  u8 demo, replay, raceWeekend;
  u8 pitPopupPending;  // pit-now or pit-options popup due, or a pit under way, for player 0 or 1
};
// 1 when the event is Start (code 0, value exactly 1.0) and the race is to
// pause: a race that is neither demo, replay nor race weekend, not already
// paused, with a pit popup pending for player 0 or 1.
u8 VuiStartPausesRace(u32 code, f32 value, const VuiPauseStateT& state);
// The game's current state for that decision.
VuiPauseStateT VuiPauseState();
// The colour picker's quicker repeat (on) or the usual one (off).
void VuiColorPickerInputTimers(u8 on);
// The screen transition's state; 0 when none is under way.
s32 TransitionGetState();
// True while a running transition covers the screen.
u8 TransitionIsScreenCovered();
// Draws the running screen transition.
void TransitionDraw();
// Starts a screen transition (1 fade, 2 wipe left to right); refused while
// one runs.
s32 TransitionBegin(s32 type);
// Forgets the auto-repeat state of every channel and message.
void VuiResetAllTimedInputs();
// Registers the `vui` script device: load NAME LEVEL, unload LEVEL, input
// CODE pressed|released and expect LEVEL MOVIE (carried out at the next UI
// pass; an expect whose level does not show the movie stops the run).
void VuiRegisterScript();
// Where the layer logs script lines and load problems; null: stderr only.
void VuiSetLogFunc(void (*log)(const char* line));
// The movie loads ("VuiLoad", "MOVIE LEVEL"), group preloads
// ("VuiPreloadGroup", "N") and library item references ("VuiLoadLibraryItem"
// and "VuiUnloadLibraryItem", "LIBRARY ITEM") asked for since the last
// VuiStart or VuiClearRecentRequests, for tests.
void VuiClearRecentRequests();
std::vector<std::pair<std::string, std::string>> VuiRecentRequests();
