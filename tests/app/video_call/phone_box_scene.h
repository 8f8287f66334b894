#pragma once

#include <QString>

#include <string>

// The desk's own engine map of a one-box scene whose box shows the phone camera of `slot`,
// with the box's sound on as the phone picker leaves it.
std::string phoneBoxSceneMap(const QString& slot);
