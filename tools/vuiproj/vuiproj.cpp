// UI project writer.
#include "vuiproj/vuiproj.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/byteorder.h"
#include "resfile/resfile.h"
#include "ui/host/fenra.h"
#include "vmvc/vmvc.h"

namespace vuiproj {

// Gathers one record per movie, sorts them by name hash and writes the header, the group entries,
// the movie entries and then the group file names. The out buffer is left untouched when a check
// fails.
bool ProjectTable(const std::vector<Group>& groups, std::vector<u8>* out, std::string* error) {
  struct Rec {
    u32 key;
    u16 group, res;
  };
  std::vector<Rec> movies;
  // A movie's res is its position within its group, so Build must store the movies in this same
  // order.
  for (size_t g = 0; g < groups.size(); ++g)
    for (size_t m = 0; m < groups[g].movies.size(); ++m)
      movies.push_back({FenraProject::HashMovieName(groups[g].movies[m].name.c_str()), u16(g), u16(m)});
  // Both counts are stored in 16 bits. Group and movie numbers lie below them, so this also covers
  // the narrowing casts above, whose records are dropped on failure.
  if (groups.size() > 0xFFFF || movies.size() > 0xFFFF) {
    if (error) *error = "too many groups or movies";
    return false;
  }
  // Sorting brings equal hashes together, so comparing neighbours is enough to find a clash.
  std::sort(movies.begin(), movies.end(), [](const Rec& a, const Rec& b) { return a.key < b.key; });
  for (size_t i = 1; i < movies.size(); ++i)
    if (movies[i].key == movies[i - 1].key) {
      if (error) *error = "two movies with the same name hash";
      return false;
    }
  // Group entries take 12 bytes and movie entries 16: with 2 groups and 3 movies, the movies start
  // at 36 and the names at 84.
  const u32 go = 12, mo = go + u32(groups.size()) * 12, names = mo + u32(movies.size()) * 16;
  std::vector<u8>& d = *out;
  d.assign(names, 0);
  plat::put_be16(&d[0], u16(groups.size()));
  plat::put_be16(&d[2], u16(movies.size()));
  plat::put_be32(&d[4], go);
  plat::put_be32(&d[8], mo);
  for (size_t g = 0; g < groups.size(); ++g) {
    plat::put_be32(&d[go + g * 12], u32(d.size()));
    d.insert(d.end(), groups[g].fileName.begin(), groups[g].fileName.end());
    d.push_back(0);
  }
  for (size_t i = 0; i < movies.size(); ++i) {
    plat::put_be32(&d[mo + i * 16], movies[i].key);
    plat::put_be16(&d[mo + i * 16 + 4], movies[i].group);
    plat::put_be16(&d[mo + i * 16 + 6], movies[i].res);
  }
  while (d.size() % 4) d.push_back(0);
  return true;
}

// Resource 0 of the project is the table, and each group's movies become resources in list order,
// matching the table's res numbers. A failure part way can leave the project and some group files
// already filled.
bool Build(const std::vector<Group>& groups, std::vector<u8>* project, std::vector<std::vector<u8>>* groupFiles,
           std::string* error) {
  std::vector<u8> table;
  if (!ProjectTable(groups, &table, error)) return false;
  resfile::Options opt;
  opt.Compress = false;
  if (!resfile::Build({{"project", table, 0}}, opt, *project, error)) return false;
  groupFiles->clear();
  for (const Group& g : groups) {
    std::vector<resfile::Entry> e;
    for (const Movie& m : g.movies) e.push_back({m.name, m.file, 0});
    groupFiles->emplace_back();
    if (!resfile::Build(e, opt, groupFiles->back(), error)) return false;
  }
  return true;
}

// The list is a big-endian 16-bit count, then for each font a length byte, the name without a
// terminator and a size byte. On a cut-off list, out keeps the fonts read before the break.
bool ReadFontList(const std::vector<u8>& fontsDat, std::vector<FontSize>* out, std::string* error) {
  out->clear();
  std::vector<u8> list;
  if (!resfile::Extract(fontsDat, 0, list, error)) return false;
  if (list.size() < 2) {
    if (error) *error = "font list too short";
    return false;
  }
  const u32 count = plat::be16(list.data());
  size_t at = 2;
  for (u32 i = 0; i < count; ++i) {
    // The first test keeps list[at] itself in range. The second needs the whole entry: a 9-letter
    // name takes 11 bytes with its length and size.
    if (at >= list.size() || at + 1 + list[at] + 1 > list.size()) {
      if (error) *error = "font list cut short";
      return false;
    }
    const size_t n = list[at];
    out->push_back({std::string(reinterpret_cast<const char*>(&list[at + 1]), n), list[at + 1 + n]});
    at += n + 2;
  }
  return true;
}

namespace {
// The word after `key` on a line, or "".
std::string After(const std::vector<std::string>& words, const std::string& key) {
  // Stops one word early, so a key that ends the line has no value and gives the empty string; the
  // first match wins.
  for (size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i] == key) return words[i + 1];
  return "";
}
// Splits on whitespace alone, so a quoted name with spaces breaks apart; CheckFonts cuts such
// names from the raw line instead.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}
}  // namespace

