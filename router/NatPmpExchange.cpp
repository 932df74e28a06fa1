#include "router/NatPmpExchange.h"

#include <algorithm>
#include <vector>

#include <natpmp.h>

#include "router/SystemSockets.h"

namespace {

using Clock = std::chrono::steady_clock;

// Taking back half of a mapping for both transports: the router has just
// answered, so it will again at once or not at all.
constexpr std::chrono::milliseconds UndoWait { 500 };

// One libnatpmp handle: its socket, connected to the gateway.
class NatPmpHandle
{
public:
    NatPmpHandle() = default;
    NatPmpHandle(const NatPmpHandle &) = delete;
    NatPmpHandle &operator=(const NatPmpHandle &) = delete;
    ~NatPmpHandle()
    {
        if (m_open)
            closenatpmp(&m_handle);
    }

    // A null gateway means the default one.
    int open(const QHostAddress &gateway)
    {
        const bool forced = !gateway.isNull();
        const int result
            = initnatpmp(&m_handle, forced ? 1 : 0, forced ? htonl(gateway.toIPv4Address()) : 0);
        m_open = result >= 0;
        return result;
    }

    QHostAddress gateway() const { return QHostAddress(ntohl(m_handle.gateway)); }
    natpmp_t *get() { return &m_handle; }

private:
    natpmp_t m_handle {};
    bool m_open = false;
};

// libnatpmp's answer to the request just sent, or NATPMP_TRYAGAIN if none
// came by the deadline. libnatpmp resends on its own schedule (250 ms,
// doubling), which a short deadline cuts off.
int awaitResponse(natpmp_t *handle, natpmpresp_t *response, Clock::time_point deadline)
{
    for (;;) {
        const int result = readnatpmpresponseorretry(handle, response);
        if (result != NATPMP_TRYAGAIN)
            return result;
        timeval retry {};
        if (getnatpmprequesttimeout(handle, &retry) < 0)
            return NATPMP_ERR_GETTIMEOFDAYERR;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return NATPMP_TRYAGAIN;
        const std::chrono::milliseconds untilRetry { retry.tv_sec * 1000
            + (retry.tv_usec + 999) / 1000 };
        waitReadable(handle->s, std::clamp(untilRetry, std::chrono::milliseconds(1), left));
    }
}

MethodFailure failureOf(int result)
{
    using Reason = MethodFailure::Reason;
    switch (result) {
    case NATPMP_TRYAGAIN:
        return { Reason::NoAnswer, 0 };
    // The gateway's "port unreachable" (libnatpmp reads ECONNREFUSED so), or
    // an answer in a version it does not speak: no NAT-PMP there.
    case NATPMP_ERR_NOGATEWAYSUPPORT:
    case NATPMP_ERR_UNSUPPORTEDVERSION:
        return { Reason::NotOffered, result };
    case NATPMP_ERR_UNSUPPORTEDOPCODE:
    case NATPMP_ERR_NOTAUTHORIZED:
    case NATPMP_ERR_NETWORKFAILURE:
    case NATPMP_ERR_OUTOFRESOURCES:
    case NATPMP_ERR_UNDEFINEDERROR:
        return { Reason::Refused, result };
    case NATPMP_ERR_CANNOTGETGATEWAY:
    case NATPMP_ERR_SOCKETERROR:
    case NATPMP_ERR_CONNECTERR:
    case NATPMP_ERR_FCNTLERROR:
    case NATPMP_ERR_SENDERR:
        return { Reason::NoNetwork, result };
    default:
        return { Reason::NoAnswer, result };
    }
}

std::vector<int> transportsOf(const GamePort &port)
{
    std::vector<int> transports;
    if (port.carriesUdp())
        transports.push_back(NATPMP_PROTOCOL_UDP);
    if (port.carriesTcp())
        transports.push_back(NATPMP_PROTOCOL_TCP);
    return transports;
}

// Sends one mapping request (lifetime 0 removes) and waits for its answer.
int exchangeMapping(NatPmpHandle &handle, int transport, quint16 privatePort, quint16 publicPort,
    std::chrono::seconds lifetime, natpmpresp_t *response, Clock::time_point deadline)
{
    const int sent = sendnewportmappingrequest(
        handle.get(), transport, privatePort, publicPort, static_cast<uint32_t>(lifetime.count()));
    return sent < 0 ? sent : awaitResponse(handle.get(), response, deadline);
}

} // namespace

namespace NatPmpExchange {

Result map(const MappingRequest &request, const QHostAddress &gateway,
    std::chrono::milliseconds wait, quint16 externalPort)
{
    const Clock::time_point deadline = Clock::now() + wait;
    NatPmpHandle handle;
    if (const int opened = handle.open(gateway); opened < 0)
        return failureOf(opened);

    PortMapping mapping;
    mapping.protocol = MappingProtocol::NatPmp;
    mapping.port = request.port;
    mapping.router = handle.gateway();

    natpmpresp_t response {};
    int result = sendpublicaddressrequest(handle.get());
    if (result >= 0)
        result = awaitResponse(handle.get(), &response, deadline);
    if (result < 0)
        return failureOf(result);
    mapping.externalAddress = QHostAddress(ntohl(response.pnu.publicaddress.addr.s_addr));

    // The second transport asks for the port the router gave the first.
    const quint16 wanted = externalPort != 0 ? externalPort : request.port.number;
    std::vector<int> done;
    for (const int transport : transportsOf(request.port)) {
        result = exchangeMapping(handle, transport, request.port.number,
            done.empty() ? wanted : mapping.externalPort, request.lease, &response, deadline);
        if (result < 0) {
            // All or nothing: a game on both transports needs both.
            for (const int mapped : done)
                exchangeMapping(handle, mapped, request.port.number, 0, std::chrono::seconds(0),
                    &response, Clock::now() + std::min(wait, UndoWait));
            return failureOf(result);
        }
        done.push_back(transport);
        mapping.externalPort = response.pnu.newportmapping.mappedpublicport;
        const std::chrono::seconds granted { response.pnu.newportmapping.lifetime };
        mapping.lease = done.size() == 1 ? granted : std::min(mapping.lease, granted);
    }
    return mapping;
}

RemovalOutcome remove(const PortMapping &mapping, std::chrono::milliseconds wait)
{
    const Clock::time_point deadline = Clock::now() + wait;
    NatPmpHandle handle;
    if (handle.open(mapping.router) < 0)
        return RemovalOutcome::NoAnswer;
    RemovalOutcome outcome = RemovalOutcome::Removed;
    for (const int transport : transportsOf(mapping.port)) {
        natpmpresp_t response {};
        const int result = exchangeMapping(handle, transport, mapping.port.number, 0,
            std::chrono::seconds(0), &response, deadline);
        if (result == NATPMP_TRYAGAIN)
            return RemovalOutcome::NoAnswer;
        if (result < 0)
            outcome = RemovalOutcome::Refused;
    }
    return outcome;
}

} // namespace NatPmpExchange
