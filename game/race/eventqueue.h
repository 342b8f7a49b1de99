// Race event queue: what happened during the ticks of a frame (collisions,
// damage, flags, line crossings, pit actions, effects) is posted as a typed
// record, seen at once by the observers of its type and handled once per
// frame, after all ticks, in posting order. Records are copied byte for byte
// into replay reels, so their layout is fixed.
#pragma once
#include "platform/types.h"

struct Car_t;
class CEventObserver;

enum EQEventType_e : u16 {
  EQ_PitStart = 0,
  EQ_PitEnd = 1,
  EQ_PitAbort = 2,
  EQ_Collision = 3,
  EQ_DebrisPart = 4,
  EQ_FlyingPart = 5,
  EQ_Skid = 6,
  EQ_Scuff = 7,
  EQ_DamageBody = 8,
  EQ_FuelCellDamage = 9,
  EQ_Flag = 10,
  EQ_CrossLine = 11,
  EQ_CrossTenth = 12,
  EQ_ChangePlace = 13,
  EQ_Passing = 14,
  EQ_PitNow = 15,
  EQ_PitEnterRow = 16,
  EQ_PitExitRow = 17,
  EQ_PitApproachStall = 18,
  EQ_PitRepairBody = 19,
  EQ_DriverExpunged = 20,
  EQ_CarParticles = 21,
  EQ_RespectChange = 22,
  EQ_RivalActionSpeech = 23,
  EQ_Scenario = 24,
  EQ_PlayerDisconnect = 25,
  EQ_DriverControlChange = 26,
  EQ_NoEvent = 27,  // never posted; scenario rules that watch no event use it
};
inline constexpr u32 EQ_NUM_EVENT_TYPES = 28;

// The record header; the payload follows at offset 12. A record takes
// 12 + payload bytes rounded up to a multiple of 4.
struct _VeltraEvent_t {
  u16 type;          // EQEventType_e
  u16 payloadBytes;  // bytes of payload after the header
  u32 dueTick;       // race clock at posting plus the delay
  s32 source;        // always -1
};
static_assert(sizeof(_VeltraEvent_t) == 12);
inline constexpr u32 EQ_HEADER_BYTES = 12;

inline u8* EQPayload(_VeltraEvent_t* e) { return reinterpret_cast<u8*>(e) + EQ_HEADER_BYTES; }
inline const u8* EQPayload(const _VeltraEvent_t* e) { return reinterpret_cast<const u8*>(e) + EQ_HEADER_BYTES; }

// A car in a payload is its address in the console's memory (cars live in
// the engine heaps), so a record stays valid when copied. A car outside
// that memory, or none, is 0.
u32 EQCarToSlot(const Car_t* car);
Car_t* EQCarFromSlot(u32 slot);

// Payloads specified with the queue. Members start zeroed, so a producer
// never posts bytes it did not set.
struct RaceEventSkid_T {
  u8 carIndex = 0;
  u8 tire = 0;      // 0 to 3
  u8 skidding = 0;  // 1 started, 0 stopped
  u8 reserved = 0;
};
static_assert(sizeof(RaceEventSkid_T) == 4);
struct RaceEventScuff_T {
  u8 carIndex = 0;
  u8 wall = 0;  // 1, or 0 for any other value given
  u8 reserved[2] = {};
  f32 position[3] = {};
};
static_assert(sizeof(RaceEventScuff_T) == 16);
// Posted only when the value changes.
struct RaceEventDriverControlChange_T {
  u32 car = 0;  // EQCarToSlot
  s32 previous = 0;
  s32 next = 0;
};
static_assert(sizeof(RaceEventDriverControlChange_T) == 12);

// Payload of type 3 Collision; point and impulse direction in the first
// car's body frame.
struct RaceEventCollision {
  u32 car = 0;    // EQCarToSlot
  u32 other = 0;  // set for car-to-car contacts
  s32 kind = 0;   // COLCollisionType
  f32 point[4] = {};
  f32 impulse[4] = {};
  f32 magnitude = 0.0f;
};
static_assert(sizeof(RaceEventCollision) == 48);

