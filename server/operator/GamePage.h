#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "server/store/GameStore.h"

// The public page of open games: plain HTML and one style sheet, readable
// without scripts and on a phone. Every text from a host is escaped.
namespace GamePage {

// Most players first, then the oldest; with the count of games and players
// and the time of the list (nowMs, shown in UTC).
std::string render(const std::vector<ListedGame> &games, std::int64_t nowMs);

// The Content-Security-Policy the page is served with: no scripts, no frames,
// nothing loaded, only the page's own style sheet.
const std::string &contentSecurityPolicy();

} // namespace GamePage
