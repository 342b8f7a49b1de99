// The script Array and String classes against Lua 5.4: 10,000 pushes then a
// sort with a script comparator versus table.insert and table.sort with a
// Lua comparator (goal: ours at least 0.2x as fast, a time ratio of at most
// 5), and split and join of a 1,000-field text versus gmatch and
// table.concat (goal: at least 0.3x, a time ratio of at most 3.3).
#include <cstring>
#include <string>

#include <lua.hpp>

#include "bench_ivox_runtime.h"
#include "bench_ratio.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/ivox.h"
#include "vmvc/vmvc.h"

namespace {
using benchivox::RunScript;

void RunLua(benchmark::State& state, const std::string& setup, const std::string& chunk) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_dostring(L, setup.c_str()) != LUA_OK || luaL_loadstring(L, chunk.c_str()) != LUA_OK) {
    state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
    return;
  }
  const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : state) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
    if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    lua_pop(L, 1);
  }
  lua_close(L);
}

void BM_OursPushSort(benchmark::State& s) {
  RunScript(s, "function f() { var a = new Array(); for (var i = 0; i < 10000; i++) { a.push((i * 7919) % 10007); }\n"
               "a.sort(function (x, y) { return x - y; }); return a.length; }\nvar r = f();");
}
void BM_LuaPushSort(benchmark::State& s) {
  RunLua(s, "", "local t = {} for i = 0, 9999 do table.insert(t, (i * 7919) % 10007) end "
                "table.sort(t, function (x, y) return x < y end) return #t");
}
void BM_OursSplitJoin(benchmark::State& s) {
  RunScript(s, "if (_global.fields == undefined) { var t = \"f0\"; for (var i = 1; i < 1000; i++) { t = t + \",f\" + i; }\n"
               "_global.fields = t; }\nvar parts = _global.fields.split(\",\"); var back = parts.join(\",\");");
}
void BM_LuaSplitJoin(benchmark::State& s) {
  RunLua(s, "local t = {} for i = 0, 999 do t[#t + 1] = 'f' .. i end fields = table.concat(t, ',')",
         "local parts = {} for f in string.gmatch(fields, '[^,]+') do parts[#parts + 1] = f end "
         "return table.concat(parts, ',')");
}
BENCHMARK(BM_OursPushSort)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaPushSort)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OursSplitJoin)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaSplitJoin)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("lua");
  benchratio::PrintRatio("10,000 pushes and a script sort (goal <= 5)", reporter.Best("BM_OursPushSort"),
                         reporter.Best("BM_LuaPushSort"), "lua");
  benchratio::PrintRatio("split and join of 1,000 fields (goal <= 3.3)", reporter.Best("BM_OursSplitJoin"),
                         reporter.Best("BM_LuaSplitJoin"), "lua");
  benchmark::Shutdown();
  return 0;
}
