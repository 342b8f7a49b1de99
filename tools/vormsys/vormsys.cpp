/*
 * Turns the class table into two binary descriptors. Rows marked global become global variables,
 * the others become classes, and classes with a triplet also yield three functions. Both builders
 * take function names from kSuffix and ids from TripletFunctionId with the row's table index, so
 * the two descriptors agree on them.
 */
#include "vormsys/vormsys.h"

#include <cstring>
#include <string>

#include "platform/byteorder.h"
#include "vormdesc/vormdesc.h"

namespace vormsys {

u32 MemberCount(const ClassRow& row) { return NSndMemberCount(row); }
s32 MemberIndex(const ClassRow& row, const char* name) {
  for (u32 i = 0; i < MemberCount(row); ++i)
    if (std::strcmp(row.members[i].name, name) == 0) return s32(i);
  return -1;
}

namespace {
const char* const kSuffix[3] = {"_Create", "_MemberData", "_Destroy"};
}

// Each row has four ids set aside and uses three: row 2, function 1 gives 0x7009. Moving a row in
// the table changes its ids.
u16 TripletFunctionId(u32 row, u32 f) { return u16(0x7000 + row * 4 + f); }

std::vector<u8> SystemDescriptor() {
  std::vector<vormdesc::Item> functions, classes, globals;
  for (u32 i = 0; i < kNumClasses; ++i) {
    const ClassRow& r = kClasses[i];
    if (r.global) {
      globals.push_back({r.name, s16(r.id), 0});
      continue;
    }
    classes.push_back({r.name, s16(r.id), 0});
    if (r.triplet)
      for (u32 f = 0; f < 3; ++f) functions.push_back({std::string(r.name) + kSuffix[f], s16(TripletFunctionId(i, f)), 0});
  }
  return vormdesc::Build(kSystemId, functions, classes, globals);
}

std::vector<u8> CompatDescriptor() {
  std::vector<u32> rows;
  // Keeps the table index, not the position among triplet rows, because the function ids are
  // derived from it.
  for (u32 i = 0; i < kNumClasses; ++i)
    if (kClasses[i].triplet) rows.push_back(i);
  std::vector<u8> out(16 + 84 * rows.size(), 0);
  plat::put_be16(&out[10], u16(rows.size()));
  auto name = [&](const std::string& n) {
    const u32 at = u32(out.size());
    out.insert(out.end(), n.begin(), n.end());
    out.push_back(0);
    return at;
  };
  for (size_t k = 0; k < rows.size(); ++k) {
    const ClassRow& r = kClasses[rows[k]];
    const size_t e = 16 + 84 * k;
    const s32 stale = -3;  // handles are host records, unresolved until loaded
    // Fills offsets 4, 12, 20 and 28 of the entry in host byte order, unlike the big-endian
    // fields.
    for (u32 h = 0; h < 4; ++h) std::memcpy(&out[e + 8 * h + 4], &stale, 4);
    out[e + 48] = out[e + 49] = out[e + 50] = 1;
    auto id = [&](size_t at, const std::string& n, u16 iid) {
      const u32 off = name(n);
      plat::put_be32(&out[at], off);
      plat::put_be16(&out[at + 4], u16(kSystemId));
      plat::put_be16(&out[at + 6], iid);
    };
    id(e + 52, r.name, r.id);
    for (u32 f = 0; f < 3; ++f) id(e + 60 + 8 * f, std::string(r.name) + kSuffix[f], TripletFunctionId(rows[k], f));
  }
  out.resize((out.size() + 3) & ~size_t(3));
  return out;
}

}  // namespace vormsys
