#pragma once

#include <memory>

#include <QTimer>

#include "router/PortMapper.h"
#include "router/RouterExchange.h"

// The real PortMapper: each request runs RouterExchange's blocking calls on a
// thread of Qt's global pool and reports back on this object's thread. A
// deadline a little past the bounds stands behind them, so a request reports
// within it whatever the libraries do; a request abandoned by it, by
// cancel() or by the destructor never reports, and a mapping it makes after
// all is removed on that worker.
class RouterPortMapper final : public PortMapper
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RouterPortMapper)

public:
    explicit RouterPortMapper(MappingBounds bounds = {}, QObject *parent = nullptr);
    ~RouterPortMapper() override;

    void map(const MappingRequest &request) override;
    void renew(const PortMapping &mapping, const MappingRequest &request) override;
    void remove(const PortMapping &mapping) override;
    void removeDetached(const PortMapping &mapping) override;
    void cancel() override;

    const MappingBounds &bounds() const { return m_bounds; }

private:
    struct Job;
    using Outcome = std::variant<PortMapping, MappingFailure, RemovalOutcome>;

    void start(std::function<Outcome()> work, bool removal);
    void finish(const std::shared_ptr<Job> &job);
    void expire();

    MappingBounds m_bounds;
    std::shared_ptr<Job> m_job;
    bool m_removal = false;
    QTimer m_deadline;
};
