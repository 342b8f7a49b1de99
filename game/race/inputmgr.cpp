// Input manager: the five channels, their devices, players and layouts, and
// the per-frame scans.
#include <cstdio>
#include <cstring>

#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/racegroup.h"
#include "game/race/inputmgr_local.h"
#include "game/race/inputpad.h"
#include "game/race/quickcaution.h"
#include "game/race/racestate.h"
#include "platform/input.h"
#include "game/modes/allstar.h"
#include "game/render/celebration.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"

// One record per channel; the same index serves as the device number in the scans below.
InputInfo_t _InputInfo[kInputMgrChannels];
// Chooses between the two kinds of scan for the whole manager. The lock flag in a record is
// separate: it marks a channel that has a player.
u8 _bInputMgrLocked = 0;
// Worked out afresh by each locked device scan; while it is set, InputMgrInputScan reads no
// channel.
u8 _bInputMgrLockedDevRemoved = 0;
u8 _bInputMgrProcessInputs = 1;
// The port named in the missing-controller popup, or -1 when there is none.
s32 _bInputMgrDisconnectedController = -1;
char _sInputMgrDisconnectMessage[128];
u8 (*_InputMgrRaceGroupStarted)() = [] { return flowManager.IsGroupStarted(FG_RACE); };
void (*_InputMgrGetController)(u8, u8*, u8*) = GameManagerGetController;

namespace {
bool ValidChannel(s32 c) { return c >= 0 && c < kInputMgrChannels; }

constexpr int kRaceStageEndDemo = 47;

// A changed device: its remap table and layout, or off; then the interface hears of it.
void DeviceChanged(s32 p, bool endDemo) {
  // Judges by the record, so the connected flag and the type must already be up to date.
  if (InputMgrSupportedPad(u8(p))) {
    EventSetRemapCfg(u32(p));
    InputMgrRefreshModeSingle(p);
    // Switched on last, once the remap table and the layout are in place.
    ConSetChannelInfo(u32(p), CON_INFO_STATE, 1);
    // A new controller ends a running demo. The check for queued transitions keeps a second device
    // in the same scan from queueing the stage again.
    if (endDemo && _InputMgrRaceGroupStarted() && RSRaceTypeIsDemo() &&
        flowManager.GetNumQueuedTransitions() == 0)
      FGRaceQueueTransition(kRaceStageEndDemo);
  } else {
    ConSetChannelInfo(u32(p), CON_INFO_STATE, 0);
  }
  // Comes after the channel is set up or switched off, and for both cases.
  InputMgrControllerStateChanged(p);
}

// Compares and stores in one go, so a second call for the same change answers false. A word of
// 0x00020001 splits into type 2 and subtype 1.
bool TypeChanged(s32 p) {
  const u32 word = PerGetDeviceTypeT(u32(p));
  const u32 type = word >> 16;
  const u32 sub = word & 0xFFFF;
  if (type == _InputInfo[p].type && sub == _InputInfo[p].subtype) return false;
  _InputInfo[p].type = type;
  _InputInfo[p].subtype = sub;
  return true;
}

void _InputMgrDeviceScanAll() {
  PerCheckConnectAll();
  const s32 n = s32(PerGetNumDevices());
  // Bounded twice: by the devices the library reports and by the records there are.
  for (s32 p = 0; p < n && p < kInputMgrChannels; ++p) {
    // Must precede DeviceChanged, which reads the connected flag through InputMgrSupportedPad.
    InputMgrSetConnected(p, PerIsDeviceConnected(u32(p)));
    if (TypeChanged(p)) DeviceChanged(p, true);
    if (InputMgrIsDevConnected(p) && _InputInfo[p].type != PER_TYPE_UNSUPPORTED) PerPollSingleDevice(u32(p));
  }
}

void _InputMgrDeviceScanLocked() {
  // Cleared first, so the flag falls by itself once each locked device is back.
  _bInputMgrLockedDevRemoved = 0;
  PerCheckConnectAll();
  const s32 n = s32(PerGetNumDevices());
  for (s32 p = 0; p < n && p < kInputMgrChannels; ++p) {
    // While locked, devices without a player are passed over: plugging one in changes neither its
    // record nor its layout.
    if (!InputMgrIsDevLocked(p)) continue;
    InputMgrSetConnected(p, PerIsDeviceConnected(u32(p)));
    if (InputMgrIsDevConnected(p)) PerPollSingleDevice(u32(p));
    if (TypeChanged(p)) DeviceChanged(p, false);
    // Counts as removed not just when unplugged: a connected device of an unsupported type, or
    // with the link subtype, sets the flag too.
    if (!InputMgrSupportedPad(u8(p))) _bInputMgrLockedDevRemoved = 1;
  }
}

void ReadChannel(s32 c) {
  // A failed poll skips the channel for this frame, its rumble included.
  if (PerPollSingleDevice(u32(c)) != 0) return;
  ConUpdateChannel(u32(c));
  ConProcessChannel(u32(c));
  RumbleProcessSingle(c);
}

// Keeps the log to one line per popup, as the popup branch runs each frame while a controller is
// missing.
bool g_popupLogged = false;
}  // namespace

