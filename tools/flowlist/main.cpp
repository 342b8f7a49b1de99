// flowlist: prints, for each stage of each flow group, the modules its start
// would start, in start order.
#include <cstdio>
#include <cstring>
#include <string>

#include "Source/Common/Memory/mem.h"
#include "cli/cli.h"
#include "flowlist/flowlist.h"
#include "game/flow/gsflow.h"
#include "platform/memmap.h"

namespace {

// Reads the log first when one is given, then builds the heap and the flow manager, and only then
// prints one of two reports. Without a log it lists the stages and tests each stage's closure for
// excluded pairs. With one it turns the log text into a visit record and prints that. A finding of
// either kind becomes exit status 1.
constexpr const char* kUsage =
    "usage: flowlist [--visited LOG]\n"
    "Prints, for each stage of each flow group, the modules its start would start, in start\n"
    "order, and every pair of modules a stage starts that exclude each other (exit 1 then).\n"
    "With --visited, reads a veltra log (\"-\" for standard input) and prints, for each group,\n"
    "the stages the run visited and those it never reached, and every stage change its\n"
    "transition table does not list (exit 1 then).\n";

int Main(int argc, char** argv) {
  const char* visitedLog = nullptr;
  if (argc == 3 && std::strcmp(argv[1], "--visited") == 0) {
    visitedLog = argv[2];
  } else if (argc > 1) {
    // Reached by every argument list except none at all or exactly "--visited LOG". A lone
    // "--visited" gets the general refusal, because the option itself is known and only its value
    // is missing.
    return cli::IsOption(argv[1]) && std::strcmp(argv[1], "--visited") != 0 ? cli::RefuseOption(argv[1])
                                                                             : cli::Refuse();
  }
  std::string log;
  if (visitedLog && std::strcmp(visitedLog, "-") == 0) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, stdin)) > 0;) log.append(buf, n);
  } else if (visitedLog) {
    std::string error;
    if (!cli::ReadText(visitedLog, &log, &error)) return cli::Fail(error);
  }
  // The groups live on the default heap.
  MemInit(nullptr);
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x400000, 128, 10};
  MemInitHeap(&kMain);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  flowManager.Init();
  int bad = 0;
  if (visitedLog) {
    const FlowVisitT visit = FlowListVisited(flowManager, log);
    for (const std::string& line : FlowListVisitedLines(flowManager, visit)) std::printf("%s\n", line.c_str());
    // The report lines already carry the findings; an unlisted stage change only has to turn the
    // exit status to 1.
    bad = visit.unlisted.empty() ? 0 : 1;
  } else {
    for (const std::string& line : FlowListAllStages(flowManager)) std::printf("%s\n", line.c_str());
    for (int id = 0; id < flowManager.GetNumGroups(); ++id) {
      FlowGroupC* g = flowManager.GetGroup(id);
      // The stage list has no count: an entry with stage id -1 ends it.
      for (const FlowStageT* s = g->GSGetStageList(); s->eStageId != -1; ++s)
        for (auto& [a, b] : FlowListExcludedPairs(FlowListClosure(g->GetStageModuleList(s->eStageId)))) {
          std::printf("stage %d: \"%s\" excludes \"%s\"\n", s->eStageId, a->GetName(), b->GetName());
          bad = 1;
        }
    }
  }
  // Teardown runs in the reverse of set-up, since the groups live on the heap that MemShutdown
  // closes.
  flowManager.Shutdown();
  MemShutdown();
  return bad;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("flowlist", kUsage, Main, argc, argv); }
