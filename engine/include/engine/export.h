#pragma once

// Symbol visibility for the embedding layer and the native plug-in library.
#define ENGINE_EXPORT __attribute__((visibility("default")))