// ---- records and assignment -------------------------------------------------------------
void InputMgrInit() {
  for (InputInfo_t& r : _InputInfo) r = InputInfo_t{INPUT_NO_PLAYER, 0, 0, 0, 0};
  _bInputMgrLocked = 0;
  _bInputMgrLockedDevRemoved = 0;
  _bInputMgrProcessInputs = 1;
  _bInputMgrDisconnectedController = -1;
  _sInputMgrDisconnectMessage[0] = '\0';
  g_popupLogged = false;
  ControllerCheckReset();
  // Runs last, on cleared records. Their type and subtype are 0, so a device that reports anything
  // else counts as changed and gets its layout at once.
  InputMgrDeviceScan();
}

void InputMgrShutdown() {}

void InputMgrSetConnected(s32 c, u8 on) {
  if (!ValidChannel(c)) return;
  // Touches only its own bit, so the lock flag survives a change of connection.
  _InputInfo[c].flags = u8(on ? (_InputInfo[c].flags | INPUT_FLAG_CONNECTED) : (_InputInfo[c].flags & ~INPUT_FLAG_CONNECTED));
}
void InputMgrSetLocked(s32 c, u8 on) {
  if (!ValidChannel(c)) return;
  _InputInfo[c].flags = u8(on ? (_InputInfo[c].flags | INPUT_FLAG_LOCKED) : (_InputInfo[c].flags & ~INPUT_FLAG_LOCKED));
}
u8 InputMgrIsDevConnected(s32 c) { return ValidChannel(c) && (_InputInfo[c].flags & INPUT_FLAG_CONNECTED); }
u8 InputMgrIsDevLocked(s32 c) { return ValidChannel(c) && (_InputInfo[c].flags & INPUT_FLAG_LOCKED); }
void InputMgrSetDevType(s32 c, u32 type) {
  if (ValidChannel(c)) _InputInfo[c].type = type;
}
void InputMgrSetDevSubType(s32 c, u32 sub) {
  if (ValidChannel(c)) _InputInfo[c].subtype = sub;
}
u32 InputMgrGetDevType(s32 c) { return ValidChannel(c) ? _InputInfo[c].type : 0; }
u32 InputMgrGetDevSubType(s32 c) { return ValidChannel(c) ? _InputInfo[c].subtype : 0; }

// The parameter is a u8, so a channel of -1 arrives as 255 and is refused.
u8 InputMgrSupportedPad(u8 c) {
  if (!ValidChannel(c)) return 0;
  const InputInfo_t& r = _InputInfo[c];
  return (r.flags & INPUT_FLAG_CONNECTED) && r.type != PER_TYPE_NONE && r.type != PER_TYPE_UNSUPPORTED &&
         !(r.subtype & PER_SUBTYPE_LINK);
}

// Steps over the packet's header and its Per_MaxAxis axis bytes. The result points into the packet
// itself, not into a copy.
const u8* PerGetLatestData(u32 channel) {
  const PerData_t* p = PerGetDevicePacket(channel);
  return p ? reinterpret_cast<const u8*>(p) + PER_DATA_HEADER + Per_MaxAxis : nullptr;
}

// Takes the player's channel through lock, configuration, layout and rumble. The configuration has
// to be set before the refresh, which picks up the race pointer it changes. Other channels are not
// searched for the same player; InputMgrSetPlayersToController avoids doubles by clearing all of
// them first.
void InputMgrAssignController(s32 c, s32 player) {
  if (!ValidChannel(c)) return;
  _InputInfo[c].player = player;
  InputMgrSetLocked(c, 1);
  u8 config = 0;
  const u8 vibration = InputMgrGetVibrationSetting(c, &config);
  EventUpdateControllerConfig(u32(c), config);
  InputMgrRefreshModeSingle(c);
  RumbleEnableByChannel(c, vibration);
}

