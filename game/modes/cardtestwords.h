// The memory-card test words: a save or a load said from a script, carried
// out over frames through the memory-card screens' own messages, on the card
// in slot A.
//
//   test card save         save the game's state to a new file (the first free
//                          slot of the card), as the save screen's "new file" does
//   test card load SLOT    load the file of card slot SLOT (0-98), as the load
//                          screen does; the load's question waits for its answer
//                          ("popup N")
#pragma once

// Adds the word "card" to the test device, and its job to the device's frame.
void CardTestWordsRegister();
// Forgets a job under way (a new run of the game).
void CardTestWordsReset();
