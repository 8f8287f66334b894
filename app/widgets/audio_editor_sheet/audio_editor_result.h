#pragma once

#include <QString>

// What the audio editor hands back: the audio to use from now on, a new file or the
// input itself when nothing was changed.
struct AudioEditorResult {
    QString path;
};