// Rumble and wheel forces start off and only a stored setting turns them
// on, so a channel without one has neither.
u8 InputMgrGetVibrationSetting(s32 c, u8* config) {
  // Also the answer for a channel out of range: configuration 0 and vibration off.
  u8 cfg = 0, vibration = 0;
  if (ValidChannel(c)) _InputMgrGetController(u8(c), &cfg, &vibration);
  if (config) *config = cfg;
  return vibration;
}

void InputMgrUnAssignController(s32 c) {
  if (!ValidChannel(c)) return;
  _InputInfo[c].player = INPUT_NO_PLAYER;
  InputMgrSetLocked(c, 0);
}

void InputMgrUnAssignAll() {
  for (s32 c = 0; c < s32(PerGetNumDevices()) && c < kInputMgrChannels; ++c) InputMgrUnAssignController(c);
}

// The position in the list becomes the player: with {2, 0}, channel 2 gets player 0 and channel 0
// gets player 1. A null list only unassigns. An invalid channel is skipped, and its player is left
// without one.
void InputMgrSetPlayersToController(s32 players, const s32* controllers) {
  InputMgrUnAssignAll();
  for (s32 i = 0; i < players && controllers; ++i) InputMgrAssignController(controllers[i], i);
}

// The lowest channel wins. Asked for INPUT_NO_PLAYER, it finds the first channel without a player.
s32 InputMgrGetChannelFromPlayer(s32 player) {
  for (s32 c = 0; c < kInputMgrChannels; ++c)
    if (_InputInfo[c].player == player) return c;
  return INPUT_NO_CHANNEL;
}

s8 InputMgrGetPlayerID(s32 c) { return ValidChannel(c) ? s8(_InputInfo[c].player) : s8(INPUT_NO_PLAYER); }
s32 InputMgrGetPlayerFromChannel(s32 channel) { return InputMgrGetPlayerID(channel); }

void InputMgrLockDevices() { _bInputMgrLocked = 1; }
void InputMgrUnLockDevices() {
  _bInputMgrLocked = 0;
  // Keeps an old removal from blocking input when the devices are locked again before the next
  // device scan.
  _bInputMgrLockedDevRemoved = 0;
}
u8 InputMgrAreDevicesLocked() { return _bInputMgrLocked; }

// ---- modes ----------------------------------------------------------------------------
void InputMgrRefreshModeSingle(s32 c) {
  if (!ValidChannel(c)) return;
  const bool wheel = _InputInfo[c].type == PER_TYPE_WHEEL;
  ConElement_t* gui = wheel ? EventLGWheelContextGui : EventJoyContextGui;
  ConElement_t* intro = wheel ? EventLGWheelContextIntro : EventJoyContextIntro;
  ConElement_t* race = wheel ? EventLGWheelContextRace[c] : EventJoyContextRace[c];
  // The interface layout and handler are the default; a case below that just breaks keeps them.
  ConElement_t* context = gui;
  ConMsgFunc func = VuiAddUserInput;
  if (!_InputMgrRaceGroupStarted()) {
    // the interface
  } else if (RSRaceTypeIsDemo()) {
    context = wheel ? EventLGWheelContextDemo : EventJoyContextDemo;
    func = InputHandlerDemo;
  } else {
    switch (RSGetRaceStage()) {
      case 2: case 3: case 4: case 9: case 10: case 11: case 14: case 19:
        // During the race weekend screens or a pit stop this channel keeps the interface layout
        // even in a driving stage.
        if (VuiIsRaceWeekend() || _InputInfo[c].pitting) break;
        context = race;
        func = InputHandlerRace;
        break;
      case 5: case 6: case 8:
        context = intro;
        func = QCCinematicStageInputHandler;
        break;
      case 12:
        context = wheel ? EventLGWheelContextWreckReplay : EventJoyContextWreckReplay;
        func = InputHandlerWreckReplay;
        break;
      case 13:
        // Keeps the driving layout with another handler, so the keyboard test at the end still
        // counts this stage as driving.
        context = race;
        func = InputHandlerPostRace;
        break;
      case 15:
        context = intro;
        func = VictoryLaneInputHandler;
        break;
      case 20:
        context = intro;
        func = AllStarTorvalePaceInputHandler;
        break;
      case 21:
        context = intro;
        func = InputHandlerDoNothing;
        break;
      case -1: case 7: case 16: case 18: case 22: break;
      // Returns before the calls below, so the handler and the keyboard mode stay as well.
      default: return;  // the layout stays as it is
    }
  }
  // Layout and handler are set as a pair, since the handler has to know the message numbers its
  // layout sends.
  ConSetChannelInfo(u32(c), CON_INFO_CONTEXT, reinterpret_cast<uintptr_t>(context));
  ConSetChannelInfo(u32(c), CON_INFO_MSGFUNC, reinterpret_cast<uintptr_t>(func));
  // A keyboard standing in for the pad steers with its arrows only while the player drives.
  PlatInputSetKeyboardDriving(c, context == race);
}

