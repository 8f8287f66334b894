// The shared library's own translation unit; the plug-ins come from frame_forge_core.
#include "frame_forge/frame_forge.h"
