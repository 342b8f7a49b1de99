// The career's regular tables of the game database, made by rule:
// `dbbuild --career-tables` prints them and the output is checked into the
// database source as rows.
#pragma once
#include <string>

namespace dbbuild {
// The source text of the generated career tables.
std::string CareerTablesSource();
}  // namespace dbbuild
