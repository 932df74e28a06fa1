/*
 * IcmpPinger hands each start and cancel to a PingBatch it parents, and forwards the batch's
 * resultReady and finished signals unchanged as its own.
 */
#include "session/HostPinger.h"

#include "probe/PingBatch.h"

IcmpPinger::IcmpPinger(QObject *parent)
    : HostPinger(parent)
    , m_batch(new PingBatch(this))
{
    connect(m_batch, &PingBatch::resultReady, this, &HostPinger::resultReady);
    connect(m_batch, &PingBatch::finished, this, &HostPinger::finished);
}

IcmpPinger::~IcmpPinger() = default;

void IcmpPinger::start(const QStringList &hosts)
{
    m_batch->start(hosts);
}

void IcmpPinger::cancel()
{
    m_batch->cancel();
}
