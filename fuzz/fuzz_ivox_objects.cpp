// Fuzzes the runtime's script objects: byte-driven set, unset, lookup,
// enumeration, prototype links, name resolution, rooting and collections on
// a small graph of objects, each checked against a map model written from
// the same rules (case-free names keeping the first key, members climbed
// along `__proto__` links that stop after 256, unreachable objects swept).
// Every block must go back to the host and the collector's list must be
// empty at shutdown, so every count balances.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz_ivox_host.h"
#include "Source/Common/Memory/mem.h"
#include "platform/memmap.h"
#include "ui/runtime/IvoxGC.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/StringPool.h"
#include "ui/runtime/ivox.h"

namespace {
using fuzzivox::g_live;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_ivox_objects: %s\n", what);
  std::abort();
}

const char* const kNames[] = {"a", "A", "b", "speed", "Speed", "SPEED", "lap", "Lap", "x1", "X1", "_y", "m0"};
constexpr int kNumNames = int(sizeof kNames / sizeof kNames[0]);
constexpr int kObjects = 6;

std::string Lower(const std::string& s) {
  std::string r = s;
  for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// A member in the model: the first key's text and what it holds (a text, or
// object n as "#n").
struct Member {
  std::string key;
  std::string value;
};
struct ModelObject {
  std::map<std::string, Member> members;  // by lower-case name
  int proto = -1;
  bool rooted = true;
  bool alive = true;
};

class Run {
 public:
  Run() {
    for (int i = 0; i < kObjects; ++i) {
      objs[i] = new IvoxObject(i % 3 == 0 ? 2 : 8);
      objs[i]->setGCRoot(1);
      objs[i]->AddRef();  // this run's own reference
    }
  }
  // The run lets go of the objects that are still alive; a swept one holds
  // no reference any more.
  ~Run() {
    for (int i = 0; i < kObjects; ++i)
      if (model[i].alive) objs[i]->Release();
  }

  std::string Describe(IvoxValue* v) const {
    if (!v) return "null";
    for (int i = 0; i < kObjects; ++i)
      if (model[i].alive && v == objs[i]) return "#" + std::to_string(i);
    if (!v->isString()) Fail("a member holds something the model never stored");
    return static_cast<IvoxString*>(v)->str.c_str();
  }

  // The model's resolution of an ordinary name from object o.
  std::string Resolve(int o, const std::string& name) const {
    int cur = o;
    for (int links = 0; cur >= 0 && links <= 256; ++links) {
      auto it = model[cur].members.find(Lower(name));
      if (it != model[cur].members.end()) return it->second.value;
      cur = model[cur].proto;
    }
    return "null";
  }

  void Sweep() {
    // Reachable: rooted objects and what their members and links reach.
    bool reach[kObjects] = {};
    std::vector<int> stack;
    for (int i = 0; i < kObjects; ++i)
      if (model[i].alive && model[i].rooted) reach[i] = true, stack.push_back(i);
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      auto visit = [&](int j) {
        if (j >= 0 && !reach[j]) reach[j] = true, stack.push_back(j);
      };
      visit(model[i].proto);
      for (const auto& [k, m] : model[i].members)
        if (m.value[0] == '#') visit(std::atoi(m.value.c_str() + 1));
    }
    const int before = IvoxGC::CountValues();
    int dead = 0;
    for (int i = 0; i < kObjects; ++i)
      if (model[i].alive && !reach[i]) ++dead;
    IvoxGC::GarbageCollection(false);
    if (IvoxGC::CountValues() != before - dead) Fail("a collection swept the wrong number of objects");
    for (int i = 0; i < kObjects; ++i)
      if (model[i].alive && !reach[i]) model[i].alive = false;
  }

  void Step(const uint8_t* p) {
    const int op = p[0] % 9;
    const int a = p[1] % kObjects;
    const int b = p[2] % kObjects;
    const std::string name = kNames[p[3] % kNumNames];
    if (!model[a].alive) return;
    ModelObject& m = model[a];
    IvoxNativeHash& h = objs[a]->m_hash;
    KivStringC key(name.c_str());
    switch (op) {
      case 0: {  // a text member
        const std::string text = "t" + std::to_string(p[2]);
        h.Set(key, IvoxString::Create(text.c_str()));
        auto it = m.members.find(Lower(name));
        if (it == m.members.end())
          m.members[Lower(name)] = {name, text};
        else
          it->second.value = text;
        break;
      }
      case 1: {  // an object member
        if (!model[b].alive) return;
        h.Set(key, objs[b]);
        auto it = m.members.find(Lower(name));
        const std::string v = "#" + std::to_string(b);
        if (it == m.members.end())
          m.members[Lower(name)] = {name, v};
        else
          it->second.value = v;
        break;
      }
      case 2:
        h.Unset(key);
        m.members.erase(Lower(name));
        break;
      case 3: {
        auto it = m.members.find(Lower(name));
        if (Describe(h.Lookup(key)) != (it == m.members.end() ? "null" : it->second.value))
          Fail("a lookup disagrees with the model");
        break;
      }
      case 4:  // a prototype link, or none
        if (p[2] & 0x80 || !model[b].alive) {
          h.SetProtoGC(nullptr);
          m.proto = -1;
        } else {
          h.SetProtoGC(objs[b]);
          m.proto = b;
        }
        break;
      case 5:
        if (Describe(objs[a]->findChild(&key, nullptr)) != Resolve(a, name)) Fail("name resolution disagrees");
        break;
      case 6: {  // enumeration: the first keys, each once
        std::map<std::string, std::string> seen;
        for (IvoxHashItem* it = h.getFirstItem(); it; it = h.getNextItem(it))
          if (!seen.emplace(Lower(it->KeyText()), it->KeyText()).second) Fail("a member enumerated twice");
        if (seen.size() != m.members.size()) Fail("enumeration misses or invents members");
        for (const auto& [k, mem] : m.members)
          if (seen[k] != mem.key) Fail("a member lost its first key");
        break;
      }
      case 7:
        m.rooted = !m.rooted;
        objs[a]->setGCRoot(m.rooted ? 1 : 0);
        break;
      case 8:
        gpValuesToRelease->ReleaseValues();
        Sweep();
        break;
    }
  }

  IvoxObject* objs[kObjects];
  ModelObject model[kObjects];
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = fuzzivox::HostUp("FUZZOBJ");
  (void)up;
  IvoxInitialize(nullptr);
  {
    Run run;
    for (size_t i = 0; i + 4 <= size && i < 4 * 2000; i += 4) run.Step(data + i);
  }
  IvoxShutdown(0);
  if (IvoxGC::sFirstIvoxValue) Fail("collectable values left after shutdown");
  if (g_live != 0) Fail("host blocks left after shutdown");
  return 0;
}
