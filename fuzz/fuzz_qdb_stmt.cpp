// Fuzzes the statement compiler and executor: the first bytes choose the kinds
// and values of eight arguments, the rest is the statement text. Each run
// starts from a fresh engine with a small fixture database.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Source/Common/q7db/q7db_local.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "fuzz_setup.h"

namespace {
constexpr u32 Ref(const char (&s)[5]) {
  return (u32(u8(s[0])) << 24) | (u32(u8(s[1])) << 16) | (u32(u8(s[2])) << 8) | u32(u8(s[3]));
}

void StartEngine() {
  FuzzDbEngineUp(0xB4000);
  QDbCreate(Ref("FUZZ"), 0xB4000);
  QDbTblDefaultDbPush(Ref("FUZZ"), nullptr, nullptr);
  QDbSQLInit(5, 1270, 400, 30, 150);
  const char* setup[] = {
      "insert into 'TBLA' set 'COLA' = 1 and 'COLB' = 2 and 'NAME' = [one]",
      "insert into 'TBLA' set 'COLA' = 2 and 'COLB' = 3 and 'NAME' = [two]",
      "insert into 'TBLA' set 'COLA' = 3 and 'COLB' = 3 and 'NAME' = [three]",
      "insert into 'TBLB' set 'COLA' = 3 and 'COLB' = 1",
      "insert into 'TBLB' set 'COLA' = 1 and 'COLB' = 2",
  };
  // The fixture tables come from the engine API; rows from statements.
  QDbColDef_t a[] = {{QDB_COLTYPE_INT, ~0u, Ref("COLA"), 32}, {QDB_COLTYPE_UINT, ~0u, Ref("COLB"), 16},
                     {QDB_COLTYPE_STRING, ~0u, Ref("NAME"), 64}, {QDB_COLTYPE_INT, ~0u, QDB_REF_END, 0}};
  QDbColDef_t b[] = {{QDB_COLTYPE_INT, ~0u, Ref("COLA"), 32}, {QDB_COLTYPE_FLOAT, ~0u, Ref("COLB"), 32},
                     {QDB_COLTYPE_INT, ~0u, QDB_REF_END, 0}};
  _QDbTblCreate(_QDbFindDb(Ref("FUZZ")), Ref("TBLA"), a, 20, 0);
  _QDbTblCreate(_QDbFindDb(Ref("FUZZ")), Ref("TBLB"), b, 20, 0);
  // Plain words: the lexer reads them as keywords.
  for (const char* s : setup) QDbCompilePerformOp(nullptr, s);
  QDbColSort_t cols[2] = {{0, Ref("COLA"), QDB_SORTORDER_ASCEND, 0}, {QDB_REF_END, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  QDbIdxCreate(0, Ref("TBLA"), Ref("IDXA"), cols, nullptr, 1);
}

void StopEngine() {
  QDbSQLShutdown();
  QDbShutdown();
  QDbExtShutdown();
  MemShutdown();
}

// One buffer per argument slot, so no slot serves two purposes in a run.
alignas(16) u8 gBuffers[8][512];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16) return 0;
  StartEngine();
  std::memset(gBuffers, 0, sizeof gBuffers);
  QDbSqlArg_t args[8];
  for (u32 i = 0; i < 8; ++i) {
    u8 kind = data[2 * i] % 3;
    u8 v = data[2 * i + 1];
    args[i].kind = QDbSqlArgKindE(kind);
    if (kind == QDB_SQLARG_INT) args[i].u = v < 200 ? v : 0xFFFFFF00u | v;
    else if (kind == QDB_SQLARG_DOUBLE) args[i].f = double(v) - 100.0;
    else args[i].p = gBuffers[i];
  }
  std::string text(reinterpret_cast<const char*>(data + 16), size - 16);
  QDbReturn_t ret{};
  QDbCompilePerformOpList(&ret, text.c_str(), args, 8);
  // A second statement over what the first left (tables, cursors, records).
  QDbCompilePerformOpList(&ret, text.c_str(), args, 8);
  StopEngine();
  return 0;
}
