// The game's event vector: remap tables for pad and wheel, the per-channel
// update, and the control layouts of the race, the interface, the replays,
// the demo and the cut-scenes.
#include <cstdio>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "game/race/input.h"

namespace {
// An entry: message <- slot, flags, dead zone (scale 1.0).
constexpr ConElement_t E(u32 msg, u16 slot, u16 flags, f32 dead = 0.0f) { return {msg, flags, slot, dead, 1.0f, 0.0f}; }
// Written in the struct's own order, flags before slot, unlike the arguments of E. ButtonOf stops
// at the first of these, so a race block needs at least one; the others pad the block to its fixed
// length.
constexpr ConElement_t kEnd = {0, CON_END, 0, 0.0f, 1.0f, 0.0f};

// One packet buffer shared by all channels and refilled by EventUpdateContext, so its content
// belongs to the channel updated last. Null before EventInit, after EventShutdown and when the
// allocation failed.
PerData_t* _EventPeriphTemp = nullptr;
// The last accepted configuration of each channel, changed together with the two race layout
// pointers in EventUpdateControllerConfig.
EventCtrlCfgT _Event_aConfigs[EVENT_NUM_CHANNELS];

struct ButtonPair {
  u32 slot;
  u32 button;
};
// Slots without a button number, such as the directions (1 to 4), slot 11 and the analog ones, are
// left out and make ButtonOf answer -1. The pair of 0xFFFFFFFF ends the list.
constexpr ButtonPair aEventControllerButtons[] = {{0, 0}, {5, 4}, {6, 3}, {7, 2}, {8, 5}, {9, 6}, {10, 7}, {0xFFFFFFFFu, 0xFFFFFFFFu}};

// Finds the message's first entry in the configuration's block, then turns its slot into a button
// number. In the pad table, message 48 of configuration 0 sits on slot 5 and gives 4; message 47
// sits on slot 1, which has no button, and gives -1.
s32 ButtonOf(const ConElement_t* table, u32 message, u32 config) {
  if (config >= EVENT_NUM_CONFIGS) return -1;
  const ConElement_t* e = table + EVENT_CONFIG_ENTRIES * config;
  // Only the end mark stops this walk. A block filled to its last entry would let it run on into
  // the next configuration.
  for (; e->Flags != CON_END; ++e) {
    if (e->MsgNum != message) continue;
    for (const ButtonPair* b = aEventControllerButtons; b->slot != 0xFFFFFFFFu; ++b)
      if (b->slot == e->RCmnd) return s32(b->button);
    // The first entry of a message decides even when its slot has no button; a second entry
    // further down is not tried.
    return -1;
  }
  return -1;
}
}  // namespace

