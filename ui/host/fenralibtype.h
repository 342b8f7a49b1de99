// Kinds of UI asset library: files opened at once, items all loaded at
// once, or items read in the background.
#pragma once
#include "platform/types.h"

enum FenraLibraryTypeE : s32 {
  FENRA_LIBTYPE_INVALID = -1,
  FENRA_LIBTYPE_PREOPEN = 0,
  FENRA_LIBTYPE_PRELOAD = 1,
  FENRA_LIBTYPE_ASYNC = 2,
};
