// Vector-UI runtime: the public interface for the UI host and game code.
//
// The runtime plays interface movies and allocates, draws, loads and sounds
// nothing itself: every such service is a call through the host callback
// table gIvoxFuncs, which the host fills before IvoxInitialize and leaves in
// place until after IvoxShutdown. Everything runs on one thread.
#pragma once
#include "platform/types.h"

class IvoxFile;
class IvoxExtObject;

// A counted reference to a movie file record.
template <class T>
class IvoxSharedPtr;
u32 IvoxSharedPtrIncRef(IvoxFile* file);
u32 IvoxSharedPtrDecRef(IvoxFile* file);
void IvoxSharedPtrDelete(IvoxFile* file);

template <class T>
class IvoxSharedPtr {
 public:
  IvoxSharedPtr() = default;
  explicit IvoxSharedPtr(T* p) : m_p(p) {
    if (m_p) IvoxSharedPtrIncRef(m_p);
  }
  IvoxSharedPtr(const IvoxSharedPtr& o) : IvoxSharedPtr(o.m_p) {}
  IvoxSharedPtr& operator=(const IvoxSharedPtr& o) {
    if (o.m_p) IvoxSharedPtrIncRef(o.m_p);
    Reset();
    m_p = o.m_p;
    return *this;
  }
  ~IvoxSharedPtr() { Reset(); }
  void Reset() {
    T* p = m_p;
    m_p = nullptr;
    if (p && IvoxSharedPtrDecRef(p) == 0) IvoxSharedPtrDelete(p);
  }
  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  T* m_p = nullptr;
};

// ---------------------------------------------------------------------------
// Records and enumerations that cross the host table
// ---------------------------------------------------------------------------
struct IvoxMatrix {
  float a, b, c, d, tx, ty;  // x' = a*x + c*y + tx, y' = b*x + d*y + ty
};
struct IvoxCXForm {
  float scale[4];      // alpha, red, green, blue
  float translate[4];  // alpha, red, green, blue
};
struct IvoxRect {
  float fLeft, fTop, fRight, fBottom;
};
struct IvoxSysClock {
  s32 Second, Minute, Hour, Day, Date, Month, Year, Hundredths;
};

enum IvoxMaskRenderOperation : s32 {
  IvoxMaskRenderOperation_Subtract = -1,
  IvoxMaskRenderOperation_None = 0,
  IvoxMaskRenderOperation_Add = 1,
};
enum IvoxGetBytesEnum : s32 {
  IvoxGetBytesEnum_MovieClip = 0,
  IvoxGetBytesEnum_Sound = 1,
  IvoxGetBytesEnum_XML = 2,
  IvoxGetBytesEnum_LoadVars = 3,
};
enum IvoxStringAlignment : s32 {
  IvoxStringAlignment_Left = 0,
  IvoxStringAlignment_Right = 1,
  IvoxStringAlignment_Center = 2,
  IvoxStringAlignment_None = 3,
  IvoxStringAlignment_Justify = 4,
};
enum IvoxInputState : s32 {
  IvoxInputState_Pressed = 0,
  IvoxInputState_Released = 1,
  IvoxInputState_NumStates = 2,
};
enum IvoxInputController : s32 {
  IvoxInputController_Keyboard = 0,
  IvoxInputController_Mouse = 1,
  IvoxInputController_Gamepad0 = 2,
  IvoxInputController_Gamepad1,
  IvoxInputController_Gamepad2,
  IvoxInputController_Gamepad3,
  IvoxInputController_Gamepad4,
  IvoxInputController_Gamepad5,
  IvoxInputController_Gamepad6,
  IvoxInputController_Gamepad7,
  IvoxInputController_NumControllers = 10,
};
enum IvoxInputType : s32 {
  IvoxInputType_MouseButton0 = 0,
  IvoxInputType_Left = 1,
  IvoxInputType_Right = 2,
  IvoxInputType_Home = 3,
  IvoxInputType_End = 4,
  IvoxInputType_Insert = 5,
  IvoxInputType_Delete = 6,
  IvoxInputType_Backspace = 8,
  IvoxInputType_Enter = 13,
  IvoxInputType_Up = 14,
  IvoxInputType_Down = 15,
  IvoxInputType_PgUp = 16,
  IvoxInputType_PgDn = 17,
  IvoxInputType_Tab = 18,
  IvoxInputType_Escape = 19,
  IvoxInputType_ASCII32 = 32,
  IvoxInputType_ASCII126 = 126,
  IvoxInputType_PadBack = 300,
  IvoxInputType_PadSelect = 300,
  IvoxInputType_PadStart = 301,
  IvoxInputType_PadA = 302,
  IvoxInputType_PadCross = 302,
  IvoxInputType_PadB = 303,
  IvoxInputType_PadCircle = 303,
  IvoxInputType_PadX = 304,
  IvoxInputType_PadTriangle = 304,
  IvoxInputType_PadY = 305,
  IvoxInputType_PadSquare = 305,
  IvoxInputType_PadL1 = 306,
  IvoxInputType_PadBlack = 306,
  IvoxInputType_PadR1 = 307,
  IvoxInputType_PadWhite = 307,
  IvoxInputType_PadZTrigger = 307,
  IvoxInputType_PadL2 = 308,
  IvoxInputType_PadL = 308,
  IvoxInputType_PadR2 = 309,
  IvoxInputType_PadR = 309,
  IvoxInputType_PadL3 = 310,
  IvoxInputType_PadR3 = 311,
  IvoxInputType_Connected = 400,
  IvoxInputType_Disconnected = 401,
  IvoxInputType_LeftAnalogStick = 501,
  IvoxInputType_RightAnalogStick = 502,
  IvoxInputType_NumInputs = 503,
};