// ---- remap tables ----------------------------------------------------------------------
const RemapEntryT EventJoyRemapTable[EVENT_NUM_SLOTS * 4] = {
    0x800C, 0, 0, 0,                    // 0 Start
    0x8003, 0, 0, 0,                    // 1 up
    0x8002, 0, 0, 0,                    // 2 down
    0x8000, 0, 0, 0,                    // 3 left
    0x8001, 0, 0, 0,                    // 4 right
    0x800B, 0, 0, 0,                    // 5 Y
    0x8008, 0, 0, 0,                    // 6 A
    0x8009, 0, 0, 0,                    // 7 B
    0x800A, 0, 0, 0,                    // 8 X
    0x8006, 0x8104, 0, 0,               // 9 L and not Z
    0x8005, 0x8104, 0, 0,               // 10 R and not Z
    0x8004, 0, 0, 0,                    // 11 Z
    0xA006, 0, 0, 0,                    // 12 analog A
    0xA007, 0, 0, 0,                    // 13 analog B
    0xA004, 0, 0, 0,                    // 14 L trigger
    0xA005, 0, 0, 0,                    // 15 R trigger
    0xC000, 0, 0, 0,                    // 16 main stick x
    0xC201, 0, 0, 0,                    // 17 main stick y, up positive
    0xC002, 0, 0, 0,                    // 18 second stick x
    0xC203, 0, 0, 0,                    // 19 second stick y, up positive
    0xC000, 0, 0, 0,                    // 20 main stick x
    0xC003, 0, 0, 0,                    // 21 second stick y, down positive
    0x8006, 0x8005, 0x8004, 0,          // 22 L and R and Z
    0xA004, 0xA005, 0, 0,               // 23 L trigger x R trigger
    0x8008, 0x8009, 0xA004, 0xA005,     // 24
    0x8006, 0x8005, 0x8003, 0,          // 25 L and R and up
    0x800B, 0xA005, 0, 0,               // 26 Y x R trigger
    0x8006, 0x8004, 0, 0,               // 27 L and Z
    0x8005, 0x8004, 0, 0,               // 28 R and Z
    0x800A, 0x8006, 0, 0,               // 29 X and L
    0x800A, 0x8005, 0, 0,               // 30 X and R
    0x800A, 0x8000, 0, 0,               // 31 X and left
    0x800A, 0x8001, 0, 0,               // 32 X and right
    0x800A, 0x8009, 0, 0,               // 33 X and B
    0x8000, 0x800A, 0, 0,               // 34 left and X
    0xC203, 0x800A, 0, 0,               // 35 second stick up x X
    0xC203, 0x800B, 0, 0,               // 36 second stick up x Y
    0, 0, 0, 0,                         // 37
    0, 0, 0, 0,                         // 38
    0, 0, 0, 0,                         // 39
    0, 0, 0, 0,                         // 40
    0x8006, 0x8005, 0x800C, 0,          // 41 L and R and Start
    0x800B, 0x8004, 0, 0,               // 42 Y and Z
};

// Four words per slot, as in the pad table. Slots 0 to 11 keep the same meaning on both devices,
// so layouts can share them. The stick and trigger slots are empty here, and the pedals and the
// wheel get slots 37 to 40, which are empty on the pad.
const RemapEntryT EventLGWheelRemapTable[EVENT_NUM_SLOTS * 4] = {
    0x800B, 0, 0, 0,  // 0 Start
    0x8000, 0, 0, 0,  // 1 up
    0x8001, 0, 0, 0,  // 2 down
    0x8002, 0, 0, 0,  // 3 left
    0x8003, 0, 0, 0,  // 4 right
    0x8007, 0, 0, 0,  // 5 Y
    0x8004, 0, 0, 0,  // 6 A
    0x8005, 0, 0, 0,  // 7 B
    0x8006, 0, 0, 0,  // 8 X
    0x800A, 0, 0, 0,  // 9 L
    0x8009, 0, 0, 0,  // 10 R
    0x8008, 0, 0, 0,  // 11 Z
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 12..15
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 16..19
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 20..23
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 24..27
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 28..31
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 32..35
    0, 0, 0, 0,       // 36
    0xC002, 0, 0, 0,  // 37 accelerator pedal
    0xC003, 0, 0, 0,  // 38 brake pedal
    0xC001, 0, 0, 0,  // 39 combined pedal axis
    0xC000, 0, 0, 0,  // 40 wheel
    0, 0, 0, 0,       // 41
    0, 0, 0, 0,       // 42
};

