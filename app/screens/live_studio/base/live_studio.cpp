/*
 * Defines the abstract studio widget's destructor, which does nothing extra.
 */
#include "app/screens/live_studio/base/live_studio.h"

LiveStudio::~LiveStudio() = default;
