#pragma once

#include <QString>

// The state of one multistream destination as the engine status reports it.
struct LiveOutputState {
    QString state = QStringLiteral("connecting"); // callers look for "live" and "failed"
    int kbps = 0;
    QString error;
};
