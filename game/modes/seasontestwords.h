// The `test` words of the season and the style bank: what a test reads of
// the modes' state that no screen shows whole.
//
//   test seed N          start the game's random stream again from N (0-2147483647)
//   test report          log the date, the schedule, the standings of the active
//                        series and a digest of every saved table
//   test points          log the style points and the tasks completed (new ones marked)
//   test cards list      log every reward card: unlocked, switched on, price, and
//                        a digest of each table the cards open
//   test cards buy N     buy card N with style points, as the reward-card screen does
#pragma once
#include "platform/types.h"

// Adds the words to the test device.
void SeasonTestWordsRegister();

// A digest of every value of every row of a table, whatever the rows' order
// and its columns' order; false when the table is missing.
bool SeasonTestTableDigest(u32 table, u32* digest, u32* rows);
// Starts the global random stream again from the seed.
void SeasonTestReseed(u32 seed);
// The report of `test report` ("report: ..." lines).
void SeasonTestReport();
// The style points of `test points` ("points: ..." lines).
void SeasonTestPoints();
// The reward cards of `test cards list` ("cards: ..." lines).
void SeasonTestCardsList();
// `test cards buy N`: the reward-card screen's purchase of card N; false
// when it was not bought (locked already, too few points, no such card).
bool SeasonTestCardsBuy(s32 number);
