// Input contexts.
#include "Source/Common/Input/context.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/system/sys.h"

namespace {
// Keeps a record and two float vectors per input channel and turns the vectors into message
// callbacks. ConInit allocates them, ConSetChannelInfo attaches the callbacks and the rule list
// and makes a channel active, and then each round needs ConUpdateChannel before ConProcessChannel:
// the first has the update function refresh the vectors, the second runs the rules over them.
// ConInit and ConShutdown alone enter the critical section, so callers must keep other calls from
// overlapping those two.
u8 _Context_ModuleActive = 0;
SysCriticalSection_t _Context_CS;
ConChannel_t* _pCon_Channel = nullptr;
f32* _pCon_Data = nullptr;
u32 _Con_NumChannels = 0;
u32 _Con_NumEvents = 0;
// Bytes in one vector, not in a channel's pair: 6 events make 24.
u32 _Con_DataSize = 0;

u32 Err(u32 code) { return SysSetLastErrorFunc(code); }

// Both vectors go to zero together, so that old input neither sends messages nor counts as a
// change.
void ClearVectors(ConChannel_t& c) {
  std::memset(c.pCurrentData, 0, _Con_DataSize);
  std::memset(c.pLastData, 0, _Con_DataSize);
}

// Writes into the caller's own list, which must therefore be writable and end with an entry whose
// Flags equal CON_END exactly. A dead zone of 0.2 stores 1 / 0.8 = 1.25.
void _ConPatchInverseDeadZone(ConElement_t* list) {
  for (ConElement_t* e = list; e && e->Flags != CON_END; ++e)
    e->InvDeadZone = e->DeadZone != 0.0f ? 1.0f / (1.0f - e->DeadZone) : 0.0f;
}

// One entry on one vector: the value and whether it is sent.
bool _ConProcessContextEntry(const ConElement_t& e, const f32* vector, f32* out) {
  bool send = true;
  // A slot beyond the vector reads as 0 and still goes through the rules.
  f32 v = e.RCmnd < _Con_NumEvents ? vector[e.RCmnd] : 0.0f;
  if (e.DeadZone > 0.0f) {
    const f32 a = v < 0.0f ? -v : v;
    if (a > e.DeadZone) {
      // Stretches what lies outside the dead zone back to the full range: with a zone of 0.2, 0.6
      // becomes (0.6 - 0.2) * 1.25 = 0.5, and -0.6 becomes -0.5.
      v = (v - (v < 0.0f ? -e.DeadZone : e.DeadZone)) * e.InvDeadZone;
      if (v > 0.99f) v = 1.0f;
      if (v < -0.99f) v = -1.0f;
    } else {
      v = 0.0f;
    }
  }
  // The sign rules see the value before CON_DIGITAL and Scale change it; zero passes both.
  if (e.Flags & CON_NO_NEGATIVE) {
    if (v < 0.0f) send = false;
  } else if ((e.Flags & CON_NO_POSITIVE) && v > 0.0f) {
    send = false;
  }
  // Negative input becomes 1 as well, so only Scale can give a digital entry a negative value.
  if ((e.Flags & CON_DIGITAL) && v != 0.0f) v = 1.0f;
  if (e.Scale != 1.0f) v *= e.Scale;
  if (e.Flags & CON_NONZERO) {
    if (v == 0.0f) send = false;
  } else if ((e.Flags & CON_ZERO) && v != 0.0f) {
    send = false;
  }
  *out = v;
  return send;
}

// Expects a channel number already checked by the caller. Pointers are stored as given, so the
// context list must outlive its use here.
u32 SetOne(u32 channel, u32 attribute, uintptr_t value) {
  ConChannel_t& c = _pCon_Channel[channel];
  switch (attribute) {
    case CON_INFO_DEVICE:
      c.DeviceNum = u32(value);
      ClearVectors(c);
      break;
    case CON_INFO_MSGFUNC: c.MsgFunc = reinterpret_cast<ConMsgFunc>(value); break;
    case CON_INFO_UPDATEFUNC: c.UpdateFunc = reinterpret_cast<ConUpdateFunc>(value); break;
    case CON_INFO_CONTEXT:
      c.pContext = reinterpret_cast<ConElement_t*>(value);
      // Done on attaching only: a later change to a DeadZone needs the context set again. A null
      // list is accepted and leaves the channel without rules.
      _ConPatchInverseDeadZone(c.pContext);
      break;
    case CON_INFO_STATE:
      c.Flags = value ? (c.Flags | CON_CHANNEL_ACTIVE) : (c.Flags & ~CON_CHANNEL_ACTIVE);
      ClearVectors(c);
      break;
    case CON_INFO_LOCKED: c.Flags = value ? (c.Flags | CON_CHANNEL_LOCKED) : (c.Flags & ~CON_CHANNEL_LOCKED); break;
    default: return Err(CON_ERR_ARG);
  }
  return Err(0);
}

u32 ProcessOne(u32 channel) {
  ConChannel_t& c = _pCon_Channel[channel];
  if (!c.pContext || !(c.Flags & CON_CHANNEL_ACTIVE) || c.pContext[0].Flags == CON_END) return 0;
  for (const ConElement_t* e = c.pContext; e->Flags != CON_END; ++e) {
    f32 v;
    if (!_ConProcessContextEntry(*e, c.pCurrentData, &v)) continue;
    if (e->Flags & CON_CHANGE) {
      f32 prev;
      // Compares results, not raw input: a digital entry going from 0.5 to 0.6 gives 1 twice and
      // stays silent. If the rules would have held back the last value, the current one counts as
      // new.
      if (_ConProcessContextEntry(*e, c.pLastData, &prev) && prev == v) continue;
    }
    // A channel without a message function sends nothing.
    if (c.MsgFunc) c.MsgFunc(channel, e->MsgNum, v);
  }
  return 0;
}
}  // namespace

