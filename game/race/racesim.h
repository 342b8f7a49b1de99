// The race simulator: races nobody drives get results without physics (the
// appointments of the season and career calendar, from a queue the
// simulation flow group works through, and the rest of a race a player left).
#pragma once
#include "game/modes/seasonmgr.h"
#include "game/race/racemonitor.h"
#include "platform/types.h"

// Appointments waiting on the simulation queue.
s32 RSIM_NumApptsOnQueue();
// Copies the oldest queued appointment, leaving it queued (race id 0xFFFF when none).
void RSIM_GetNextAppointment(SeasonAppointmentT* out);
// Copies the appointment simulated last.
void RSIM_GetCurrentAppointment(SeasonAppointmentT* out);
// On: takes the next appointment off the queue and starts it. Off: finishes
// the appointment started.
void RSIM_SetSimulationActivity(u8 active);
// Simulates the current appointment when its sessions include the race.
void RSIM_SimulateAppt();
// Queues the appointments up to appt (and appt itself when inclusive) and
// starts the simulation flow group.
void RSIM_PreprocessAppt(const SeasonAppointmentT* appt, u8 inclusive);
// Queues the past events of a series the career player joins mid-season; 1
// when something was queued.
u32 RSIM_SimulatePastEvents(s32 series);
// Ends the simulation of past events: the cached date is current again.
void RSIM_FinishSimulatingPastEvents();
// Empties the queue.
void RSIM_ClearQueuedAppointments();
// Plays out the rest of an abandoned race.
void RSIM_SimulatePartialRace();
