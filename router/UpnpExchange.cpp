#include "router/UpnpExchange.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <QUrl>

namespace {

// UPnP's error codes that decide what we do.
constexpr int NoSuchEntryInArray = 714;
constexpr int OnlyPermanentLeasesSupported = 725;

// The router found: its URLs and service, and this machine's address
// towards it.
class Gateway
{
public:
    Gateway() = default;
    Gateway(const Gateway &) = delete;
    Gateway &operator=(const Gateway &) = delete;
    ~Gateway()
    {
        if (m_found)
            FreeUPNPUrls(&m_urls);
    }

    // By SSDP discovery: listens delay for answers. Nothing if found.
    std::optional<MethodFailure> discover(std::chrono::milliseconds delay)
    {
        // One search, for the gateway device itself: upnpDiscover() would
        // search for four kinds one after the other, each for the whole delay.
        static const char *const gatewayType[]
            = { "urn:schemas-upnp-org:device:InternetGatewayDevice:1", nullptr };
        int error = UPNPDISCOVER_SUCCESS;
        const std::unique_ptr<UPNPDev, decltype(&freeUPNPDevlist)> devices(
            upnpDiscoverDevices(gatewayType, static_cast<int>(delay.count()), nullptr, nullptr,
                UPNP_LOCAL_PORT_ANY, 0, 2, &error, 0),
            &freeUPNPDevlist);
        if (!devices) {
            return MethodFailure { error == UPNPDISCOVER_SOCKET_ERROR
                    ? MethodFailure::Reason::NoNetwork
                    : MethodFailure::Reason::NoAnswer,
                error };
        }
        const int found = UPNP_GetValidIGD(
            devices.get(), &m_urls, &m_data, m_localAddress.data(), int(m_localAddress.size()));
        m_found = found != 0;
        // 1: a connected IGD. 2: one that says it is not connected, which
        // miniupnpc also says of a router whose external address lies in a
        // reserved network (behind a second NAT, or a test's): it can still map.
        if (found == 1 || found == 2)
            return std::nullopt;
        if (found == 3)
            return MethodFailure { MethodFailure::Reason::NotOffered, 0 };
        return MethodFailure { MethodFailure::Reason::NoAnswer, 0 };
    }

    // Straight to the router that describes itself at url. Nothing if found.
    std::optional<MethodFailure> describe(const QByteArray &url)
    {
        m_found = UPNP_GetIGDFromUrl(url.constData(), &m_urls, &m_data, m_localAddress.data(),
                      int(m_localAddress.size()))
            == 1;
        if (m_found)
            return std::nullopt;
        return MethodFailure { MethodFailure::Reason::NoAnswer, 0 };
    }

    const char *controlUrl() const { return m_urls.controlURL; }
    const char *serviceType() const { return m_data.first.servicetype; }
    QByteArray descriptionUrl() const { return m_urls.rootdescURL; }
    QHostAddress address() const
    {
        return QHostAddress(QUrl(QString::fromLatin1(m_urls.controlURL)).host());
    }
    QHostAddress localAddress() const { return QHostAddress(QLatin1String(m_localAddress.data())); }
    const char *localAddressText() const { return m_localAddress.data(); }

    QHostAddress externalAddress() const
    {
        std::array<char, 64> text {};
        if (UPNP_GetExternalIPAddress(controlUrl(), serviceType(), text.data())
            != UPNPCOMMAND_SUCCESS)
            return {};
        return QHostAddress(QLatin1String(text.data()));
    }

    int addMapping(const char *transport, quint16 externalPort, quint16 internalPort,
        const QString &description, std::chrono::seconds lease)
    {
        const QByteArray external = QByteArray::number(externalPort);
        const QByteArray internal = QByteArray::number(internalPort);
        return UPNP_AddPortMapping(controlUrl(), serviceType(), external.constData(),
            internal.constData(), localAddressText(), description.toUtf8().constData(), transport,
            nullptr, QByteArray::number(qint64(lease.count())).constData());
    }

