/*
 * Test doubles for the port mapping code. grantedFor builds the mapping a router would grant.
 * ScriptedMapper records each call into a MapperLog that it shares with the test, and it answers
 * only when the test has set an answer. That answer comes from a single-shot timer, so it never
 * arrives inside the call that asked for it. ScriptedMemory keeps at most one remembered mapping.
 */
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QTimer>

#include "router/GamePortMapping.h"
#include "router/MappingMemory.h"
#include "router/PortMapper.h"

// What a router at 192.0.2.1 grants for `port`: the same port outside, on
// 203.0.113.1, for an hour.
inline PortMapping grantedFor(const GamePort &port)
{
    PortMapping mapping;
    mapping.port = port;
    mapping.externalPort = port.number;
    mapping.router = QHostAddress(QStringLiteral("192.0.2.1"));
    mapping.externalAddress = QHostAddress(QStringLiteral("203.0.113.1"));
    mapping.lease = std::chrono::seconds(3600);
    return mapping;
}

// A PortMapper that asks no router: it logs every call, and either the test
// answers by emitting its signals, or it answers by itself from the event
// loop with what the test set (after `delay`).
struct MapperLog
{
    enum class Op
    {
        Map,
        Renew,
        Remove,
        RemoveDetached,
        Cancel,
    };
    struct Call
    {
        Op op;
        PortMapping mapping;
        MappingRequest request;
    };
    std::vector<Call> calls;

    // Returns the call kinds alone, in call order, so a test can compare a sequence without
    // building the mappings and requests.
    std::vector<Op> ops() const
    {
        std::vector<Op> result;
        for (const Call &call : calls)
            result.push_back(call.op);
        return result;
    }
};

class ScriptedMapper final : public PortMapper
{
public:
    explicit ScriptedMapper(std::shared_ptr<MapperLog> log)
        : m_log(std::move(log))
    {
        // Single-shot, so each scheduled answer fires once; a later answerLater restarts the same
        // timer.
        m_answer.setSingleShot(true);
    }

    // Answers map() with this, if set, renew() with `renewal` and remove()
    // with `removal`.
    std::optional<MappingResult> mapAnswer;
    std::optional<MappingResult> renewal;
    std::optional<RemovalOutcome> removal;
    // Even at zero, the answer comes from the event loop after the call returns, not from inside
    // map(), renew() or remove().
    std::chrono::milliseconds delay { 0 };

    void map(const MappingRequest &request) override
    {
        log(MapperLog::Op::Map, {}, request);
        if (mapAnswer)
            answerLater(*mapAnswer);
    }
    void renew(const PortMapping &mapping, const MappingRequest &request) override
    {
        log(MapperLog::Op::Renew, mapping, request);
        if (renewal)
            answerLater(*renewal);
    }
    void remove(const PortMapping &mapping) override
    {
        log(MapperLog::Op::Remove, mapping);
        if (removal)
            answerLater([this, outcome = *removal] { emit removed(outcome); });
    }
    void removeDetached(const PortMapping &mapping) override
    {
        log(MapperLog::Op::RemoveDetached, mapping);
    }
    void cancel() override
    {
        log(MapperLog::Op::Cancel);
        // Dropping the slot and stopping the timer means a cancelled answer is never emitted, even
        // if the timer is started again later.
        m_answer.disconnect(this);
        m_answer.stop();
    }

private:
    template <typename Answer> void answerLater(Answer answer)
    {
        // Only one answer is ever pending: a second call before `delay` passes drops the first
        // answer, and the timer restarts, so only the second answer is emitted.
        m_answer.disconnect(this);
        connect(&m_answer, &QTimer::timeout, this, answer);
        m_answer.start(delay);
    }
    void answerLater(const MappingResult &result)
    {
        // The result is copied in; a PortMapping alternative emits mapped(), and any other
        // alternative is taken as MappingFailure and emits failed().
        answerLater([this, result] {
            if (const auto *mapping = std::get_if<PortMapping>(&result))
                emit mapped(*mapping);
            else
                emit failed(std::get<MappingFailure>(result));
        });
    }

    // Cancel and the removals carry no request, so those entries log default-built values.
    void log(MapperLog::Op op, const PortMapping &mapping = {}, const MappingRequest &request = {})
    {
        m_log->calls.push_back({ op, mapping, request });
    }

    // Shared ownership keeps the log readable by the test after the mapper itself is gone.
    std::shared_ptr<MapperLog> m_log;
    QTimer m_answer;
};

// Holds at most one mapping: remember() overwrites it, forget() empties it, and recall() returns
// it as a copy.
class ScriptedMemory final : public MappingMemory
{
public:
    std::optional<PortMapping> recall() const override { return record; }
    void remember(const PortMapping &mapping) override { record = mapping; }
    void forget() override { record.reset(); }

    std::optional<PortMapping> record;
};
