#pragma once

// The appearance choice of the app and of the live studio: stored as "light", "dark" or
// "system".
enum class ThemeMode { light, dark, system };
