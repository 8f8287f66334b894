/*
 * Completes each advertisement request at once with a fixed answer, without awaiting anything or
 * keeping any state.
 */
#include "app/services/ad_service.h"

#include <qcoro/qcorotask.h>

AdService& AdService::instance()
{
    static AdService service;
    return service;
}

QCoro::Task<void> AdService::start()
{
    co_return;
}

QCoro::Task<bool> AdService::showInterstitial()
{
    co_return false;
}

QCoro::Task<bool> AdService::showRewarded()
{
    co_return true;
}
