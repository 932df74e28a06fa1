/*
 * Builds the public game page as one HTML string, with games sorted by players and then by age and
 * every host text escaped. It uses a fixed inline style sheet whose SHA-256 goes into the
 * Content-Security-Policy, so browsers apply only that sheet.
 */
#include "server/operator/GamePage.h"

#include <algorithm>
#include <ctime>

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

namespace {

// The style-src hash in contentSecurityPolicy is computed from this array, so editing it keeps the
// two in step, and any other inline style would be blocked. The narrow-screen rules hide the
// header row and show each cell's data-label before its value.
const char Style[]
    = "body{font-family:system-ui,sans-serif;margin:0 auto;max-width:60rem;padding:1rem;"
      "color:#222;background:#fff}"
      "h1{font-size:1.4rem;margin:0 0 .3rem}"
      "p{margin:.3rem 0 1rem;color:#555}"
      "table{border-collapse:collapse;width:100%}"
      "th,td{text-align:left;padding:.4rem .5rem;border-bottom:1px solid #ddd;"
      "vertical-align:top}"
      "td.n{text-align:right;font-variant-numeric:tabular-nums}"
      "td.d{overflow-wrap:anywhere;white-space:pre-wrap}"
      "@media (max-width:36rem){thead{display:none}tr{display:block;padding:.4rem 0;"
      "border-bottom:1px solid #ddd}td{display:block;border:0;padding:.1rem 0}"
      "td.n{text-align:left}td[data-label]::before{content:attr(data-label) \": \";"
      "color:#777}}";

// Qt's toHtmlEscaped turns &, <, > and " into entities, so a description or address can neither
// open a tag nor leave an attribute.
void appendEscaped(std::string &out, const std::string &text)
{
    // Decoding replaces malformed UTF-8, so the page's bytes stay valid.
    out += QString::fromUtf8(text.data(), qsizetype(text.size())).toHtmlEscaped().toStdString();
}

// For example, counted(1, "player", "players") gives "1 player", and a count of 0 gives "0
// players".
std::string counted(std::size_t count, const char *one, const char *many)
{
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

std::string utcTime(std::int64_t ms)
{
    // Only whole seconds are shown: the milliseconds are dropped, and gmtime_r gives the fields in
    // UTC.
    const std::time_t seconds = std::time_t(ms / 1000);
    std::tm parts {};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

} // namespace

namespace GamePage {

std::string render(const std::vector<ListedGame> &games, std::int64_t nowMs)
{
    std::vector<const ListedGame *> sorted;
    sorted.reserve(games.size());
    std::size_t players = 0;
    for (const ListedGame &game : games) {
        sorted.push_back(&game);
        players += std::size_t(game.players);
    }
    // Ties on players and creation time fall back to the id, so rows keep a fixed order from one
    // render to the next.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ListedGame *a, const ListedGame *b) {
        if (a->players != b->players)
            return a->players > b->players;
        if (a->createdMs != b->createdMs)
            return a->createdMs < b->createdMs;
        return a->id < b->id;
    });

    const std::string summary = counted(games.size(), "open game", "open games") + ", "
        + counted(players, "player", "players");
    std::string page;
    page.reserve(1024 + games.size() * 256);
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<title>SkarnelNet lobby: ";
    page += summary;
    page += "</title>\n<style>";
    page += Style;
    page += "</style>\n</head>\n<body>\n<h1>Open games</h1>\n<p id=\"summary\">";
    page += summary;
    page += ". List of <time>";
    page += utcTime(nowMs);
    page += "</time>.</p>\n";
    if (sorted.empty()) {
        page += "<p>No games are open right now.</p>\n";
    } else {
        page += "<table>\n<thead><tr><th>Players</th><th>Description</th><th>Address</th>"
                "<th>Game</th><th>Password</th></tr></thead>\n<tbody>\n";
        for (const ListedGame *game : sorted) {
            page += "<tr><td class=\"n\" data-label=\"Players\">";
            page += std::to_string(game->players);
            // The description cell has no data-label, so on a narrow screen it shows without a
            // caption; pre-wrap keeps its line breaks.
            page += "</td><td class=\"d\">";
            appendEscaped(page, game->description);
            page += "</td><td data-label=\"Address\">";
            appendEscaped(page, game->address);
            page += "</td><td class=\"n\" data-label=\"Game\">";
            page += std::to_string(game->id);
            page += "</td><td data-label=\"Password\">";
            page += game->hasPassword ? "yes" : "no";
            page += "</td></tr>\n";
        }
        page += "</tbody>\n</table>\n";
    }
    page += "<p>Join with the SkarnelNet client.</p>\n</body>\n</html>\n";
    return page;
}

const std::string &contentSecurityPolicy()
{
    // The policy is built once, on the first call, and reused after that. The hash covers the
    // array's bytes up to its terminating NUL.
    static const std::string policy = [] {
        const QByteArray hash
            = QCryptographicHash::hash(QByteArray(Style), QCryptographicHash::Sha256).toBase64();
        return "default-src 'none'; style-src 'sha256-" + hash.toStdString()
            + "'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
    }();
    return policy;
}

} // namespace GamePage
