#include "game/audio/llnsound.h"

#include "Source/Common/sound/snd.h"

// Heap 1 is shared by event-module slot 0, patch slot 8 and the event-module
// system; heap 7 by the swappable patch slots 0 and 3..7.
SndHeapInfo_t _LLNSndHeapInfo[kLLNSndNumHeaps + 1] = {
    {0, 0x000000, 0xC00000}, {1, 0xC00000, 0xCF3000}, {2, 0xCF3000, 0xCF3400}, {3, 0xCF3400, 0xCF3800},
    {4, 0xCF3800, 0xD64000}, {5, 0xD64000, 0xD88800}, {6, 0xD88800, 0xDCB400}, {7, 0xDCB400, 0xE3E400},
    {8, 0xE3E400, 0xE57400}, {9, 0xE57400, 0xE57440}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
};

namespace {
alignas(32) u8 _LLNSndBankSwapBuffer[kLLNSndBankSwapBufferSize];
}  // namespace

void LLNSndInitSndParms(SndInitParms_t* parms) {
  // The library's own start-up values with this game's heap table.
  SndDefaultParms(parms, _LLNSndHeapInfo);
}

void LLNSndInit() {}
void LLNSndShutdown() {}
void LLNSndInitCustomFX(void*) {}
u8 LLNSndBankCanDirectLoad() { return 0; }

s32 LLNSndBankRelocate(SndBankInfo_t* bank, u32) {
  return SndRelocateBank(bank, _LLNSndBankSwapBuffer, kLLNSndBankSwapBufferSize);
}
