#pragma once

#include <memory>
#include <optional>

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include "router/MappingMemory.h"
#include "router/PortMapper.h"

// Owns the port mapping of one hosted game at a time: maps it, renews the
// lease at half its length, removes it on request, and on destruction hands
// the removal to the mapper, which keeps to its bound. What is mapped is kept
// in a MappingMemory until the router confirms its removal, so that a
// mapping a crash left behind is removed by clearLeftover() at the next
// start, or before the next map() at the latest.
class GamePortMapping final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GamePortMapping)

public:
    enum class State
    {
        Idle,
        ClearingLeftover,
        Mapping,
        Mapped, // also while a renewal is under way
        Removing,
    };

    GamePortMapping(
        std::unique_ptr<PortMapper> mapper, MappingMemory &memory, QObject *parent = nullptr);
    ~GamePortMapping() override;

    // Removes what the memory holds, if anything: leftoverCleared() tells.
    void clearLeftover();
    // Maps request.port (after a leftover, if any, is gone): mapped() or
    // failed(). Only from Idle or while clearing a leftover.
    void map(const MappingRequest &request);
    // Removes the mapping, or abandons the one under way: removed(), never at once.
    void remove();

    State state() const { return m_state; }
    std::optional<PortMapping> mapping() const { return m_mapping; }

signals:
    void leftoverCleared(RemovalOutcome outcome);
    void mapped(const PortMapping &mapping);
    void failed(const MappingFailure &failure);
    void renewed(const PortMapping &mapping);
    // Renewals failed until the lease ran out: the router may have dropped it.
    void lost(const MappingFailure &failure);
    void removed(RemovalOutcome outcome);

private:
    void startMapping();
    void onMapped(const PortMapping &mapping);
    void onFailed(const MappingFailure &failure);
    void onRemoved(RemovalOutcome outcome);
    void scheduleRenewal(std::chrono::milliseconds after);
    void reportRemovedLater(RemovalOutcome outcome);

    std::unique_ptr<PortMapper> m_mapper;
    MappingMemory &m_memory;
    State m_state = State::Idle;
    MappingRequest m_request;
    bool m_mapAfterClearing = false;
    std::optional<PortMapping> m_mapping;
    QDeadlineTimer m_leaseEnd;
    QTimer m_renewal;
};
