// AI collision records and the driver-control observer, obstacles, teleports
// with repairs and retirement, and the spotter's neighbour and track-warning
// calls.
#pragma once
#include "game/ai/aimneeds.h"
#include "game/ai/ai.h"
#include "game/race/eventobserver.h"
#include "game/world/ptrackloc.h"
#include "platform/types.h"
#include "game/audio/nsound.h"

struct Car_t;

// ---- [SECTION] Collision records (aicollision.cpp) ------------------------------------------
// One per (human player, car) pair; kept in memory only, never saved.
struct AICLColRec_t {
  Car_t* pPlayerCar;
  Car_t* pOtherCar;
  f32 fFirstContact;
  s32 iLap;
  f32 fLastContact;
  f32 fImpulse;
  u8 aCounts[4];
  u8 bActive;
  AICLColRec_t* pNext;
};
using AICLColData_t = AICLColRec_t;
inline constexpr s32 AICL_RECORDS_PER_PLAYER = 44;
inline constexpr s32 AICL_CLASS_HUMANS = 3;
inline constexpr s32 AICL_CLASS_NONE = 5;
struct AICLColEvMap_t {
  f32 fThreshold;
  u8 uPerLap;
};
extern const AICLColEvMap_t _AICL_aColEvMap[3];
void AICLConstructor();
void AICLDestructor();
void AICLProcess();
f32 AICLGetLastCollisionTime(const Car_t* player, const Car_t* other);
// The record of (player, other); null when there is none.
AICLColRec_t* AICLGetRecord(const Car_t* player, const Car_t* other);
// The open records in list order (for tests): the head, and the tail.
AICLColRec_t* AICLGetListHead();
AICLColRec_t* AICLGetListTail();
// The class of a closed run (3 humans, 0..2 by impulse, 5 none); counts it.
s32 AICLClassify(AICLColRec_t* rec);

// The observer that marks a racing computer car that got loose.
class AIEventObserverC : public CEventObserver {
 public:
  ~AIEventObserverC() override;
  void Notify(_VeltraEvent_t* event) override;
  static AIEventObserverC* Create();
  static void Destroy();
  static AIEventObserverC* s_pInstance;

 private:
  AIEventObserverC();
};

// ---- [SECTION] Obstacles (aiobstacle.cpp) -----------------------------------------------------
struct AIObstacleNode_t {
  Car_t* pCar;  // null for a wall
  f32 fIn;
  f32 fOut;
  AIObstacleNode_t* pNext;
  AIObstacleNode_t* pPrev;
};
struct AIObstacleList_t {
  AIObstacleNode_t* pHead;
  AIObstacleNode_t* pTail;
  AIObstacleNode_t aNodes[45];
  u32 uCount;
};
void AIOBConstructor();
void AIOBDestructor();
// The list of an update slot (0..5); null outside the AI's life.
AIObstacleList_t* AIOBGetList(s32 slot);
// Adds an interval to a list in in-extent order; merges a list.
void _AIOBListAdd(AIObstacleList_t* list, Car_t* car, f32 in, f32 out);
void _AIOBListMerge(AIObstacleList_t* list);

// ---- [SECTION] Teleports, repairs and retirement (aiteleport.cpp) -----------------------------------
void AICarTeleportToInitPos(Car_t* car, const ptrack_car_pos_t* placement, s32 lineType, s32 line);
void AICarRepair(Car_t* car);
void AIAbortPlayerPitStop(Car_t* car);

// ---- [SECTION] Spotter and track warnings (aispotter.cpp) ----------------------------------------------
struct AITrafficSnapshot_t {
  f32 fTime;
  Car_t* pInside;
  Car_t* pOutside;
};
extern AITrafficSnapshot_t AIT_TrafficSnapshots[4];
void AITrafficConstructor();
void AITrafficDestructor();
void AICarGenerateNeighborEvents(Car_t* car);
void AICarGenerateTrackWarningEvents(Car_t* car);

// ---- [SECTION] Services of other subsystems ---------------------------------------------------------
// Ends a driver error.
void AIErrorReset(Car_t* car);
