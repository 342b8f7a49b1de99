// What the career core asks of the modes not built yet (agent messages,
// charity events, showdowns, the all-star schedule, merchandise, the speed
// zone's scenario cache, the custom car): answered from careerneeds_absent.cpp.
#pragma once
#include "platform/types.h"

void AgentAddContractMessage(s32 kind, s32 series, s32 contract, s32 value);
void AgentAddTestingMessage(s32 week, s32 day, s32 contract, s32 race);
void AgentAddTestingReportMessage(s32 grade, s32 contract);
void AgentAddSponsorMessage(s32 kind, s32 series, s32 sponsor, s32 rank);
void AgentCheckHelpMessages();
void AgentCheckSponsorMessages(u16 raceId);
void AgentCheckStandingsMessages(u16 raceId);
void AgentCheckPitCrewMessages(u16 raceId);
void CharityEventsEvaluatePlayer();
void ShowdownGenerateChallenges();
void AllStarUpdateSeasonSchedule();
void MerchandiseManagerCreate();
void MerchandiseManagerDestroy();
void MerchandiseManagerProcess();
void MerchandiseManagerWipePreviousSales();
void SpeedZoneMgrCacheId(s32 scenario);
void CustomCarDBSelectCar(s32 player, s32 car);
