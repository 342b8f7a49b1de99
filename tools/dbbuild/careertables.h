// The career's regular tables of the game database, made by rule:
// `dbbuild --career-tables` prints them and the output is checked into the
// database source as rows.
#pragma once
#include <string>

namespace dbbuild {
// The source text of the generated career tables.
std::string CareerTablesSource();
// One table's declaration ("table ID CAPACITY" and its columns) at another
// capacity, for fixtures and fuzz targets that fill in rows of their own: a
// generated table's, or else the one the database source declares by hand;
// empty for a table neither has.
std::string CareerTableSchema(const std::string& id, int capacity);
}  // namespace dbbuild
