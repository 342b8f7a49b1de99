// The screen handlers, one per script handler id: each takes the message
// number, the request and the answer record, and answers nonzero when it
// knew the message. Ids are listed beside each declaration.
#pragma once
#include "platform/types.h"

struct FenraMessage;

u8 MsgGameFlow(u16 message, const FenraMessage& in, FenraMessage* out);  // 0: game flow
u8 MsgStoryModeGeneric(u16 message, const FenraMessage& in, FenraMessage* out);  // 1: story mode
u8 MsgPhoneMessages(u16 message, const FenraMessage& in, FenraMessage* out);  // 3: agent phone messages
u8 MsgGauges(u16 message, const FenraMessage& in, FenraMessage* out);  // 4: race HUD gauges
u8 MsgSponsor(u16 message, const FenraMessage& in, FenraMessage* out);  // 5: sponsors
u8 MsgContract(u16 message, const FenraMessage& in, FenraMessage* out);  // 6: contracts
u8 MsgTrackSelect(u16 message, const FenraMessage& in, FenraMessage* out);  // 7: track select
u8 MsgDriverSelect(u16 message, const FenraMessage& in, FenraMessage* out);  // 8: driver select
u8 MsgSillySeason(u16 message, const FenraMessage& in, FenraMessage* out);  // 9: silly season
u8 MsgSeasonStandings(u16 message, const FenraMessage& in, FenraMessage* out);  // 12: season standings
u8 MsgDifficultySelect(u16 message, const FenraMessage& in, FenraMessage* out);  // 13: difficulty select
u8 MsgDisplaySettings(u16 message, const FenraMessage& in, FenraMessage* out);  // 14: display settings
u8 MsgControllerSettings(u16 message, const FenraMessage& in, FenraMessage* out);  // 15: controller settings
u8 MsgCarSetup(u32 message, const FenraMessage& in, FenraMessage* out);  // 16: car set-up
u8 MsgGameStatus(u16 message, const FenraMessage& in, FenraMessage* out);  // 17: game status
u8 MsgTuneup(u16 message, const FenraMessage& in, FenraMessage* out);  // 18: tune-up
u8 MsgPopups(u16 message, const FenraMessage& in, FenraMessage* out);  // 19: in-race popups
u8 MsgPitCrew(u16 message, const FenraMessage& in, FenraMessage* out);  // 21: pit crew
u8 MsgAudio(u16 message, const FenraMessage& in, FenraMessage* out);  // 22: audio settings
u8 MsgAssists(u16 message, const FenraMessage& in, FenraMessage* out);  // 23: assists
u8 MsgSpeedZoneResults(u16 message, const FenraMessage& in, FenraMessage* out);  // 24: speed-zone results
u8 MsgSeason(u16 message, const FenraMessage& in, FenraMessage* out);  // 25: season
u8 MsgRaceShop(u16 message, const FenraMessage& in, FenraMessage* out);  // 26: race shop
u8 MsgMusicSettings(u16 message, const FenraMessage& in, FenraMessage* out);  // 28: music settings
u8 MsgSpeedZoneSelect(u16 message, const FenraMessage& in, FenraMessage* out);  // 29: speed-zone select
u8 MsgReplay(u16 message, const FenraMessage& in, FenraMessage* out);  // 30: replay
u8 MsgPostRace(u16 message, const FenraMessage& in, FenraMessage* out);  // 31: post race
u8 MsgRaceStats(u16 message, const FenraMessage& in, FenraMessage* out);  // 32: race statistics
u8 MsgGrudgesAlliances(u16 message, const FenraMessage& in, FenraMessage* out);  // 33: grudges and alliances
u8 MsgPitOptions(u16 message, const FenraMessage& in, FenraMessage* out);  // 34: pit options
u8 MsgRevenueReport(u16 message, const FenraMessage& in, FenraMessage* out);  // 35: revenue report
u8 MsgCareerStats(u16 message, const FenraMessage& in, FenraMessage* out);  // 36: career statistics
u8 MsgLightningResults(u16 message, const FenraMessage& in, FenraMessage* out);  // 37: lightning results
u8 MsgImageSwap(u16 message, const FenraMessage& in, FenraMessage* out);  // 38: image swap
u8 MsgKalvonPlate(u16 message, const FenraMessage& in, FenraMessage* out);  // 39: reward-card plate
u8 MsgMarketing(u16 message, const FenraMessage& in, FenraMessage* out);  // 41: marketing
u8 MsgLeaderboard(u16 message, const FenraMessage& in, FenraMessage* out);  // 48: leaderboard
u8 MsgStylePoints(u16 message, const FenraMessage& in, FenraMessage* out);  // 49: style points
u8 MsgDriverInfo(u16 message, const FenraMessage& in, FenraMessage* out);  // 50: driver info
u8 MsgBestLaps(u16 message, const FenraMessage& in, FenraMessage* out);  // 51: best laps
u8 MsgTransitions(u16 message, const FenraMessage& in, FenraMessage* out);  // 52: transitions
u8 MsgFavoriteDriver(u16 message, const FenraMessage& in, FenraMessage* out);  // 53: favourite driver
u8 MsgController(u16 message, const FenraMessage& in, FenraMessage* out);  // 54: controller
u8 MsgPoleAwards(u16 message, const FenraMessage& in, FenraMessage* out);  // 55: pole awards
u8 MsgHallOfChampions(u16 message, const FenraMessage& in, FenraMessage* out);  // 56: hall of champions
u8 MsgVeltra101(u16 message, const FenraMessage& in, FenraMessage* out);  // 57: driving school
u8 MsgCredits(u16 message, const FenraMessage& in, FenraMessage* out);  // 58: credits
u8 MsgPrologue(u16 message, const FenraMessage& in, FenraMessage* out);  // 60: prologue
u8 MsgRaceWinner(u16 message, const FenraMessage& in, FenraMessage* out);  // 61: race winner
u8 MsgSimulation(u16 message, const FenraMessage& in, FenraMessage* out);  // 62: simulation
u8 MsgCreateADriver(u16 message, const FenraMessage& in, FenraMessage* out);  // 64: create-a-driver
u8 MsgDemoMode(u16 message, const FenraMessage& in, FenraMessage* out);  // 65: demo mode
u8 MsgStartScreen(u16 message, const FenraMessage& in, FenraMessage* out);  // 66: start screen
u8 MsgDravin(u16 message, const FenraMessage& in, FenraMessage* out);  // 67: play-off
u8 MsgMainMenu(u16 message, const FenraMessage& in, FenraMessage* out);  // 68: main menu
u8 MsgTrophyRoom(u16 message, const FenraMessage& in, FenraMessage* out);  // 69: trophy room
u8 MsgRaceNowSettingsOL(u16 message, const FenraMessage& in, FenraMessage* out);  // 70: race-now settings
u8 MsgAllStar(u16 message, const FenraMessage& in, FenraMessage* out);  // 71: all-star
u8 MsgMerchandise(u16 message, const FenraMessage& in, FenraMessage* out);  // 100: merchandise
u8 MsgCustomSchedule(u16 message, const FenraMessage& in, FenraMessage* out);  // 101: custom schedule
u8 MsgRaceWeekend(u16 message, const FenraMessage& in, FenraMessage* out);  // 110: race weekend
u8 MsgAutograph(u16 message, const FenraMessage& in, FenraMessage* out);  // 120: autograph
u8 MsgLightningSelect(u16 message, const FenraMessage& in, FenraMessage* out);  // 200: lightning select
u8 MsgLightningStart(u16 message, const FenraMessage& in, FenraMessage* out);  // 201: lightning start
u8 MsgSave(u16 message, const FenraMessage& in, FenraMessage* out);  // 301: save
u8 MsgFMemCard(u16 message, const FenraMessage& in, FenraMessage* out);  // 302: memory card
u8 MsgBoot(u16 message, const FenraMessage& in, FenraMessage* out);  // 303: boot card check
u8 MsgAutosave(u16 message, const FenraMessage& in, FenraMessage* out);  // 304: autosave
u8 MsgInGameGeneral(u16 message, const FenraMessage& in, FenraMessage* out);  // 998: in-game general
u8 MsgGeneral(u16 message, const FenraMessage& in, FenraMessage* out);  // 999: general
// A new run of the program: start has not been pressed yet.
void MsgGeneralReset();
u8 MsgCreateACar(u16 message, const FenraMessage& in, FenraMessage* out);  // 2500: create-a-car
u8 MsgGlobal(u16 message, const FenraMessage& in, FenraMessage* out);  // 15564: global
