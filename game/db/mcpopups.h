// Memory-card popups: the texts of each popup number, the status lines of the
// save screen, the start and stop callbacks that turn card jobs into popups,
// the follow-up action of each answer and the last result the screens read.
#pragma once
#include "Source/NGC/main/platform_main.h"
#include "game/db/cardgroup_deps.h"
#include "platform/types.h"

using MemCardActionT = void (*)();

// Writes the popup's title, text and button list; an unknown number gives an
// empty text and no buttons. The scratch text takes the block count.
void MemCardStringFormatMessage(int id, MemCPortE port, char* unused1, char* scratch, int unused2, char* title,
                                char* text, char* buttons);
// Writes a status line of the save screen (empty for other numbers).
void MemCardStringFormatStatus(int id, MemCPortE port, char* text);
// Queues a popup and remembers the actions of its answers 0, 1 and 2.
void MemCardQueueMessage(int id, MemCardActionT first, MemCardActionT second, MemCardActionT third, u8 wait);
// Once per frame: lets the listener work and runs the action of an answer;
// nothing while answers are held back.
void MemCardProcessMessages();
// Holds answers back (1) or lets them through (0).
void MemCard_SetWaitingForPendingMessagesEnqueued(u8 on);
// The memory-card group's start and stop callbacks of the save screens.
void MemCardStartBasicOperation(int stage);
void MemCardStopBasicOperation(int stage, int result);
void MemCardStoreLastResult(int result);
int MemCardGetLastResult();

void _MemCardOpDelete();
void _MemCardOpGoToIdle();
void _MemCardOpOverwrite();
void _MemCardOpOverwriteAbort();
void _MemCardOpFormat();
void _MemCardOpPreFormat();
void _MemCardOpFormatFinish();
void _MemCardOpLoad();
void _MemCardOpLoadAbort();
void _MemCardOpFailedContinue();
void _MemCardOpFailedRetry();
void _MemCardOpFailedNoCard();
void _MemCardOpShutdown();

// Popups of the boot and autosave groups (wait for an answer) and the game
// title the texts name.
inline constexpr const char* kMemCardGameTitle = kVeltraGameTitle;
