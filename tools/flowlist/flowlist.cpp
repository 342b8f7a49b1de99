// Flow listing: stage closures in start order.
#include "flowlist/flowlist.h"

#include <algorithm>

namespace {
void Walk(const FlowModuleListEntryT* list, std::vector<FlowModuleC*>* out) {
  for (const FlowModuleListEntryT* e = list; e && e->pModule; ++e) {
    Walk(e->pModule->GetDependencyList(), out);
    if (std::find(out->begin(), out->end(), e->pModule) == out->end()) out->push_back(e->pModule);
  }
}
}  // namespace

std::vector<FlowModuleC*> FlowListClosure(const FlowModuleListEntryT* list) {
  std::vector<FlowModuleC*> out;
  Walk(list, &out);
  return out;
}

std::vector<std::pair<FlowModuleC*, FlowModuleC*>> FlowListExcludedPairs(const std::vector<FlowModuleC*>& closure) {
  std::vector<std::pair<FlowModuleC*, FlowModuleC*>> pairs;
  for (FlowModuleC* m : closure)
    for (const FlowModuleListEntryT* a = m->GSGetAntiDependencyList(); a && a->pModule; ++a)
      if (std::find(closure.begin(), closure.end(), a->pModule) != closure.end()) pairs.push_back({m, a->pModule});
  return pairs;
}

std::vector<std::string> FlowListAllStages(FlowManagerC& manager) {
  std::vector<std::string> lines;
  for (int id = 0; id < manager.GetNumGroups(); ++id) {
    FlowGroupC* g = manager.GetGroup(id);
    if (!g) continue;
    for (const FlowStageT* s = g->GSGetStageList(); s->eStageId != -1; ++s) {
      std::string line = "group " + std::to_string(id) + " \"" + g->GetName() + "\" stage " +
                         std::to_string(s->eStageId) + " \"" + s->eStageName + "\":";
      for (FlowModuleC* m : FlowListClosure(g->GetStageModuleList(s->eStageId))) line += std::string(" \"") + m->GetName() + "\"";
      lines.push_back(line);
    }
  }
  return lines;
}
