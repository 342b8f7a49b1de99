// The test device's words for whole runs: a headless demo race, a lap count,
// the computer at a player's wheel, a held view and an ordered stop.
#pragma once

// Adds "demo", "laps", "drive", "watch" and "exit" to the test device.
void TestRunWordsAdd();
// Forgets the settings the words made (laps, drivers, the held view).
void TestRunWordsReset();
// A race frame's test-device work: the kept lines that may act in a race,
// then the held view.
void TestRunWordsRaceFrame();
