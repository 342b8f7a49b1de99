// Event-module banks: checking and loading a bank, the definitions as class
// implementers, instances and their inputs, the timer update running each
// instance's graph program, destruction, bank removal and the compatibility
// layer for the older create/member-data/destroy function triplets.
#include "Source/Common/sndlib/sndaems.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/byteorder.h"

using namespace AemsDef;

// Shared state of all banks: the heads of the bank list and of the list of active instances, the
// timer client, and the busy and missed counters. The lists are changed only between
// SNDSYS_entercritical and SNDSYS_leavecritical.
SndAemsState sndaems{};

namespace {

// The last handle given out. Handles start at 1, so 0 never names a bank.
s32 g_modulebankhandle = 0;

// Header fields the loader writes (host order).
constexpr u32 kHandleAt = 60, kBankAAt = 64, kBankBAt = 68, kNameAt = 72, kUserAt = 76, kNextAt = 80, kPrevAt = 84;
// Definition fields the loader writes or turns into addresses.
constexpr u32 kDefHandle = 4, kDefClient = 12, kDefLive = 28, kDefRoutine = 40, kDefTemplate = 44, kDefHead = 56;

// Clients store one of these codes instead of a function address, and kCallbacks below maps each
// code to its function.
enum : u32 {
  kCbConstruct = 0x41450001,
  kCbDestructor = 0x41450002,
  kCbGlobal = 0x41450003,
  kCbData = 0x41450004,
  kCbFunction = 0x41450005,
  kCbA1cConstruct = 0x41450010,
  kCbA1cData = 0x41450011,
  kCbA1cDestructor = 0x41450012,
};

// For fields still in their stored, big-endian form. Words the loader has rewritten are in host
// order and need Rd instead; the definition's routine and template fields change from one to the
// other in SNDAEMSI_resolvemodulebank.
u32 Be32(const u8* p) { return plat::be32(p); }
u16 Be16(const u8* p) { return plat::be16(p); }
u32 Rd(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}
void Wr(u8* p, u32 v) { std::memcpy(p, &v, 4); }
u8* Addr(u32 raw) { return reinterpret_cast<u8*>(static_cast<uintptr_t>(raw)); }
// Keeps only the low 32 bits, so memory whose address is stored this way must first pass
// Ptr32::fits.
u32 Low(const void* p) { return u32(reinterpret_cast<uintptr_t>(p)); }

// ---- the layout of one definition ------------------------------------------------------------

struct DefView {
  u32 at;  // offset in the bank
  s16 limit;
  u16 globals, functions;
  u8 players, destructor, data, controls;
  // routine and templ are offsets in the bank, while destroy, like the player and control offsets,
  // is counted from the start of the instance.
  u32 routine, templ, size, destroy;
  u32 Player(const u8* b, u32 i) const { return Be32(b + at + kDefFixed + 4 * i); }
  u32 Control(const u8* b, u32 i) const { return Be32(b + at + kDefFixed + 4 * (players + i)); }
  // Also the distance to the next definition, as they lie back to back.
  u32 Bytes() const { return kDefFixed + 4u * (players + controls); }
};
// Reads without checking bounds: the caller must know that the kDefFixed bytes at this offset are
// inside the bank.
DefView ReadDef(const u8* b, u32 at) {
  DefView d{};
  d.at = at;
  d.limit = s16(Be16(b + at + 30));
  d.globals = Be16(b + at + 32);
  d.functions = Be16(b + at + 34);
  d.players = b[at + 36];
  d.destructor = b[at + 37];
  d.data = b[at + 38];
  d.controls = b[at + 39];
  d.routine = Be32(b + at + 40);
  d.templ = Be32(b + at + 44);
  d.size = Be32(b + at + 48);
  d.destroy = Be32(b + at + 52);
  return d;
}

// The runtime view of a resolved definition (fields written by the loader).
struct Def {
  u8* p;
  // Written by the loader and kept in host order, unlike the stored Limit next to it.
  s16& Live() { return *reinterpret_cast<s16*>(p + kDefLive); }
  s16 Limit() const { return s16(Be16(p + 30)); }
  u16 Globals() const { return Be16(p + 32); }
  u16 Functions() const { return Be16(p + 34); }
  u8 Players() const { return p[36]; }
  bool DestructorInput() const { return p[37] != 0; }
  bool DataInput() const { return p[38] != 0; }
  u8 Controls() const { return p[39]; }
  u8* Routine() const { return Addr(Rd(p + kDefRoutine)); }
  u8* Template() const { return Addr(Rd(p + kDefTemplate)); }
  u32 Size() const { return Be32(p + 48); }
  u32 DestroyAt() const { return Be32(p + 52); }
  u32 PlayerAt(u32 i) const { return Be32(p + kDefFixed + 4 * i); }
  u32 ControlAt(u32 i) const { return Be32(p + kDefFixed + 4 * (Players() + i)); }
  Vorm::ClassHandle& Handle() const { return *reinterpret_cast<Vorm::ClassHandle*>(p + kDefHandle); }
  Vorm::ClassConstructorClient& Client() const { return *reinterpret_cast<Vorm::ClassConstructorClient*>(p + kDefClient); }
  u8* Head() const { return Addr(Rd(p + kDefHead)); }
  void SetHead(u8* i) const { Wr(p + kDefHead, Low(i)); }
};

// ---- checking a stored bank -----------------------------------------------------------------

struct Range {
  // 64 bits, so that sums of 32-bit offsets and sizes taken from the bank do not wrap.
  u64 at, size;
  s32 kind;  // a module kind, or -1
};
// Ranges are half open: one of 16 bytes at 0 and one starting at 16 only touch.
bool Overlap(const Range& a, const Range& b) { return a.at < b.at + b.size && b.at < a.at + a.size; }

// Bytes of a state that no graph step may write: counts, offsets, pointers,
// handles and clients.
void Protect(s32 kind, u64 at, std::vector<u8>& guard) {
  // Offsets are relative to the state. Kind 8, for example, guards bytes 0 to 3 and 8 to 11 and
  // leaves 4 to 7 open to the program.
  auto mark = [&](u32 from, u32 to) {
    for (u32 i = from; i < to; ++i) guard[at + i] = 1;
  };
  switch (kind) {
    case 0: mark(0, 16); break;
    case 1: mark(0, 20); break;
    case 2: mark(0, 24); break;
    case 4: mark(0, 12); break;
    case 5: mark(0, 12); break;
    case 8: mark(0, 4); mark(8, 12); break;
    case 9: mark(0, 4); mark(8, 12); break;
    case 12: case 13: case 15: case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 30: mark(0, 4); break;
    case 14: mark(0, 4); mark(16, 20); break;
    case 27: mark(0, 20); break;
    case 37: mark(0, 28); break;
    case 38: mark(0, 16); break;
    case 39: mark(0, 8); break;
    default: break;
  }
}

// Checks a stored bank without changing it. Run reads the header and tables, has Definition
// examine each definition, and then compares what both have gathered: reserved ranges must not
// collide, and fixups may only name the words collected for them. Results are 0 or -1, and the
// first failure ends the check.
struct Checker {
  const u8* b;
  // resident and code are filled in by Run from the header. Programs must end below code;
  // everything else, sample banks apart, must end below resident.
  u32 size, resident, code;
  std::vector<Range> reserved;     // header, tables, definitions, programs, templates
  std::vector<u64> pointerWords;   // bank offsets that must be pointer fixups
  std::vector<u64> handleWords;    // bank offsets an interface fixup may write
  std::vector<Range> tables;       // what the pointers lead to

