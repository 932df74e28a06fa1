#pragma once

#include <cstdio>
#include <optional>

#include <QString>

#include "router/MappingMemory.h"
#include "router/PortMapping.h"

// What router_probe and host_probe share: a mapping remembered for the
// process's life only, and the lines they say, one a step.

class ProbeMemory final : public MappingMemory
{
public:
    std::optional<PortMapping> recall() const override { return m_record; }
    void remember(const PortMapping &mapping) override { m_record = mapping; }
    void forget() override { m_record.reset(); }

private:
    std::optional<PortMapping> m_record;
};

inline void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// "<upnp|natpmp> <router> <external address>:<external port>"
inline QString grantedText(const PortMapping &granted)
{
    return QStringLiteral("%1 %2 %3:%4")
        .arg(granted.protocol == MappingProtocol::Upnp ? QStringLiteral("upnp")
                                                       : QStringLiteral("natpmp"),
            granted.router.toString(), granted.externalAddress.toString())
        .arg(granted.externalPort);
}