u32 ConInit(u32 numChannels, u32 numEvents) {
  if (_Context_ModuleActive) return Err(CON_ERR_ACTIVE);
  SysInitCriticalSectionFunc(&_Context_CS);
  SysEnterCriticalSectionFunc(&_Context_CS);
  _Con_NumChannels = numChannels;
  _Con_NumEvents = numEvents;
  _Con_DataSize = numEvents * 4;
  // At least one channel's worth is requested, so that zero channels still give non-null pointers
  // to test and free.
  const u32 n = numChannels ? numChannels : 1;
  _pCon_Channel = static_cast<ConChannel_t*>(MemHAllocMem(MEM_HEAP_MAIN, u32(sizeof(ConChannel_t)) * n, 0, 0));
  _pCon_Data = static_cast<f32*>(MemHAllocMem(MEM_HEAP_MAIN, (_Con_DataSize ? _Con_DataSize : 4) * 2 * n, 0, 0));
  if (!_pCon_Channel || !_pCon_Data) {
    // Read before the clean-up, so that nothing called there can replace the allocator's error.
    const u32 e = SysGetLastError();
    if (_pCon_Channel) MemFree(_pCon_Channel);
    if (_pCon_Data) MemFree(_pCon_Data);
    _pCon_Channel = nullptr;
    _pCon_Data = nullptr;
    SysExitCriticalSectionFunc(&_Context_CS);
    SysShutdownCriticalSectionFunc(&_Context_CS);
    return Err(e ? e : CON_ERR_ARG);
  }
  std::memset(_pCon_Data, 0, (_Con_DataSize ? _Con_DataSize : 4) * 2 * n);
  for (u32 i = 0; i < numChannels; ++i) {
    ConChannel_t& c = _pCon_Channel[i];
    c = ConChannel_t{};
    c.DeviceNum = 0xFFFFFFFFu;
    // Each channel owns two neighbouring vectors: with 4 events, channel 2 has its current values
    // from float 16 and its last values from float 20.
    c.pCurrentData = _pCon_Data + i * numEvents * 2;
    c.pLastData = c.pCurrentData + numEvents;
  }
  _Context_ModuleActive = 1;
  SysExitCriticalSectionFunc(&_Context_CS);
  return Err(0);
}

