// Fuzzes speech sample-bank headers: a header that passes the check is
// added to the table and every per-sample access is exercised.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Source/Common/speech/spchdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x10000) return 0;
  std::vector<u8> bank(data, data + size);
  if (SPCH_ValidateBank(bank.data(), u32(bank.size())) != 0) return 0;
  std::vector<SPCHBankEntry> table(2);
  iSPCH_ForgetBanks();
  gGameNum = s32(size % 7);
  SPCH_InitBankMem(2, table.data());
  const s32 h = SPCH_AddBank(bank.data());
  if (h < 0) __builtin_trap();
  const s32 n = bank[5];
  u32 sum = 0;
  for (s32 s = -1; s <= n; ++s) {
    u32 off = 0, len = 0;
    if (iSPCH_GetSampleSizeData(bank.data(), s, &off, &len)) sum += off + len;
    const u8* p = iSPCH_GetSampleParmAddr(bank.data(), s);
    if (p && (bank[4] & 0x7F) != 0) sum += p[0];  // a bank without parameters has none to read
    sum += iSPCH_CycleBit(bank.data(), s) + iSPCH_ArrayBit(bank.data(), s, s % 3);
    iSPCH_ClearCycleBit(bank.data(), s);
    iSPCHBank_AddToQueue(bank.data(), s);
    sum += u32(iSPCHBank_GetSampleTimeInQueue(bank.data(), s));
    sum += iSPCH_TestSubBankBounds(0, s);
  }
  SPCH_FreeBank(h);
  iSPCH_ForgetBanks();
  return sum == 0xFFFFFFFFu ? 1 : 0;
}
