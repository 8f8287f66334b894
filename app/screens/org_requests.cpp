/*
 * Awaits a request handed over as a task and turns its reply into a result plus a snack bar
 * message. Both coroutines hold the host as a QPointer and test it after the wait, because the
 * widget may be deleted meanwhile.
 */
#include "app/screens/org_requests.h"

#include <exception>

#include "app/services/admin_reply.h"
#include "app/widgets/notice.h"

void OrgRequests::snack(QWidget* host, const QString& text, bool error)
{
    if (error)
        Notice::showError(host, text, 4000);
    else
        Notice::show(host, text, 4000);
}

QCoro::Task<std::optional<OrgRequests::Json>> OrgRequests::list(QPointer<QWidget> host, QCoro::Task<Json> asking, const char* key,
                                                                bool quiet)
{
    try {
        const Json reply = co_await asking;
        if (!host)
            co_return std::nullopt;
        if (AdminReply::ok(reply))
            co_return AdminReply::objectsIn(reply, key);
        // A refusal leaves the try block and reaches the final return, so the caller gets nullopt
        // whether or not a message was shown.
        if (!quiet)
            snack(host, AdminReply::message(reply, QStringLiteral("Failed to load")), true);
    } catch (...) {
        const QString text = AdminReply::failureText(std::current_exception());
        if (host && !quiet)
            snack(host, text, true);
    }
    co_return std::nullopt;
}

QCoro::Task<bool> OrgRequests::send(QPointer<QWidget> host, QCoro::Task<Json> sending)
{
    try {
        const Json reply = co_await sending;
        // False here does not prove that nothing changed: the backend may have acted before the
        // host went away.
        if (!host)
            co_return false;
        const bool ok = AdminReply::ok(reply);
        snack(host, AdminReply::message(reply, QStringLiteral("Done")), !ok);
        co_return ok;
    } catch (...) {
        const QString text = AdminReply::failureText(std::current_exception());
        if (host)
            snack(host, text, true);
    }
    co_return false;
}
