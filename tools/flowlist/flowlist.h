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
