// The career words of the front-end stand-in: what the career's story-mode,
// contract, sponsor, phone and race-shop screens' messages do, and the
// autopilot that plays whole years with them.
#pragma once
#include "platform/types.h"

// The career screen's actions, each one screen message.
enum FeCareerActionE : s32 {
  FE_CAREER_YEAR = 0,      // the new year (after the silly season)
  FE_CAREER_CONTRACT = 1,  // sign the Kth contract offer of a series
  FE_CAREER_SPONSOR = 2,   // sign the Kth sponsor offer of a series
  FE_CAREER_TEAM = 3,      // found a team in a series
  FE_CAREER_HIRE = 4,      // hire a backup driver for a series
  FE_CAREER_FIRE = 5,      // fire a backup driver
  FE_CAREER_CREW = 6,      // buy a crew star
  FE_CAREER_GARAGE = 7,    // buy a car star of a series
  FE_CAREER_PHONE_LIST = 8,    // list the agent's messages
  FE_CAREER_PHONE_ANSWER = 9,  // answer message a with answer b
  FE_CAREER_MERCH = 10,        // series a: item (low 8 bits of b) at a price (b >> 8)
  FE_CAREER_SILLY = 11,        // the silly season: the year's retirements
};
// The career's state: contracts, sponsors, crew, garage, backup drivers, money.
void FeCareerReport();
// Performs one action; false (logged) when it does nothing.
bool FeCareerAction(s32 action, s32 a, s32 b);
// The autopilot: one step of a run of whole years. *state starts at 0; true
// once the years are over. Each year: the cheapest backup driver for every
// series without one, with raceFirst the first race raced with the computer
// at the player's wheel (a race under way is the caller's to wait out and
// leave at its closing menu), the year (or the rest of it) simulated, every message answered with its
// first answer, the report, the silly season, the new year, and the first
// offer signed where the player has no place (or no sponsor).
bool FeCareerAutoStep(s32 years, bool raceFirst, s32* state, bool* simulating);
