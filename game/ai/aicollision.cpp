// Contact runs between a human's car and any other car, classed by their
// accumulated impulse for the respect ratings; and the observer that marks a
// racing computer car that got loose so it works at regaining control.
#include <cstring>

#include "game/ai/aicore.h"
#include "game/ai/aievents.h"
#include "game/ai/aim_local.h"
#include "game/ai/airespect.h"
#include "game/ai/aiservices.h"
#include "game/flow/gamemanager.h"

// Adds up the impulse of repeated contacts between a human's car and another car, and hands each
// finished run to the respect ratings. AICLUpdateCollisionRecord opens or extends a run in the
// record for that pair, open runs wait in a linked list, and AICLProcess closes and classes them.
// The records exist between AICLConstructor and AICLDestructor, and outside that time the calls do
// nothing. Separately, an event observer sets bRegainControl on a racing computer car, which
// AICarCalcAimPoint reads.
const AICLColEvMap_t _AICL_aColEvMap[3] = {{50.0f, 1}, {100.0f, 1}, {200.0f, 1}};

namespace {
// One flat array with a block of AICL_RECORDS_PER_PLAYER records per player: player p against car
// c is at p * AICL_RECORDS_PER_PLAYER + c.
AICLColRec_t* _AICL_aColRecords = nullptr;
s32 _AICL_iNumBlocks = 0;
// The open runs, linked through the records themselves, so opening one allocates nothing. A record
// is in the list exactly while it is active.
AICLColRec_t* _AICL_pEventListHead = nullptr;
AICLColRec_t* _AICL_pEventListTail = nullptr;
u8 _AICL_bInit = 0;

constexpr f32 kRunGap = 1.0f;       // s after the last contact
constexpr f32 kRunLength = 5.0f;    // s after the first contact
constexpr f32 kMaxImpulse = 3000.0f;
constexpr s32 kLookPerTick = 5;
constexpr s32 kPaceKind = 4;

bool Human(const Car_t* c) { return c->cPlayerIndex != CAR_PLAYER_AI && c->cPlayerIndex != CAR_PLAYER_NONE; }
bool Pace(const Car_t* c) { return c->pInfo && c->pInfo->iCarType == kPaceKind; }

void SetRecord(AICLColRec_t* r, const Car_t* car, f32 magnitude) {
  const f32 now = aim::Now();
  r->fLastContact = now;
  // A contact in an open run only adds its impulse; the first-contact time stays, so the run's
  // length limit keeps counting.
  if (r->bActive) {
    r->fImpulse += magnitude;
  } else {
    r->fFirstContact = now;
    const s32 lap = RMOGetLapNum(car->iCarIndex);
    // The per-class counts start again on a later lap. The lap is taken when a run opens, so a run
    // that crosses the line belongs to the lap it began on.
    if (r->iLap < lap) std::memset(r->aCounts, 0, sizeof r->aCounts);
    r->iLap = lap;
    r->fImpulse = magnitude;
    r->bActive = 1;
    r->pNext = nullptr;
    if (_AICL_pEventListTail) _AICL_pEventListTail->pNext = r;
    else _AICL_pEventListHead = r;
    _AICL_pEventListTail = r;
  }
  // Written as a negated test so that a NaN sum becomes 0 as well as a negative one.
  if (!(r->fImpulse >= 0.0f)) r->fImpulse = 0.0f;
  if (r->fImpulse > kMaxImpulse) r->fImpulse = kMaxImpulse;
}

// prev must be the record just before r, or null when r is the head. The list is singly linked, so
// the predecessor can't be found from r.
void Unlink(AICLColRec_t* r, AICLColRec_t* prev) {
  if (_AICL_pEventListHead == r && _AICL_pEventListTail == r) {
    _AICL_pEventListHead = _AICL_pEventListTail = nullptr;
  } else if (_AICL_pEventListHead == r) {
    _AICL_pEventListHead = r->pNext;
  } else {
    if (_AICL_pEventListTail == r) _AICL_pEventListTail = prev;
    if (prev) prev->pNext = r->pNext;
  }
  r->pNext = nullptr;
}
}  // namespace

