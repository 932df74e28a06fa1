#pragma once

#include <optional>
#include <vector>

#include <QStringList>

#include "probe/IcmpSocket.h"
#include "probe/Ping.h"
#include "probe/PingResult.h"

// The probe as it was before PingBatch: the whole batch on the caller's
// thread, look-ups included, blocked in poll(). Kept only as the baseline the
// benchmark measures PingBatch against; the client never uses it.
//
// One result per host, in input order: Answered, NoReply, or NotMeasured for
// hosts not reached within `budget`.
std::vector<PingResult> pingBlocking(IcmpSocket &socket, const QStringList &hosts,
    std::chrono::milliseconds budget = PingBatchBudget);

// The same over a socket of its own; std::nullopt when none can be opened.
std::optional<std::vector<PingResult>> pingBlocking(const QStringList &hosts);
