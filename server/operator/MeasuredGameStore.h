#pragma once

#include "server/service/LobbyMetrics.h"
#include "server/store/GameStore.h"

// Puts every call of a store on the metrics (time taken, failures) and counts
// the registrations and withdrawals that succeed; the calls themselves pass
// through unchanged.
class MeasuredGameStore final : public GameStore
{
public:
    MeasuredGameStore(GameStore &store, LobbyMetrics &metrics);

    Outcome admit(const std::string &caller, const std::string &network, std::int64_t now) override;
    RegistrationResult add(const NewGame &game, std::int64_t now) override;
    Outcome refresh(std::int64_t id, std::string_view token, std::int64_t now) override;
    Outcome remove(std::int64_t id, std::string_view token, std::int64_t now) override;
    Outcome join(std::int64_t id, const std::string &caller, std::int64_t now) override;
    Outcome leave(std::int64_t id, const std::string &caller, std::int64_t now) override;
    PortCheckClaim claimPortCheck(std::int64_t id, std::string_view token, const PortCheckAsk &ask,
        std::int64_t now) override;
    GameList list(std::int64_t now) override;
    Listing listing(std::int64_t now) override;
    Unlisting unlist(std::int64_t id, std::int64_t now) override;
    BatchUnlisting unlist(const std::vector<std::int64_t> &ids, std::int64_t now) override;
    std::string unhealthy() override;

private:
    template <typename Call> auto timed(Call &&call);

    GameStore &m_store;
    LobbyMetrics &m_metrics;
};
