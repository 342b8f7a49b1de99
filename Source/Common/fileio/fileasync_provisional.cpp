// PROVISIONAL disc-error screen settings: the final interface with the least
// bodies. The file-layer work replaces this file whole.
#include "Source/Common/fileio/fileasync.h"

namespace {
f32 g_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const char* g_gameName = nullptr;
}  // namespace

void FileAsyncSetErrorColor(const f32* pFontColor) {
  for (int i = 0; i < 4; ++i) g_color[i] = pFontColor[i];
}
void FileAsyncSetErrorGameName(const char* pGameName) { g_gameName = pGameName; }
