#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "probe/IcmpEcho.h"
#include "probe/Ping.h"
#include "probe/PingResult.h"

class QHostInfo;

// Pings a list of hosts, one ICMP echo each, on the event loop of the thread
// it lives in: nothing it does blocks that thread. One socket carries every
// echo (the unprivileged datagram kind if allowed, else raw); name look-ups
// run on Qt's look-up threads, and a dotted address is never looked up.
//
// Every host gets exactly one resultReady(), as soon as its result is known:
// an answering host at once, a silent one when its PingTimeout has passed, an
// unresolvable one (nothing is sent to it) when its look-up fails. Then
// finished() is emitted once (for an empty list, alone). Duplicates in the
// list get an echo each. A round trip is taken from the system's receive time
// where it gives one, so a reply read late by a busy thread still shows the
// echo's own time.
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
    // ICMP echo can be sent on this machine, every host gets Unavailable.
    void start(const QStringList &hosts);
    // The same over an echo service of the caller's (tests choose its kind);
    // null stands for a machine without ICMP.
    void start(const QStringList &hosts, std::unique_ptr<IcmpEcho> echo);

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
        std::chrono::system_clock::time_point sentAtWall; // to compare with the kernel's stamp
    };

    void onEchoReady();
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

    std::unique_ptr<IcmpEcho> m_echo;
    bool m_inEchoSignal = false; // the echo service must outlive its own signal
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
