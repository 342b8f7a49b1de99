// Black flags of online races: the offence monitor that watches the players'
// cars, and the race-flow module that announces the flags and runs the
// disqualification. Both act only in an online quick race.
#pragma once
#include "game/flow/gsflow.h"
#include "game/race/raceevents.h"
#include "platform/types.h"

struct Car_t;

enum BlackFlagOffenseE : s32 {
  BF_OFFENSE_NONE = 0,
  BF_OFFENSE_BACKWARDS = 1,
  BF_OFFENSE_DISCONNECT = 2,
  BF_OFFENSE_PIT_ENTRIES = 3,
  BF_OFFENSE_DISCONNECT2 = 4,
  BF_OFFENSE_CAUTIONS = 5,
  BF_OFFENSE_NO_MOVEMENT = 6,
  BF_OFFENSE_RECKLESS = 7,
  BF_OFFENSE_TOO_SLOW = 8,
  BF_OFFENSE_QUIT = 9,
  BF_OFFENSE_WRECKED = 10,
};


class BlackFlagMonC {
 public:
  struct Record {
    Car_t* car;
    s32 offense;
    f32 flaggedTime;
    f32 backwardsSince;
    f32 stoppedSince;
    f32 tooSlowSince;
    u16 damageCautions;
  };
  static u32 s_uRefCount;

  BlackFlagMonC();
  ~BlackFlagMonC();
  BlackFlagMonC(const BlackFlagMonC&) = delete;
  BlackFlagMonC& operator=(const BlackFlagMonC&) = delete;

  void Reset();
  // One tick: establishes offences and posts their black flags.
  void Process();
  // A caution a player's car caused on its own (counted on the server).
  void IncrDmgCautions(const RaceEventFlag* flag);
  void IncrCarSpun(const RaceEventFlag* flag);
  static s32 OffenseToRaceEventCause(s32 offense);
  static s32 RaceEventCauseToOffense(s32 cause);

  s32 NumPlayers() const { return m_iNumPlayers; }
  Record* GetRecord(s32 player) { return player >= 0 && player < m_iNumPlayers ? &m_pRecords[player] : nullptr; }
  f32 LapTimeLimit() const { return m_fLapTimeLimit; }

 private:
  s32 m_iNumPlayers = 0;
  Record* m_pRecords = nullptr;
  f32 m_fNow = 0.0f;
  f32 m_fLapTimeLimit = 10.0f;
};

class BlackFlagC : public GSFlowModuleC {
 public:
  GS_FLOW_MODULE_OPERATIONS
  BlackFlagC();
  static BlackFlagMonC* s_pBlackFlagMon;
  // One race tick.
  void Process();
  // Clears the module's state and its offence monitor (race-flow transition).
  void Reset();
  // A black flag from the flag handler.
  void AddEvent(const RaceEventFlag* flag);
  // The offender's cool-down: the AI drives the local players' cars.
  void BeginCoolDown();
  void EndCoolDown();
  u8 IsActive() const { return m_bActive; }
  s32 Pending() const { return m_iPending; }

 private:
  struct Event {
    f32 orderKey;
    Car_t* car;
    s32 offense;
  };
  void ProcessCoolDown();
  void ProcessDisqualifications();
  void AITakeControl();
  void SetOffenseText(Car_t* car, s32 offense, const char* word);
  u8 m_bActive = 0;
  u8 m_bServer = 0;
  u8 m_bOffenseShown = 0;
  s32 m_iPending = 0;
  s32 m_iCurrentPlayer = -1;
  Event m_aEvents[4] = {};
  f32 m_fCoolDownStart = -1.0f;
  u32 m_uWaitStart = 0;
};
extern BlackFlagC BlackFlag;

// Stops the first local player's pit stop; full: pit actions off and the car
// to the AI's race state, with the pit sounds stopped.
void PitEmergencyShutdown(u8 full);
// Rumble suspended and the gauges off before the black-flag menu.
void BlackFlagExitMenuPrepare();