// ---- control layouts --------------------------------------------------------------------
ConElement_t EventJoyContextRaceConfigs[EVENT_NUM_CONFIGS * EVENT_CONFIG_ENTRIES] = {
    // 0
    E(47, 1, 0x0B), E(47, 2, 0x0B), E(50, 3, 0x0B), E(50, 4, 0x0B), E(58, 20, 0x02, 0.3f), E(56, 15, 0x02, 0.3f),
    E(57, 14, 0x02, 0.3f), E(55, 8, 0x03), E(48, 5, 0x0B), E(61, 19, 0x0E, 0.3f), E(46, 0, 0x0B), E(74, 9, 0x0B),
    E(75, 6, 0x0B), E(76, 7, 0x0B), kEnd, kEnd, kEnd, kEnd, kEnd,
    // 1
    E(47, 1, 0x0B), E(47, 2, 0x0B), E(50, 3, 0x0B), E(50, 4, 0x0B), E(58, 20, 0x02, 0.3f), E(53, 5, 0x09),
    E(51, 8, 0x09), E(48, 19, 0x0B), E(55, 11, 0x03), E(57, 7, 0x02), E(56, 6, 0x02), E(46, 0, 0x0B), E(74, 7, 0x0B),
    E(75, 10, 0x0B), E(76, 9, 0x0B), kEnd, kEnd, kEnd, kEnd,
    // 2
    E(73, 21, 0x02, 0.3f), E(59, 19, 0x02, 0.3f), E(58, 20, 0x02, 0.3f), E(48, 6, 0x0B), E(55, 7, 0x03),
    E(47, 11, 0x0B), E(50, 3, 0x0B), E(50, 4, 0x0B), E(51, 8, 0x09), E(53, 5, 0x09), E(46, 0, 0x0B), E(74, 7, 0x0B),
    E(75, 9, 0x0B), E(76, 10, 0x0B), kEnd, kEnd, kEnd, kEnd, kEnd,
    // 3
    E(50, 3, 0x0B), E(50, 4, 0x0B), E(60, 19, 0x0A, 0.6f), E(58, 20, 0x02, 0.3f), E(48, 5, 0x0B), E(47, 1, 0x0B),
    E(47, 2, 0x0B), E(55, 11, 0x03), E(73, 14, 0x02, 0.3f), E(72, 15, 0x02, 0.3f), E(46, 0, 0x0B), E(74, 9, 0x0B),
    E(75, 6, 0x0B), E(76, 7, 0x0B), kEnd, kEnd, kEnd, kEnd, kEnd,
};

// The blocks have the same length as the pad's, so one configuration number selects a block in
// both tables. In all four, message 58 comes from the wheel without a dead zone, 72 and 73 come
// from the pedals with 0.05, and the brake slot 38 also sends 74.
ConElement_t EventLGWheelContextRaceConfigs[EVENT_NUM_CONFIGS * EVENT_CONFIG_ENTRIES] = {
    // 0
    E(58, 40, 0x02), E(72, 37, 0x02, 0.05f), E(73, 38, 0x02, 0.05f), E(47, 1, 0x0B), E(47, 2, 0x0B), E(50, 3, 0x0B),
    E(50, 4, 0x0B), E(56, 6, 0x03), E(57, 7, 0x03), E(55, 8, 0x03), E(48, 5, 0x0B), E(49, 11, 0x0B), E(51, 9, 0x09),
    E(53, 10, 0x09), E(46, 0, 0x0B), E(74, 7, 0x0B), E(74, 38, 0x0B, 0.05f), kEnd, kEnd,
    // 1
    E(58, 40, 0x02), E(72, 37, 0x02, 0.05f), E(73, 38, 0x02, 0.05f), E(47, 1, 0x0B), E(47, 2, 0x0B), E(50, 3, 0x0B),
    E(50, 4, 0x0B), E(53, 6, 0x09), E(51, 7, 0x09), E(48, 8, 0x0B), E(49, 5, 0x0B), E(55, 11, 0x03), E(57, 9, 0x03),
    E(56, 10, 0x03), E(46, 0, 0x0B), E(74, 11, 0x0B), E(57, 9, 0x0B), E(74, 38, 0x0B, 0.05f), kEnd,
    // 2
    E(58, 40, 0x02), E(72, 37, 0x02, 0.05f), E(73, 38, 0x02, 0.05f), E(56, 1, 0x03), E(57, 2, 0x03), E(48, 6, 0x0B),
    E(55, 7, 0x03), E(47, 8, 0x0B), E(49, 5, 0x0B), E(50, 11, 0x0B), E(51, 9, 0x09), E(53, 10, 0x09), E(46, 0, 0x0B),
    E(74, 7, 0x0B), E(74, 38, 0x0B, 0.05f), kEnd, kEnd, kEnd, kEnd,
    // 3
    E(58, 40, 0x02), E(72, 37, 0x02, 0.05f), E(73, 38, 0x02, 0.05f), E(53, 1, 0x09), E(51, 2, 0x09), E(48, 6, 0x0B),
    E(47, 7, 0x0B), E(49, 8, 0x0B), E(50, 5, 0x0B), E(55, 11, 0x03), E(57, 9, 0x03), E(56, 10, 0x03), E(46, 0, 0x0B),
    E(74, 11, 0x0B), E(74, 38, 0x0B, 0.05f), kEnd, kEnd, kEnd, kEnd,
};

