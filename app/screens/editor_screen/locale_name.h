#pragma once
// The English name of a voice's locale code ("en-US" → "English (US)") for the voice
// language drop-down; codes with "_" or another letter case are matched too.

#include <QString>

// The name of `code`, or `code` itself (unchanged) when no row matches.
QString localeName(const QString& code);

// The label of a system voice's language in the voice-over page's drop-down: the name
// above; a code of the language alone ("de") is named by its language ("German"). Any
// other code the table cannot name ("en-gb-scotland", "fr-ch") stays as it is.
QString voiceLanguageLabel(const QString& code);
