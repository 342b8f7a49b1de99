// Vector-UI runtime objects against plain C++: member get and set over 1,000
// names in a script object's property table versus a std::unordered_map with
// lower-cased keys (goal: ours at least 0.5x as fast), and a collection of
// 100,000 reachable objects versus marking them through a pointer array
// (goal: ours at least 0.1x as fast).
#include <cctype>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "bench_ivox_runtime.h"
#include "bench_ratio.h"
#include "platform/memmap.h"
#include "ui/runtime/IvoxGC.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/ivox.h"

namespace {
using benchivox::RuntimeUp;
constexpr int kNames = 1000;
constexpr int kObjects = 100000;

std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (int i = 0; i < kNames; ++i) names.push_back((i % 2 ? "Member" : "gauge_") + std::to_string(i * 7919));
  return names;
}

// One set and one get of every name per iteration.
void BM_MemberGetSet(benchmark::State& state) {
  RuntimeUp up;
  std::vector<std::string> texts = Names();
  std::vector<KivStringC> keys;
  for (const std::string& t : texts) keys.emplace_back(t.c_str());
  IvoxObject* o = new IvoxObject();
  o->AddRef();
  IvoxValue* value = IvoxInteger::Create(1);
  value->AddRef();
  for (const KivStringC& k : keys) o->m_hash.Set(k, value);
  for (auto _ : state) {
    for (const KivStringC& k : keys) {
      o->m_hash.Set(k, value);
      benchmark::DoNotOptimize(o->m_hash.Lookup(k));
    }
  }
  o->Release();
  value->Release();
  keys.clear();
}
BENCHMARK(BM_MemberGetSet)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMapGetSet(benchmark::State& state) {
  std::vector<std::string> names = Names();
  std::unordered_map<std::string, int*> map;
  int value = 1;
  std::string lower;
  auto fold = [&](const std::string& s) -> const std::string& {
    lower.assign(s);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
  };
  for (const std::string& n : names) map[fold(n)] = &value;
  for (auto _ : state) {
    for (const std::string& n : names) {
      map[fold(n)] = &value;
      benchmark::DoNotOptimize(map.find(fold(n))->second);
    }
  }
}
BENCHMARK(BM_UnorderedMapGetSet)->Unit(benchmark::kMicrosecond);

// 100,000 objects reachable from one root along prototype links; nothing is
// swept.
void BM_CollectReachable(benchmark::State& state) {
  RuntimeUp up;
  IvoxPrototype* head = new IvoxPrototype();
  head->setGCRoot(1);
  head->AddRef();
  IvoxPrototype* last = head;
  for (int i = 1; i < kObjects; ++i) {
    IvoxPrototype* p = new IvoxPrototype();
    last->m_hash.SetProtoGC(p);
    last = p;
  }
  gpValuesToRelease->ReleaseValues();
  for (auto _ : state) IvoxGC::GarbageCollection(false);
  head->Release();
}
BENCHMARK(BM_CollectReachable)->Unit(benchmark::kMillisecond);

struct Node {
  bool mark;
  Node* next;
};
void BM_MarkPointerArray(benchmark::State& state) {
  std::vector<Node> nodes(kObjects);
  std::vector<Node*> ptrs;
  for (Node& n : nodes) ptrs.push_back(&n);
  for (auto _ : state) {
    for (Node* n : ptrs) n->mark = false;
    for (Node* n : ptrs) n->mark = true;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MarkPointerArray)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("c++ library");
  benchratio::PrintRatio("1,000 member sets and gets (goal <= 2)", reporter.Best("BM_MemberGetSet"),
                         reporter.Best("BM_UnorderedMapGetSet"), "map");
  benchratio::PrintRatio("collect 100,000 objects (goal <= 10)", reporter.Best("BM_CollectReachable"),
                         reporter.Best("BM_MarkPointerArray"), "array");
  benchmark::Shutdown();
  return 0;
}
