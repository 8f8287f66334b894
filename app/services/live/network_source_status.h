#pragma once

#include <QString>

// The connection state of one network source window.
struct NetworkSourceStatus {
    QString state;
    int retries = 0;
    QString error;
};
