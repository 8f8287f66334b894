#pragma once
// A camera or microphone as the live engine lists it.

#include <QString>

struct LiveDevice {
    int id = 0;
    QString label;
    bool operator==(const LiveDevice&) const = default;
};
