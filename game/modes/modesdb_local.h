// The season modules' statement helpers: the game manager's (one call per
// statement, cursors released when they go out of scope), and the flow-group
// test that works before the flow manager is up.
#pragma once
#include "game/flow/gamemanager_local.h"
#include "game/flow/gsflow.h"

namespace modesdb {
using gm::Cursor;
using gm::Run;
using gm::RunCount;

// Whether a flow group runs: the flow manager's answer, or a test's.
bool GroupStarted(int group);
}  // namespace modesdb
