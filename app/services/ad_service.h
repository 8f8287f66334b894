#pragma once

#include <qcoro/qcorofwd.h>

// The advertising service. On this platform there is no advertising SDK: the start
// hook the splash awaits after a restored session does nothing.
class AdService {
public:
    static AdService& instance();
    QCoro::Task<void> start();

private:
    AdService() = default;
};