  std::vector<u64> programs;  // definitions may share one program
  bool SharedProgram(const Range& x, const Range& y) const {
    return x.at == y.at && x.size == y.size && std::count(programs.begin(), programs.end(), x.at) > 1;
  }
  // Compares by subtraction because at + n could wrap: at 100 with the largest n would come out as
  // 99 and look fine.
  bool Inside(u64 at, u64 n, u64 end) const { return at <= end && n <= end - at; }

  // A table is a count followed by that many words, so a count of 3 reserves 16 bytes. Offset 0
  // means that there is no table.
  bool Table(u32 at, u32 fixcount) {
    if (!at) return fixcount == 0;
    if (!Inside(at, 4, resident)) return false;
    const u64 n = Be32(b + at);
    if (n > resident) return false;
    if (!Inside(at, 4 + 4 * n, resident)) return false;
    reserved.push_back({at, 4 + 4 * n, -1});
    return true;
  }

  // Collects the offset of each step up to and including the end step. The walk moves forward by
  // whole steps and fails at the code limit, so it stops even if no end step is found.
  bool Program(u32 at, std::vector<u32>* steps) {
    for (u64 p = at;; p += kStepSize) {
      if (!Inside(p, kStepSize, code)) return false;
      steps->push_back(u32(p));
      if (b[p] == kEnd) {
        programs.push_back(at);
        reserved.push_back({at, p + kStepSize - at, -1});
        return true;
      }
      if (b[p] > kCopy) return false;
    }
  }

  // Checks one definition with its template and program. The input states come first, then the
  // states at named offsets, then those the program brings in; only when all are known can the
  // guarded bytes and the program's writes be judged.
  s32 Definition(const DefView& d) {
    if (!Inside(d.templ, d.size, resident) || d.size < kInstanceHeader || d.size > (1u << 20)) return -1;
    if (d.templ % 4 || d.size % 4) return -1;
    const u8* t = b + d.templ;
    const u32 n = d.size;
    std::vector<Range> states;
    // The input area in its order.
    u64 at = kInstanceHeader;
    // Input states lie back to back, each one starting where the last ended. The order destructor,
    // globals, data, functions must match ForInputs, which walks the live instance the same way.
    auto input = [&](s32 kind) -> bool {
      if (!Inside(at, 4, n)) return false;
      const u32 s = SNDAEMSI_statesize(kind, t + at, u32(n - at));
      if (!s || !Inside(at, s, n)) return false;
      states.push_back({at, s, kind});
      // These two kinds start with a handle, which an interface fixup fills in.
      if (kind == 2 || kind == 37) handleWords.push_back(d.templ + at);
      at += s;
      return true;
    };
    if (d.destructor && !input(0)) return -1;
    for (u32 i = 0; i < d.globals; ++i)
      if (!input(2)) return -1;
    if (d.data && !input(1)) return -1;
    for (u32 i = 0; i < d.functions; ++i)
      if (!input(37)) return -1;
    auto fixed = [&](u64 off, s32 kind) -> bool {
      // at now marks the end of the input area, so a state placed at a named offset can only come
      // after it.
      if (off < at || off % 4 || !Inside(off, 4, n)) return false;
      const u32 s = SNDAEMSI_statesize(kind, t + off, u32(n - off));
      if (!s || !Inside(off, s, n)) return false;
      states.push_back({off, s, kind});
      return true;
    };
    if (!fixed(d.destroy, 4)) return -1;
    for (u32 i = 0; i < d.players; ++i)
      if (!fixed(d.Player(b, i), 27)) return -1;
    for (u32 i = 0; i < d.controls; ++i)
      if (!fixed(d.Control(b, i), 38)) return -1;
    // The program: every call on a state inside the instance, the kinds whose
    // states the framework owns only on those states.
    std::vector<u32> steps;
    if (!Program(d.routine, &steps)) return -1;
    // Write targets are only gathered here, because a later step may still add a state whose bytes
    // are guarded.
    std::vector<std::pair<u64, u64>> writes;
    for (u32 p : steps) {
      const u8 op = b[p], kind = b[p + 1];
      const u64 a = Be32(b + p + 4), c = Be32(b + p + 8);
      if (op == kCall) {
        if (kind >= kNumKinds) return -1;
        // States of these kinds are set up and torn down by the code below, so a step may only
        // call one that is already registered at exactly that offset with that kind. Other kinds
        // register their state by being called.
        const bool owned = kind <= 2 || kind == 4 || kind == 27 || kind == 37 || kind == 38;
        if (owned) {
          bool found = false;
          for (const Range& r : states) found = found || (r.at == a && r.kind == kind);
          if (!found) return -1;
        } else {
          if (!fixed(a, kind)) return -1;
        }
      } else if (op == kStore) {
        writes.push_back({a, 0});
      } else if (op == kCopy) {
        // A copy reads four bytes at a and writes them at c, so the source is checked here and the
        // target goes to the list.
        if (!Inside(a, 4, n)) return -1;
        writes.push_back({c, 0});
      }
    }
    // States never share bytes (the same state may be called twice).
    std::sort(states.begin(), states.end(), [](const Range& x, const Range& y) {
      return x.at != y.at ? x.at < y.at : x.kind < y.kind;
    });
    // Calling one state twice leaves two equal entries, which would otherwise count as an overlap.
    states.erase(std::unique(states.begin(), states.end(),
                             [](const Range& x, const Range& y) { return x.at == y.at && x.kind == y.kind && x.size == y.size; }),
                 states.end());
    // After sorting by start, comparing neighbours is enough: a range that reaches a later one
    // also reaches the one right behind it.
    for (size_t i = 1; i < states.size(); ++i)
      if (Overlap(states[i - 1], states[i])) return -1;
    std::vector<u8> guard(n, 0);
    // The instance header holds the list links and the routine address, which a program must not
    // overwrite.
    for (u32 i = 0; i < kInstanceHeader; ++i) guard[i] = 1;
    for (const Range& r : states) {
      Protect(r.kind, r.at, guard);
      const u8* s = t + r.at;
      // Some kinds begin with a 16-bit offset, counted from the state itself, to data elsewhere in
      // the instance. That data must lie inside the instance as well.
      auto indirect = [&](u64 off, u64 bytes) { return Inside(r.at + off, bytes, n); };
      switch (r.kind) {
        case 8: if (!indirect(*reinterpret_cast<const u16*>(s), 4)) return -1; break;
        // Here the byte at 2 counts words: a value of 3 asks for 12 bytes at the offset.
        case 12: if (!indirect(*reinterpret_cast<const u16*>(s), 4u * s[2])) return -1; break;
        case 14: if (!indirect(*reinterpret_cast<const u16*>(s), 4)) return -1; break;
        case 16: if (!indirect(*reinterpret_cast<const u16*>(s), 8)) return -1; break;
        case 9: case 15: pointerWords.push_back(d.templ + r.at); break;
        case 27: pointerWords.push_back(d.templ + r.at + 4); break;
        case 5: case 38: case 39: handleWords.push_back(d.templ + r.at); break;
        default: break;
      }
    }
    // Each store or copy target must be an aligned word inside the instance with none of its four
    // bytes guarded.
    for (auto& w : writes) {
      if (w.first % 4 || !Inside(w.first, 4, n)) return -1;
      for (u32 i = 0; i < 4; ++i)
        if (guard[w.first + i]) return -1;
    }
    reserved.push_back({d.templ, d.size, -1});
    // What the pointer words lead to, checked once the fixups are known.
    for (const Range& r : states) {
      const u8* s = t + r.at;
      const u64 word = r.kind == 27 ? d.templ + r.at + 4 : d.templ + r.at;
      if (r.kind == 9) tables.push_back({word, u64(s32(Rd(s + 8)) < 0 ? ~0ull : Rd(s + 8)), 9});
      if (r.kind == 15) tables.push_back({word, 0, 15});
      if (r.kind == 27) tables.push_back({word, 0, 27});
    }
    return 0;
  }