struct IvoxAnalogStickInfo {
  float fXAxisValue;
  float fYAxisValue;
  u8 nController;  // an IvoxInputController
  IvoxInputType nSide;
};

struct IvoxAllocateStringParameters {
  const char* szFontName;
  float x0, y0, x1, y1;
  IvoxStringAlignment eAlignment;
  IvoxStringAlignment eBoxAlignment;
  s32 nMaxScroll;
  float fStrLen;
  s32 bMultiline;
  s32 bWordWrap;
  u32 nColour;
  u32 nBackColor;
  u32 nBorderColor;
  s32 bBackground;
  s32 bBorder;
  float fTextWidth;
  float fTextHeight;
  float fFontHeight;
  s32 nLineOffset;
  s32* pnNumLines;
  const char* szString;
  u32 eFlags;
  void* pCurrString;
};

struct IvoxSavedInputRecord;

// ---------------------------------------------------------------------------
// The host callback table: forty slots in this order.
// ---------------------------------------------------------------------------
struct IvoxUserFunctions {
  // Every slot starts empty (constant-initialised, before any code runs).
  void* (*pfnMemAlloc)(unsigned int size) = nullptr;
  void (*pfnMemFree)(void* block) = nullptr;
  void (*pfnMemFreeSize)(void* block, unsigned int size) = nullptr;
  void (*pfnAssertFail)(const char* message, const char* file, unsigned int line) = nullptr;
  void (*pfnSetBackgroundColour)(unsigned int colour) = nullptr;
  void (*pfnDebugPrint)(const char* format, ...) = nullptr;
  void (*pfnDebugAddSavedInput)(IvoxSavedInputRecord* record, int size) = nullptr;
  void (*pfnDebugSetScreenGrabPending)(const char* name) = nullptr;
  void (*pfnLoadAnimation)(const char* name, IvoxSharedPtr<IvoxFile> file) = nullptr;
  void (*pfnFreeAnimation)(void* userData) = nullptr;
  void (*pfnFreeConstantTable)(void* table) = nullptr;
  void (*pfnLoadAnimationCompleted)(const char* fileName, const char* targetName) = nullptr;
  void (*pfnCommand)(const char* command, const char* arguments) = nullptr;
  char* (*pfnLoadVariables)(const char* url) = nullptr;
  char* (*pfnLoadVariablesNULL)() = nullptr;
  void (*pfnSetExternVariable)(const char* name, const char* value) = nullptr;
  char* (*pfnGetExternVariable)(const char* name) = nullptr;
  void (*pfnSendVariables)(const char*, const char*, const char*, const char*, int) = nullptr;
  void* (*pfnAllocateString)(IvoxAllocateStringParameters* params) = nullptr;
  void (*pfnDeallocateString)(void* handle, unsigned int flags) = nullptr;
  void (*pfnDrawString)(void* handle, IvoxMaskRenderOperation op) = nullptr;
  void* (*pfnLoadSound)(void* userData, int characterIndex, const char* exportName) = nullptr;
  void (*pfnFreeSound)(void* handle) = nullptr;
  void (*pfnStartSound)(void* handle, const char* name) = nullptr;
  void (*pfnStartSoundStream)(void* handle, int) = nullptr;
  void* (*pfnLoadTexture)(void* userData, int characterIndex) = nullptr;
  void (*pfnFreeTexture)(void* handle) = nullptr;
  void (*pfnBindTexture)(void* userData, int characterIndex, void* handle) = nullptr;
  void* (*pfnLoadRenderingUnit)(void* userData, int characterIndex) = nullptr;
  void (*pfnFreeRenderingUnit)(void* handle) = nullptr;
  void (*pfnSetVertexMatrix)(IvoxMatrix* matrix) = nullptr;
  void (*pfnSetColourTransform)(IvoxCXForm* transform) = nullptr;
  void (*pfnDrawRenderingUnit)(void* handle, IvoxMaskRenderOperation op) = nullptr;
  void (*pfnCustomControlRender)(char* type, char* target, void* handle, const char* properties) = nullptr;
  int (*pfnPointHitTest)(float x, float y, void* handle) = nullptr;
  void (*pfnGetRealTimeClock)(IvoxSysClock* clock, bool first) = nullptr;
  int (*pfnGetBytesTotal)(const char* name, IvoxGetBytesEnum kind) = nullptr;
  int (*pfnGetBytesLoaded)(const char* name, IvoxGetBytesEnum kind) = nullptr;
  IvoxAnalogStickInfo (*pfnGetAnalogStickInfo)(int) = nullptr;
  void (*pfnUninitializedVarAccess)(const char* name) = nullptr;
};
constexpr int kIvoxNumHostSlots = 40;
static_assert(sizeof(IvoxUserFunctions) == kIvoxNumHostSlots * sizeof(void*));

