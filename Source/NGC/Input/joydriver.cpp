// The pad driver: turns the last retrace's pad reading into a packet and
// switches the pad's motor.
#include <cstring>

#include "Source/NGC/Input/llperiph.h"
#include "platform/input.h"
#include "platform/os.h"
#include "platform/vi.h"

namespace {
u32 _PerJoyMotorCommand[PER_NGCDEVICE_MAX];

// A key tapped between two reads of the game: the buttons taken from the
// host's latch and the retrace they were taken at. A frame polls a device
// several times (the scan, the channel, its layout) within one retrace, so
// every poll of that retrace sees the tap; a later retrace lets it go.
struct TapT {
  u16 buttons = 0;
  u32 retrace = 0;
};
TapT _PerJoyTap[PER_NGCDEVICE_MAX];

// Merges taps taken within one retrace. If one poll at retrace 100 takes A and a second takes B,
// the second returns both; at 101, with nothing new, the result is 0.
u16 TappedButtons(u32 port) {
  if (port >= PER_NGCDEVICE_MAX) return 0;
  TapT& t = _PerJoyTap[port];
  const u32 now = VIGetRetraceCount();
  if (const u16 taken = PlatInputTakeLatchedButtons(s32(port))) {
    t.buttons = u16((t.retrace == now ? t.buttons : 0) | taken);
    t.retrace = now;
  } else if (t.retrace != now) {
    t.buttons = 0;
  }
  return t.buttons;
}

constexpr f32 kStickScale = 0.014285714f;  // 1/70
constexpr f64 kSubstickScale = 4.379310344827586;  // 127/29, so that 29 reads full
constexpr f64 kTriggerScale = 1.8142857142857143;  // 127/70

s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }

PerJoyDriverData_t* Record(u32 device) {
  return static_cast<PerJoyDriverData_t*>(Per_DeviceArray[device].LLInfo.pDriverData);
}

u8 _PerJoyDriverInit(u32 device, PerDriverInitData_t data) {
  std::memset(_PerJoyMotorCommand, 0, sizeof _PerJoyMotorCommand);
  PerDevice_t& d = Per_DeviceArray[device];
  // These three replies give no usable device, so the device is marked absent and gets no driver
  // record.
  const u32 probe = SIProbe(data.NGCDevice);
  if (probe == SI_ERROR_NO_RESPONSE || probe == SI_ERROR_BUSY || probe == SI_ERROR_COLLISION) {
    d.Status = PER_STATUS_NONE;
    return 0;
  }
  auto* rec = static_cast<PerJoyDriverData_t*>(PerSystemGetLLDriverData(data.NGCDevice));
  if (!rec) return 0;
  *rec = PerJoyDriverData_t{};
  rec->port = s16(data.NGCDevice);
  rec->slot = 0;
  // Leaves detection to the first poll, which moves the device on from PRESENT.
  rec->initState = PERJOY_UNINITIALIZED;
  rec->actuatorAlign = 0xFF;
  d.LLInfo.pDriverData = rec;
  d.Specs = {16, 4};
  d.Status = PER_STATUS_PRESENT;
  d.Type = 0;
  return 1;
}

u8 _PerJoyDriverShutdown(u32 device) {
  // Without a record, later polls and sends return 0 early.
  Per_DeviceArray[device].LLInfo.pDriverData = nullptr;
  return 1;
}

