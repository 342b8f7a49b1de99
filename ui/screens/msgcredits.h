// The credits roll's cursor, released by its shutdown, by a second init and
// when the interface stops (a script may replace the screen without its shutdown).
#pragma once

void MsgCreditsRelease();
// The next init's reply: 1 when the credits are entered from the end of the game.
void MsgCreditsToEnterFromEndGame();
