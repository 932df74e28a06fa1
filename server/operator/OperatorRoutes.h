#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/net/TrustedProxies.h"
#include "server/operator/BanList.h"
#include "server/operator/RenderedViews.h"
#include "server/registry/GameRegistry.h"
#include "server/service/LobbyEndpoint.h"
#include "server/service/LobbyMetrics.h"
#include "server/service/OperatorDesk.h"
#include "server/service/ServerOptions.h"

// What the people who run the lobby see and do, beside the client protocol:
// the public page (/ and /skarnel/), the JSON list (/skarnel/games.json),
// /healthz, /metrics and POST /admin/unlist?id=N (the last two only from the
// addresses the options name), and the ban list. Safe from any thread.
class OperatorRoutes final : public OperatorDesk
{
public:
    OperatorRoutes(GameRegistry &registry, LobbyMetrics &metrics, const ServerOptions &options,
        std::FILE *log, WallClock clock = systemWallClock);
    OperatorRoutes(const OperatorRoutes &) = delete;
    OperatorRoutes &operator=(const OperatorRoutes &) = delete;

    LobbyMetrics &metrics() override { return m_metrics; }
    bool acceptsPost(std::string_view path) const override;
    std::optional<OperatorReply> serve(const OperatorRequest &request) override;
    std::optional<std::string> refusal(const std::string &caller, bool registering) override;

    // Reads the ban file (the options' banFile) and puts it in force: each
    // change logged once, the banned callers' games taken off the list.
    // False, with the old bans kept, when the file cannot be read or parsed
    // (at start the lobby then does not start), or when `stop` came first.
    // Reloads run one at a time.
    bool reloadBans(const std::stop_token &stop = {});

private:
    OperatorReply page(bool reading);
    OperatorReply gamesJson(bool reading);
    OperatorReply health();
    OperatorReply metricsText();
    OperatorReply unlist(const RequestArguments &arguments, std::string_view method);
    void unlistBanned(const std::stop_token &stop);
    void log(const std::string &line);
    void log(const std::vector<std::string> &lines);

    GameRegistry &m_registry;
    LobbyMetrics &m_metrics;
    const std::string m_banFile;
    const std::int64_t m_unlistHoldMs;
    const TrustedProxies m_metricsFrom;
    std::FILE *m_log;
    const WallClock m_clock;
    BanList m_bans;
    // Set by the first good read; reloads run one at a time (start, then SIGHUP).
    bool m_bansRead = false;

    RenderedViews m_views; // last: its thread reads the registry and the clock
};
