#pragma once
// The English name of a voice's locale code ("en-US" → "English (US)") for the voice
// language drop-down; codes with "_" or another letter case are matched too.

#include <QString>

// The name of `code`, or `code` itself (unchanged) when no row matches.
QString localeName(const QString& code);