  // The order matters: each size or offset is checked before anything is read through it, and the
  // fixup checks at the end need the words that the definitions contributed.
  s32 Run() {
    if (size < kHeaderSize) return -1;
    resident = Be32(b + 24);
    code = Be32(b + 20);
    // Establishes kHeaderSize <= resident <= size and code <= resident, which all later bounds
    // build on.
    if (resident < kHeaderSize || resident > size || code > resident) return -1;
    reserved.push_back({0, kHeaderSize, -1});
    // Sample banks follow the resident part.
    const u32 aAt = Be32(b + 32), aSize = Be32(b + 36), bAt = Be32(b + 40), bSize = Be32(b + 44);
    // Sample bank A follows the resident part at once (the loader keeps its
    // header there and moves B's behind it).
    if (aAt && (aAt != resident || !Inside(aAt, aSize, size) || aSize < sizeof(BANKVER5))) return -1;
    if (bAt && (bAt < (aAt ? aAt + aSize : resident) || !Inside(bAt, bSize, size) || bSize < sizeof(BANKVER5))) return -1;
    // SNDAEMS_addmodulebank counts on this when it undoes a failed second sample bank.
    if (!aAt && bAt) return -1;
    // Fixup tables: no function fixups exist in the portable form.
    const u32 fnAt = Be32(b + 48), ptrAt = Be32(b + 52), ifAt = Be32(b + 56);
    if (fnAt && (!Inside(fnAt, 4, resident) || Be32(b + fnAt) != 0)) return -1;
    if (!Table(ptrAt, 0) || !Table(fnAt, 0)) return -1;
    // An interface fixup takes 12 bytes: the offset of the handle, the offset of its id block and
    // a byte for the kind of handle.
    if (ifAt) {
      if (!Inside(ifAt, 4, resident)) return -1;
      const u64 n = Be32(b + ifAt);
      if (n > resident || !Inside(ifAt, 4 + 12 * n, resident)) return -1;
      reserved.push_back({ifAt, 4 + 12 * n, -1});
    }
    // Definitions.
    const u32 count = Be16(b + 10);
    u64 at = Be32(b + 28);
    std::vector<DefView> defs;
    for (u32 i = 0; i < count; ++i) {
      // The fixed part is checked before ReadDef reads it; only then are the player and control
      // counts known that give the full length.
      if (at % 4 || !Inside(at, kDefFixed, resident)) return -1;
      DefView d = ReadDef(b, u32(at));
      if (!Inside(at, d.Bytes(), resident)) return -1;
      reserved.push_back({at, d.Bytes(), -1});
      handleWords.push_back(at + kDefHandle);
      defs.push_back(d);
      at += d.Bytes();
    }
    for (const DefView& d : defs)
      if (Definition(d) < 0) return -1;
    // Templates, definitions and tables never share bytes.
    std::vector<Range> sorted = reserved;
    std::sort(sorted.begin(), sorted.end(), [](const Range& x, const Range& y) { return x.at < y.at; });
    // Definitions may name the same program, so two equal program ranges are let through while a
    // partial overlap is not.
    for (size_t i = 1; i < sorted.size(); ++i)
      if (Overlap(sorted[i - 1], sorted[i]) && !SharedProgram(sorted[i - 1], sorted[i])) return -1;
    // Pointer fixups: exactly the pointer words, each leading inside the bank.
    std::vector<u64> seen;
    if (ptrAt) {
      const u32 n = Be32(b + ptrAt);
      for (u32 i = 0; i < n; ++i) {
        const u64 w = Be32(b + ptrAt + 4 + 4 * i);
        if (std::find(pointerWords.begin(), pointerWords.end(), w) == pointerWords.end()) return -1;
        // A word listed twice would have the bank address added twice.
        if (std::find(seen.begin(), seen.end(), w) != seen.end()) return -1;
        seen.push_back(w);
      }
    }
    // The reverse check: a pointer word without a fixup would keep its bank offset and later be
    // used as an address.
    for (u64 w : pointerWords)
      if (std::find(seen.begin(), seen.end(), w) == seen.end()) return -1;
    for (const Range& tr : tables) {
      const u64 v = Rd(b + tr.at);
      u64 bytes = 0;
      if (tr.kind == 9) {
        bytes = 16 + tr.size;
      } else if (tr.kind == 15) {
        if (!Inside(v, 16, resident)) return -1;
        const u8 type = b[v];
        // A 16-byte head is followed by entries of 1, 2 or 4 bytes, counted by the 16-bit number
        // at 2. Type 2 with 10 entries takes 36 bytes.
        bytes = 16 + u64(*reinterpret_cast<const u16*>(b + v + 2)) * (type == 1 ? 1 : type == 2 ? 2 : 4);
      } else {
        if (!Inside(v, 4, resident)) return -1;
        bytes = 4 + 12 * u64(Rd(b + v));
      }
      if (!Inside(v, bytes, resident) || v % 4) return -1;
      const Range r{v, bytes, -1};
      // Only reserved ranges are compared, so two states may use the same table.
      for (const Range& q : reserved)
        if (Overlap(q, r)) return -1;
    }
    // Interface fixups: handles only, id blocks named inside the bank.
    if (ifAt) {
      const u32 n = Be32(b + ifAt);
      std::vector<u64> handles;
      for (u32 i = 0; i < n; ++i) {
        const u8* e = b + ifAt + 4 + 12 * i;
        const u64 h = Be32(e), id = Be32(e + 4);
        if (std::find(handleWords.begin(), handleWords.end(), h) == handleWords.end()) return -1;
        if (std::find(handles.begin(), handles.end(), h) != handles.end()) return -1;
        handles.push_back(h);
        // An id block is two 16-bit numbers and a name, at least 5 bytes with the terminator. The
        // terminator must come before the end of the resident part, as the name is later used as a
        // C string.
        if (!Inside(id, 5, resident)) return -1;
        if (!std::memchr(b + id + 4, 0, resident - id - 4)) return -1;
      }
    }
    return 0;
  }
};

// ---- input callbacks ------------------------------------------------------------------------

void SNDAEMSI_SetClassDestructor(Vorm::Class*, u32 user) { Wr(Addr(user) + 16, 1); }
// Copies the new value into the state, where the program finds it on its next run. A null
// parameter keeps the old value.
void SNDAEMSI_SetGlobalVariable(Vorm::Parameter p, u32 user) {
  if (p) std::memcpy(Addr(user) + 24, p, 4);
}
void SNDAEMSI_SetClassData(Vorm::Parameter p, u32 user) {
  u8* s = Addr(user);
  // The byte at 16 counts the words of member data, so p must point to at least that many.
  if (p) std::memcpy(s + 20, p, 4u * s[16]);
}
void VormFunctionCallback(Vorm::Parameter p, u32 user) {
  u8* s = Addr(user);
  if (p) std::memcpy(s + 28, p, 4u * s[24]);
  // Marks the call even when it brought no parameter.
  s[25] = 1;
}
void SNDAEMSI_CreateModuleInstance(Vorm::Class* object, Vorm::Parameter, u32 user);
void A1cConstructorCallBack(Vorm::Class* object, Vorm::Parameter p, u32 user);
void A1cMemberDataCallBack(Vorm::Parameter p, u32 user);
void A1cDestructorCallBack(Vorm::Class* object, u32 user);

// Each row fills the one slot that fits its client: parameter, constructor or destructor callback.
const Vorm::CallbackDecl kCallbacks[] = {
    {kCbConstruct, nullptr, SNDAEMSI_CreateModuleInstance, nullptr},
    {kCbDestructor, nullptr, nullptr, SNDAEMSI_SetClassDestructor},
    {kCbGlobal, SNDAEMSI_SetGlobalVariable, nullptr, nullptr},
    {kCbData, SNDAEMSI_SetClassData, nullptr, nullptr},
    {kCbFunction, VormFunctionCallback, nullptr, nullptr},
    {kCbA1cConstruct, nullptr, A1cConstructorCallBack, nullptr},
    {kCbA1cData, A1cMemberDataCallBack, nullptr, nullptr},
    {kCbA1cDestructor, nullptr, nullptr, A1cDestructorCallBack},
};
VORM_DECLARE_CALLBACKS(kCallbacks);

template <class C>
void SetClient(C* c, u32 callback, const void* user) {
  // The client starts unlinked. user has to be an address that fits in 32 bits, since only its low
  // half is stored.
  c->next = nullptr;
  c->previous = nullptr;
  c->callback = callback;
  c->user = Low(user);
}

// Walks an instance's input area in creation order.
template <class F>
void ForInputs(Def d, u8* inst, F f) {
  // Calls f with the kind and address of each input state: 0 destructor, 2 global, 1 member data,
  // 37 function. Creation and destruction both use this walk, so what one subscribes the other
  // finds again.
  u32 at = kInstanceHeader;
  if (d.DestructorInput()) {
    f(0, inst + at);
    at += kDestructorState;
  }
  for (u32 i = 0; i < d.Globals(); ++i, at += kGlobalState) f(2, inst + at);
  if (d.DataInput()) {
    f(1, inst + at);
    // The state's length depends on its own word count, read after f returns, so f must leave that
    // byte alone. A count of 3 adds 12 bytes.
    at += kDataState + 4u * inst[at + 16];
  }
  for (u32 i = 0; i < d.Functions(); ++i) {
    f(37, inst + at);
    at += kFunctionState + 4u * inst[at + 24];
  }
}

// Instance node: links in the definition's live list at 0 and 4; the active
// node at 8: next, previous, routine, argument.
u8* NodeNext(u8* node) { return Addr(Rd(node)); }
// New instances go to the front. RunActive only moves forward, so an instance created during a
// tick first runs on the next one.
void LinkActive(u8* inst) {
  u8* node = inst + 8;
  Wr(node, Low(sndaems.active));
  Wr(node + 4, 0);
  if (sndaems.active) Wr(sndaems.active + 4, Low(node));
  sndaems.active = node;
}
// The removed node keeps its own links; only its neighbours and the list head change.
void UnlinkActive(u8* inst) {
  u8* node = inst + 8;
  u8* next = Addr(Rd(node));
  u8* prev = Addr(Rd(node + 4));
  if (sndaems.active == node) sndaems.active = next;
  if (prev) Wr(prev, Low(next));
  if (next) Wr(next + 4, Low(prev));
}
void LinkLive(Def d, u8* inst) {
  Wr(inst, Low(d.Head()));
  Wr(inst + 4, 0);
  if (u8* h = d.Head()) Wr(h + 4, Low(inst));
  d.SetHead(inst);
}
void UnlinkLive(Def d, u8* inst) {
  u8* next = Addr(Rd(inst));
  u8* prev = Addr(Rd(inst + 4));
  if (d.Head() == inst) d.SetHead(next);
  if (prev) Wr(prev, Low(next));
  if (next) Wr(next + 4, Low(prev));
}

// Constructor callback: user is the address of the definition. Builds one instance from the
// template, links it into both lists and subscribes its inputs to the new object. The destroy
// state remembers all that SNDAEMSI_updatedestroy needs to reverse this.
void SNDAEMSI_CreateModuleInstance(Vorm::Class* object, Vorm::Parameter, u32 user) {
  SNDSYS_entercritical();
  Def d{Addr(user)};
  u8* inst = nullptr;
  // Above the limit nothing is allocated. A limit of 0 or less never allows an instance.
  if (d.Live() < d.Limit()) inst = static_cast<u8*>(SNDMEMI_allocz(s32(d.Size())));
  if (inst && !Ptr32<u8>::fits(inst)) {
    SNDMEMI_free(inst);
    inst = nullptr;
  }
  if (!inst) {  // the class instance simply has no sound
    SNDSYS_leavecritical();
    return;
  }
  // The loader has already put addresses and handles into the template, so the copy is ready to
  // use without fixups of its own.
  std::memcpy(inst, d.Template(), d.Size());
  auto* db = reinterpret_cast<DESTROYSTATE*>(inst + d.DestroyAt());
  db->definition = d.p;
  db->instance = inst;
  db->object = object;
  db->trigger = 0;
  for (u32 i = 0; i < d.Players(); ++i) SNDAEMSI_playerreset(reinterpret_cast<PLAYERSTATE*>(inst + d.PlayerAt(i)));
  // This word later holds a class to release; destruction skips it while it is 0.
  for (u32 i = 0; i < d.Controls(); ++i) Wr(inst + d.ControlAt(i) + 8, 0);
  LinkLive(d, inst);
  LinkActive(inst);
  // The routine address goes to 16, which is 8 past the active node, where RunActive reads it.
  Wr(inst + 16, Rd(d.p + kDefRoutine));
  Wr(inst + 20, Low(inst + kInstanceHeader));
  // The clients lie inside the instance, so each one must be unsubscribed before that memory is
  // freed.
  ForInputs(d, inst, [&](s32 kind, u8* s) {
    switch (kind) {
      case 0: {
        auto* c = reinterpret_cast<Vorm::ClassDestructorClient*>(s);
        SetClient(c, kCbDestructor, s);
        Wr(s + 16, 0);
        object->SubscribeDestructorFast(c);
        break;
      }
      case 2: {
        // The handle fills the first 8 bytes of the state and the client comes right behind it.
        auto* c = reinterpret_cast<Vorm::FunctionClient*>(s + 8);
        SetClient(c, kCbGlobal, s);
        Vorm::GlobalVariable::SubscribeFast(*reinterpret_cast<Vorm::GlobalVariableHandle*>(s), c);
        break;
      }
      case 1: {
        auto* c = reinterpret_cast<Vorm::FunctionClient*>(s);
        SetClient(c, kCbData, s);
        object->SubscribeMemberDataFast(c);
        break;
      }
      default: {
        auto* c = reinterpret_cast<Vorm::FunctionClient*>(s + 8);
        SetClient(c, kCbFunction, s);
        s[25] = 0;
        Vorm::Function::SubscribeFast(*reinterpret_cast<Vorm::FunctionHandle*>(s), c);
        break;
      }
    }
  });
  // Counted only for an instance that was really made, and taken back in SNDAEMSI_updatedestroy.
  ++d.Live();
  SNDSYS_leavecritical();
}

// One instance's graph: straight-line steps, so a tick is bounded. A destroy
// step that fires ends the program, as its instance is gone.
void RunProgram(const u8* step, u8* inst) {
  // Holds the result of the last call until a store step writes it into the instance. Operands are
  // instance offsets, which the bank check has already bounded.
  s32 result = 0;
  for (;; step += kStepSize) {
    const u32 a = Be32(step + 4);
    switch (step[0]) {
      case kCall:
        if (step[1] == 4) {
          // A destroy step that has not been triggered counts as a call with result 0, and the
          // program goes on.
          if (reinterpret_cast<DESTROYSTATE*>(inst + a)->trigger) {
            SNDAEMSI_updatedestroy(inst + a);
            return;
          }
          result = 0;
        } else {
          result = sndaemsfuncs[step[1]](inst + a);
        }
        break;
      case kStore: Wr(inst + a, u32(result)); break;
      case kCopy: std::memcpy(inst + Be32(step + 8), inst + a, 4); break;
      // The end step arrives here, as the other opcodes have cases above.
      default: return;
    }
  }
}

void RunActive() {
  for (u8* node = sndaems.active; node;) {
    u8* next = NodeNext(node);  // the routine may destroy its own instance
    // The active node lies 8 bytes into the instance, so stepping back gives its start.
    RunProgram(Addr(Rd(node + 8)), node - 8);
    node = next;
  }
}

void LinkTimer() {
  sndaems.timer = Snd::VariableTimerClient{Snd::gVariableTimerList, 0, SNDAEMSI_timerupdate, nullptr};
  Snd::gVariableTimerList = &sndaems.timer;
  sndaems.timerlinked = true;
}
void UnlinkTimer() {
  // Walking the links rather than the clients needs no special case for the head of the list.
  for (Snd::VariableTimerClient** at = &Snd::gVariableTimerList; *at; at = &(*at)->next)
    if (*at == &sndaems.timer) {
      *at = sndaems.timer.next;
      break;
    }
  sndaems.timerlinked = false;
}

template <class F>
void ForDefs(u8* bank, F f) {
  // Yields the definitions in stored order. The step between them is the same length that
  // DefView::Bytes gives during the check.
  u32 at = Be32(bank + 28);
  for (u32 i = 0, n = Be16(bank + 10); i < n; ++i) {
    Def d{bank + at};
    f(d);
    at += kDefFixed + 4u * (d.Players() + d.Controls());
  }
}

// Turns a checked bank into a live one, in place. It may run only once on a block and only at its
// final address, because offsets are overwritten by addresses: with the block at 0x1000, offset
// 0x240 becomes 0x1240.
void SNDAEMSI_resolvemodulebank(u8* bank) {
  SNDSYS_entercritical();
  sndgs.aemsrestore = SNDAEMSI_restore;
  // Noted before the bank is linked, since the list is never empty afterwards.
  const bool first = sndaems.banks == nullptr;
  Wr(bank + kNextAt, Low(sndaems.banks));
  Wr(bank + kPrevAt, 0);
  if (sndaems.banks) Wr(sndaems.banks + kPrevAt, Low(bank));
  sndaems.banks = bank;
  const u32 base = Low(bank);
  if (const u32 ptrAt = Be32(bank + 52)) {
    for (u32 i = 0, n = Be32(bank + ptrAt); i < n; ++i) {
      u8* w = bank + Be32(bank + ptrAt + 4 + 4 * i);
      Wr(w, base + Rd(w));
    }
  }
  // Handles must be set before the definitions are subscribed below, as the class handle of each
  // definition is among them.
  if (const u32 ifAt = Be32(bank + 56)) {
    for (u32 i = 0, n = Be32(bank + ifAt); i < n; ++i) {
      const u8* e = bank + ifAt + 4 + 12 * i;
      u8* h = bank + Be32(e);
      const u8* id = bank + Be32(e + 4);
      // The id block holds two 16-bit numbers and then the name. The name is passed by address and
      // stays in the bank.
      const Vorm::InterfaceId iid{reinterpret_cast<const char*>(id + 4), s16(Be16(id)), s16(Be16(id + 2))};
      if (e[8] == 0)
        reinterpret_cast<Vorm::GlobalVariableHandle*>(h)->SetFast(iid);
      else if (e[8] == 1)
        reinterpret_cast<Vorm::ClassHandle*>(h)->SetFast(iid);
      else
        reinterpret_cast<Vorm::FunctionHandle*>(h)->SetFast(iid);
    }
  }
  ForDefs(bank, [&](Def d) {
    // The stored big-endian offset is replaced by an address in host order; Rd, not Be32, reads it
    // from now on.
    Wr(d.p + kDefRoutine, base + Be32(d.p + kDefRoutine));
    Wr(d.p + kDefTemplate, base + Be32(d.p + kDefTemplate));
    d.Live() = 0;
    d.SetHead(nullptr);
    SetClient(&d.Client(), kCbConstruct, d.p);
    // Objects can create instances through this client, so the routine, the template, the live
    // count and the list head are set before it.
    Vorm::Class::SubscribeConstructorFast(d.Handle(), &d.Client());
    // Each player state in the template starts with the address of its bank, which the copy made
    // for an instance brings along.
    for (u32 i = 0; i < d.Players(); ++i) Wr(d.Template() + d.PlayerAt(i), base);
  });
  if (first && !sndaems.timerlinked) LinkTimer();
  SNDSYS_leavecritical();
}

// Gives null for a handle that no loaded bank has.
u8* FindBank(s32 handle) {
  for (u8* b = sndaems.banks; b; b = Addr(Rd(b + kNextAt)))
    if (s32(Rd(b + kHandleAt)) == handle) return b;
  return nullptr;
}

// ---- the compatibility layer ------------------------------------------------------------------

u8* g_a1c = nullptr;
Kiv::Allocator::IAllocator* g_a1cAlloc = nullptr;
// One entry: a class handle at 0, three function handles at 8, 16 and 24, the constructor client
// at 32, three presence flags at 48 to 50, and four ids of 8 bytes from 52 on, which makes 84.
constexpr u32 kA1cEntry = 84;

// One for each constructed object, made by A1cConstructorCallBack and freed by
// A1cDestructorCallBack. It carries the two clients, so it must outlive their subscriptions.
struct A1cRecord {
  Ptr32<u8> entry;
  Vorm::FunctionClient data;
  Vorm::ClassDestructorClient destructor;
  u8 subscribed;  // bit 0 member data, bit 1 destructor
};

// Index 0 would be the class handle; 1 to 3 are the create, member-data and destroy functions.
Vorm::FunctionHandle& A1cFn(u8* e, u32 i) { return *reinterpret_cast<Vorm::FunctionHandle*>(e + 8 * i); }

void A1cConstructorCallBack(Vorm::Class* object, Vorm::Parameter p, u32 user) {
  u8* e = Addr(user);
  if (!g_a1cAlloc) return;
  Kiv::TagValuePair tag;
  auto* r = static_cast<A1cRecord*>(g_a1cAlloc->Alloc(sizeof(A1cRecord), tag));
  if (!r) return;
  // The clients keep the record's address in 32 bits, so a record out of that range cannot be
  // used.
  if (!Ptr32<A1cRecord>::fits(r)) {
    g_a1cAlloc->Free(r, 0);
    return;
  }
  std::memset(static_cast<void*>(r), 0, sizeof *r);
  r->entry = e;
  if (e[48]) Vorm::Function::CallFast(A1cFn(e, 1), nullptr);
  // The constructor's parameter serves as the first member data, passed before the subscription
  // for later changes is made.
  if (e[49]) Vorm::Function::CallFast(A1cFn(e, 2), p);
  if (e[49]) {
    SetClient(&r->data, kCbA1cData, r);
    if (object->SubscribeMemberDataFast(&r->data) == 0) {
      r->subscribed |= 1;
      object->DecRef();  // the record does not keep the instance alive
    }
  }
  SetClient(&r->destructor, kCbA1cDestructor, r);
  if (object->SubscribeDestructorFast(&r->destructor) == 0) {
    r->subscribed |= 2;
    object->DecRef();
  }
}

void A1cMemberDataCallBack(Vorm::Parameter p, u32 user) {
  auto* r = reinterpret_cast<A1cRecord*>(Addr(user));
  // No flag is tested here, because this client is only subscribed when the entry has the
  // function.
  Vorm::Function::CallFast(A1cFn(r->entry.get(), 2), p);
}

void A1cDestructorCallBack(Vorm::Class* object, u32 user) {
  auto* r = reinterpret_cast<A1cRecord*>(Addr(user));
  u8* e = r->entry.get();
  // The destroy function is called while the record and its subscriptions still exist.
  if (e[50]) Vorm::Function::CallFast(A1cFn(e, 3), nullptr);
  // Each unsubscription gives back a reference the record never kept.
  if (r->subscribed & 1) {
    object->AddRef();
    object->UnsubscribeMemberDataFast(&r->data);
  }
  if (r->subscribed & 2) {
    object->AddRef();
    object->UnsubscribeDestructorFast(&r->destructor);
  }
  // Both clients lie in the record, so it is freed only after they are unsubscribed.
  if (g_a1cAlloc) g_a1cAlloc->Free(r, 0);
}

}  // namespace

