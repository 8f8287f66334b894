/*
 * Takes a picked file to the template's graphics. The picker sorts by suffix: videos are handed
 * on, while a PNG goes through a work copy and an FFmpeg run, and its bytes are read back into
 * memory. Both coroutines hold the screen through a QPointer, as the editor may close while they
 * wait. The shared state changes only after the last wait, once there are bytes to store.
 */
#include "app/screens/template_editor_screen/template_gfx_still.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "app/screens/template_editor_screen/page_canvas_link.h"
#include "app/screens/template_editor_screen/template_gfx_video.h"
#include "app/screens/template_editor_screen/template_editor_screen.h"
#include "app/utils/app_dirs.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/media_service.h"
#include "app/widgets/reported_task.h"

namespace {

QCoro::Task<void> gfxStillConvert(QPointer<TemplateEditorScreen> screen, QString picked)
{
    const QString folder = AppDirs::cacheSubDirSync(QStringLiteral("gfx_convert"));
    if (folder.isEmpty())
        co_return;
    // Work files under generated names: the picked name never reaches a command.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const QString copy = folder + QStringLiteral("/gfx_src_%1.png").arg(ms);
    const QString webp = folder + QStringLiteral("/gfx_still_%1.webp").arg(ms);
    const QString name = TemplateGfxStill::webpName(QFileInfo(picked).fileName());
    bool ok = QFile::copy(picked, copy);
    if (ok) {
        auto run = FFmpegService::run({QStringLiteral("-y"), QStringLiteral("-i"), copy, QStringLiteral("-c:v"),
                                       QStringLiteral("libwebp"), QStringLiteral("-quality"), QStringLiteral("90"),
                                       QStringLiteral("-lossless"), QStringLiteral("0"), webp});
        ok = (co_await std::move(run)).ok;
    }
    // Both work files are removed before the checks below, so they go even when the conversion
    // failed or the editor closed meanwhile.
    QFile::remove(copy);
    QByteArray bytes;
    QFile out(webp);
    if (ok && out.open(QIODevice::ReadOnly))
        bytes = out.readAll();
    out.close();
    QFile::remove(webp);
    if (!screen)
        co_return;
    // Empty bytes stand for every failure so far: the copy, the FFmpeg run or reading its output.
    if (bytes.isEmpty()) {
        screen->showSnack(QStringLiteral("Image conversion failed"), false);
        co_return;
    }
    TemplateEditorState& state = screen->state();
    state.gfxBytes = bytes;
    state.gfxName = name;
    state.isVideo = false;
    state.chromaJson.reset();
    // Must come before changed(), which rebuilds the panel only for a new key: with nothing
    // selected, "panel__3" becomes "panel__4".
    ++state.panelRev;
    screen->changed();
    screen->page().sendGfx(state);
}

QCoro::Task<void> gfxStillPick(QPointer<TemplateEditorScreen> screen)
{
    MediaService::FileChoice choice;
    choice.title = QStringLiteral("Pick a GFX overlay");
    choice.nameFilters = {QStringLiteral("GFX overlays (*.mp4 *.mov *.avi *.png)")};
    auto chosen = MediaService::chooseFiles(choice);
    const QStringList files = co_await std::move(chosen);
    // A closed editor, a cancelled choice and an empty file all end here without a message.
    if (!screen || files.isEmpty() || QFileInfo(files.first()).size() <= 0)
        co_return;
    // Lower-cased, so "LOGO.PNG" counts as a PNG; a file with another suffix is ignored.
    const QString kind = QFileInfo(files.first()).suffix().toLower();
    if (kind == QLatin1String("png")) {
        auto task = gfxStillConvert(screen, files.first());
        co_await std::move(task);
    } else if (kind == QLatin1String("mp4") || kind == QLatin1String("mov") || kind == QLatin1String("avi")) {
        TemplateGfxVideo::pick(*screen, files.first());
    }
}

} // namespace

QString TemplateGfxStill::webpName(const QString& pickedName)
{
    // Only the last suffix is replaced; a name without a dot gets one added, so "logo" becomes
    // "logo.webp".
    const qsizetype dot = pickedName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? pickedName : pickedName.left(dot)) + QStringLiteral(".webp");
}

void TemplateGfxStill::pick(TemplateEditorScreen& screen)
{
    runReported(gfxStillPick(&screen), &screen, "TemplateEditor");
}

void TemplateGfxStill::convert(TemplateEditorScreen& screen, const QString& pngPath)
{
    runReported(gfxStillConvert(&screen, pngPath), &screen, "TemplateEditor");
}