u32 ConShutdown() {
  if (!_Context_ModuleActive) return Err(CON_ERR_NOT_ACTIVE);
  SysEnterCriticalSectionFunc(&_Context_CS);
  MemFree(_pCon_Channel);
  MemFree(_pCon_Data);
  _pCon_Channel = nullptr;
  _pCon_Data = nullptr;
  _Context_ModuleActive = 0;
  SysExitCriticalSectionFunc(&_Context_CS);
  SysShutdownCriticalSectionFunc(&_Context_CS);
  return Err(0);
}

u32 ConSetChannelInfo(u32 channel, u32 attribute, uintptr_t value) {
  if (!_Context_ModuleActive) return Err(CON_ERR_NOT_ACTIVE);
  if (channel == CON_ALL_CHANNELS) {
    for (u32 i = 0; i < _Con_NumChannels; ++i) {
      // Locks count only for calls to all channels; unlocking therefore has to name the channel.
      if (_pCon_Channel[i].Flags & CON_CHANNEL_LOCKED) continue;
      if (const u32 e = SetOne(i, attribute, value)) return e;
    }
    return Err(0);
  }
  if (channel >= _Con_NumChannels) return Err(CON_ERR_ARG);
  return SetOne(channel, attribute, value);
}

// Since 0 can also be a real value, callers tell failure from it by the last error.
uintptr_t ConGetChannelInfo(u32 channel, u32 attribute) {
  if (!_Context_ModuleActive) {
    Err(CON_ERR_NOT_ACTIVE);
    return 0;
  }
  if (channel >= _Con_NumChannels) {
    Err(CON_ERR_ARG);
    return 0;
  }
  const ConChannel_t& c = _pCon_Channel[channel];
  if (attribute <= CON_INFO_LOCKED) Err(0);
  switch (attribute) {
    case CON_INFO_DEVICE: return c.DeviceNum;
    case CON_INFO_MSGFUNC: return reinterpret_cast<uintptr_t>(c.MsgFunc);
    case CON_INFO_UPDATEFUNC: return reinterpret_cast<uintptr_t>(c.UpdateFunc);
    case CON_INFO_CONTEXT: return reinterpret_cast<uintptr_t>(c.pContext);
    case CON_INFO_STATE: return (c.Flags & CON_CHANNEL_ACTIVE) ? 1 : 0;
    case CON_INFO_LOCKED: return (c.Flags & CON_CHANNEL_LOCKED) ? 1 : 0;
    default: Err(CON_ERR_ARG); return 0;
  }
}

u32 ConUpdateChannel(u32 channel) {
  if (!_Context_ModuleActive) return Err(CON_ERR_NOT_ACTIVE);
  const u32 first = channel == CON_ALL_CHANNELS ? 0 : channel;
  const u32 last = channel == CON_ALL_CHANNELS ? _Con_NumChannels : channel + 1;
  if (first >= _Con_NumChannels) return Err(CON_ERR_ARG);
  for (u32 i = first; i < last; ++i) {
    ConChannel_t& c = _pCon_Channel[i];
    // Nothing here copies current to last: the update function must do that itself for CON_CHANGE
    // to have something to compare.
    if ((c.Flags & CON_CHANNEL_ACTIVE) && c.UpdateFunc) c.UpdateFunc(i, c.pLastData, c.pCurrentData);
  }
  return Err(0);
}

// Unlike ConUpdateChannel, success leaves the last error as it was.
u32 ConProcessChannel(u32 channel) {
  if (!_Context_ModuleActive) return Err(CON_ERR_NOT_ACTIVE);
  if (channel == CON_ALL_CHANNELS) {
    for (u32 i = 0; i < _Con_NumChannels; ++i)
      if (const u32 r = ProcessOne(i)) return r;
    return 0;
  }
  if (channel >= _Con_NumChannels) return Err(CON_ERR_ARG);
  return ProcessOne(channel);
}

const f32* ConGetChannelData(u32 channel) {
  return _Context_ModuleActive && channel < _Con_NumChannels ? _pCon_Channel[channel].pCurrentData : nullptr;
}