// Payload bytes of each posted type, in type order (0: none posted).
extern const u16 EQ_PayloadBytes[EQ_NUM_EVENT_TYPES];

// Handler of one type: takes the record; its result is ignored.
using EQHandlerFuncT = void (*)(_VeltraEvent_t* event);
struct EQHandlerEntry_t {
  u16 type;
  u16 reserved;
  EQHandlerFuncT handler;  // null: observers only
};
extern const EQHandlerEntry_t eventHandleTable[EQ_NUM_EVENT_TYPES];

enum EQResultE : u32 {
  EQ_OK = 0,
  EQ_NO_SPACE = 1,      // buffer full, or full earlier in this frame
  EQ_NO_LIST_NODE = 2,  // ten delayed events already held
};

// Creates the race queue (25,600 bytes, ten delayed events, the observer
// registry), then the replay event queue.
void EQInitEventQueueSystem();
// Destroys both event queues and the observer registry.
void EQKillEventQueueSystem();
// Posts an event: payload bytes, type, payload, delay in ticks (0 for the
// next dispatch). Observers of the type are told before it returns.
// Returns an EQResultE; nothing is posted or observed unless it is EQ_OK.
u32 EQEnqueueEvent(u16 payloadBytes, u16 type, const void* payload, u16 delay);
// Test hook: told of every event posted, after its observers (null: none).
using EQTraceFuncT = void (*)(const _VeltraEvent_t* event);
void EQSetTraceFunc(EQTraceFuncT func);
// Dispatches every immediate event, in posting order (events posted by
// handlers included), then every delayed event that is due.
void EQProcessEvents();
// Drops every held delayed event without dispatching it (race restart).
void EQFlushDelayedEvents();
// Events refused for want of space since the queue was created.
u32 EQGetNumDropped();

// ---- handlers, by the module that reacts ----------------------------------
// pits
void HandleRaceEventPitStart(_VeltraEvent_t* event);
void HandleRaceEventPitEnd(_VeltraEvent_t* event);
void HandleRaceEventPitAbort(_VeltraEvent_t* event);
void HandleRaceEventPitNow(_VeltraEvent_t* event);
void HandleRaceEventPitEnterRow(_VeltraEvent_t* event);
void HandleRaceEventPitExitRow(_VeltraEvent_t* event);
void HandleRaceEventPitApproachStall(_VeltraEvent_t* event);
void HandleRaceEventPitRepairBody(_VeltraEvent_t* event);
// collision and damage
void HandleRaceEventCollision(_VeltraEvent_t* event);
void HandleRaceEventDamageBody(_VeltraEvent_t* event);
void HandleRaceEventFuelCellDamage(_VeltraEvent_t* event);
void HandleRaceEventDriverExpunged(_VeltraEvent_t* event);
// flying and debris parts
void HandleRaceEventDebrisPart(_VeltraEvent_t* event);
void HandleRaceEventFlyingPart(_VeltraEvent_t* event);
// marks and particles of race presentation
void HandleRaceEventSkid(_VeltraEvent_t* event);
void HandleRaceEventScuff(_VeltraEvent_t* event);
void HandleRaceEventCarParticles(_VeltraEvent_t* event);
// race logic
void HandleRaceEventFlag(_VeltraEvent_t* event);
void HandleRaceEventCrossLine(_VeltraEvent_t* event);
void HandleRaceEventCrossTenth(_VeltraEvent_t* event);
void HandleRaceEventChangePlace(_VeltraEvent_t* event);
void HandleRaceEventPassing(_VeltraEvent_t* event);
void HandleRaceEventRespectChange(_VeltraEvent_t* event);
void HandleRaceEventRivalActionSpeech(_VeltraEvent_t* event);
// Observers act on these; the handlers do nothing.
void HandleRaceEventScenario(_VeltraEvent_t* event);
void HandleRaceEventPlayerDisconnect(_VeltraEvent_t* event);