// The main stick: the sum of both deflections over 70 on the larger axis,
// the smaller in proportion.
void MainStick(s32 x, s32 y, s8* ax0, s8* ax1) {
  // For x 30, y 20 the sum is 50, so the larger axis gets 50/70 = 0.714 and the smaller 0.476.
  // Scaled by 127 and truncated they give 90 and 60, stored as 90 and -60 because the vertical
  // axis is flipped.
  const s32 ax = x < 0 ? -x : x;
  const s32 ay = y < 0 ? -y : y;
  f32 fx = 0.0f, fy = 0.0f;
  const s32 s = ax + ay;
  if (s > 0) {
    const f32 big = f32(s) * kStickScale;
    if (ax > ay) {
      fx = big;
      fy = big * (f32(ay) / f32(ax));
    } else {
      fy = big;
      fx = ay ? big * (f32(ax) / f32(ay)) : 0.0f;
    }
    if (fx > 1.0f) fx = 1.0f;
    if (fy > 1.0f) fy = 1.0f;
  }
  const s32 vx = s32(fx * 127.0f);
  const s32 vy = s32(fy * 127.0f);
  *ax0 = s8(x >= 0 ? vx : -vx);
  *ax1 = s8(y > 0 ? -vy : vy);
}

// Clears the packet to its rest values, detects or drops the device according to the pad error,
// then fills in buttons and axes if the pad is initialized and its reading is good.
u8 _PerJoyDriverPoll(u32 device, PerSeqGenFunc seqGen) {
  PerDevice_t& d = Per_DeviceArray[device];
  PerJoyDriverData_t* rec = Record(device);
  if (!rec) return 0;
  // The type's two halves are edited separately and joined again at the end.
  u32 type = d.Type >> 16;
  u32 sub = d.Type & 0xFFFF;
  const u32 port = u32(rec->port);
  // The retrace writes the pad records: take this port's at once.
  const OSIntrState intr = OSDisableInterrupts();
  PADStatus pad = padStatus[port];
  OSRestoreInterrupts(intr);
  const s32 err = pad.err;
  // A transfer error keeps the device initialized; any other error forces detection again. An
  // active handheld link therefore goes back through the link check on each poll that reports no
  // controller.
  if (err != PAD_ERR_NONE && err != PAD_ERR_TRANSFER) {
    rec->initState = PERJOY_UNINITIALIZED;
    rec->bProbed = 0;
  }
  std::memset(PerDataAxes(d.Data), 0, PerGetDataSize());
  s8* axes = PerDataAxes(d.Data);
  // -128 is a released analog button, whereas 0 would read as half pressed.
  for (u32 a = PERJOY_ANALOG_L; a < PERJOY_MAX_AXES && a < Per_MaxAxis; ++a) axes[a] = -128;

  if (rec->initState == PERJOY_UNINITIALIZED) {
    // A usable probe result is kept until an error clears bProbed, so the port is not probed on
    // every poll.
    if (!rec->bProbed) {
      const u32 probe = SIProbe(s32(port));
      if (probe != SI_ERROR_BUSY && probe != SI_ERROR_NO_RESPONSE && probe != SI_ERROR_COLLISION) {
        rec->uType = probe;
        rec->bProbed = 1;
      }
    }
    if (err == PAD_ERR_NO_CONTROLLER) {
      // A port without a pad may still hold a linked handheld, which counts as present but
      // supplies no buttons or axes here.
      if (rec->uType == SI_TYPE_LINK && GetState_GFLink(port)) {
        d.Status = PER_STATUS_PRESENT;
        rec->initState = PERJOY_GBAACTIVE;
        type = PER_TYPE_PAD;
        sub = (sub | PER_SUBTYPE_LINK) & ~0x0700u;
      } else {
        // Channel masks run downward from channel 0's bit, hence the right shift. Clearing bProbed
        // makes the next poll probe again.
        PADReset(PAD_CHAN0_BIT >> port);
        rec->bProbed = 0;
        d.Status = PER_STATUS_NONE;
        type = 0;
        sub = 0;
      }
    } else if (err == PAD_ERR_NONE) {
      // The first good reading makes the device valid and sets the rumble bit that
      // _PerJoyDriverSendData checks.
      rec->actuatorAlign = 0;
      rec->initState = PERJOY_INITIALIZED;
      d.Status = PER_STATUS_VALID;
      type = PER_TYPE_PAD;
      sub |= PER_SUBTYPE_RUMBLE;
    } else {
      d.Status = PER_STATUS_NONE;
    }
  }

  // After a transfer error the packet keeps its rest values, since this block is skipped.
  if (rec->initState == PERJOY_INITIALIZED && err == PAD_ERR_NONE) {
    pad.button |= TappedButtons(port);
    for (u32 b = 0; b < Per_MaxButtons; ++b)
      PerDataSetButton(d.Data, b, b < d.Specs.Buttons && (pad.button & (1u << b)) != 0);
    MainStick(pad.stickX, pad.stickY, &axes[PERJOY_XAXIS], &axes[PERJOY_YAXIS]);
    // The clamp must come before the cut to s8: a deflection of 40 scales to 175, which would wrap
    // negative.
    axes[PERJOY_RXAXIS] = s8(Clamp(s32(f64(pad.substickX) * kSubstickScale), -127, 127));
    axes[PERJOY_RYAXIS] = s8(Clamp(s32(f64(-s32(pad.substickY)) * kSubstickScale), -127, 127));
    // A reading of 76 maps to 0 and 100 to 43; a reading of 0 would give -137 and is clamped to
    // -128.
    axes[PERJOY_ANALOG_L] = s8(Clamp(s32(f64(s32(pad.triggerLeft) - 76) * kTriggerScale), -128, 127));
    axes[PERJOY_ANALOG_R] = s8(Clamp(s32(f64(s32(pad.triggerRight) - 76) * kTriggerScale), -128, 127));
    // A light pull also counts as the digital button: a reading of 10 gives -119 and sets it,
    // while 9 gives -121 and does not.
    if (axes[PERJOY_ANALOG_L] > -120) PerDataSetButton(d.Data, 6, true);
    if (axes[PERJOY_ANALOG_R] > -120) PerDataSetButton(d.Data, 5, true);
    axes[PERJOY_ANALOG_A] = s8(pad.analogA ? 127 : -128);
    axes[PERJOY_ANALOG_B] = s8(pad.analogB ? 127 : -128);
  }
  if (rec->initState == PERJOY_INITIALIZED || rec->initState == PERJOY_GBAACTIVE)
    d.Data->Info.SequenceNum = seqGen ? seqGen(device) : 0;
  d.Type = type << 16 | sub;
  return 1;
}

