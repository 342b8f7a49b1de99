// The action interpreter. (1) A register loop (compare, add, increment,
// branch) as frame actions, against a plain switch-dispatch loop over the
// same assembled bytes with unboxed values and no reference counts (goal:
// ours at least 0.3x as fast, a time ratio of at most 3.3). (2) Scripts
// compiled by vmvc against the same work in Lua 5.4 with locals: a loop sum,
// member get and set, string building and function calls (goals: at least
// 0.2x, 0.2x, 0.2x and 0.1x as fast, time ratios of at most 5, 5, 5, 10).
#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>

#include "bench_ivox_runtime.h"
#include "bench_ratio.h"
#include "platform/byteorder.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxOpcodes.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/ivox.h"
#include "vmvc/vmvc.h"

namespace {
using benchivox::RunFrames;
using benchivox::RunScript;

// Each workload exists twice, once for the action interpreter and once for a reference, and main
// divides the best CPU times of each pair. The register loop's reference assembles the same source
// and walks the bytes in a small switch; the script cases have hand-written Lua counterparts that
// do the same number of steps. Changing a workload on one side means changing its partner too. The
// sum reaches 50000 * 49999 / 2 = 1,249,975,000, below the s32 limit of 2,147,483,647.
constexpr int kLoop = 50000;  // the sum stays inside a 32-bit integer

// Register 1 holds the sum and register 2 the counter. StoreRegister leaves its value on the
// stack, so each store needs a Pop, or the stack would grow on every pass.
const std::string kRegisterLoop =
    "Push 0; StoreRegister 1; Pop\n"
    "Push 0; StoreRegister 2; Pop\n"
    "top:\n"
    "Push r2 " + std::to_string(kLoop) + "; LessThan2; BranchIfFalse done\n"
    "Push r1 r2; Add2; StoreRegister 1; Pop\n"
    "Push r2; Increment; StoreRegister 2; Pop\n"
    "BranchAlways top\n"
    "done:\n";

void BM_OursRegisterLoop(benchmark::State& state) { RunFrames(state, kRegisterLoop); }
BENCHMARK(BM_OursRegisterLoop)->Unit(benchmark::kMicrosecond);

// ---- The plain loop over the same bytes ---------------------------------------------------------
struct Plain {
  // When isInt is set, i is the literal itself; otherwise it is the number of the register to read
  // when the push runs.
  bool isInt;
  s32 i;
};

void BM_SwitchLoop(benchmark::State& state) {
  vmvc::Code code;
  std::string error;
  if (!vmvc::Assemble(kRegisterLoop, &code, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Push lists by the offset of their operand; the image would hold pointers there.
  std::vector<std::vector<Plain>> lists(code.bytes.size());
  // Each list is stored under the byte offset of its push operand, the same offset the loop
  // computes as o - base. Kind 4 marks a register; other constants are taken as integers.
  for (const vmvc::Code::Ref& r : code.refs) {
    if (r.kind != vmvc::Code::kItems) continue;
    for (const vmvc::Const& c : r.items)
      lists[r.at].push_back(c.kind == 4 ? Plain{false, s32(c.value)} : Plain{true, s32(c.value)});
  }
  const u8* base = code.bytes.data();
  // The reference dispatches on constant cases; the table must agree.
  if (IvoxOpcodeByName("Push") != 0x96 || IvoxOpcodeByName("StoreRegister") != 0x87 ||
      IvoxOpcodeByName("Pop") != 0x17 || IvoxOpcodeByName("LessThan2") != 0x48 ||
      IvoxOpcodeByName("BranchIfFalse") != 0xB8 || IvoxOpcodeByName("BranchAlways") != 0x99 ||
      IvoxOpcodeByName("Add2") != 0x47 || IvoxOpcodeByName("Increment") != 0x50) {
    state.SkipWithError("opcode numbers moved");
    return;
  }
  s32 sum = 0;
  for (auto _ : state) {
    s32 stack[16];
    s32 reg[4] = {};
    int sp = 0;
    const u8* pc = base;
    for (bool run = true; run;) {
      const u8 op = *pc++;
      // Operands start at the next multiple of four from the start of the code. With an opcode at
      // offset 0, pc is 1 and the operand is at 4; if pc is already 4, it stays there.
      const u8* o = base + ((pc - base + 3) & ~3);  // an aligned operand
      switch (op) {
        // A zero opcode is the normal way out, so the assembled code has to end with one.
        case 0x00: run = false; break;
        case 0x96:
          for (const Plain& v : lists[o - base]) stack[sp++] = v.isInt ? v.i : reg[v.i];
          pc = o + 8;
          break;
        case 0x87:
          // The value is read without being popped, matching the Pop that follows in the source.
          // The mask keeps the index inside the four registers.
          reg[plat::be32(o) & 3] = stack[sp - 1];
          pc = o + 4;
          break;
        case 0x17: --sp; break;
        case 0x48:
          --sp;
          // The lower entry is the left operand, so pushing r2 and then the limit tests r2 < limit
          // and leaves 1 or 0.
          stack[sp - 1] = stack[sp - 1] < stack[sp];
          break;
        case 0x47:
          --sp;
          // Adding as unsigned makes overflow wrap instead of being undefined.
          stack[sp - 1] = s32(u32(stack[sp - 1]) + u32(stack[sp]));
          break;
        case 0x50: stack[sp - 1] = s32(u32(stack[sp - 1]) + 1); break;
        // Offsets are signed and count from the end of the four-byte operand, so the jump back to
        // top is negative.
        case 0x99: pc = o + 4 + s32(plat::be32(o)); break;
        // The condition is popped either way; zero takes the branch, anything else falls through.
        // Once r2 reaches 50000 this leads to done.
        case 0xB8: pc = o + 4 + (stack[--sp] ? 0 : s32(plat::be32(o))); break;
        default: state.SkipWithError("unexpected opcode"); return;
      }
    }
    sum += reg[1];
  }
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SwitchLoop)->Unit(benchmark::kMicrosecond);

// ---- Scripts against Lua -----------------------------------------------------------------------
const std::string N = std::to_string(kLoop);
// Each pass appends two characters, ending at 600. Building a new string every time, as Lua does,
// writes 2 + 4 + ... + 600 = 90,300 characters, so the cost grows with the square of this count.
const std::string kStringN = "300";

void BM_OursSum(benchmark::State& s) {
  RunScript(s, "function f() { var s = 0; for (var i = 0; i < " + N + "; i++) { s = s + i; } return s; }\n"
               "var r = f();");
}
void BM_OursMembers(benchmark::State& s) {
  // Every pass does one read and one write of the same member, so 50,000 passes make 50,000 of
  // each.
  RunScript(s, "function f() { var o = {x: 0}; for (var i = 0; i < " + N + "; i++) { o.x = o.x + 1; } "
               "return o.x; }\nvar r = f();");
}
void BM_OursStrings(benchmark::State& s) {
  RunScript(s, "function f() { var s = \"\"; for (var i = 0; i < " + kStringN + "; i++) { s = s + \"ab\"; } "
               "return s; }\nvar r = f();");
}
void BM_OursCalls(benchmark::State& s) {
  RunScript(s, "function add(a, b) { return a + b; }\n"
               "function f() { var s = 0; for (var i = 0; i < " + N + "; i++) { s = add(s, i); } return s; }\n"
               "var r = f();");
}
BENCHMARK(BM_OursSum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursMembers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursStrings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursCalls)->Unit(benchmark::kMicrosecond);

void RunLua(benchmark::State& state, const std::string& chunk) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_loadstring(L, chunk.c_str()) != LUA_OK) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
    return;
  }
  // The chunk is compiled once and kept in the registry, so the timed loop measures running it and
  // not parsing it.
  const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
      // The message belongs to the Lua state, so it has to be read before lua_close.
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    // Dropping the single result keeps the Lua stack level from one iteration to the next.
    lua_pop(L, 1);
  }
  lua_close(L);
}
void BM_LuaSum(benchmark::State& s) {
  // Lua's for includes its upper limit, hence the - 1 to match the script's i < N.
  RunLua(s, "local s = 0 for i = 0, " + N + " - 1 do s = s + i end return s");
}
void BM_LuaMembers(benchmark::State& s) {
  RunLua(s, "local o = {x = 0} for i = 0, " + N + " - 1 do o.x = o.x + 1 end return o.x");
}
void BM_LuaStrings(benchmark::State& s) {
  RunLua(s, "local s = '' for i = 0, " + kStringN + " - 1 do s = s .. 'ab' end return s");
}
void BM_LuaCalls(benchmark::State& s) {
  RunLua(s, "local function add(a, b) return a + b end local s = 0 for i = 0, " + N +
                " - 1 do s = add(s, i) end return s");
}
BENCHMARK(BM_LuaSum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaMembers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaStrings)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaCalls)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("reference");
  // Results are looked up by benchmark function name, so renaming a function means changing its
  // string here. These are time ratios, ours over the reference, so lower is better.
  benchratio::PrintRatio("register loop (goal <= 3.3)", reporter.Best("BM_OursRegisterLoop"),
                         reporter.Best("BM_SwitchLoop"), "switch");
  benchratio::PrintRatio("loop sum (goal <= 5)", reporter.Best("BM_OursSum"), reporter.Best("BM_LuaSum"), "lua");
  benchratio::PrintRatio("member get/set (goal <= 5)", reporter.Best("BM_OursMembers"),
                         reporter.Best("BM_LuaMembers"), "lua");
  benchratio::PrintRatio("string building (goal <= 5)", reporter.Best("BM_OursStrings"),
                         reporter.Best("BM_LuaStrings"), "lua");
  benchratio::PrintRatio("function calls (goal <= 10)", reporter.Best("BM_OursCalls"), reporter.Best("BM_LuaCalls"),
                         "lua");
  benchmark::Shutdown();
  return 0;
}
