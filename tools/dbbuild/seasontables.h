// The season calendars, points and history rows of the game database, made by
// rule: `dbbuild --season-tables` prints them and the output is checked into
// the database source as rows.
#pragma once
#include <string>

namespace dbbuild {
// The source text of the generated season tables.
std::string SeasonTablesSource();
}  // namespace dbbuild
