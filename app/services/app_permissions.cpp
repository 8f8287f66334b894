#include "app/services/app_permissions.h"

#include <qcoro/qcorotask.h>

QCoro::Task<bool> AppPermissions::camera()
{
    return ask(Permission::camera);
}

QCoro::Task<bool> AppPermissions::microphone()
{
    return ask(Permission::microphone);
}

QCoro::Task<bool> AppPermissions::ask(Permission)
{
    // Access to cameras and sound devices is governed by the device files' owners and
    // groups, not by a prompt; opening the device reports a refusal.
    co_return true;
}
