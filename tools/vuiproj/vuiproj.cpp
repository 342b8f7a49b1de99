// UI project writer.
#include "vuiproj/vuiproj.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/byteorder.h"
#include "resfile/resfile.h"
#include "ui/host/fenra.h"
#include "vmvc/vmvc.h"

namespace vuiproj {

bool ProjectTable(const std::vector<Group>& groups, std::vector<u8>* out, std::string* error) {
  struct Rec {
    u32 key;
    u16 group, res;
  };
  std::vector<Rec> movies;
  for (size_t g = 0; g < groups.size(); ++g)
    for (size_t m = 0; m < groups[g].movies.size(); ++m)
      movies.push_back({FenraProject::HashMovieName(groups[g].movies[m].name.c_str()), u16(g), u16(m)});
  if (groups.size() > 0xFFFF || movies.size() > 0xFFFF) {
    if (error) *error = "too many groups or movies";
    return false;
  }
  std::sort(movies.begin(), movies.end(), [](const Rec& a, const Rec& b) { return a.key < b.key; });
  for (size_t i = 1; i < movies.size(); ++i)
    if (movies[i].key == movies[i - 1].key) {
      if (error) *error = "two movies with the same name hash";
      return false;
    }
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

bool WriteProject(const std::string& dir, const std::vector<std::pair<std::string, std::vector<std::string>>>& src,
                  std::string* error) {
  std::vector<Group> groups;
  for (const auto& [file, scenes] : src) {
    Group g;
    g.fileName = file;
    for (const std::string& scene : scenes) {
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
    fs::create_directories(p.parent_path(), ec);
    std::ofstream o(p, std::ios::binary);
    o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(o);
  };
  if (!write("UI_PROJ.DAT", project)) {
    if (error) *error = "cannot write UI_PROJ.DAT";
    return false;
  }
  for (size_t i = 0; i < groups.size(); ++i)
    if (!write(groups[i].fileName, files[i])) {
      if (error) *error = "cannot write " + groups[i].fileName;
      return false;
    }
  return true;
}

}  // namespace vuiproj
