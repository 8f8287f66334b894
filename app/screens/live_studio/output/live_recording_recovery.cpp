/*
 * Turns the recordings left behind in the app into a checked list and moves the accepted ones to
 * the user's save folder. The start-up hook filled by attach runs offerUnsavedRecordings, which
 * awaits the scan, reports removed and unfinished files, and only then asks about saving. The scan
 * and the message builders are static and need no screen. The coroutines that show something keep
 * a QPointer to this object and test it after waiting, because the studio screen can close in the
 * meantime.
 */
#include "app/screens/live_studio/output/live_recording_recovery.h"

#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/output/live_go_live.h"
#include "app/screens/live_studio/output/recording_dialogs.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_recording_files.h"
#include "app/services/storage_guard.h"
#include "app/utils/app_logger.h"
#include "app/utils/looks_playable_mp4.h"
#include "app/widgets/live_error_dialog.h"

#include <qcoro/qcorotask.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

const QString kRecoveryTag = QStringLiteral("live");

// Starts work that nobody awaits. A QCoro task runs eagerly, so its body has already reached its
// first suspension here, and dropping the handle does not cancel it.
void fireRecoveryTask(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

} // namespace

LiveRecordingRecovery::LiveRecordingRecovery(LiveStudio* screen) : QObject(screen), screen_(screen)
{
    // of() searches by this name; if the two differ, attach() creates a second object for the same
    // screen.
    setObjectName(QStringLiteral("liveRecordingRecovery"));
    offerDialog = [](QWidget* at, int count) { return RecordingDialogs::offerUnsaved(at, count); };
    // The texts are taken by value so that they live in the coroutine's frame while the dialog is
    // open.
    errorDialog = [](QWidget* at, QString title, QString message, QString details) -> QCoro::Task<void> {
        auto showing = LiveErrorDialog::show(at, title, message, details);
        co_await showing;
    };
}

// Calling it again returns the first object, and the screen must not be null. The screen is the
// QObject parent, so it deletes the recovery.
LiveRecordingRecovery* LiveRecordingRecovery::attach(LiveStudio* screen)
{
    if (LiveRecordingRecovery* existing = of(screen))
        return existing;
    auto* recovery = new LiveRecordingRecovery(screen);
    StudioHooks& hooks = screen->hooks();
    // A hook that is already filled is left alone.
    if (!hooks.offerUnsavedRecordings) {
        // The hook is stored with the screen and can outlive this object, so it holds a guarded
        // pointer and does nothing once that is null.
        QPointer<LiveRecordingRecovery> self(recovery);
        hooks.offerUnsavedRecordings = [self] {
            if (self)
                fireRecoveryTask(self->offerUnsavedRecordings());
        };
    }
    return recovery;
}