u8 _PerJoyDriverGetData(u32 device, PerData_t* dest) {
  PerDevice_t& d = Per_DeviceArray[device];
  // Only a status above PRESENT yields a packet. Otherwise the device's own data is cleared and
  // dest is left untouched.
  if (d.Status > PER_STATUS_PRESENT) {
    std::memcpy(dest, d.Data, PerSizeofPerDataT());
    return 1;
  }
  std::memset(PerDataAxes(d.Data), 0, PerGetDataSize());
  return 0;
}

u8 _PerJoyDriverSendData(u32 device, const PerData_t* src) {
  PerDevice_t& d = Per_DeviceArray[device];
  if (d.Status == PER_STATUS_NONE) return 0;
  // A device without rumble reports success, and the data is dropped.
  if (!(d.Type & PER_SUBTYPE_RUMBLE)) return 1;
  PerJoyDriverData_t* rec = Record(device);
  if (!rec) return 0;
  const s8* data = PerDataAxes(src);
  // The second value wins unless it is zero. The motor is only on or off, so 40 and 127 have the
  // same effect.
  const u8 motor = data[1] ? u8(data[1]) : u8(data[0]);
  rec->actuatorData = motor;
  _PerJoyMotorCommand[u32(rec->port)] = motor ? PAD_MOTOR_RUMBLE : PAD_MOTOR_STOP;
  PADControlMotor(rec->port, motor ? PAD_MOTOR_RUMBLE : PAD_MOTOR_STOP);
  return 1;
}
}  // namespace

const PerDriverStruct_t PerDriver_JoyDriver = {_PerJoyDriverInit, _PerJoyDriverShutdown, _PerJoyDriverPoll,
                                               _PerJoyDriverGetData, _PerJoyDriverSendData};
