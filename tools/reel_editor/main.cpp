// The image reel editor in a window on the real image reel plug-in. With --reel ID it
// opens that saved reel (as the media panel does); otherwise a new reel of PICTURES.
// With --library it first shows the saved reels dialog as the media panel's "Image
// slider" does. On Done it prints "video=<path>" and "thumbnail=<path>"; on Cancel
// "cancelled"; a saved reel used as it is prints its video the same way.
#include <QApplication>
#include <QFileInfo>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <optional>

#include "app/models/image_reel_data.h"
#include "app/models/saved_reel_entry.h"
#include "app/screens/image_reel_editor_screen.h"
#include "app/services/saved_reels_service.h"
#include "app/widgets/saved_reels_sheet.h"
#include "app/widgets/unified_picker_sheet.h"
#include "engine_qt/embedding.h"
#include "frame_forge/frame_forge.h"

namespace {

// Loads in two steps, the entry by its id and then that entry's project, and returns false as soon
// as either is absent. The options are written only after both succeed, so a failed load leaves
// them as they were. They come in as a raw pointer that is used after the task has been suspended,
// so the caller must keep them alive until it finishes.
QCoro::Task<bool> openSavedReel(QString id, ImageReelEditorScreen::Options* options)
{
    auto loading = SavedReelsService::load(id);
    const auto entry = co_await loading;
    if (!entry)
        co_return false;
    auto reading = SavedReelsService::loadProject(*entry);
    const auto reel = co_await reading;
    if (!reel)
        co_return false;
    options->initialReel = *reel;
    options->existingReelId = entry->id;
    options->existingReelName = entry->name;
    co_return true;
}

int usage()
{
    std::fprintf(stderr, "usage: reel_editor [--library] [--reel ID] [--size WxH] [--no-ask] PICTURES...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    engine_qt::Embedding embedding;
    ImageReelEnginePluginRegisterWithRegistrar(embedding.pluginRegistry()->registrarForPlugin("ImageReelEnginePlugin"));

    ImageReelEditorScreen::Options options;
    QString reelId;
    bool library = false;
    const QStringList args = app.arguments().mid(1);
    // An option that takes a value matches only when another argument follows it. A trailing
    // "--reel" therefore drops through to the "--" branch and ends in the usage text instead of
    // reading past the list.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--reel" && i + 1 < args.size()) {
            reelId = args[++i];
        } else if (args[i] == "--size" && i + 1 < args.size()) {
            const QStringList wh = args[++i].split('x');
            // "1080x1920" splits into two parts and is accepted; "1080" gives one part and "1x2x3"
            // gives three, and both end in usage.
            if (wh.size() != 2)
                return usage();
            options.outputWidth = wh[0].toInt();
            options.outputHeight = wh[1].toInt();
        } else if (args[i] == "--library") {
            library = true;
        } else if (args[i] == "--no-ask") {
            options.askInitialDuration = false;
        } else if (args[i].startsWith("--")) {
            return usage();
        } else {
            options.initialImagePaths << QFileInfo(args[i]).absoluteFilePath();
        }
    }
    if (library) {
        const auto choice = showSavedReelsSheet(nullptr);
        if (!choice) {
            std::printf("cancelled\n");
            return 0;
        }
        // A reel used as it is needs no editing, so its stored paths are printed and the program
        // ends before an editor is made.
        if (choice->useReel) {
            std::printf("video=%s\nthumbnail=%s\n", qPrintable(choice->useReel->videoPath),
                        qPrintable(choice->useReel->thumbnailPath));
            return 0;
        }
        // A reel chosen for editing replaces the id given with --reel. Otherwise the picture
        // picker opens, but only when the command line named no pictures.
        if (choice->editReel)
            reelId = choice->editReel->id;
        else if (options.initialImagePaths.isEmpty())
            options.initialImagePaths = UnifiedPickerSheet::pick(nullptr, PickerMode::imageOnly, true);
    }
    // This check has to come after the library branch, which may still fill in either value. An
    // empty result from the picker also ends here, with exit code 2.
    if (reelId.isEmpty() && options.initialImagePaths.isEmpty())
        return usage();
    if (!reelId.isEmpty()) {
        // The main event loop is not running yet, so waitFor spins a loop of its own until the
        // load is done. That wait also keeps the options valid for the whole life of the task.
        auto opening = openSavedReel(reelId, &options);
        if (!QCoro::waitFor(opening)) {
            std::fprintf(stderr, "Could not load saved reel project.\n");
            return 1;
        }
    }

    auto* editor = new ImageReelEditorScreen(options);
    // The result is flushed at once because standard output is buffered when it goes to a pipe.
    // Quitting is left to a zero timer, so this callback returns to the editor before the event
    // loop ends.
    editor->onFinished = [&app](std::optional<ReelEditorResult> result) {
        if (result)
            std::printf("video=%s\nthumbnail=%s\n", qPrintable(result->videoPath), qPrintable(result->thumbnailPath));
        else
            std::printf("cancelled\n");
        std::fflush(stdout);
        QTimer::singleShot(0, &app, &QApplication::quit);
    };
    editor->resize(1280, 800);
    editor->setWindowTitle("Image Reel");
    editor->show();
    const int rc = app.exec();
    // Order matters: the editor is deleted while the embedding is still up, and only then is the
    // embedding shut down.
    delete editor;
    embedding.shutdown();
    return rc;
}