void AICLConstructor() {
  // An online client keeps no records; _AICL_bInit stays 0 and turns the other calls away.
  if (GameIsOnlineClient()) return;
  const s32 players = GameGetNumPlayers();
  const s32 racers = GameGetNumRacers();
  _AICL_iNumBlocks = players > 0 ? players : 0;
  _AICL_aColRecords = _AICL_iNumBlocks ? new AICLColRec_t[_AICL_iNumBlocks * AICL_RECORDS_PER_PLAYER]() : nullptr;
  for (s32 p = 0; p < _AICL_iNumBlocks; ++p)
    for (s32 c = 0; c < racers && c < AICL_RECORDS_PER_PLAYER; ++c) {
      AICLColRec_t& r = _AICL_aColRecords[p * AICL_RECORDS_PER_PLAYER + c];
      r = AICLColRec_t{};
      r.pPlayerCar = CarGetByIndex(p);
      r.pOtherCar = CarGetByIndex(c);
      // Below any real lap, so the first contact clears the counts and stores its lap.
      r.iLap = -1;
    }
  _AICL_pEventListHead = _AICL_pEventListTail = nullptr;
  _AICL_bInit = 1;
}

void AICLDestructor() {
  if (!_AICL_bInit) return;
  delete[] _AICL_aColRecords;
  _AICL_aColRecords = nullptr;
  _AICL_iNumBlocks = 0;
  _AICL_bInit = 0;
  _AICL_pEventListHead = _AICL_pEventListTail = nullptr;
}

AICLColRec_t* AICLGetRecord(const Car_t* player, const Car_t* other) {
  if (!_AICL_bInit || !player || !other) return nullptr;
  // Online the block is the player's car index, offline the player index. Both are range-checked
  // below, since either can lie outside the allocated blocks.
  const s32 block = GameIsOnline() ? player->iCarIndex : player->cPlayerIndex;
  if (block < 0 || block >= _AICL_iNumBlocks) return nullptr;
  if (other->iCarIndex < 0 || other->iCarIndex >= AICL_RECORDS_PER_PLAYER) return nullptr;
  return &_AICL_aColRecords[block * AICL_RECORDS_PER_PLAYER + other->iCarIndex];
}
AICLColRec_t* AICLGetListHead() { return _AICL_pEventListHead; }
AICLColRec_t* AICLGetListTail() { return _AICL_pEventListTail; }

void AICLUpdateCollisionRecord(const Car_t* a, const Car_t* b, f32 magnitude) {
  if (!_AICL_bInit || !a || !b) return;
  if (Pace(a) || Pace(b)) return;
  // With two humans the first car is taken as the player; the mirrored record is updated at the
  // end.
  const Car_t* player = Human(a) ? a : (Human(b) ? b : nullptr);
  if (!player) return;
  const Car_t* other = player == a ? b : a;
  const s32 ps = RMOGetCarState(player->iCarIndex);
  if (ps != AI_STATE_PLAYERCONTROL && ps != AI_STATE_PLAYERREMOTECONTROL) return;
  const s32 os = RMOGetCarState(other->iCarIndex);
  // Contact from a car driving in the pits right behind the player isn't counted.
  if (os == AI_STATE_PITDRIVING && RMOTrafficGetCarBehind(player->iCarIndex) == other) return;
  if (ps == AI_STATE_PITDRIVING && RMOTrafficGetCarBehind(other->iCarIndex) == player) return;
  // A computer car in the middle of a driving error isn't counted either.
  if (other->cPlayerIndex == CAR_PLAYER_AI && AIErrorIsActive(other) == 1) return;
  if (RSRaceStageIsReplay()) return;
  if (AICLColRec_t* r = AICLGetRecord(player, other)) SetRecord(r, player, magnitude);
  // Between two humans each has a record of the other, and both get the full magnitude.
  if (Human(other))
    if (AICLColRec_t* r = AICLGetRecord(other, player)) SetRecord(r, other, magnitude);
}