// One slot may feed several entries. The directions appear twice with the same message but
// different flags, and each stick axis appears twice with different messages (slot 16 sends 16 and
// 37) but an equal dead zone. Keep the dead zones of such a pair in step.
ConElement_t EventJoyContextGui[] = {
    E(0, 0, 0x09),  E(2, 1, 0x09),  E(3, 2, 0x09),   E(4, 3, 0x09),   E(5, 4, 0x09),          E(2, 1, 0x03),
    E(3, 2, 0x03),  E(4, 3, 0x03),  E(5, 4, 0x03),   E(7, 6, 0x09),   E(9, 8, 0x09),          E(8, 5, 0x09),
    E(6, 7, 0x09),  E(10, 9, 0x09), E(11, 10, 0x09), E(12, 27, 0x09), E(13, 28, 0x09),        E(16, 16, 0x02, 0.5f),
    E(17, 17, 0x02, 0.5f), E(14, 18, 0x02, 0.3f), E(15, 19, 0x02, 0.3f), E(37, 16, 0x0C, 0.5f), E(38, 17, 0x0C, 0.5f),
    E(39, 18, 0x0C, 0.3f), E(40, 19, 0x0C, 0.3f), kEnd,
};
// Has no stick entries, as those slots are empty on a wheel. Past 0.5 the pedals double two
// buttons: the accelerator (slot 37) sends 7 like slot 6, and the brake (slot 38) sends 6 like
// slot 7.
ConElement_t EventLGWheelContextGui[] = {
    E(0, 0, 0x09),  E(2, 1, 0x09),  E(3, 2, 0x09),   E(4, 3, 0x09), E(5, 4, 0x09), E(6, 7, 0x09),
    E(7, 6, 0x09),  E(8, 5, 0x09),  E(9, 8, 0x09),   E(10, 9, 0x09), E(11, 10, 0x09), E(2, 1, 0x03),
    E(3, 2, 0x03),  E(4, 3, 0x03),  E(5, 4, 0x03),   E(6, 38, 0x0B, 0.5f), E(7, 37, 0x0B, 0.5f), kEnd,
};
// Slot 9 alone sends five messages here: 83, 85, 88, 89 and 91. Messages 96 to 99 carry the four
// stick axes.
ConElement_t EventJoyContextWreckReplay[] = {
    E(67, 0, 0x09), E(80, 4, 0x09), E(78, 3, 0x09), E(79, 2, 0x09), E(77, 1, 0x09), E(43, 10, 0x09),
    E(82, 11, 0x09), E(83, 9, 0x09), E(85, 9, 0x09), E(67, 6, 0x09), E(87, 8, 0x09), E(48, 7, 0x09),
    E(96, 16, 0x02, 0.3f), E(97, 17, 0x02, 0.3f), E(98, 18, 0x02, 0.3f), E(99, 19, 0x02, 0.3f),
    E(88, 9, 0x03), E(89, 9, 0x03), E(90, 27, 0x09), E(91, 9, 0x09), E(93, 5, 0x09), kEnd,
};
// Equal to the pad's replay layout except for the four stick entries, so a change to a button
// belongs in both.
ConElement_t EventLGWheelContextWreckReplay[] = {
    E(67, 0, 0x09), E(80, 4, 0x09), E(78, 3, 0x09), E(79, 2, 0x09), E(77, 1, 0x09), E(43, 10, 0x09),
    E(82, 11, 0x09), E(83, 9, 0x09), E(85, 9, 0x09), E(67, 6, 0x09), E(87, 8, 0x09), E(48, 7, 0x09),
    E(88, 9, 0x03), E(89, 9, 0x03), E(90, 27, 0x09), E(91, 9, 0x09), E(93, 5, 0x09), kEnd,
};
// Every entry sends the same message, 67, so the handler can't tell from the message which button
// was pressed. The directions and sticks send nothing.
ConElement_t EventJoyContextDemo[] = {
    E(67, 0, 0x09), E(67, 6, 0x09), E(67, 7, 0x09), E(67, 8, 0x09), E(67, 5, 0x09),
    E(67, 11, 0x09), E(67, 9, 0x09), E(67, 10, 0x09), kEnd,
};
// Unlike the pad's, this layout also takes the directions and both pedals past 0.5, but has no
// entry for slot 11.
ConElement_t EventLGWheelContextDemo[] = {
    E(67, 0, 0x09),  E(67, 1, 0x09), E(67, 2, 0x09), E(67, 3, 0x09), E(67, 4, 0x09), E(67, 7, 0x09),
    E(67, 6, 0x09),  E(67, 5, 0x09), E(67, 8, 0x09), E(67, 9, 0x09), E(67, 10, 0x09),
    E(67, 38, 0x0B, 0.5f), E(67, 37, 0x0B, 0.5f), kEnd,
};
ConElement_t EventJoyContextIntro[] = {E(66, 0, 0x0B), E(102, 6, 0x0B), kEnd};
// The accelerator past 0.5 sends 102, the same message as slot 6.
ConElement_t EventLGWheelContextIntro[] = {E(66, 0, 0x0B), E(102, 6, 0x0B), E(102, 37, 0x0B, 0.5f), kEnd};

