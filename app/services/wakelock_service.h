#pragma once

#include <qcoro/qcorofwd.h>

// Keeps the machine awake during an export. Nothing is held on this platform yet: the
// call completes at once.
class WakelockService {
public:
    static QCoro::Task<void> enable();
};