s32 AICLClassify(AICLColRec_t* rec) {
  if (rec->pOtherCar && rec->pOtherCar->cPlayerIndex != CAR_PLAYER_AI) return AICL_CLASS_HUMANS;
  // Tries the highest threshold first, so a run gets the heaviest class it reaches: impulses of 60
  // and 70 add up to 130, which misses 200 and lands in class 1. A class whose count is used up
  // gives no class; the run doesn't drop to a lower one.
  for (s32 c = 2; c >= 0; --c) {
    if (_AICL_aColEvMap[c].fThreshold > rec->fImpulse) continue;
    if (rec->aCounts[c] > _AICL_aColEvMap[c].uPerLap) return AICL_CLASS_NONE;
    ++rec->aCounts[c];
    return c;
  }
  return AICL_CLASS_NONE;
}

void AICLProcess() {
  if (!_AICL_bInit || !_AICL_pEventListHead) return;
  const f32 now = aim::Now();
  AICLColRec_t* prev = nullptr;
  AICLColRec_t* r = _AICL_pEventListHead;
  // Looks at no more than five runs from the head per call. Later ones wait their turn, and the
  // limit on run length makes sure those ahead leave in the end.
  for (s32 looked = 0; r && looked < kLookPerTick; ++looked) {
    // Taken before Unlink, which clears pNext.
    AICLColRec_t* next = r->pNext;
    if (now - r->fLastContact > kRunGap || now - r->fFirstContact > kRunLength) {
      Unlink(r, prev);
      const s32 cls = AICLClassify(r);
      if (cls >= 0 && cls <= 2) AIRPProcessColRecord(r, cls);
      r->bActive = 0;
    } else {
      // Moves on only past a record that stays, so prev is still the true predecessor after a
      // removal.
      prev = r;
    }
    r = next;
  }
}

// The time outlasts the run, as closing one doesn't clear it. A pair without a record or without
// contact gives 0.
f32 AICLGetLastCollisionTime(const Car_t* player, const Car_t* other) {
  const AICLColRec_t* r = AICLGetRecord(player, other);
  return r ? r->fLastContact : 0.0f;
}

// Counts only while the run is open; afterwards it is 0, though the record still holds the old
// sum.
f32 AICLGetImpulseSubTotal(const Car_t* player, const Car_t* other) {
  const AICLColRec_t* r = AICLGetRecord(player, other);
  return r && r->bActive ? r->fImpulse : 0.0f;
}

// ---- [SECTION] Event observer --------------------------------------------------------------------
namespace {
EQEventType_e _AIObs_aEventList[1] = {EQ_DriverControlChange};
}
AIEventObserverC* AIEventObserverC::s_pInstance = nullptr;

AIEventObserverC::AIEventObserverC() : CEventObserver(_AIObs_aEventList, 1) {}
AIEventObserverC::~AIEventObserverC() {
  if (s_pInstance == this) s_pInstance = nullptr;
}

AIEventObserverC* AIEventObserverC::Create() {
  if (!s_pInstance) s_pInstance = new AIEventObserverC();
  return s_pInstance;
}
void AIEventObserverC::Destroy() {
  CEventObserver* o = s_pInstance;
  delete o;
  s_pInstance = nullptr;
}

void AIEventObserverC::Notify(_VeltraEvent_t* event) {
  if (!event || event->type != EQ_DriverControlChange || event->payloadBytes < sizeof(RaceEventDriverControlChange_T))
    return;
  RaceEventDriverControlChange_T p;
  std::memcpy(&p, EQPayload(event), sizeof p);
  Car_t* car = EQCarFromSlot(p.car);
  if (!car || car->cPlayerIndex != CAR_PLAYER_AI) return;
  // Acts only on a computer car in the race state, and ignores events whose next value is 0.
  if (RMOGetCarState(car->iCarIndex) != AI_STATE_RACE || p.next == 0) return;
  if (AICarData_t* d = AICarGetData(car)) d->bRegainControl = 1;
}

void AIEventObserverCreateAndRegister() { EQObserverRegister(AIEventObserverC::Create(), 1); }
void AIEventObserverUnregisterAndDestroy() {
  // Unregistered before it is deleted, so the event queue isn't left with a pointer to a dead
  // observer.
  if (AIEventObserverC::s_pInstance) EQObserverUnRegister(AIEventObserverC::s_pInstance);
  AIEventObserverC::Destroy();
}