// Gives each of the slots 0 to 11 a message of its own. The directions send a second message with
// other flags, and so does each stick axis, at the same dead zone of 0.3.
ConElement_t EventContext[] = {
    E(103, 0, 0x09),  E(68, 11, 0x09),  E(104, 1, 0x09),  E(105, 2, 0x09), E(106, 3, 0x09), E(107, 4, 0x09),
    E(108, 5, 0x09),  E(109, 6, 0x09),  E(110, 7, 0x09),  E(111, 8, 0x09), E(112, 9, 0x09), E(113, 10, 0x09),
    E(118, 16, 0x02, 0.3f), E(119, 17, 0x02, 0.3f), E(120, 18, 0x02, 0.3f), E(121, 19, 0x02, 0.3f),
    E(134, 1, 0x03), E(135, 2, 0x03), E(136, 3, 0x03), E(137, 4, 0x03),
    E(96, 16, 0x0C, 0.3f), E(97, 17, 0x0C, 0.3f), E(98, 18, 0x0C, 0.3f), E(99, 19, 0x0C, 0.3f), kEnd,
};

// These point into the static tables above, so nothing frees them. They are null until
// EventUpdateControllerConfig has run for the channel, and InputMgrRefreshModeSingle hands them on
// as they are.
ConElement_t* EventJoyContextRace[EVENT_NUM_CHANNELS];
ConElement_t* EventLGWheelContextRace[EVENT_NUM_CHANNELS];

// ---- operations ---------------------------------------------------------------------------
u32 EventInit() {
  // The size falls back to 28 bytes when the library reports 0. The memset below repeats the
  // expression and has to stay equal to it.
  _EventPeriphTemp = static_cast<PerData_t*>(MemAllocMem(PerSizeofPerDataT() ? PerSizeofPerDataT() : 28, 0, 0));
  if (_EventPeriphTemp) std::memset(_EventPeriphTemp, 0, PerSizeofPerDataT() ? PerSizeofPerDataT() : 28);
  // Runs even if the allocation failed, so the race layout pointers are set in either case.
  for (u32 c = 0; c < EVENT_NUM_CHANNELS; ++c) EventUpdateControllerConfig(c, EVENT_CFG_0);
  return EVENT_NUM_SLOTS;
}

