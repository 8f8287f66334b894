#pragma once

#include <QString>

// The name a picked file is shown by: the part after the last "/" or "\", cut before its
// last dot unless that dot opens the name.
QString pathDisplayName(const QString& path);
