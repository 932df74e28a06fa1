#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/store/GameStore.h"

// The open games for other tools: {"games":[{"id", "address", "players",
// "password", "description", "age_seconds"}...], "generated"}, oldest game
// first, "generated" in UTC as "YYYY-MM-DDTHH:MM:SSZ". Valid JSON whatever a
// description holds: control characters are escaped, malformed UTF-8 replaced.
namespace GamesJson {

std::string render(const std::vector<ListedGame> &games, std::int64_t nowMs);

} // namespace GamesJson