// ---- public ---------------------------------------------------------------------------------

s32 SNDAEMSI_validate(const void* bank, u32 size) {
  if (!bank) return SND_ERR_DEAD;
  Checker c{static_cast<const u8*>(bank), size, 0, 0, {}, {}, {}, {}, {}};
  return c.Run() < 0 ? SND_ERR_DEAD : 0;
}

// Checks the bank, registers its sample banks, asks keep for the block that will stay resident,
// moves the data there and resolves it. Returns the positive handle or a negative error; a failure
// takes back the sample banks already added.
s32 SNDAEMS_addmodulebank(void* bankIn, u32 size, const char* streamfile, s32 streamuser, SNDAEMSKEEPFN keep) {
  u8* bank = static_cast<u8*>(bankIn);
  if (!bank || !Ptr32<u8>::fits(bank) || SNDAEMSI_validate(bank, size) < 0) return SND_ERR_DEAD;
  s32 handle = s32(u32(g_modulebankhandle) + 1);  // past the top: 1 again, never a signed overflow
  if (handle < 0) handle = 1;
  g_modulebankhandle = handle;
  // Written before the move below, which carries the handle over to the new block.
  Wr(bank + kHandleAt, u32(handle));
  const u32 resident = Be32(bank + 24), code = Be32(bank + 20);
  const u32 aAt = Be32(bank + 32), aSize = Be32(bank + 36), bAt = Be32(bank + 40), bSize = Be32(bank + 44);
  // -1 stands for no sample bank, and removal tests for it.
  s32 ha = -1, hb = -1, ra = 0, rb = 0;
  if (aAt) {
    ra = SNDbankadd(&ha, reinterpret_cast<BANKVER5*>(bank + aAt), aSize);
    if (ra < 0) return ra;
  }
  if (bAt) {
    rb = SNDbankadd(&hb, reinterpret_cast<BANKVER5*>(bank + bAt), bSize);
    if (rb < 0) {
      // ha is valid here, since the bank check refuses a second sample bank without a first.
      SNDbankremove(ha);
      return rb;
    }
  }
  // With result 7 just the sample bank's header stays resident, otherwise all of it. A resident
  // part of 1000 bytes with a 200-byte header and no second bank asks keep for 1200.
  const u32 keptA = aAt ? (ra == 7 ? SNDbankheadersize(ha) : aSize) : 0;
  const u32 keptB = bAt ? (rb == 7 ? SNDbankheadersize(hb) : bSize) : 0;
  const u32 bytes = resident + keptA + keptB;
  u8* block = keep ? static_cast<u8*>(keep(bank, bytes, code)) : nullptr;
  // Without a keep function, or when it gives no usable block, the load ends here and the sample
  // banks go in reverse order.
  if (!block || !Ptr32<u8>::fits(block)) {
    if (hb >= 0) SNDbankremove(hb);
    if (ha >= 0) SNDbankremove(ha);
    return SND_ERR_NOARAM;
  }
  if (block != bank) {
    // keep may return a block that overlaps the bank, so the move has to allow for that.
    std::memmove(block, bank, resident);
    if (aAt) SNDbankheadercopy(block + resident, ha);
    if (bAt) SNDbankheadercopy(block + resident + keptA, hb);
  } else if (bAt && !(keptA == aSize && aAt == resident)) {
    // When the block is the bank itself, the first sample bank already lies in place. The second
    // has to close up if the first was cut down to its header.
    SNDbankheadercopy(block + resident + keptA, hb);
  }
  Wr(block + kBankAAt, u32(ha));
  Wr(block + kBankBAt, u32(hb));
  Wr(block + kNameAt, 0);
  Wr(block + kUserAt, u32(streamuser));
  if (streamfile && *streamfile) {
    const size_t n = std::strlen(streamfile) + 1;
    SNDSYS_entercritical();
    // The name is copied, so the caller's string need not outlive the call. If there is no memory
    // for it, the bank still loads and its name stays null.
    char* copy = static_cast<char*>(SNDMEMI_allocz(s32(n)));
    SNDSYS_leavecritical();
    if (copy && Ptr32<char>::fits(copy)) {
      std::memcpy(copy, streamfile, n);
      Wr(block + kNameAt, Low(copy));
    } else if (copy) {
      SNDMEMI_free(copy);
    }
  }
  // Comes last, as it makes the bank visible to the timer and to new objects.
  SNDAEMSI_resolvemodulebank(block);
  return handle;
}

