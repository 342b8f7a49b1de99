// Input routing: the queued inputs reach clips with input events, Key and
// Mouse listeners, button key-press actions and the focus logic, which turns
// grid-named buttons into a pad-driven menu. Pointer words drive the same
// buttons through hit tests against the last render.
#pragma once
#include "ui/runtime/IvoxAnimation.h"

class KivStringC;

// Button conditions (the conditions word of a button action).
enum IvoxButtonCondition : u32 {
  kIvoxCondRollOver = 0x01,
  kIvoxCondRollOut = 0x02,
  kIvoxCondPress = 0x04,
  kIvoxCondRelease = 0x08,
  kIvoxCondDragOut = 0x10,
  kIvoxCondDragOver = 0x20,
  kIvoxCondReleaseOutside = 0x40,
};

// Button record states.
enum IvoxCharacterButtonRecordState : u32 {
  kIvoxButtonUp = 1,
  kIvoxButtonOver = 2,
  kIvoxButtonDown = 4,
  kIvoxButtonHitTest = 8,
};

class IvoxInput {
 public:
  static void processInputs(IvoxAnimationPoolData* pool);
  static void _processInput(u32 word);
  static void _processKeyboardInput(int type, int state, u32 word);
  static void _processAnalogInput(int type, u32 word);
  static void _processListenerEvents(int type, int state, u32 word);
  static void _processMouseListenerEvents(int type, int state, u32 word);
  static void _processMouseInput(u32 word);
  static void _addListenerToQueue(IvoxValue* listener, u32 events, u32 word);
  static void _handleFocusButton(int type, int state, IvoxCIH** newFocus, bool* handled);
  static void _handleAutoNav(IvoxCIH* newFocus, int type, int state);
  static void setValidFocusButton();

  static IvoxCIH* _getBestButton(IvoxInputType direction, IvoxCIH* container, IvoxCIH* current);
  static float _getButtonScore(IvoxInputType direction, int x0, int y0, int x1, int y1);
  // 1 with the grid position of a name ending in digits, '_', digits.
  static int _getCharacterGridPosition(const KivStringC& name, int* x, int* y);

  static void _doButtonActions(IvoxCIH* button, u32 condition);

  static IvoxCIH* _getButton(int x, int y);
  static int _isPointInButtonHitTestRegion(const IvoxCharacter* button, const IvoxMatrix* m, int x, int y);
  static int _pointInTri(const float* triangle, float x, float y);
  static void _matrix_vecMult(const float* point, const IvoxMatrix* m, float* out);
  static int _pointHits(IvoxCIH* instance, u32 word);
};

// The state a button shows (0 for other kinds).
u32 IvoxButtonState(const IvoxCIH* h);
// Handler-flag bookkeeping of a button member set (true) or deleted.
int IvoxButtonUpdateObjectMethods(IvoxCIH* h, const KivStringC* name, bool deleting);
