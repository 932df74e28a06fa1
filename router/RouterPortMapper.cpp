/*
 * Runs each request as a closure on Qt's global thread pool and brings its outcome back to this
 * object's thread through a shared Job. start() abandons any job under way, arms the deadline and
 * queues the work. The worker stores its outcome and posts finish() only while the Job still names
 * this object. cancel(), the destructor and expire() cut that link, and then the worker or
 * cancel() itself removes any mapping that was made.
 */
#include "router/RouterPortMapper.h"

#include <mutex>
#include <optional>

#include <QThreadPool>

namespace {

// Past the bounds, for the libraries' own rounding and the thread's start.
constexpr std::chrono::milliseconds DeadlineSlack { 1000 };

// Captures copies, not this object, so the removal runs and ends unseen even after the mapper is
// gone.
void removeOnWorker(const PortMapping &mapping, const MappingBounds &bounds)
{
    QThreadPool::globalInstance()->start(
        [mapping, bounds] { RouterExchange::remove(mapping, bounds); });
}

} // namespace

// What a worker and this object share. The worker posts its outcome to
// receiver only under the mutex, and cancel() clears receiver under it, so a
// worker never posts to an object that is going away.
struct RouterPortMapper::Job
{
    std::mutex mutex;
    // Null once the job is abandoned.
    RouterPortMapper *receiver = nullptr;
    // Set by the worker, under the mutex, before it posts.
    std::optional<Outcome> outcome;
};

RouterPortMapper::RouterPortMapper(MappingBounds bounds, QObject *parent)
    : PortMapper(parent)
    , m_bounds(bounds)
{
    // Lets the signals' argument types pass through queued connections to slots on other threads.
    qRegisterMetaType<PortMapping>();
    qRegisterMetaType<MappingFailure>();
    qRegisterMetaType<RemovalOutcome>();
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &RouterPortMapper::expire);
}

RouterPortMapper::~RouterPortMapper()
{
    // Cuts the worker's link first, so a late outcome is never posted to a destroyed object.
    cancel();
}

void RouterPortMapper::map(const MappingRequest &request)
{
    start(
        [request, bounds = m_bounds]() -> Outcome {
            MappingResult result = RouterExchange::map(request, bounds);
            if (auto *mapping = std::get_if<PortMapping>(&result))
                return *mapping;
            return std::get<MappingFailure>(result);
        },
        false);
}

void RouterPortMapper::renew(const PortMapping &mapping, const MappingRequest &request)
{
    start(
        [mapping, request, bounds = m_bounds]() -> Outcome {
            MappingResult result = RouterExchange::renew(mapping, request, bounds);
            if (auto *renewed = std::get_if<PortMapping>(&result))
                return *renewed;
            return std::get<MappingFailure>(result);
        },
        false);
}

void RouterPortMapper::remove(const PortMapping &mapping)
{
    // true makes an expired deadline report removed(NoAnswer) instead of failed().
    start([mapping,
              bounds = m_bounds]() -> Outcome { return RouterExchange::remove(mapping, bounds); },
        true);
}

void RouterPortMapper::removeDetached(const PortMapping &mapping)
{
    // Bypasses start(), so the request under way goes on, and nothing is reported.
    removeOnWorker(mapping, m_bounds);
}

void RouterPortMapper::cancel()
{
    m_deadline.stop();
    // Taken out first, so a finish() already queued for this job sees a different m_job and
    // returns.
    const std::shared_ptr<Job> job = std::exchange(m_job, nullptr);
    if (!job)
        return;
    std::optional<Outcome> finished;
    {
        const std::lock_guard lock(job->mutex);
        // If no outcome is stored yet, the worker will find no receiver and remove its own
        // mapping.
        job->receiver = nullptr;
        finished = job->outcome;
    }
    // Made, and posted here, but not yet taken: nobody else will take it back.
    if (finished)
        if (const auto *mapping = std::get_if<PortMapping>(&*finished))
            removeOnWorker(*mapping, m_bounds);
}

void RouterPortMapper::start(std::function<Outcome()> work, bool removal)
{
    cancel();
    auto job = std::make_shared<Job>();
    job->receiver = this;
    m_job = job;
    m_removal = removal;
    // With default bounds: 2000 + 2000 + 4000 + 1000 slack = 9000 ms.
    m_deadline.start(m_bounds.total() + DeadlineSlack);
    QThreadPool::globalInstance()->start([job, work = std::move(work), bounds = m_bounds] {
        const Outcome outcome = work();
        {
            const std::lock_guard lock(job->mutex);
            // Storing the outcome and reading the receiver under one lock pairs with cancel():
            // exactly one side takes a made mapping back.
            job->outcome = outcome;
            if (RouterPortMapper *receiver = job->receiver) {
                QMetaObject::invokeMethod(
                    receiver, [receiver, job] { receiver->finish(job); }, Qt::QueuedConnection);
                return;
            }
        }
        // Abandoned: this worker removes the mapping itself, with the bounds copied at start.
        if (const auto *mapping = std::get_if<PortMapping>(&outcome))
            RouterExchange::remove(*mapping, bounds);
    });
}

void RouterPortMapper::finish(const std::shared_ptr<Job> &job)
{
    // A job abandoned after it posted: cancel() has dealt with its outcome.
    if (job != m_job)
        return;
    m_deadline.stop();
    // Cleared before emitting, so a slot that starts a new request does not make cancel() remove
    // the mapping just reported.
    m_job.reset();
    const Outcome outcome = *job->outcome;
    if (const auto *mapping = std::get_if<PortMapping>(&outcome))
        emit mapped(*mapping);
    else if (const auto *failure = std::get_if<MappingFailure>(&outcome))
        emit failed(*failure);
    else
        emit removed(std::get<RemovalOutcome>(outcome));
}

void RouterPortMapper::expire()
{
    const bool removal = m_removal;
    cancel();
    if (removal) {
        emit removed(RemovalOutcome::NoAnswer);
    } else {
        const MethodFailure silent { MethodFailure::Reason::NoAnswer, 0 };
        // Two NoAnswer failures make the kind NoRouterAnswered.
        emit failed(MappingFailure::from(silent, silent));
    }
}