// Reads the scene once from top to bottom, so a font line must come before the texts that use it.
// The first text that fails ends the check.
bool CheckFonts(const std::string& scene, const std::vector<FontSize>& fonts, std::string* error) {
  std::map<std::string, std::string> alias;  // scene font name -> listed name
  std::string movie = "scene";
  std::istringstream in(scene);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = movie + ": line " + std::to_string(number) + ": " + why;
    return false;
  };
  // Maps the scene's font name to the listed one, then wants an exact match of name and size.
  // After font body "Velo Sans", a text with font body height 20 needs Velo Sans at 20 in the
  // list; no nearby size is accepted.
  auto check = [&](const std::string& font, const std::string& height) {
    const auto a = alias.find(font);
    if (a == alias.end()) return fail("text in an unknown font \"" + font + "\"");
    // The scene's default height is 12.
    const int size = height.empty() ? 12 : std::atoi(height.c_str());
    for (const FontSize& f : fonts)
      if (f.name == a->second && f.size == size) return true;
    return fail("text in \"" + a->second + "\" at size " + std::to_string(size) + ", which FONTS.DAT lacks");
  };
  while (std::getline(in, line)) {
    ++number;
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    if (w[0] == "movie") {
      // If either quote is missing, e is npos and the earlier movie name stays in use for
      // messages.
      const size_t q = line.find('"'), e = q == std::string::npos ? q : line.find('"', q + 1);
      if (e != std::string::npos) movie = line.substr(q + 1, e - q - 1);
    } else if (w[0] == "font" && w.size() >= 3) {
      const size_t q = line.find('"'), e = q == std::string::npos ? q : line.find('"', q + 1);
      if (e != std::string::npos) alias[w[1]] = line.substr(q + 1, e - q - 1);
    } else if (w[0] == "text") {
      if (!check(After(w, "font"), After(w, "height"))) return false;
    } else if (w[0] == "statictext") {
      // Runs: "run FONT height H ...", several to a line.
      for (size_t i = 0; i + 1 < w.size(); ++i)
        if (w[i] == "run") {
          std::string height;
          // Stops at the next run, so a run without a height gets the default instead of its
          // neighbour's: in "run body height 20 run title", title is checked at 12.
          for (size_t k = i + 2; k + 1 < w.size() && w[k] != "run"; ++k)
            if (w[k] == "height") height = w[k + 1];
          if (!check(w[i + 1], height)) return false;
        }
    }
  }
  return true;
}

// Checks and compiles every scene and builds all files in memory before the first write, so a bad
// scene leaves the directory unchanged. A failed write can still leave earlier files behind.
bool WriteProject(const std::string& dir, const std::vector<std::pair<std::string, std::vector<std::string>>>& src,
                  std::string* error, const std::vector<FontSize>* fonts) {
  std::vector<Group> groups;
  for (const auto& [file, scenes] : src) {
    Group g;
    g.fileName = file;
    for (const std::string& scene : scenes) {
      if (fonts && !CheckFonts(scene, *fonts, error)) return false;
      vmvc::Image image;
      std::string why;
      if (!vmvc::Compile(scene, &image, &why)) {
        if (error) *error = file + ": " + why;
        return false;
      }
      Movie m;
      // The scene's first line names the movie: movie "NAME".
      const size_t q = scene.find('"'), e = q == std::string::npos ? q : scene.find('"', q + 1);
      if (e == std::string::npos) {
        if (error) *error = file + ": scene without a movie name";
        return false;
      }
      // This name is what ProjectTable hashes, so it must be unique across all groups, not just
      // within its own.
      m.name = scene.substr(q + 1, e - q - 1);
      if (!vmvc::WriteMovieFile(image, &m.file, error)) return false;
      g.movies.push_back(std::move(m));
    }
    groups.push_back(std::move(g));
  }
  std::vector<u8> project;
  std::vector<std::vector<u8>> files;
  if (!Build(groups, &project, &files, error)) return false;
  namespace fs = std::filesystem;
  auto write = [&](const std::string& name, const std::vector<u8>& bytes) {
    const fs::path p = fs::path(dir) / name;
    std::error_code ec;
    // Lets a group file name contain subdirectories. The error code is not looked at, since a
    // missing directory makes the open below fail and write return false.
    fs::create_directories(p.parent_path(), ec);
    std::ofstream o(p, std::ios::binary);
    o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(o);
  };
  if (!write("UI_PROJ.DAT", project)) {
    if (error) *error = "cannot write UI_PROJ.DAT";
    return false;
  }
  // Build adds one file per group in order, so files[i] belongs to groups[i].
  for (size_t i = 0; i < groups.size(); ++i)
    if (!write(groups[i].fileName, files[i])) {
      if (error) *error = "cannot write " + groups[i].fileName;
      return false;
    }
  return true;
}

}  // namespace vuiproj
