/*
 * Turns the declarative text into a Database and a list of banks, one line at a time. Split breaks
 * a line into its leading word, bare tokens and key=value pairs, and ParseSource picks a branch by
 * that word. Nesting comes from order alone: a line belongs to the latest event, sentence, phrase
 * or bank before it. The first fault is kept, and parsing stops at the end of that line, so on
 * false the outputs may be partly filled.
 */
#include <cstdlib>
#include <map>
#include <sstream>

#include "spchdb/spchdb.h"

namespace spchdb {
namespace {

struct Line {
  std::string word;
  std::vector<std::string> bare;
  std::map<std::string, std::string> kv;
};

// Tokens break at white space, so a value cannot contain a blank. Only the first '=' separates:
// "a=b=c" gives key a and value "b=c". A repeated key keeps its last value.
Line Split(const std::string& text) {
  Line l;
  std::istringstream in(text);
  std::string tok;
  while (in >> tok) {
    if (l.word.empty()) {
      l.word = tok;
      continue;
    }
    const size_t eq = tok.find('=');
    if (eq == std::string::npos) l.bare.push_back(tok);
    else l.kv[tok.substr(0, eq)] = tok.substr(eq + 1);
  }
  return l;
}

// Base 0 accepts C notation, so 0x10 is 16 and 010 is 8. The whole string must be consumed, so
// "12x" fails. An overflowing number saturates in strtoll and is then turned down by the caller's
// range check.
bool Num(const std::string& s, long long& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtoll(s.c_str(), &end, 0);
  return *end == 0;
}

// Empty items are kept between commas but not at the end: "1,,2" gives three items, "1,2," gives
// two and an empty string none. A kept empty item later fails as a bad number or an unknown flag.
std::vector<std::string> List(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ',') out.push_back(cur), cur.clear();
    else cur += c;
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace

bool ParseSource(const std::string& text, Database& db, std::vector<Bank>& banks, std::string& error) {
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  bool haveDb = false;
  std::string fault;
  // An absent key yields the default without a fault. A bad or out-of-range value records one and
  // still returns the default, so the branch can run on to the fault check at the end of the loop;
  // limit=16 does this, as its range is 0 to 15.
  auto get = [&](const Line& l, const char* key, long long def, long long lo, long long hi) -> long long {
    auto it = l.kv.find(key);
    if (it == l.kv.end()) return def;
    long long v = 0;
    if (!Num(it->second, v) || v < lo || v > hi) {
      if (fault.empty()) fault = std::string("bad value of ") + key;
      return def;
    }
    return v;
  };
  // Returns the condition itself so that the same call can guard the access that follows, such as
  // a use of ev. An earlier message is not overwritten.
  auto need = [&](bool ok, const char* what) {
    if (!ok && fault.empty()) fault = what;
    return ok;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    const size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.resize(hash);
    const Line l = Split(raw);
    if (l.word.empty()) continue;
    // These pointers are looked up anew for each line because a push_back can move the elements. A
    // new event has no sentences, so se and ph become null and a phrase directly after it is
    // refused.
    Event* ev = db.events.empty() ? nullptr : &db.events.back();
    Sentence* se = ev && !ev->sentences.empty() ? &ev->sentences.back() : nullptr;
    Phrase* ph = se && !se->phrases.empty() ? &se->phrases.back() : nullptr;
    if (l.word == "database") {
      if (need(!haveDb, "a second database")) {
        haveDb = true;
        db.project = u8(get(l, "project", 0, 0, 255));
        db.datId = u8(get(l, "dat", 0, 0, 255));
        db.numGlobals = u8(get(l, "globals", 0, 0, 255));
        db.filterLength = u16(get(l, "filter", 0, 0, 65535));
        db.priorityThreshold = u16(get(l, "threshold", 0, 0, 65535));
      }
    } else if (l.word == "event") {
      if (need(haveDb, "an event before the database")) {
        Event e;
        e.id = u16(get(l, "id", 0, 0, 65535));
        e.priority = u16(get(l, "priority", 0, 0, 65535));
        e.expiry = u16(get(l, "expiry", 0, 0, 65535));
        e.probability = s8(get(l, "probability", 100, -128, 127));
        e.rowLimit = u8(get(l, "limit", 0, 0, 15));
        e.numParms = s8(get(l, "parms", 0, 0, 127));
        e.typeMask = u32(get(l, "typemask", 0, 0, 0xFFFFFFFFll));
        auto it = l.kv.find("flags");
        if (it != l.kv.end())
          for (const std::string& f : List(it->second)) {
            static const std::map<std::string, u8> kFlags = {{"flen", 1}, {"fprio", 2},  {"keep", 4},
                                                             {"exact", 8}, {"follow", 16}, {"interrupt", 32}};
            auto fl = kFlags.find(f);
            if (need(fl != kFlags.end(), "unknown event flag")) e.flags |= fl->second;
          }
        db.events.push_back(e);
      }
    } else if (l.word == "registry") {
      if (need(ev != nullptr, "registry outside an event")) {
        auto it = l.kv.find("name");
        need(it != l.kv.end(), "registry without a name");
        // Holds only for the first registry line of the newest event, provided that all earlier
        // events had theirs. A gap at the end is caught after the loop.
        need(db.registry.size() + 1 == db.events.size(), "one registry line per event, in order");
        db.registry.push_back({it != l.kv.end() ? it->second : "", u16(get(l, "system", 0, 0, 65535)),
                               u16(get(l, "interface", 0, 0, 65535))});
      }
    } else if (l.word == "rule") {
      if (need(ev != nullptr, "rule outside an event"))
        ev->rules.push_back({u8(get(l, "id", 0, 0, 255)), u8(get(l, "parm", 0, 0, 255)), u8(get(l, "kind", 0, 0, 3))});
    } else if (l.word == "context") {
      // The count shares a byte with the row limit in WriteEvent and has four bits there, hence
      // 15.
      if (need(ev != nullptr && ev->contexts.size() < 15, "context outside an event or past 15"))
        ev->contexts.push_back(u8(get(l, "parm", 0, 0, 255)));
    } else if (l.word == "follow") {
      if (need(ev != nullptr, "follow outside an event"))
        for (const std::string& b : l.bare) {
          long long v = 0;
          if (need(Num(b, v) && v >= 0 && v < 65536, "bad follow id")) ev->follow.push_back(u16(v));
        }
    } else if (l.word == "sentence") {
      if (need(ev != nullptr && ev->sentences.size() < 104, "sentence outside an event or past 104")) {
        Sentence s;
        s.weight = u8(get(l, "weight", 1, 0, 255));
        s.frequency = u8(get(l, "frequency", 100, 0, 255));
        s.shortRule = u8(get(l, "short", 0, 0, 3));
        s.numSlots = u8(get(l, "slots", 0, 0, 127));
        s.required = u32(get(l, "required", 0, 0, 0xFFFFFFFFll));
        s.care = u32(get(l, "care", 0, 0, 0xFFFFFFFFll));
        s.parmMask = u16(get(l, "mask", 0, 0, 65535));
        auto it = l.kv.find("contexts");
        if (it != l.kv.end())
          for (const std::string& w : List(it->second)) {
            long long v = 0;
            if (need(Num(w, v) && v >= 0 && v <= 0xFFFFFFFFll, "bad context word")) s.contexts.push_back(u32(v));
          }
        ev->sentences.push_back(s);
      }
    } else if (l.word == "phrase") {
      // WriteSentence stores this count in six bits, hence 63.
      if (need(se != nullptr && se->phrases.size() < 63, "phrase outside a sentence or past 63")) {
        Phrase p;
        p.bank = u16(get(l, "bank", 0, 0, 65535));
        p.ref = u8(get(l, "ref", 0, 0, 2));
        p.parm = u8(get(l, "parm", 0, 0, 255));
        se->phrases.push_back(p);
      }
    } else if (l.word == "parm") {
      if (need(ph != nullptr && ph->parms.size() < 127, "parm outside a phrase")) {
        ph->parms.push_back({u32(get(l, "allowed", 0xFFFFFFFFll, 0, 0xFFFFFFFFll)), u8(get(l, "source", 0, 0, 255)),
                             u8(get(l, "rule", 255, 0, 255)), u8(get(l, "slot", 0, 0, 255))});
      }
    } else if (l.word == "bank") {
      Bank b;
      b.id = u16(get(l, "id", 0, 0, 65535));
      b.sub = u16(get(l, "sub", 0, 0, 65535));
      // -1 stands for an absent key, so cycle=0 still turns cycling on, with zero groups.
      const long long cyc = get(l, "cycle", -1, -1, 255);
      b.cycle = cyc >= 0;
      b.cycleGroups = u8(cyc < 0 ? 0 : cyc);
      b.numParms = u8(get(l, "parms", 0, 0, 127));
      b.recentLen = u8(get(l, "recent", 0, 0, 255));
      b.unitCode = u8(get(l, "unit", 0, 0, 255));
      b.end = u16(get(l, "end", 0, 0, 65535));
      // The default 0xFFFF makes BuildBank leave out the array bits. Neither masks nor arrayBits
      // is set here, so BuildBank derives the former from the sample values and fills the latter
      // with 0xFF.
      b.arrayCount = u16(get(l, "array", 0xFFFF, 0, 65535));
      banks.push_back(b);
    } else if (l.word == "sample") {
      if (need(!banks.empty() && banks.back().samples.size() < 255, "sample outside a bank or past 255")) {
        Sample s;
        s.start = u16(get(l, "start", 0, 0, 65535));
        auto it = l.kv.find("values");
        if (it != l.kv.end())
          for (const std::string& w : List(it->second)) {
            long long v = 0;
            // The bound of 31 lets each value have its own bit in the 32-bit mask that BuildBank
            // makes.
            if (need(Num(w, v) && v >= 0 && v <= 31, "sample value outside 0..31")) s.parms.push_back(u8(v));
          }
        banks.back().samples.push_back(s);
      }
    } else {
      fault = "unknown line '" + l.word + "'";
    }
    if (!fault.empty()) {
      error = "line " + std::to_string(lineNo) + ": " + fault;
      return false;
    }
  }
  // Registry lines for the first two of three events pass the check on each line and are refused
  // only here.
  if (!db.registry.empty() && db.registry.size() != db.events.size()) {
    error = "registry lines for some events only";
    return false;
  }
  return true;
}

}  // namespace spchdb
