/*
 * Drives one game's router mapping as a state machine fed by the PortMapper's mapped, failed and
 * removed signals. map() first removes any leftover the MappingMemory recalls, then asks the
 * mapper; every grant is remembered and renewed at half its lease. A failed renewal is retried at
 * half the time left until that falls under ShortestRetry. remove() and the destructor hand the
 * mapping back; the memory is only forgotten once the router has answered.
 */
#include "router/GamePortMapping.h"

namespace {

// A renewal that failed is tried again at half the time left, down to this.
constexpr std::chrono::milliseconds ShortestRetry { 500 };

} // namespace

GamePortMapping::GamePortMapping(
    std::unique_ptr<PortMapper> mapper, MappingMemory &memory, QObject *parent)
    : QObject(parent)
    , m_mapper(std::move(mapper))
    , m_memory(memory)
{
    m_renewal.setSingleShot(true);
    m_renewal.setTimerType(Qt::PreciseTimer);
    // The timer is only started from Mapped, where m_mapping holds the grant being renewed.
    connect(&m_renewal, &QTimer::timeout, this, [this] { m_mapper->renew(*m_mapping, m_request); });
    connect(m_mapper.get(), &PortMapper::mapped, this, &GamePortMapping::onMapped);
    connect(m_mapper.get(), &PortMapper::failed, this, &GamePortMapping::onFailed);
    connect(m_mapper.get(), &PortMapper::removed, this, &GamePortMapping::onRemoved);
}

GamePortMapping::~GamePortMapping()
{
    // The record stays: whether this removal got through is never known here.
    if (m_state == State::Mapped) {
        m_mapper->cancel();
        m_mapper->removeDetached(*m_mapping);
    }
}

void GamePortMapping::clearLeftover()
{
    // Only from Idle: otherwise a mapping or removal is already under way.
    if (m_state != State::Idle)
        return;
    const std::optional<PortMapping> leftover = m_memory.recall();
    if (!leftover)
        return;
    m_state = State::ClearingLeftover;
    m_mapper->remove(*leftover);
}

void GamePortMapping::map(const MappingRequest &request)
{
    if (m_state != State::Idle && m_state != State::ClearingLeftover)
        return;
    m_request = request;
    m_mapAfterClearing = true;
    // From ClearingLeftover only the request and the flag change, and onRemoved() starts the
    // mapping. From Idle with nothing recalled, the state stays Idle and mapping starts at once.
    if (m_state == State::Idle) {
        clearLeftover();
        if (m_state == State::Idle)
            startMapping();
    }
}

void GamePortMapping::remove()
{
    switch (m_state) {
    case State::Idle:
        // Nothing to remove, yet removed() still comes, queued, so a caller always hears back
        // after remove() returns.
        reportRemovedLater(RemovalOutcome::Removed);
        return;
    case State::ClearingLeftover:
        // The leftover's removal goes on; the game's mapping never starts.
        m_mapAfterClearing = false;
        reportRemovedLater(RemovalOutcome::Removed);
        return;
    case State::Mapping:
        // A mapping the router still grants is taken back by the mapper.
        m_mapper->cancel();
        // Idle makes onMapped() and onFailed() ignore a late answer to the abandoned request.
        m_state = State::Idle;
        reportRemovedLater(RemovalOutcome::Removed);
        return;
    case State::Mapped:
        m_renewal.stop();
        m_state = State::Removing;
        m_mapper->remove(*m_mapping);
        return;
    case State::Removing:
        return;
    }
}

void GamePortMapping::startMapping()
{
    m_mapAfterClearing = false;
    m_state = State::Mapping;
    m_mapper->map(m_request);
}

void GamePortMapping::onMapped(const PortMapping &mapping)
{
    if (m_state != State::Mapping && m_state != State::Mapped)
        return;
    // Mapped means this grant answers a renewal, so renewed() is emitted instead of mapped().
    const bool renewal = m_state == State::Mapped;
    m_state = State::Mapped;
    m_mapping = mapping;
    m_memory.remember(mapping);
    // A lease of 3600 s arms the renewal after 1800 s; a zero lease arms nothing and leaves
    // m_leaseEnd as it was.
    if (mapping.lease.count() > 0) {
        const auto lease = std::chrono::duration_cast<std::chrono::milliseconds>(mapping.lease);
        m_leaseEnd.setRemainingTime(lease);
        scheduleRenewal(lease / 2);
    }
    if (renewal)
        emit renewed(mapping);
    else
        emit mapped(mapping);
}

void GamePortMapping::onFailed(const MappingFailure &failure)
{
    if (m_state == State::Mapping) {
        m_state = State::Idle;
        emit failed(failure);
        return;
    }
    if (m_state != State::Mapped)
        return;
    const std::chrono::milliseconds left { m_leaseEnd.remainingTime() };
    // With 10 s left the retry comes after 5 s, then after 2.5 s, and so on; once under 1 s is
    // left, half of it is below 500 ms and the mapping counts as lost.
    if (left / 2 >= ShortestRetry) {
        scheduleRenewal(left / 2);
        return;
    }
    // The record stays, so the next start asks the router to drop it.
    m_state = State::Idle;
    m_mapping.reset();
    emit lost(failure);
}

void GamePortMapping::onRemoved(RemovalOutcome outcome)
{
    if (m_state == State::ClearingLeftover) {
        // Forgotten once the router has answered: one that keeps refusing
        // would otherwise be asked at every start.
        if (outcome != RemovalOutcome::NoAnswer)
            m_memory.forget();
        m_state = State::Idle;
        // Read before the signal, and the state checked after it, since a slot may call map() and
        // start the mapping itself; it must not start twice.
        const bool mapNext = m_mapAfterClearing;
        emit leftoverCleared(outcome);
        if (mapNext && m_state == State::Idle)
            startMapping();
        return;
    }
    if (m_state != State::Removing)
        return;
    // Refused or NoAnswer keep the record, so clearLeftover() tries it again at the next start.
    if (outcome == RemovalOutcome::Removed)
        m_memory.forget();
    m_state = State::Idle;
    m_mapping.reset();
    emit removed(outcome);
}

void GamePortMapping::scheduleRenewal(std::chrono::milliseconds after)
{
    m_renewal.start(after);
}

void GamePortMapping::reportRemovedLater(RemovalOutcome outcome)
{
    // Queued so that removed() never comes from inside remove().
    QMetaObject::invokeMethod(
        this, [this, outcome] { emit removed(outcome); }, Qt::QueuedConnection);
}
