#include "probe/PingBatch.h"

#include <algorithm>

#include <QHostAddress>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QScopedValueRollback>

namespace {

std::optional<Ipv4Address> firstIpv4(const QHostInfo &info)
{
    if (info.error() != QHostInfo::NoError)
        return std::nullopt;
    for (const QHostAddress &address : info.addresses()) {
        bool isIpv4 = false;
        const quint32 value = address.toIPv4Address(&isIpv4);
        if (isIpv4 && address.protocol() == QAbstractSocket::IPv4Protocol)
            return Ipv4Address { quint8(value >> 24), quint8(value >> 16), quint8(value >> 8),
                quint8(value) };
    }
    return std::nullopt;
}

} // namespace

PingBatch::PingBatch(QObject *parent)
    : QObject(parent)
{
    m_kick.setSingleShot(true);
    m_kick.setInterval(0);
    m_deadline.setSingleShot(true);
    m_deadline.setTimerType(IcmpEcho::deadlineTiming().type);
    m_budgetTimer.setSingleShot(true);
    m_budgetTimer.setTimerType(IcmpEcho::deadlineTiming().type);

    connect(&m_kick, &QTimer::timeout, this, &PingBatch::advance);
    connect(&m_deadline, &QTimer::timeout, this, &PingBatch::advance);
    connect(&m_budgetTimer, &QTimer::timeout, this, &PingBatch::spendBudget);
}

PingBatch::~PingBatch()
{
    stop();
}

void PingBatch::start(const QStringList &hosts)
{
    start(hosts, IcmpEcho::open());
}

void PingBatch::onEchoReady()
{
    const QScopedValueRollback inSignal(m_inEchoSignal, true);
    advance();
}

void PingBatch::cancel()
{
    stop();
}

void PingBatch::stop()
{
    ++m_run;
    m_running = false;
    m_kick.stop();
    m_deadline.stop();
    m_budgetTimer.stop();
    for (auto it = m_lookups.cbegin(); it != m_lookups.cend(); ++it)
        QHostInfo::abortHostLookup(it.key());
    m_lookups.clear();
    if (m_echo) {
        m_echo->disconnect(this);
        // A slot of ours may stop the batch from inside the service's signal.
        if (m_inEchoSignal)
            m_echo.release()->deleteLater();
        else
            m_echo.reset();
    }
    m_inFlight.clear();
    m_sent.clear();
    m_waiting.clear();
    m_stalledSince.reset();
}

void PingBatch::start(const QStringList &hosts, std::unique_ptr<IcmpEcho> echo)
{
    stop();
    const auto count = std::size_t(hosts.size());
    m_results.assign(count, PingResult {});
    m_reported.assign(count, false);
    m_addresses.assign(count, Ipv4Address {});
    m_remaining = int(count);
    m_running = true;
    m_budgetSpent = false;
    // Started at once, even when no socket could be had, since every result is
    // then known; the first step runs from the event loop either way.
    m_kick.start();

    if (!echo)
        return;
    m_echo = std::move(echo);
    connect(m_echo.get(), &IcmpEcho::ready, this, &PingBatch::onEchoReady);
    m_sequence = quint16(QRandomGenerator::global()->bounded(1U << 16));
    m_budgetTimer.start(m_budget);

    // A name looked up once serves every row that holds it.
    QHash<QString, int> lookupOfName;
    for (int i = 0; i < int(count); ++i) {
        const QString &host = hosts[i];
        if (const auto numeric = parseNumericAddress(host)) {
            m_addresses[std::size_t(i)] = *numeric;
            m_waiting.push_back(i);
        } else if (!isLookupCandidate(host)) {
            m_waiting.push_back(i); // all zero: reported without an echo
        } else if (const auto known = lookupOfName.constFind(host); known != lookupOfName.cend()) {
            m_lookups[*known].append(i);
        } else {
            const int id = QHostInfo::lookupHost(host, this, &PingBatch::lookedUp);
            lookupOfName.insert(host, id);
            m_lookups[id].append(i);
        }
    }
}

void PingBatch::lookedUp(const QHostInfo &info)
{
    const QList<int> indices = m_lookups.take(info.lookupId());
    if (!m_running || indices.isEmpty())
        return;
    const Ipv4Address address = firstIpv4(info).value_or(Ipv4Address {});
    for (int index : indices) {
        m_addresses[std::size_t(index)] = address;
        m_waiting.push_back(index);
    }
    advance();
}

void PingBatch::advance()
{
    if (!m_running)
        return;
    if (m_remaining == 0) { // an empty list
        stop();
        emit finished();
        return;
    }
    const quint64 run = m_run;
    // Replies first: one that came in before its time-out but is read only now
    // must not count as missing.
    if (!readReplies() || !expireEchoes() || !sendWaiting() || run != m_run)
        return;
    if (!m_echo) {
        // No ICMP at all: nothing can be measured, and every host says so.
        for (std::size_t i = 0; i < m_results.size(); ++i)
            if (!m_reported[i] && !report(int(i), { PingResult::Status::Unavailable, {} }))
                return;
        return;
    }
    armDeadline();
}

