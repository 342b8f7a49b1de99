// The reward-card and style-task screens' hold on the database.
#pragma once

// Destroys the style tasks' cursor: scripts may replace the screen without
// its leaving message.
void MsgStylePointsRelease();