// Ends an instance once its trigger is set and does nothing before that. It reverses
// SNDAEMSI_CreateModuleInstance: out of both lists, inputs unsubscribed, players stopped, held
// classes released, memory freed.
s32 SNDAEMSI_updatedestroy(u8* state) {
  auto* db = reinterpret_cast<DESTROYSTATE*>(state);
  if (!db->trigger) return 0;
  SNDSYS_entercritical();
  // The state itself lies in the instance, so its pointers are taken out up front.
  Def d{db->definition.get()};
  u8* inst = db->instance.get();
  Vorm::Class* object = db->object.get();
  UnlinkLive(d, inst);
  UnlinkActive(inst);
  ForInputs(d, inst, [&](s32 kind, u8* s) {
    switch (kind) {
      case 0: object->UnsubscribeDestructorFast(reinterpret_cast<Vorm::ClassDestructorClient*>(s)); break;
      case 2:
        Vorm::GlobalVariable::UnsubscribeFast(*reinterpret_cast<Vorm::GlobalVariableHandle*>(s),
                                              reinterpret_cast<Vorm::FunctionClient*>(s + 8));
        break;
      case 1: object->UnsubscribeMemberDataFast(reinterpret_cast<Vorm::FunctionClient*>(s)); break;
      default:
        Vorm::Function::UnsubscribeFast(*reinterpret_cast<Vorm::FunctionHandle*>(s),
                                        reinterpret_cast<Vorm::FunctionClient*>(s + 8));
        break;
    }
  });
  for (u32 i = 0; i < d.Players(); ++i) {
    auto* p = reinterpret_cast<PLAYERSTATE*>(inst + d.PlayerAt(i));
    // A type outside 0 to 3, or one without a stop function, leaves nothing to stop.
    if (p->type >= 0 && p->type < 4 && SNDAEMSplayerstopfn[p->type]) SNDAEMSplayerstopfn[p->type](p);
  }
  for (u32 i = 0; i < d.Controls(); ++i) {
    Ptr32<Vorm::Class> c;
    std::memcpy(&c.raw, inst + d.ControlAt(i) + 8, 4);
    if (c) c->ReleaseFast();
  }
  --d.Live();
  // state points into this memory and is invalid once the call returns.
  SNDMEMI_free(inst);
  SNDSYS_leavecritical();
  return 0;
}

