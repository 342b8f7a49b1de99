// The lightning browser's release: its tier cursors closed, as its shutdown
// message does, for a screen replaced without that message.
#pragma once

void MsgLightningSelectRelease();
