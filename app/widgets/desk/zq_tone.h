#pragma once

// The colour tones of a ZqTag.
enum class ZqTone { neutral, red, redSoft, amber, green };