// Ends all instances of the bank, then frees the name, the sample banks and the links. The block
// itself is not freed here and stays with whoever supplied it.
s32 SNDAEMS_removemodulebank(s32 handle) {
  SNDSYS_entercritical();
  u8* bank = FindBank(handle);
  if (!bank) {
    SNDSYS_leavecritical();
    return SND_ERR_DEAD;
  }
  ForDefs(bank, [&](Def d) {
    // Unsubscribing first keeps new instances from appearing while the loop below empties the
    // list.
    Vorm::Class::UnsubscribeConstructorFast(d.Handle(), &d.Client());
    while (u8* inst = d.Head()) {
      auto* db = reinterpret_cast<DESTROYSTATE*>(inst + d.DestroyAt());
      // Without the trigger SNDAEMSI_updatedestroy would return at once, the list head would stay
      // and the loop would not end.
      db->trigger = 1;
      SNDAEMSI_updatedestroy(reinterpret_cast<u8*>(db));
    }
  });
  if (u8* name = Addr(Rd(bank + kNameAt))) SNDMEMI_free(name);
  Wr(bank + kNameAt, 0);
  if (s32(Rd(bank + kBankAAt)) >= 0) SNDbankremove(s32(Rd(bank + kBankAAt)));
  if (s32(Rd(bank + kBankBAt)) >= 0) SNDbankremove(s32(Rd(bank + kBankBAt)));
  u8* next = Addr(Rd(bank + kNextAt));
  u8* prev = Addr(Rd(bank + kPrevAt));
  if (sndaems.banks == bank) sndaems.banks = next;
  if (prev) Wr(prev + kNextAt, Low(next));
  if (next) Wr(next + kPrevAt, Low(prev));
  // The timer runs only while at least one bank is loaded.
  if (!sndaems.banks) UnlinkTimer();
  SNDSYS_leavecritical();
  return 0;
}