    // The lease the router holds for a mapping, which may be shorter than
    // the one asked for; nothing if it does not say.
    std::optional<std::chrono::seconds> leaseOf(const char *transport, quint16 externalPort)
    {
        std::array<char, 64> client {}, port {}, enabled {}, lease {};
        std::array<char, 128> description {};
        if (UPNP_GetSpecificPortMappingEntry(controlUrl(), serviceType(),
                QByteArray::number(externalPort).constData(), transport, nullptr, client.data(),
                port.data(), description.data(), enabled.data(), lease.data())
            != UPNPCOMMAND_SUCCESS)
            return std::nullopt;
        bool number = false;
        const qint64 seconds = QByteArray(lease.data()).toLongLong(&number);
        if (!number || seconds < 0)
            return std::nullopt;
        return std::chrono::seconds(seconds);
    }

    int deleteMapping(const char *transport, quint16 externalPort)
    {
        return UPNP_DeletePortMapping(controlUrl(), serviceType(),
            QByteArray::number(externalPort).constData(), transport, nullptr);
    }

private:
    UPNPUrls m_urls {};
    IGDdatas m_data {};
    std::array<char, 64> m_localAddress {};
    bool m_found = false;
};

std::vector<const char *> transportsOf(const GamePort &port)
{
    std::vector<const char *> transports;
    if (port.carriesUdp())
        transports.push_back("UDP");
    if (port.carriesTcp())
        transports.push_back("TCP");
    return transports;
}

MethodFailure commandFailure(int result)
{
    // Above zero: the router's own UPnP error. Below: no (usable) answer.
    return { result > 0 ? MethodFailure::Reason::Refused : MethodFailure::Reason::NoAnswer,
        result };
}

} // namespace

namespace UpnpExchange {

Result map(const MappingRequest &request, const QByteArray &descriptionUrl,
    std::chrono::milliseconds discovery)
{
    Gateway gateway;
    if (const std::optional<MethodFailure> missing
        = descriptionUrl.isEmpty() ? gateway.discover(discovery) : gateway.describe(descriptionUrl))
        return *missing;

    PortMapping mapping;
    mapping.protocol = MappingProtocol::Upnp;
    mapping.port = request.port;
    mapping.externalPort = request.port.number;
    mapping.router = gateway.address();
    mapping.internalAddress = gateway.localAddress();
    mapping.externalAddress = gateway.externalAddress();
    mapping.upnpDescriptionUrl = gateway.descriptionUrl();
    mapping.lease = request.lease;

    std::vector<const char *> done;
    for (const char *transport : transportsOf(request.port)) {
        int result = gateway.addMapping(transport, mapping.externalPort, request.port.number,
            request.description, mapping.lease);
        if (result == OnlyPermanentLeasesSupported && mapping.lease.count() != 0) {
            mapping.lease = std::chrono::seconds(0);
            result = gateway.addMapping(transport, mapping.externalPort, request.port.number,
                request.description, mapping.lease);
        }
        if (result != UPNPCOMMAND_SUCCESS) {
            // All or nothing: a game on both transports needs both.
            for (const char *mapped : done)
                gateway.deleteMapping(mapped, mapping.externalPort);
            return commandFailure(result);
        }
        done.push_back(transport);
        // Renewed at half of what the router grants, not of what was asked.
        if (const auto granted = gateway.leaseOf(transport, mapping.externalPort);
            granted && granted->count() > 0 && mapping.lease.count() > 0)
            mapping.lease = std::min(mapping.lease, *granted);
    }
    return mapping;
}

RemovalOutcome remove(const PortMapping &mapping)
{
    Gateway gateway;
    if (gateway.describe(mapping.upnpDescriptionUrl))
        return RemovalOutcome::NoAnswer;
    RemovalOutcome outcome = RemovalOutcome::Removed;
    for (const char *transport : transportsOf(mapping.port)) {
        const int result = gateway.deleteMapping(transport, mapping.externalPort);
        if (result < 0)
            return RemovalOutcome::NoAnswer;
        if (result != UPNPCOMMAND_SUCCESS && result != NoSuchEntryInArray)
            outcome = RemovalOutcome::Refused;
    }
    return outcome;
}

} // namespace UpnpExchange
