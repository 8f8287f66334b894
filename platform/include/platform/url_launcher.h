#pragma once

#include <QString>

#include <functional>

namespace platform {

// Opens a link ("tel:", "mailto:", a web address, a folder's file:// URL) with the
// desktop's handler: `xdg-open` with the link as its one argument. Opened means the
// program ended with status 0, or was still running after the wait (a handler that stays
// in front is left to run); a missing program or any other status means not opened.
// `done` is called once, on the caller's thread, from its event loop.
class UrlLauncher {
public:
    using Done = std::function<void(bool opened)>;
    using Seam = std::function<bool(const QString& url)>;
    static constexpr int kWaitMs = 5000;

    static void open(const QString& url, Done done);

    // Tests: every open goes to `seam` (none: the real program again); a shorter wait
    // for the real program.
    static void setSeamForTesting(Seam seam);
    static void setWaitForTesting(int waitMs);
};

// Shows a file selected in the desktop's file manager: ShowItems of the session bus's
// org.freedesktop.FileManager1 with the file's file:// URL; without that service the
// containing folder goes to UrlLauncher. Failures are ignored. `busAddress` names a bus
// other than the session bus (tests).
void revealInFileManager(const QString& path, const QString& busAddress = QString());

} // namespace platform