// Each removal takes the head off the list, so the loop ends with no bank left. The hook is then
// cleared, and the next bank load sets it again.
void SNDAEMSI_restore() {
  while (sndaems.banks) SNDAEMS_removemodulebank(s32(Rd(sndaems.banks + kHandleAt)));
  sndgs.aemsrestore = nullptr;
}

void SNDAEMSI_timerupdate(void*) {
  SNDSYS_entercritical();
  // While busy is set the graphs are not run here. The tick is counted instead, up to 127.
  if (sndaems.busy) {
    if (sndaems.missed < 127) ++sndaems.missed;  // the stream task runs them
  } else {
    RunActive();
  }
  SNDSYS_leavecritical();
}

// Null if the bank has no name. The string belongs to the bank and is freed when the bank is
// removed.
const char* SNDAEMSI_bankstreamname(const u8* bank) {
  return bank ? reinterpret_cast<const char*>(Addr(Rd(bank + kNameAt))) : nullptr;
}
s32 SNDAEMSI_bankstreamuser(const u8* bank) { return bank ? s32(Rd(bank + kUserAt)) : 0; }

namespace {
// True if a string starts inside the descriptor and also ends there.
bool Named(const u8* d, u32 size, u32 at) { return at < size && std::memchr(d + at, 0, size - at); }
}  // namespace