LiveRecordingRecovery* LiveRecordingRecovery::of(const LiveStudio* screen)
{
    return screen ? screen->findChild<LiveRecordingRecovery*>(QStringLiteral("liveRecordingRecovery"),
                                                              Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void LiveRecordingRecovery::toast(const QString& text)
{
    if (screen_)
        screen_->toast(text);
}

// A failed scan ends here without a message to the user; the scan has logged the reason.
QCoro::Task<void> LiveRecordingRecovery::offerUnsavedRecordings()
{
    QPointer<LiveRecordingRecovery> self(this);
    const QString running = screen_ && screen_->hooks().runningRecordingPath ? screen_->hooks().runningRecordingPath()
                                                                            : QString();
    auto scanning = unsavedRecordings(running);
    const std::optional<Found> found = co_await scanning;
    // self lives in the coroutine's frame, so it can be tested even when the object was deleted
    // during the wait. No member may be read before this test.
    if (!self || !self->screen_ || !found)
        co_return;
    if (found->damaged > 0)
        toast(damagedToast(found->damaged));
    if (!found->unfinished.isEmpty()) {
        const int count = int(found->unfinished.size());
        auto telling = errorDialog(screen_, count == 1 ? QStringLiteral("Recording not finished")
                                                       : QStringLiteral("Recordings not finished"),
                                   unfinishedMessage(count, found->fullDisk),
                                   found->unfinished.join(QLatin1Char('\n')));
        // Waiting here keeps the save offer from opening on top of this dialog.
        co_await telling;
        if (!self || !self->screen_)
            co_return;
    }
    if (!found->files.isEmpty()) {
        auto offering = offerUnsavedRecordingsWindows(found->files);
        co_await offering;
    }
}

// Sorts each listed file into one of three results: offered, removed as damaged, or left
// unfinished. A part file of 16384 bytes is removed at once, while one of 16385 bytes goes to
// finalize.
QCoro::Task<std::optional<LiveRecordingRecovery::Found>> LiveRecordingRecovery::unsavedRecordings(QString inProgress)
{
    Found found;
    try {
        auto listing = LiveRecordingFiles::unsaved(inProgress);
        const QStringList files = co_await listing;
        // A copy, because a finished part is replaced by its final path below and then passes the
        // same checks as any other file.
        for (QString file : files) {
            if (LiveRecordingFiles::isPart(file)) {
                if (QFileInfo(file).size() <= kEmptyPartBytes) {
                    QFile::remove(file);
                    ++found.damaged;
                    continue;
                }
                const QString finalPath = LiveRecordingFiles::finalPathFor(file);
                auto finishing = LiveRecordingFiles::finalize(finalPath);
                const LiveRecordingFiles::Finished finished = co_await finishing;
                // The content check comes after the failed finalize and decides between deleting
                // and keeping: a part that looks like an MP4 must survive, since a later try may
                // finish it.
                if (!finished && !looksPlayableMp4(file)) {
                    // Not a recording the engine began (its part files start with their
                    // header): nothing to finish, ever.
                    AppLogger::info(kRecoveryTag, QStringLiteral("removing a part file that holds no recording: ") + file);
                    QFile::remove(file);
                    ++found.damaged;
                    continue;
                }
                if (!finished) {
                    // Left as it is and tried again at the next opening.
                    found.unfinished << QFileInfo(file).fileName() + QStringLiteral(": ") + finished.error;
                    // With several full disks the last one met is named.
                    if (finished.diskFull())
                        found.fullDisk = QFileInfo(file).absolutePath();
                    continue;
                }
                file = finalPath;
            }
            // The limit itself counts as damaged: 4096 bytes is removed, 4097 bytes is still
            // examined. The size test runs first, so tiny files are not inspected.
            if (QFileInfo(file).size() > kDamagedFinalBytes && looksPlayableMp4(file)) {
                // Keeps a path from being offered twice when a finished part ends at one already
                // in the list.
                if (!found.files.contains(file))
                    found.files << file;
                continue;
            }
            AppLogger::info(kRecoveryTag, QStringLiteral("removing a recording that cannot be played: ") + file);
            QFile::remove(file);
            ++found.damaged;
        }
    } catch (const std::exception& e) {
        // One exception ends the whole scan: the files not yet reached stay on disk and the
        // partial result is dropped.
        AppLogger::warn(kRecoveryTag, QStringLiteral("unsaved recordings scan failed: ") + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
    co_return found;
}

// Answering "Later" leaves every file where it is. The list is taken by value so that it outlasts
// the caller's copy during the waits.
QCoro::Task<void> LiveRecordingRecovery::offerUnsavedRecordingsWindows(QStringList files)
{
    QPointer<LiveRecordingRecovery> self(this);
    auto asking = offerDialog(screen_, int(files.size()));
    const bool saveNow = co_await asking;
    if (!saveNow || !self || !self->screen_)
        co_return;
    int saved = 0;
    QString spaceNote;
    // The loop uses only locals and static calls, so saving goes on when the screen closes midway;
    // only the final toast needs the object.
    for (const QString& file : files) {
        // Asked again for each file, so a folder changed between two moves is followed.
        auto choosing = LiveGoLive::saveFolder();
        const QString folder = co_await choosing;
        auto checking = StorageGuard::roomToSave(folder, QFileInfo(file).size(), file);
        if (!co_await checking) {
            spaceNote = QStringLiteral("Not enough space in your save folder \u2014 free up space, or change the save "
                                       "folder in settings.");
            // Goes on with the next file, since a smaller one may still fit.
            continue;
        }
        auto moving = LiveRecordingFiles::saveToUserPlace(file, {});
        // A move that returns no path is not counted, which makes the summary report a partial
        // save.
        if (const std::optional<QString> path = co_await moving)
            ++saved;
    }
    if (self && self->screen_)
        toast(summaryToast(saved, int(files.size()), spaceNote));
}

QString LiveRecordingRecovery::damagedToast(int removed)
{
    if (removed == 1)
        return QStringLiteral("A damaged recording that could not be played was removed.");
    return QStringLiteral("%1 damaged recordings that could not be played were removed.").arg(removed);
}

QString LiveRecordingRecovery::unfinishedMessage(int count, const QString& fullDisk)
{
    const QString what = count == 1 ? QStringLiteral("A recording could not be finished")
                                    : QStringLiteral("%1 recordings could not be finished").arg(count);
    const QString kept = count == 1 ? QStringLiteral("It is kept in the app as it was and will be offered again at the "
                                                     "next start")
                                    : QStringLiteral("They are kept in the app as they were and will be offered again "
                                                     "at the next start");
    // arg() applies to the literal alone, so the text in front of it is not searched for place
    // markers.
    if (!fullDisk.isEmpty())
        return what + QStringLiteral(" because the disk your recordings are written to is full (%1). ")
                          .arg(QDir::toNativeSeparators(fullDisk)) +
               kept + QStringLiteral(" \u2014 free up space on that disk first.");
    return what + QStringLiteral(". ") + kept + QLatin1Char('.');
}

// The space note matters only when something was left over. For 2 of 3 without a note the text is
// "2 of 3 recordings saved. The rest will be offered again."
QString LiveRecordingRecovery::summaryToast(int saved, int total, const QString& spaceNote)
{
    if (saved == total)
        return total == 1 ? QStringLiteral("Recording saved to your files.")
                          : QStringLiteral("%1 recordings saved to your files.").arg(total);
    return QStringLiteral("%1 of %2 recordings saved. ").arg(saved).arg(total) +
           (spaceNote.isEmpty() ? QStringLiteral("The rest will be offered again.") : spaceNote);
}
