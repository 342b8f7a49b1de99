// Flow listing: for each stage of each group, the modules its start would
// start, in start order, and the excluded pairs its closure holds.
#pragma once
#include <string>
#include <vector>

#include "Source/Common/FlowMan/flowman.h"

// The stage list's modules with their dependencies, each once, in the order
// the flow manager starts them.
std::vector<FlowModuleC*> FlowListClosure(const FlowModuleListEntryT* list);
// Pairs of the closure that declare each other (or one the other) excluded.
std::vector<std::pair<FlowModuleC*, FlowModuleC*>> FlowListExcludedPairs(const std::vector<FlowModuleC*>& closure);
// One line per stage: "group <id> <name> stage <id> <name>: <module names>".
std::vector<std::string> FlowListAllStages(FlowManagerC& manager);

// What a run's log (the "flow:" lines of veltra) says about the stage graph.
struct FlowVisitT {
  // Stages each group was in, by group id (a group's start stage counts).
  std::vector<std::vector<int>> visited;
  // Stage changes a group's transition table does not list: "group from to".
  std::vector<std::string> unlisted;
};
FlowVisitT FlowListVisited(FlowManagerC& manager, const std::string& log);
// One line per group: "group <id> <name>: visited <stages>; never <stages>".
std::vector<std::string> FlowListVisitedLines(FlowManagerC& manager, const FlowVisitT& visit);
