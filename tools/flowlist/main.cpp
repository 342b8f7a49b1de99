// flowlist: prints, for each stage of each flow group, the modules its start
// would start, in start order.
#include <cstdio>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "flowlist/flowlist.h"
#include "game/flow/gsflow.h"
#include "platform/memmap.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    const bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    std::fputs("usage: flowlist\n"
               "Prints, for each stage of each flow group, the modules its start would start, in start\n"
               "order, and every pair of modules a stage starts that exclude each other (exit 1 then).\n",
               help ? stdout : stderr);
    return help ? 0 : 2;
  }
  // The groups live on the default heap.
  MemInit(nullptr);
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x400000, 128, 10};
  MemInitHeap(&kMain);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  flowManager.Init();
  int bad = 0;
  for (const std::string& line : FlowListAllStages(flowManager)) std::printf("%s\n", line.c_str());
  for (int id = 0; id < flowManager.GetNumGroups(); ++id) {
    FlowGroupC* g = flowManager.GetGroup(id);
    for (const FlowStageT* s = g->GSGetStageList(); s->eStageId != -1; ++s)
      for (auto& [a, b] : FlowListExcludedPairs(FlowListClosure(g->GetStageModuleList(s->eStageId)))) {
        std::printf("stage %d: \"%s\" excludes \"%s\"\n", s->eStageId, a->GetName(), b->GetName());
        bad = 1;
      }
  }
  flowManager.Shutdown();
  MemShutdown();
  return bad;
}
