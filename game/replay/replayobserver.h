// Replay event capture: the observer that files race events into the reel
// being recorded and into the temp queue, and decides which events open a
// reel.
#pragma once
#include "game/race/eventobserver.h"
#include "platform/types.h"

struct Car_t;

class CReplayEventObserver : public CEventObserver {
 public:
  static CReplayEventObserver* Instance();
  ~CReplayEventObserver() override;
  void Notify(_VeltraEvent_t* event) override;
  static CReplayEventObserver* m_pEvObserver;

 private:
  CReplayEventObserver();
};

extern EQEventType_e _RplyObs_aEventList[10];
extern s32 _iLastFlag;
extern u16 prevEventType;

u8 RaceRecordIsRecordingAllowed();
// Routes a live event (car slots as posted).
void EnqueueReplayEvent(const _VeltraEvent_t* event);
// Builds the stored form of a live event into out (room for the stride):
// the header, the payload with its car slots as car indexes, zeroed padding.
// Returns the stored record's stride.
u32 RaceRecordStoreEvent(const _VeltraEvent_t* event, u8* out, u32 outBytes);
// The payload of a stored record as it is posted live (car indexes back to
// car slots), into payload (payloadBytes of room); returns its size.
u32 RaceRecordLiveEvent(const _VeltraEvent_t* stored, u8* payload, u32 payloadBytes);
// The rules below read stored records.
u8 IsRecordableEvent(const _VeltraEvent_t* record);
u8 IsTriggerEvent(const _VeltraEvent_t* record);
u8 _CanStartRecording(const _VeltraEvent_t* record);
Car_t* GetCameraTarget(const _VeltraEvent_t* record);
u8 RaceRecordPlayerNearFinish(const Car_t* car);
// 1 for a local human's car / a player's car.
u8 RaceRecordIsLocalHuman(const Car_t* car);
u8 RaceRecordIsPlayerCar(const Car_t* car);
