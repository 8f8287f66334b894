#include "app/services/agency_assign_controller.h"

#include <QDebug>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_helpers.h"

namespace {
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

AgencyAssignController::Ids* AgencyAssignController::setOf(const QString& kind)
{
    if (kind == QLatin1String("category"))
        return &categories_;
    if (kind == QLatin1String("subcategory"))
        return &subcategories_;
    if (kind == QLatin1String("home_sub"))
        return &homeSubs_;
    if (kind == QLatin1String("template"))
        return &templates_;
    return nullptr;
}

void AgencyAssignController::apply(const QString& kind, qint64 id, bool allowed)
{
    if (Ids* ids = setOf(kind)) {
        if (allowed)
            ids->insert(id);
        else
            ids->erase(id);
    }
}

QCoro::Task<void> AgencyAssignController::toggle(QString kind, qint64 id, bool allowed)
{
    const QString key = assignBusyKey(kind, id);
    if (busy_.count(key) || !setOf(kind))
        co_return;
    busy_.insert(key);
    const bool before = setOf(kind)->count(id) > 0;
    apply(kind, id, allowed);
    emit changed();
    bool accepted = false;
    try {
        auto request = AuthService::instance().toggleAgencyContent(allowed, kind, id);
        const nlohmann::ordered_json reply = co_await std::move(request);
        accepted = endpoint::statusTrue(reply);
    } catch (...) {
        qWarning().noquote() << "[AgencyAssign] toggle failed:" << AppErrorHooks::describe(std::current_exception());
    }
    if (!accepted)
        apply(kind, id, before);
    busy_.erase(key);
    emit changed();
}
