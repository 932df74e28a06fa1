#pragma once

#include "IcmpSocket.h"
#include "Ping.h"
#include "PingResult.h"

#include <chrono>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>

class QHostInfo;

// Pings a list of hosts, one ICMP echo each, on the event loop of the thread
// it lives in: nothing it does blocks that thread. One socket carries every
// echo (the unprivileged datagram kind if allowed, else raw); name look-ups
// run on Qt's look-up threads, and a dotted address is never looked up.
//
// Every host gets exactly one resultReady(), as soon as its result is known:
// an answering host at once, a silent one when its PingTimeout has passed, an
// unresolvable one (nothing is sent to it) when its look-up fails. Then
// finished() is emitted once. Duplicates in the list get an echo each.
//
// The batch stops starting work after its budget (PingBatchBudget unless set):
// hosts not yet sent then get NotMeasured; echoes already out still wait for
// their reply. So a batch takes at most the budget plus one time-out.
//
// Signals are never emitted from inside start(). cancel() and the destructor
// stop everything at once: look-ups are abandoned, the socket is closed, and
// no signal follows. A slot may call start() or cancel(); to delete the batch
// from a slot, use deleteLater().
class PingBatch final : public QObject
{
    Q_OBJECT

public:
    explicit PingBatch(QObject *parent = nullptr);
    ~PingBatch() override;
    Q_DISABLE_COPY_MOVE(PingBatch)

    // Starts pinging `hosts`, cancelling a batch that is still running. When no
    // ICMP socket can be opened, every host gets Unavailable.
    void start(const QStringList &hosts);
    // The same over a socket of the caller's (tests choose its kind).
    void start(const QStringList &hosts, IcmpSocket socket);

    // Stops the running batch, if any, without further signals.
    void cancel();

    bool isRunning() const noexcept { return m_running; }

    // One result per host of the last start(), in input order; NotMeasured
    // where none has come yet.
    const std::vector<PingResult> &results() const noexcept { return m_results; }

    // For later batches; tests shorten it.
    void setBudget(std::chrono::milliseconds budget) noexcept { m_budget = budget; }
    std::chrono::milliseconds budget() const noexcept { return m_budget; }

signals:
    void resultReady(int index, PingResult result);
    void finished();

private:
    using Clock = std::chrono::steady_clock;

    struct Sent
    {
        quint16 sequence;
        int index;
        Clock::time_point sentAt;
    };

    void begin(const QStringList &hosts, std::optional<IcmpSocket> socket);
    void stop();
    void lookedUp(const QHostInfo &info);
    void advance();
    bool sendWaiting();
    bool readReplies();
    bool expireEchoes();
    void spendBudget();
    void armDeadline();
    // Records and emits one result. False when a slot restarted or cancelled
    // the batch: the caller must then return at once.
    bool report(int index, PingResult result);

    std::chrono::milliseconds m_budget = PingBatchBudget;
    bool m_running = false;
    bool m_budgetSpent = false;
    quint64 m_run = 0; // counts start() and cancel(), so a handler sees when a slot did either
    std::vector<PingResult> m_results;
    std::vector<bool> m_reported;
    int m_remaining = 0;

    std::vector<Ipv4Address> m_addresses;
    // Hosts whose address is known, in the order they became ready. An all-zero
    // address is reported without sending.
    std::deque<int> m_waiting;
    // Look-up id to the indices that asked for that name.
    QHash<int, QList<int>> m_lookups;

    std::optional<IcmpSocket> m_socket;
    QSocketNotifier m_readable { QSocketNotifier::Read };
    QSocketNotifier m_writable { QSocketNotifier::Write };
    std::unordered_map<quint16, Sent> m_inFlight;
    // In send order, which is also deadline order since every echo waits as long.
    std::deque<Sent> m_sent;
    quint16 m_sequence = 0;
    // Set while the send buffer is full; sends are retried until a time-out.
    std::optional<Clock::time_point> m_stalledSince;

    QTimer m_kick; // runs the first step on the event loop, after start() returned
    QTimer m_deadline; // the oldest echo's time-out, or the end of a send stall
    QTimer m_budgetTimer;
};
