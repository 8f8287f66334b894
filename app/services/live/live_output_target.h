#pragma once

#include <QString>

// One multistream destination as the destination sheet resolves it.
struct LiveOutputTarget {
    QString id; // "youtube", "facebook" or "custom"
    QString url;
    QString key;
};
