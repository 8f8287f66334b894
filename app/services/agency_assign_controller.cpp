/*
 * Holds four sets of activated ids and changes them ahead of the backend's answer. load() replaces
 * the sets from one reply, while toggle() changes a single id, announces it, sends it and takes it
 * back unless the backend agrees. Both are coroutines that may resume after the controller is
 * gone, so each checks a guarded pointer before it touches a member again. The busy set, keyed by
 * kind and id, keeps two toggles of one item from overlapping.
 */
#include "app/services/agency_assign_controller.h"

#include <QDebug>
#include <QPointer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_helpers.h"

namespace {
// Kind and id together, such as "category:12", so equal ids of different kinds do not block each
// other.
QString assignBusyKey(const QString& kind, qint64 id)
{
    return kind + QLatin1Char(':') + QString::number(id);
}
} // namespace

AgencyAssignController::AgencyAssignController(QObject* parent) : QObject(parent) {}

void AgencyAssignController::setActivated(const Ids& categories, const Ids& subcategories, const Ids& templates,
                                          const Ids& homeSubs)
{
    categories_ = categories;
    subcategories_ = subcategories;
    templates_ = templates;
    homeSubs_ = homeSubs;
    emit changed();
}

bool AgencyAssignController::isBusy(const QString& kind, qint64 id) const
{
    return busy_.count(assignBusyKey(kind, id)) > 0;
}

AgencyAssignController::Ids& AgencyAssignController::setOf(const QString& kind)
{
    if (kind == QLatin1String("category"))
        return categories_;
    if (kind == QLatin1String("subcategory"))
        return subcategories_;
    if (kind == QLatin1String("home_sub"))
        return homeSubs_;
    return templates_;
}

void AgencyAssignController::apply(const QString& kind, qint64 id, bool allowed)
{
    Ids& ids = setOf(kind);
    if (allowed)
        ids.insert(id);
    else
        ids.erase(id);
}

AgencyAssignController::Ids AgencyAssignController::toInts(const nlohmann::ordered_json& value)
{
    Ids out;
    if (!value.is_array())
        return out;
    for (const auto& element : value) {
        qint64 id = 0;
        if (element.is_number_integer()) {
            id = element.get<qint64>();
        } else {
            const std::string text = element.is_string() ? element.get<std::string>() : element.dump();
            bool parsed = false;
            id = QString::fromStdString(text).toLongLong(&parsed, 10);
            if (!parsed)
                id = 0;
        }
        if (id > 0)
            out.insert(id);
    }
    return out;
}

QCoro::Task<void> AgencyAssignController::load()
{
    QPointer<AgencyAssignController> self = this;
    try {
        auto asking = AuthService::instance().getAgencyContentIds();
        const nlohmann::ordered_json reply = co_await std::move(asking);
        if (!self)
            co_return;
        if (endpoint::statusTrue(reply)) {
            // A key left out of a successful reply gives an empty set, so success replaces all
            // four sets.
            const auto listOf = [&reply](const char* key) {
                const auto it = reply.find(key);
                return it == reply.end() ? Ids{} : toInts(*it);
            };
            categories_ = listOf("categories");
            subcategories_ = listOf("subcategories");
            templates_ = listOf("templates");
            homeSubs_ = listOf("home_subs");
        }
    } catch (...) {
        if (!self)
            co_return;
        qWarning().noquote() << "[AgencyAssign] load failed:" << AppErrorHooks::describe(std::current_exception());
    }
    emit changed();
}

// The kind is taken by value so that the coroutine's frame owns it while the request waits.
QCoro::Task<void> AgencyAssignController::toggle(QString kind, qint64 id, bool allowed)
{
    const QString key = assignBusyKey(kind, id);
    if (busy_.count(key))
        co_return;
    // Marked before the first wait, so a second tap that arrives meanwhile finds the item busy.
    busy_.insert(key);
    apply(kind, id, allowed);
    emit changed();
    QPointer<AgencyAssignController> self = this;
    bool accepted = false;
    try {
        auto request = AuthService::instance().toggleAgencyContent(allowed, kind, id);
        const nlohmann::ordered_json reply = co_await std::move(request);
        accepted = endpoint::statusTrue(reply);
    } catch (...) {
        qWarning().noquote() << "[AgencyAssign] toggle failed:" << AppErrorHooks::describe(std::current_exception());
    }
    // Up to here only locals were touched since the wait, so one check serves both the answer and
    // the failure.
    if (!self)
        co_return;
    if (!accepted)
        apply(kind, id, !allowed);
    // Cleared before the signal, so listeners that redraw on it no longer see the item as busy.
    busy_.erase(key);
    emit changed();
}
