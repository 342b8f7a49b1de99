#include "support/engine_state.h"

#include <cstdlib>

#include "Source/Common/fileio/file.h"
#include "platform/dvd.h"

const char* TestDiscRoot() {
  const char* disc = std::getenv("VELTRA_DISC");
  return disc && *disc ? disc : VELTRA_BINARY_DIR "/disc";
}

void TestFlowLeftoversDown() { FileShutdown(); }

void TestUseEmptyDisc() { PlatDvdSetRoot("/nonexistent/veltra-no-disc"); }
