// The UI listener: the system-message popup through which the memory-card,
// boot and autosave flows ask the player and hear the answer.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

struct FenraMessage;

// The 0-based position of the chosen button; -1 while none was chosen.
enum UIListenerReplyE : s32 {
  UILISTENER_REPLY_NONE = -1,
  UILISTENER_REPLY_1ST = 0,
  UILISTENER_REPLY_2ND = 1,
  UILISTENER_REPLY_3RD = 2,
};

// Creates the listener record (reply none, nothing shown or pending); frees it.
void UIListenerInit();
void UIListenerShutdown();
// 1 while the listener record exists.
u8 UIListenerIsInitialized();
// Shows the queued popup, or closes the shown one after UIListenerStop, once
// its minimum display time has passed; once per frame.
void UIListenerProcessQueue();
// Hands out the chosen button once; false while no answer has come. A null
// reply only asks whether one is there.
u8 UIListenerGetUserInput(UIListenerReplyE* reply);
// Queues a memory-card popup by number (texts from MemCardStringFormatMessage);
// needsReply 0 gives it a minimum display time instead (2 s for message 2, else 1 s).
void UIListenerQueueMessageById(int id, u8 needsReply);
// Queues a popup with its own texts (at most 14, 299 and 99 characters kept).
void UIListenerQueueMessage(const char* title, const char* text, const char* buttons, u8 needsReply,
                            u32 displayTime);
// Asks for the shown popup to be closed.
void UIListenerStop();
// 1 unless a popup with a minimum display time is shown and its time runs.
u8 UIListenerMinWaitTimeIsOver();
// The player's answer: the button at that position of the shown popup. An
// answer while no popup is shown, or past its buttons, is refused (0).
u8 UIListenerAnswer(int button);
// No effect: the game polls instead.
void UIListenerRegisterListener(void (*shown)(), void (*answered)(int));

// What the UI asks through the listener handler's message 0: 1 a popup to
// show (title, text, buttons, needs reply), 3 the shown one closes, 0 nothing.
struct UIListenerUiAnswerT {
  s32 code;
  std::string title, text, buttons;
  u8 needsReply;
};
UIListenerUiAnswerT UIListenerVuiPoll();
// The same as the listener handler's answer fields: int code, title, text,
// buttons, bool needs reply.
void UIListenerVuiProcessQueue(const FenraMessage* in, FenraMessage* out);

// The buttons of a list "|First|^Second" (^ marks the default), without marks.
std::vector<std::string> UIListenerButtons(const char* list);

// ---- the run's record of popups, for the host log, scripts and tests ----
struct UIListenerPopupT {
  int id;  // -1 for a popup queued with its own texts
  std::string title;
  std::string text;
  std::string buttons;
  u8 needsReply;
};
// Every popup queued since the last reset, oldest first.
std::vector<UIListenerPopupT> UIListenerQueuedPopups();
// How many times the shown popup was asked to close since the last reset.
int UIListenerStopCount();
// Forgets the record, the script's waiting presses and any listener state.
void UIListenerResetRecord();
// Where every popup shown (its text and buttons) and every answer is told,
// one line each; null for nowhere.
void UIListenerSetLogFunc(void (*log)(const char* line));
// Whether a player at a window answers the popups (the log says how to).
void UIListenerSetInteractive(bool interactive);
// Registers the script word "popup <button>": presses that button of the
// popup shown when one waits for an answer (the press waits until one does).
void UIListenerRegisterScript();
