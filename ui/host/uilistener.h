// The UI listener: the system-message popup through which the memory-card,
// boot and autosave flows ask the player and hear the answer.
#pragma once
#include "platform/types.h"

struct FenraMessage;

// The 0-based position of the chosen button; -1 while none was chosen.
enum UIListenerReplyE : s32 {
  UILISTENER_REPLY_NONE = -1,
  UILISTENER_REPLY_1ST = 0,
  UILISTENER_REPLY_2ND = 1,
  UILISTENER_REPLY_3RD = 2,
};

// 1 while the listener record exists.
u8 UIListenerIsInitialized();
// Shows the queued popup, or closes the shown one after UIListenerStop, once
// its minimum display time has passed; once per frame.
void UIListenerProcessQueue();
// Hands out the chosen button once; false while no answer has come. A null
// reply only asks whether one is there.
u8 UIListenerGetUserInput(UIListenerReplyE* reply);
// Queues a memory-card popup by number (texts from MemCardStringFormatMessage);
// needsReply 0 gives it a minimum display time instead.
void UIListenerQueueMessageById(int id, u8 needsReply);
// Queues a popup with its own texts (at most 14, 299 and 99 characters kept).
void UIListenerQueueMessage(const char* title, const char* text, const char* buttons, u8 needsReply,
                            u32 displayTime);
// Asks for the shown popup to be closed.
void UIListenerStop();
// 1 unless a popup with a minimum display time is shown and its time runs.
u8 UIListenerMinWaitTimeIsOver();
// The player's answer: the button at that position.
void UIListenerAnswer(int button);
// The listener driven by its movie (listener handler message 0): the shown
// popup's state as answer fields.
void UIListenerVuiProcessQueue(const FenraMessage* in, FenraMessage* out);
