// Database utilities: constants buffer, game-mode databases and backups.
#pragma once
#include "platform/types.h"

// Builds the database constants buffer.
void DBCInit();
// Frees the database constants buffer.
void DBCShutdown();
// Loads a game-mode database (0 lightning, 1 career, 2 speed zone).
void DbUtilLoadGameModeDB(s32 resource);
// Resets the game database.
void DbUtilResetDB();
// Backs up the tables of a mode group.
void DbUtilBackupData(s32 group, s32 flags);
