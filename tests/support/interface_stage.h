// Puts the interface flow group at a stage without running its stage's
// modules, for tests of code that asks which interface stage is up (the race
// weekend). -1 stops the group and shuts a flow manager this helper started.
#pragma once

void TestSetInterfaceStage(int stage);
