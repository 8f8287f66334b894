/*
 * Runs one list request for an admin page and turns a reply, a refusal or an exception into an
 * Outcome, or into nothing when it came too late.
 */
#include "app/screens/admin_list_fetch.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>

#include "app/services/admin_reply.h"
#include "app/utils/latest_only.h"

QCoro::Task<std::optional<AdminListFetch::Outcome>> AdminListFetch::latest(QObject* owner, LatestOnly& loads,
                                                                         std::function<QCoro::Task<Json>()> ask, const char* key)
{
    QPointer<QObject> guard = owner;
    // Taken before the request starts, so a later call on the same `loads` makes this one stale
    // even if its reply arrives last.
    const int ticket = loads.start();
    Outcome outcome;
    try {
        auto asking = ask();
        const Json reply = co_await asking;
        outcome.loaded = AdminReply::ok(reply);
        if (outcome.loaded)
            outcome.rows = AdminReply::objectsIn(reply, key);
        else
            outcome.failure = AdminReply::message(reply, QStringLiteral("Failed to load"));
    } catch (...) {
        outcome.failure = AdminReply::failureText(std::current_exception());
    }
    // `loads` belongs to the owner: read only while the owner is still there.
    if (!guard || !loads.isLatest(ticket))
        co_return std::nullopt;
    co_return outcome;
}