extern IvoxUserFunctions gIvoxFuncs;

// ---------------------------------------------------------------------------
// Start-up sizes; values below 1 are raised to 1.
// ---------------------------------------------------------------------------
struct IvoxInitParmsT {
  s32 iButtonSetSize;
  s32 iInputSetSize;
  s32 iListenerSetSize;
  s32 iActionPoolSize;
  s32 iMaxIntervalFunctions;
  s32 iMaxButtonInstances;
  s32 iMaxNewMovieClipsPerFrame;
  s32 iMaxQueuedInputs;
  s32 iStackSize;
  s32 iLocalFrameStackSize;
  s32 iWithStackSize;
  s32 iSetTargetStackSize;
  s32 iThisStackSize;
  s32 iDeferedVectorSize;
  s32 iStringPoolSize;
};
extern const IvoxInitParmsT kIvoxDefaultInitParms;

// ---------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------
// Starts the runtime; null selects the default sizes. A second call while
// running does nothing.
void IvoxInitialize(const IvoxInitParmsT* parms);
// Stops the runtime and gives every block back to the host.
void IvoxShutdown(int);
// Advances the runtime by ms milliseconds of real time.
void IvoxUpdate(unsigned int ms);
// Draws every level through the host.
void IvoxRender();
// Asks for movie file name to be shown in the instance that target names
// ("_level9"); an empty name unloads the target.
void IvoxLoadAnimation(const char* name, const char* target);
// The host's answer to pfnLoadAnimation; null movieData is a failed load.
// Images are validated against the sizes of their blocks before use: the
// unsized form gives none, so its images are refused (reported, handed back).
void IvoxCompleteAnimationAsyncLoad(IvoxSharedPtr<IvoxFile> file, void* movieData, void* constantTable,
                                    void* userData);
void IvoxCompleteAnimationAsyncLoadSized(IvoxSharedPtr<IvoxFile> file, void* movieData, u32 movieSize,
                                         void* constantTable, u32 constantSize, void* userData);
void IvoxAddToInputQueue(IvoxInputType type, IvoxInputState state, IvoxInputController controller);
void IvoxAddToInputAnalogQueue(IvoxAnalogStickInfo info);

constexpr int kIvoxMaxCallArgs = 32;
constexpr unsigned int kIvoxCallResultSize = 256;
// Calls the script function at functionPath with argc text arguments and
// `this` at thisPath (level 0 when null). Writes the result's text into
// result when given, at most kIvoxCallResultSize bytes with the NUL. More
// than kIvoxMaxCallArgs arguments: nothing runs and the result is undefined.
void IvoxCallFunction(const char* functionPath, char* result, const char* thisPath, int argc, ...);
// The same with the size of the result buffer.
void IvoxCallFunctionSized(const char* functionPath, char* result, unsigned int resultSize, const char* thisPath,
                           int argc, ...);
// Makes a native extension object reachable from scripts under its name; the
// runtime owns it from here on. A second object of the same name replaces the
// first.
void IvoxRegisterExtension(IvoxExtObject* object);

// Seeds the runtime's random numbers.
void IvoxSeedRand(u32 seed);
// The next 32-bit random number of the scripts.
u32 IvoxRand();

// Case-insensitive (ASCII) comparison: -1, 0 or 1.
int Ivox_stricmp(const char* a, const char* b);
float Ivox_atoff(const char* text);