void EventShutdown() {
  if (_EventPeriphTemp) MemFree(_EventPeriphTemp);
  // The null sends later EventUpdateContext calls down their early path and makes a second
  // shutdown do nothing.
  _EventPeriphTemp = nullptr;
}

// Moves the channel's values on by one step: the old current becomes previous, then current is
// filled from the device. Both arrays must hold EVENT_NUM_SLOTS floats.
void EventUpdateContext(u32 channel, f32* previous, f32* current) {
  // The device is the one set for the channel and need not have the channel's number.
  const u32 device = u32(ConGetChannelInfo(channel, CON_INFO_DEVICE));
  if (PerPollSingleDevice(device) != 0 || !_EventPeriphTemp) {
    // Without fresh data current keeps its values and previous is made equal to it, so comparing
    // the two shows no press or release.
    std::memcpy(previous, current, EVENT_NUM_SLOTS * sizeof(f32));
    return;
  }
  PerGetDeviceData(device, _EventPeriphTemp);
  // Has to come before the loop, which overwrites current.
  std::memcpy(previous, current, EVENT_NUM_SLOTS * sizeof(f32));
  const s8* data = PerDataAxes(_EventPeriphTemp);
  for (u32 slot = 0; slot < EVENT_NUM_SLOTS; ++slot) {
    f32 v = RemapCheckEntry(device, slot, data);
    // Slots below 12 are plain buttons and pass unchanged. The rest are held to -1..1, so 1.2
    // becomes 1.0 and -1.3 becomes -1.0.
    if (slot >= 12) v = v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
    current[slot] = v;
  }
}

// A channel or configuration out of range changes nothing. Otherwise both race pointers move,
// whichever device is plugged in, so a later swap of pad and wheel keeps the configuration. With
// blocks of 19 entries, configuration 2 starts at entry 38. A channel already using a race layout
// gets the new one at its next InputMgrRefreshModeSingle.
void EventUpdateControllerConfig(u32 channel, u32 config) {
  if (channel >= EVENT_NUM_CHANNELS || config >= EVENT_NUM_CONFIGS) return;
  _Event_aConfigs[channel] = EventCtrlCfgT(config);
  EventJoyContextRace[channel] = &EventJoyContextRaceConfigs[EVENT_CONFIG_ENTRIES * config];
  EventLGWheelContextRace[channel] = &EventLGWheelContextRaceConfigs[EVENT_CONFIG_ENTRIES * config];
}

void EventSetRemapCfg(u32 device) {
  // The high 16 bits hold the type and the low ones the subtype. For a type other than pad or
  // wheel the device's remap entries stay as they were.
  const u32 type = PerGetDeviceTypeT(device) >> 16;
  if (type == PER_TYPE_PAD) RemapSetupEntries(device, 0, EVENT_NUM_SLOTS, EventJoyRemapTable);
  else if (type == PER_TYPE_WHEEL) RemapSetupEntries(device, 0, EVENT_NUM_SLOTS, EventLGWheelRemapTable);
}

s32 EventGetControllerButton(u32 message, u32 config) { return ButtonOf(EventJoyContextRaceConfigs, message, config); }
// Message 74 in configuration 0 gives 2, from slot 7; its second entry, on pedal slot 38, is not
// reached. Message 75 has no wheel entry and gives -1.
s32 EventGetWheelButton(u32 message, u32 config) { return ButtonOf(EventLGWheelContextRaceConfigs, message, config); }

// Ports count from 0 and the text from 1, so port 0 gives "Controller Socket 1". The buffer must
// have room for 32 bytes. From port 4 on it is left untouched, so the caller should not count on
// finding text in it.
void LLUtilFormatControllerString(u32 port, char* buffer) {
  if (port < 4 && buffer) std::snprintf(buffer, 32, "Controller Socket %d", int(port + 1));
}
void LLUtilFormatMultitapString(u32, char*) {}
