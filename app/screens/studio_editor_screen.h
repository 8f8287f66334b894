#pragma once
// The studio editor lives in app/screens/studio_editor/; this name stays for its callers.
#include "app/screens/studio_editor/studio_editor_screen.h"
