#pragma once
// The demo state every election board carries, and its logo file.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <vector>

struct ElectionState;

class ElectionDemo {
public:
    // Appends the demo state when missing; else renames it back and points its demo
    // logos at this installation's copy (a project may come from another computer).
    static void ensureIn(std::vector<ElectionState>& states);
    static ElectionState _build();
    // AppDirs::files() + "/live_demo/election_demo_logo.png".
    static QString logoPath();
    // Writes the logo file from the application's resources when missing; a failure
    // leaves it missing until the next call. Written to a temporary name and renamed,
    // so a reader never sees half a picture.
    static QCoro::Task<void> ensureLogoFile();
    static bool ensureLogoFileSync();
};
