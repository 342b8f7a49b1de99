/*
 * Lays the descriptor out in one growing buffer: zeroed entries are reserved up front, names are
 * appended behind them, and each entry is then patched with the offset where its name landed.
 */
#include "vormdesc/vormdesc.h"

#include "platform/byteorder.h"

namespace vormdesc {

std::vector<u8> Build(s16 systemId, const std::vector<Item>& functions, const std::vector<Item>& classes,
                      const std::vector<Item>& globals) {
  const size_t entries = 40 + 12 * (functions.size() + classes.size()) + 16 * globals.size();
  std::vector<u8> out(entries, 0);
  plat::put_be16(&out[10], u16(functions.size()));
  plat::put_be16(&out[12], u16(classes.size()));
  plat::put_be16(&out[14], u16(globals.size()));
  plat::put_be16(&out[16], u16(systemId));
  auto name = [&](const std::string& n) {
    const u32 at = u32(out.size());
    out.insert(out.end(), n.begin(), n.end());
    out.push_back(0);
    return at;
  };
  size_t at = 40;
  for (const auto* list : {&functions, &classes}) {
    for (const Item& it : *list) {
      // Append the name before touching the entry: the append may move the buffer, so out is
      // indexed afresh afterwards.
      const u32 off = name(it.name);
      plat::put_be32(&out[at + 4], off);
      plat::put_be16(&out[at + 8], u16(it.id));
      at += 12;
    }
  }
  for (const Item& it : globals) {
    const u32 off = name(it.name);
    plat::put_be32(&out[at + 4], it.value);
    plat::put_be32(&out[at + 8], off);
    plat::put_be16(&out[at + 12], u16(it.id));
    at += 16;
  }
  // Pads to a multiple of four: 61 bytes become 64, and 64 stay 64.
  out.resize((out.size() + 3) & ~size_t(3));
  return out;
}

}  // namespace vormdesc
