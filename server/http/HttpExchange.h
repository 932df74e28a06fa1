#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "server/net/PortProbe.h"
#include "server/registry/WireReply.h"
#include "server/service/LobbyEndpoint.h"
#include "server/service/OperatorDesk.h"

struct MHD_Connection;
class AccessLog;
class ConnectionTable;
class GameRegistry;
class LobbyMetrics;
class RefusalLog;

// What every exchange of one server shares: whom it asks, where it counts and logs.
struct ExchangeServices
{
    GameRegistry &registry;
    OperatorDesk &operatorDesk;
    LobbyMetrics &metrics;
    RefusalLog &refusals;
    ConnectionTable &connections;
    AccessLog &log;
};

// One request on the lobby's front, from its request line to the end of its
// reply: it knows its connection, its caller and its endpoint, and it
// replies, refuses and logs itself. The library holds it as the request's
// context; used by one event thread at a time.
class HttpExchange final : public RequestArguments
{
public:
    // Made when the request line has arrived, with the target as received.
    HttpExchange(ExchangeServices &services, MHD_Connection *connection, std::string_view target);
    HttpExchange(const HttpExchange &) = delete;
    HttpExchange &operator=(const HttpExchange &) = delete;

    // The head has arrived: who the caller is (`forwarded`: named by a
    // trusted proxy), and what the library gives on every call.
    void headArrived(std::string caller, bool forwarded);
    bool hasHead() const { return m_headSeen; }
    void setRequest(const char *method, const char *path, bool closeAfter);
    void closeAfterReply() { m_closeAfter = true; }
    // False when the connection table has let the connection go (with
    // deferred accept the request was queued before): its caller saw a
    // reset, so nothing may run, and it is never counted as answered.
    bool arrive();
    // A reply is queued: the table times the rest of the exchange.
    void answered();

    const std::string &caller() const { return m_caller; }
    // Named by a trusted proxy: never this machine, whatever it names.
    bool isForwarded() const { return m_forwarded; }
    // By the decoded path, so that a client's escaped spelling finds its endpoint.
    LobbyEndpoint endpoint() const { return m_endpoint; }
    std::string_view method() const { return m_method; }
    std::string_view path() const { return m_path; }
    std::size_t queryLength() const { return m_queryLength; }
    // The path spelt a NUL, which the library cuts the path at.
    bool hasNulInPath() const { return m_nulInPath; }
    MHD_Connection *connection() const { return m_connection; }

    std::string argument(const char *key) const override;
    // The game id, only as sent with no decoding to change it; empty otherwise.
    std::string gameId() const;

    // Each logs the request with what it answered.
    int reply(const WireReply &answer);
    int replyList(std::shared_ptr<const std::string> body);
    int reply(const OperatorReply &answer);
    int replyNotFound();
    // The operator's endpoints refused to a caller a proxy names as this machine.
    int replyForbidden();
    // A refusal made by the front, not by the registry: logged once per
    // caller's network and minute, and counted.
    int refuse(int status, const std::string &body, const std::string &reason);
    int refuse(const WireReply &refusal, const std::string &reason)
    {
        return refuse(refusal.status, refusal.body, reason);
    }
    // The caller's request rates; nothing lets the request in, else its
    // reply is queued.
    std::optional<int> admit(ReplyStyle style);
    // The ban list's refusal, answered as the client protocol does and
    // counted; nothing lets the request in.
    std::optional<int> refuseBanned(bool registering);

    // Suspends the request until the probe has checked address:port (within
    // `bound`). The library calls for the request again once it is resumed;
    // then replyPortCheck() answers it.
    void awaitPortCheck(PortProbe &probe, PortProbe::Ticket ticket, const IpAddress &address,
        std::uint16_t port, std::chrono::milliseconds bound);
    bool awaitsPortCheck() const { return m_awaitsCheck; }
    bool portCheckEnded() const { return m_checkEnded.load(); }
    // The check's result, logged with its target and counted.
    int replyPortCheck();

    // The library is done with the request: counted under the endpoint the
    // target named, unless it was turned away.
    void finish();

private:
    void writeLog(int status, std::size_t length);
    // A reply of this size may take longer than the request time-out (a big
    // list or page at the least send rate), so that a steady reader gets it all.
    void allowSending(std::size_t bytes);

    ExchangeServices &m_services;
    MHD_Connection *const m_connection;
    const std::chrono::steady_clock::time_point m_started;
    std::size_t m_queryLength = 0;
    // The game id as sent, before any decoding; only this spelling is an id.
    std::optional<std::string> m_rawGameId;
    LobbyEndpoint m_targetEndpoint = LobbyEndpoint::Other;
    LobbyEndpoint m_endpoint = LobbyEndpoint::Other;
    bool m_nulInPath = false;
    bool m_headSeen = false;
    bool m_turnedAway = false;
    bool m_forwarded = false;
    bool m_closeAfter = false;
    bool m_awaitsCheck = false;
    // Set by the probe's thread before it resumes the connection.
    std::atomic<bool> m_checkEnded { false };
    std::atomic<PortReach> m_reach { PortReach::NotChecked };
    std::string m_checkTarget; // address:port, for the log
    std::string m_caller;
    const char *m_method = "";
    const char *m_path = "";
};