bool PingBatch::sendWaiting()
{
    if (!m_echo || m_budgetSpent)
        return true;
    while (!m_waiting.empty() && m_inFlight.size() < MaxEchoesInFlight) {
        const int index = m_waiting.front();
        const Ipv4Address &address = m_addresses[std::size_t(index)];
        if (isZero(address)) {
            m_waiting.pop_front();
            if (!report(index, { PingResult::Status::NoReply, {} }))
                return false;
            continue;
        }
        while (m_inFlight.count(m_sequence))
            ++m_sequence;
        const Clock::time_point now = Clock::now();
        const IcmpEcho::SendResult sent = m_echo->send(address, m_sequence);
        if (sent == IcmpEcho::SendResult::Busy) {
            // The send buffer is full: wait until it drains, but not forever.
            if (!m_stalledSince)
                m_stalledSince = now;
            if (now - *m_stalledSince < PingTimeout) {
                m_echo->watchWritable();
                return true;
            }
        }
        m_stalledSince.reset();
        m_waiting.pop_front();
        if (sent == IcmpEcho::SendResult::Sent) {
            const Sent record { m_sequence, index, now, std::chrono::system_clock::now() };
            m_inFlight.emplace(m_sequence, record);
            m_sent.push_back(record);
            ++m_sequence;
        } else if (!report(index, { PingResult::Status::NoReply, {} })) {
            return false; // a host we cannot send to never answers
        }
    }
    return true;
}

bool PingBatch::readReplies()
{
    if (!m_echo)
        return true;
    // Replies to echoes already judged are read and dropped as well, so the
    // notifier calms down; whatever is left over wakes us again.
    for (int reads = 0; reads < MaxReadsPerWakeup; ++reads) {
        const IcmpEcho::Reply reply = m_echo->read();
        if (reply.status == IcmpEcho::Reply::Status::Empty)
            break;
        if (reply.status != IcmpEcho::Reply::Status::Echo)
            continue;
        const auto it = m_inFlight.find(reply.sequence);
        if (it == m_inFlight.end() || m_addresses[std::size_t(it->second.index)] != reply.from)
            continue;
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            Clock::now() - it->second.sentAt);
        // The kernel's receive time leaves out how long the reply waited for
        // us; the wall clock it uses may jump, so it must fit the steady one.
        if (reply.receivedAt) {
            const auto stamped = std::chrono::duration_cast<std::chrono::milliseconds>(
                *reply.receivedAt - it->second.sentAtWall);
            if (stamped.count() >= 0 && stamped <= elapsed)
                elapsed = stamped;
        }
        const int index = it->second.index;
        m_inFlight.erase(it);
        if (!report(index, { PingResult::Status::Answered, elapsed }))
            return false;
    }
    return true;
}

bool PingBatch::expireEchoes()
{
    const Clock::time_point now = Clock::now();
    while (!m_sent.empty()) {
        const Sent oldest = m_sent.front();
        const auto it = m_inFlight.find(oldest.sequence);
        const bool waiting = it != m_inFlight.end() && it->second.index == oldest.index;
        if (waiting && oldest.sentAt + PingTimeout > now)
            break;
        m_sent.pop_front();
        if (waiting) {
            m_inFlight.erase(it);
            if (!report(oldest.index, { PingResult::Status::NoReply, {} }))
                return false;
        }
    }
    return true;
}

void PingBatch::spendBudget()
{
    if (!m_running)
        return;
    const quint64 run = m_run;
    // No look-up starts and no echo goes out any more; echoes already sent
    // still get their time-out.
    m_budgetSpent = true;
    m_stalledSince.reset();
    for (auto it = m_lookups.cbegin(); it != m_lookups.cend(); ++it) {
        QHostInfo::abortHostLookup(it.key());
        for (int index : it.value())
            m_waiting.push_back(index);
    }
    m_lookups.clear();
    std::sort(m_waiting.begin(), m_waiting.end());
    while (!m_waiting.empty()) {
        const int index = m_waiting.front();
        m_waiting.pop_front();
        if (!report(index, { PingResult::Status::NotMeasured, {} }) || run != m_run)
            return;
    }
    armDeadline();
}

void PingBatch::armDeadline()
{
    if (!m_running)
        return;
    std::optional<Clock::time_point> next;
    if (!m_sent.empty())
        next = m_sent.front().sentAt + PingTimeout;
    if (m_stalledSince && !m_budgetSpent) {
        const Clock::time_point giveUp = *m_stalledSince + PingTimeout;
        next = next ? std::min(*next, giveUp) : giveUp;
    }
    if (!next) {
        m_deadline.stop();
        return;
    }
    // Round up so that the timer never fires before the deadline it waits for.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
    m_deadline.start(std::max(wait, IcmpEcho::deadlineTiming().shortest));
}

bool PingBatch::report(int index, PingResult result)
{
    const auto i = std::size_t(index);
    if (m_reported[i])
        return true;
    m_reported[i] = true;
    m_results[i] = result;
    --m_remaining;
    const quint64 run = m_run;
    emit resultReady(index, result);
    if (run != m_run)
        return false;
    if (m_remaining == 0) {
        stop();
        emit finished();
        return false;
    }
    return true;
}