s32 SNDAEMSI_validatesystem(const void* descriptor, u32 size) {
  const u8* d = static_cast<const u8*>(descriptor);
  if (!d || size < 40) return SND_ERR_DEAD;
  if (plat::be16(d + 18) != 0) return SND_ERR_DEAD;  // a stored descriptor is never relocated
  const u64 nf = Be16(d + 10), nc = Be16(d + 12), ng = Be16(d + 14);
  // The 40-byte head is followed by 12-byte function and class entries and 16-byte global entries.
  // Counts of 2, 1 and 1 need 92 bytes.
  const u64 end = 40 + 12 * (nf + nc) + 16 * ng;
  if (end > size) return SND_ERR_DEAD;
  // A stored descriptor has no clients yet: the list heads are links the
  // registry follows.
  for (u64 i = 0; i < nf + nc; ++i)
    if (Be32(d + 40 + 12 * i) != 0 || !Named(d, size, Be32(d + 40 + 12 * i + 4))) return SND_ERR_DEAD;
  // Global entries are longer and hold the name offset at 8 instead of 4.
  for (u64 i = 0; i < ng; ++i)
    if (Be32(d + 40 + 12 * (nf + nc) + 16 * i) != 0 || !Named(d, size, Be32(d + 40 + 12 * (nf + nc) + 16 * i + 8)))
      return SND_ERR_DEAD;
  return 0;
}

s32 SNDAEMSI_validatecompat(const void* descriptor, u32 size) {
  const u8* d = static_cast<const u8*>(descriptor);
  if (!d || size < 16) return SND_ERR_DEAD;
  const u64 n = Be16(d + 10);
  // A 16-byte head and 84 bytes for each entry: two entries need 184.
  if (16 + kA1cEntry * n > size) return SND_ERR_DEAD;
  // All four ids of an entry need a name, also those whose presence flag is 0.
  for (u64 i = 0; i < n; ++i)
    for (u32 at = 52; at <= 76; at += 8)
      if (!Named(d, size, Be32(d + 16 + kA1cEntry * i + at))) return SND_ERR_DEAD;
  return 0;
}

namespace Snd::Aems {

s32 AddAems1CompatibilitySystem(void* descriptor, u32 size) {
  u8* d = static_cast<u8*>(descriptor);
  if (!d || !Ptr32<u8>::fits(d)) return Vorm::kMissing;
  if (SNDAEMSI_validatecompat(d, size) < 0) return SND_ERR_DEAD;
  // Only one descriptor is active at a time, so the earlier one is unsubscribed first.
  if (g_a1c) RemoveAems1CompatibilitySystem();
  g_a1c = d;
  Vorm::System::GetAllocator(&g_a1cAlloc);
  Vorm::System::Lock();
  const u32 n = Be16(d + 10);
  Wr(d + 12, Low(d + 16));
  for (u32 i = 0; i < n; ++i) {
    u8* e = d + 16 + kA1cEntry * i;
    // Builds an id from the name offset at this place and the two 16-bit numbers behind it.
    auto id = [&](u32 at) {
      return Vorm::InterfaceId{reinterpret_cast<const char*>(d + Be32(e + at)), s16(Be16(e + at + 4)),
                               s16(Be16(e + at + 6))};
    };
    auto& cls = *reinterpret_cast<Vorm::ClassHandle*>(e);
    // An entry whose class handle cannot be set is left out, and the others are still connected.
    if (cls.SetFast(id(52)) != 0) continue;
    // Flag, handle and id run in step: f = 0 tests byte 48, sets handle 1 and uses the id at 60,
    // up to byte 50, handle 3 and the id at 76.
    for (u32 f = 0; f < 3; ++f)
      if (e[48 + f]) A1cFn(e, f + 1).SetFast(id(60 + 8 * f));
    auto* c = reinterpret_cast<Vorm::ClassConstructorClient*>(e + 32);
    // The client lies in the descriptor, which must therefore stay in memory until
    // RemoveAems1CompatibilitySystem.
    SetClient(c, kCbA1cConstruct, e);
    Vorm::Class::SubscribeConstructorFast(cls, c);
  }
  Vorm::System::Unlock();
  return 0;
}

// Disconnects the constructor clients, so no further records are made, and forgets the descriptor
// without freeing it. With none active it reports kNoSubscriber.
s32 RemoveAems1CompatibilitySystem() {
  if (!g_a1c) return Vorm::kNoSubscriber;
  Vorm::System::Lock();
  for (u32 i = 0, n = Be16(g_a1c + 10); i < n; ++i) {
    u8* e = g_a1c + 16 + kA1cEntry * i;
    Vorm::Class::UnsubscribeConstructorFast(*reinterpret_cast<Vorm::ClassHandle*>(e),
                                            reinterpret_cast<Vorm::ClassConstructorClient*>(e + 32));
  }
  g_a1c = nullptr;
  g_a1cAlloc = nullptr;
  Vorm::System::Unlock();
  return 0;
}

}  // namespace Snd::Aems
