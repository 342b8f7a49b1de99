// Flow listing: stage closures in start order.
#include "flowlist/flowlist.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace {
// Reports on the flow groups a manager holds: which modules each stage needs, and which stages a
// log shows were reached. Walk adds a module's dependencies before the module itself and skips
// ones already present; the dependency lists must have no cycle, or it would not end.
// FlowListVisited turns log text into a FlowVisitT, and FlowListVisitedLines prints that against
// the stage lists, so both need the same manager. Module lists end at a null pModule, stage and
// transition lists at stage -1.
void Walk(const FlowModuleListEntryT* list, std::vector<FlowModuleC*>* out) {
  for (const FlowModuleListEntryT* e = list; e && e->pModule; ++e) {
    Walk(e->pModule->GetDependencyList(), out);
    if (std::find(out->begin(), out->end(), e->pModule) == out->end()) out->push_back(e->pModule);
  }
}
}  // namespace

// If A and B both depend on C, the list A, B gives C, A, B. A null list gives an empty result.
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

namespace {
// A null list allows no change at all.
bool Listed(const FlowStageTransitionT* list, int from, int to) {
  for (const FlowStageTransitionT* t = list; t && t->eFromStageId != -1; ++t)
    if (t->eFromStageId == from && t->eToStageId == to) return true;
  return false;
}
void Visit(FlowVisitT* v, int group, int stage) {
  // Group numbers come from log text, so they are checked before they index visited.
  if (group < 0 || group >= int(v->visited.size())) return;
  std::vector<int>& s = v->visited[group];
  if (std::find(s.begin(), s.end(), stage) == s.end()) s.push_back(stage);
}
}  // namespace

FlowVisitT FlowListVisited(FlowManagerC& manager, const std::string& log) {
  FlowVisitT v;
  v.visited.resize(manager.GetNumGroups());
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    int group = 0, from = 0, to = 0;
    char name[64];
    // The 63 leaves room for the terminator in name. A quoted name must have at least one
    // character, or the line does not match.
    if (std::sscanf(line.c_str(), "flow: start group %d \"%63[^\"]\" at stage %d", &group, name, &from) == 3) {
      Visit(&v, group, from);
      continue;
    }
    if (std::sscanf(line.c_str(), "flow: group %d \"%63[^\"]\" stage %d", &group, name, &from) != 3) continue;
    const size_t arrow = line.find("-> ");
    if (arrow == std::string::npos) continue;
    // Skips the arrow and its space: "stage 1 -> 3" gives from 1 and to 3.
    to = std::atoi(line.c_str() + arrow + 3);
    Visit(&v, group, from);
    Visit(&v, group, to);
    FlowGroupC* g = manager.GetGroup(group);
    // The change is noted each time it occurs, so repeats in the log stay as repeated entries.
    if (g && !Listed(g->GSGetTransitionList(), from, to))
      v.unlisted.push_back(std::to_string(group) + " " + std::to_string(from) + " " + std::to_string(to));
  }
  for (std::vector<int>& s : v.visited) std::sort(s.begin(), s.end());
  return v;
}

std::vector<std::string> FlowListVisitedLines(FlowManagerC& manager, const FlowVisitT& visit) {
  std::vector<std::string> lines;
  for (int id = 0; id < manager.GetNumGroups(); ++id) {
    FlowGroupC* g = manager.GetGroup(id);
    if (!g) continue;
    std::string seen, never;
    for (const FlowStageT* s = g->GSGetStageList(); s->eStageId != -1; ++s) {
      const std::vector<int>& v = visit.visited[id];
      // Sends each listed stage to one of two strings: stages 0, 1, 2 with 0 and 2 visited print
      // "visited 0 2; never 1". A visited stage missing from the group's list is not printed.
      std::string& out = std::find(v.begin(), v.end(), s->eStageId) != v.end() ? seen : never;
      if (!out.empty()) out.push_back(' ');
      out.append(std::to_string(s->eStageId));
    }
    lines.push_back("group " + std::to_string(id) + " \"" + g->GetName() + "\": visited " + (seen.empty() ? "-" : seen) +
                    "; never " + (never.empty() ? "-" : never));
  }
  for (const std::string& u : visit.unlisted) lines.push_back("unlisted change (group from to): " + u);
  return lines;
}