void InputMgrRefreshModes() {
  for (s32 c = 0; c < kInputMgrChannels; ++c)
    if (InputMgrSupportedPad(u8(c))) InputMgrRefreshModeSingle(c);
}

void InputMgrStartPitting(s32 c) {
  if (!ValidChannel(c)) return;
  // Set before the refresh, which reads it to choose the interface layout. Other channels keep
  // theirs.
  _InputInfo[c].pitting = 1;
  InputMgrRefreshModeSingle(c);
}
void InputMgrEndPitting(s32 c) {
  if (!ValidChannel(c)) return;
  _InputInfo[c].pitting = 0;
  InputMgrRefreshModeSingle(c);
}

// Off stops only InputMgrInputScan; InputMgrDeviceScan goes on tracking connections.
void InputMgrProcessInputs(u8 on) { _bInputMgrProcessInputs = on; }

// ---- per frame ----------------------------------------------------------------------------
void InputMgrDeviceScan() {
  if (_bInputMgrLocked) _InputMgrDeviceScanLocked();
  else _InputMgrDeviceScanAll();
}

// Unlocked, it reads each supported channel; locked, only those with a player. With a locked
// device gone it reads none, not even the players still connected, and shows the popup instead.
void InputMgrInputScan() {
  if (!_bInputMgrProcessInputs) return;
  if (!_bInputMgrLocked) {
    for (s32 c = 0; c < kInputMgrChannels; ++c)
      if (InputMgrSupportedPad(u8(c))) ReadChannel(c);
    return;
  }
  if (!_bInputMgrLockedDevRemoved) {
    for (s32 c = 0; c < kInputMgrChannels; ++c) {
      if (!InputMgrIsDevLocked(c) || !InputMgrSupportedPad(u8(c))) continue;
      const s8 player = InputMgrGetPlayerID(c);
      // Both centring calls come before ReadChannel, so this frame's input is handled after them.
      InputCenterWheel(player);
      InputCenterPower(player);
      ReadChannel(c);
    }
    // Once per frame, after all channels have been read.
    LLINPUTMGR_UpdateForceFeedback(GameGetNumPlayersLocal());
    return;
  }
  s32 port = -1;
  if (!ControllerCheck_Missing(&port)) return;
  _bInputMgrDisconnectedController = port;
  ControllerCheck_GetText(port, _sInputMgrDisconnectMessage, sizeof _sInputMgrDisconnectMessage);
  if (!g_popupLogged) {
    GSLog("input: popup \"%s\"", _sInputMgrDisconnectMessage);
    g_popupLogged = true;
  }
  // Tried again each frame, so a popup held back by a transition appears once that is over.
  if (VuiIsStarted() && TransitionGetState() == 0)
    IvoxCallFunction("/_global/ShowControllerPopup", nullptr, nullptr, 1, _sInputMgrDisconnectMessage);
}

void InputMgrControllerStateChanged(s32 port) {
  s32 missing = -1;
  // The popup goes only when no controller is missing any more; with two gone, the return of one
  // leaves it up.
  if (!ControllerCheck_Missing(&missing)) {
    if (VuiIsStarted())
      IvoxCallFunction("/_global/HideControllerPopup", nullptr, nullptr, 1,
                       flowManager.GetActiveStage(FG_INTERFACE) == 12 ? "0" : "1");
    if (_bInputMgrDisconnectedController != -1 || g_popupLogged) GSLog("input: popup hidden");
    g_popupLogged = false;
    _bInputMgrDisconnectedController = -1;
  }
  if (VuiIsStarted()) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(port));
    // Wider than InputMgrSupportedPad: a connected device of an unsupported type is still reported
    // as connected.
    const bool connected = InputMgrIsDevConnected(port) && PerGetDeviceTypeT(u32(port)) != 0;
    IvoxCallFunction(connected ? "_global.Game.ControllerConnected" : "_global.Game.ControllerDisconnected", nullptr,
                     nullptr, 1, text);
  }
}

s32 InputMgrGetDisconnectedController() { return _bInputMgrDisconnectedController; }
// The text is not cleared when the popup goes, so check InputMgrGetDisconnectedController for -1
// first.
const char* InputMgrGetDisconnectMessage() { return _sInputMgrDisconnectMessage; }
