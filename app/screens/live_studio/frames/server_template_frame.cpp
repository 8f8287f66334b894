/*
 * Turns a template picked from the catalogue into the Json map of a live frame.
 * pickServerTemplateFrame leads the way: it has a template picked, parses it, finds or downloads
 * its graphics file, has that decrypted into a playable one, and then builds the studio, rects and
 * texts parts from the parsed model. The asking widget may be destroyed during a wait, so a
 * QPointer to it is checked before the work goes on. Picking and downloading first look at a
 * process-wide seam, which tests can fill.
 */
#include "app/screens/live_studio/frames/server_template_frame.h"

#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

#include <algorithm>

#include "app/config/env.h"
#include "app/models/gfx_chroma_colour.h"
#include "app/models/studio_data.h"
#include "app/models/template_model.h"
#include "app/screens/template_picker_screen.h"
#include "app/services/asset_cache_service.h"
#include "app/utils/app_logger.h"
#include "app/utils/json_reader.h"
#include "app/widgets/gfx_download_dialog.h"
#include "app/widgets/navigator.h"
#include "app/widgets/notice.h"

namespace {

// An empty function means that the real picker is used. The static is built on the first call, so
// no start-up order matters, and what is set stays for the whole process.
ServerTemplateFrame::Pick& stfPickSeam()
{
    static ServerTemplateFrame::Pick seam;
    return seam;
}

ServerTemplateFrame::Download& stfDownloadSeam()
{
    static ServerTemplateFrame::Download seam;
    return seam;
}

// A missing key and a value that is no number both give the fallback: the text "0.3" is not
// converted, while the integer 1 gives 1.0.
double stfNumber(const Json& map, const char* key, double fallback)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number())
        return fallback;
    return it->get<double>();
}

// A popup (the layout chooser's) is no page of the app's stack: the picker then gets a
// page stack of its own in a modal dialog over the popup, closed once the picker leaves.
QCoro::Task<QVariant> stfPickInDialog(QWidget* context, ProjectTypeConfig size)
{
    // Over the app's own window: the popup is smaller than the picker's pages need.
    QWidget* window = context->window();
    // window() stops at the nearest window, and a popup's window still has a parent, so each round
    // climbs one window further until one has none.
    while (window->parentWidget())
        window = window->parentWidget()->window();
    // Owned by the popup's window, although it is sized after the outermost one: it goes when the
    // popup goes.
    auto* dialog = new QDialog(context->window());
    dialog->setObjectName(QStringLiteral("pickFrameDialog"));
    dialog->setModal(true);
    dialog->setWindowTitle(QStringLiteral("Pick Frame"));
    // A window's geometry is in screen coordinates, hence the mapping of the corner.
    dialog->setGeometry(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    // The window's size, whatever the picker's pages would ask for: their lists scroll.
    dialog->setFixedSize(window->size());
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetNoConstraint);
    auto* nav = new Navigator(dialog);
    column->addWidget(nav);
    // The picker leaves (back, or a pick) onto an empty page under it.
    nav->push(new QWidget);
    auto* picker = new TemplatePickerScreen(size, true, QStringLiteral("Pick Frame"));
    QPointer<QWidget> page(picker);
    // The dialog can also end without the picker, by Esc for instance. The page is then popped
    // with an invalid QVariant, which stfPickOnPicker takes as nothing picked, so that the wait
    // below does not hang.
    QObject::connect(dialog, &QDialog::finished, nav, [nav, page] {
        if (page)
            nav->popWithResult(page, QVariant());
    });
    QPointer<QDialog> alive(dialog);
    // open() returns at once, unlike exec(), so the picker can still be pushed below.
    dialog->open();
    auto result = nav->pushForResult(picker);
    const QVariant picked = co_await result;
    // The popup may have taken the dialog with it during the wait. It is deleted later, since this
    // may resume inside a call from one of its own pages.
    if (alive) {
        alive->hide();
        alive->deleteLater();
    }
    co_return picked;
}

// The picker answers with JSON text, which is parsed here. Text that does not parse, or parses to
// an array or a number, counts as no pick, because the callers read the result as a map.
QCoro::Task<std::optional<Json>> stfPickOnPicker(QWidget* context, ProjectTypeConfig size)
{
    // Tested before the context, so a test's pick also runs without a widget.
    if (stfPickSeam())
        co_return co_await stfPickSeam()(context, size);
    if (!context)
        co_return std::nullopt;
    Navigator* nav = Navigator::of(context);
    auto result = nav ? nav->pushForResult(new TemplatePickerScreen(size, true, QStringLiteral("Pick Frame")))
                      : stfPickInDialog(context, size);
    const QVariant picked = co_await result;
    if (!picked.isValid())
        co_return std::nullopt;
    std::optional<Json> map = readJson(picked.toByteArray(), kJsonMessageCap);
    if (map && map->is_object())
        co_return map;
    co_return std::nullopt;
}

// The map and the url are taken by value, so the coroutine owns them while it is suspended. No
// value means there is no file, and the caller then ends without a notice.
QCoro::Task<std::optional<QString>> stfDownload(QWidget* context, Json templateMap, QString url)
{
    if (stfDownloadSeam())
        co_return co_await stfDownloadSeam()(context, std::move(templateMap), std::move(url));
    co_return co_await showGfxDownloadDialog(context, templateMap, url);
}

// A parsing error is logged and becomes no value. The caller then skips the graphics steps, finds
// no studio map and shows the refusal, instead of an exception leaving the coroutine.
std::optional<TemplateModel> stfTemplate(const Json& map)
{
    try {
        return TemplateModel::fromJson(map);
    } catch (const std::exception& e) {
        AppLogger::info(QStringLiteral("LiveFrames"), QStringLiteral("template frame not readable: ") + e.what());
        return std::nullopt;
    }
}

// A file that cannot be opened gives an empty path, which the caller refuses in the same way as an
// unreadable template.
QCoro::Task<QString> stfPlayable(QString gfxPath)
{
    try {
        co_return co_await AssetCacheService::decryptGfxToTemp(gfxPath);
    } catch (const std::exception& e) {
        AppLogger::info(QStringLiteral("LiveFrames"), QStringLiteral("template graphics not opened: ") + e.what());
    }
    co_return QString();
}

} // namespace

// Setting an empty function brings the real step back.
void ServerTemplateFrame::setPickForTesting(Pick pick) { stfPickSeam() = std::move(pick); }
void ServerTemplateFrame::setDownloadForTesting(Download download) { stfDownloadSeam() = std::move(download); }

// No usable key colour means no studio map, which the caller takes as a refusal. The numbers fall
// back one by one: a chroma map with only a colour and a softness of 0.1 gives similarity 0.3,
// softness 0.1 and spill 0.5.
std::optional<Json> ServerTemplateFrame::_studioForTemplateFrame(const TemplateModel& templ,
                                                                 const QString& playablePath)
{
    const std::optional<Json>& chroma = templ.gfxChroma();
    if (!chroma || !chroma->is_object())
        return std::nullopt;
    const auto color = chroma->find("color");
    if (color == chroma->end())
        return std::nullopt;
    const std::optional<std::uint32_t> key = gfxChromaColour(*color);
    if (!key)
        return std::nullopt;
    StudioData studio;
    studio.fgPath = playablePath;
    studio.chroma.enabled = true;
    studio.chroma.color = *key;
    // The template calls this value "threshold"; the studio calls it similarity.
    studio.chroma.similarity = stfNumber(*chroma, "threshold", 0.3);
    studio.chroma.softness = stfNumber(*chroma, "softness", 0.05);
    studio.chroma.spill = stfNumber(*chroma, "spill", 0.5);
    // The clip range and the preview switch are set here and not read from the template.
    studio.chroma.clipBlack = 0;
    studio.chroma.clipWhite = 1;
    studio.chroma.chromaMattePreview = false;
    return studio.toJson();
}

// Positions become fractions of the template's canvas: on a width of 1080, x 270 and w 540 give
// 0.25 and 0.5. Each value is clamped on its own, so a box may still reach past the right or lower
// edge.
Json ServerTemplateFrame::_rectsFromTemplate(const TemplateModel& templ)
{
    Json rects = Json::array();
    const double W = templ.json.width;
    const double H = templ.json.height;
    // Written as a negation so that NaN is caught as well as zero and negative sizes; both values
    // are divisors below.
    if (!(W > 0) || !(H > 0))
        return rects;
    for (const TemplateInput& input : templ.json.inputs) {
        if (input.type != InputType::video && input.type != InputType::sticker)
            continue;
        const InputPosition& p = input.position;
        Json r = Json::object();
        r["kind"] = input.type == InputType::video ? "video" : "sticker";
        r["x"] = std::clamp(p.x / W, 0.0, 1.0);
        r["y"] = std::clamp(p.y / H, 0.0, 1.0);
        r["w"] = std::clamp(p.w / W, 0.0, 1.0);
        r["h"] = std::clamp(p.h / H, 0.0, 1.0);
        rects.push_back(std::move(r));
    }
    return rects;
}

Json ServerTemplateFrame::_textsFromTemplate(const TemplateModel& templ)
{
    Json texts = Json::array();
    const double W = templ.json.width;
    const double H = templ.json.height;
    if (!(W > 0) || !(H > 0))
        return texts;
    for (const TemplateInput& input : templ.json.inputs) {
        if (input.type != InputType::textInput)
            continue;
        const InputPosition& p = input.position;
        Json items = Json::array();
        // Blank lines are dropped, but the others keep their outer spaces. An input with blank
        // lines only still gets an entry, with empty items.
        for (const TextDataItem& item : input.textItems)
            if (!item.text.trimmed().isEmpty())
                items.push_back(item.text.toStdString());
        Json t = Json::object();
        t["x"] = std::clamp(p.x / W, 0.0, 1.0);
        t["y"] = std::clamp(p.y / H, 0.0, 1.0);
        // Text boxes have other limits than the rects: at least 0.02, so that none shrinks to
        // nothing, and up to twice the canvas.
        t["boxW"] = std::clamp(p.w / W, 0.02, 2.0);
        t["boxH"] = std::clamp(p.h / H, 0.02, 2.0);
        t["inTimeMs"] = input.timing.inTimeMs;
        t["stayMs"] = input.timing.stayTimeMs;
        // The font size is measured against the height: 96 on 1920 gives 0.05, while 20 would give
        // about 0.01 and is raised to 0.02.
        t["sizeFrac"] = std::clamp(input.fontSize / H, 0.02, 0.5);
        t["fontFamily"] = input.fontFamily.toStdString();
        t["textColor"] = input.textColor.toStdString();
        t["textAlign"] = input.textAlign.toStdString();
        t["textType"] = input.textType.toStdString();
        t["items"] = std::move(items);
        texts.push_back(std::move(t));
    }
    return texts;
}

QCoro::Task<std::optional<Json>> ServerTemplateFrame::pickServerTemplateFrame(QWidget* context,
                                                                              ProjectTypeConfig size)
{
    QPointer<QWidget> guard(context);
    std::optional<Json> source = co_await stfPickOnPicker(context, size);
    if (!source || !guard)
        co_return std::nullopt;
    const std::optional<TemplateModel> templ = stfTemplate(*source);

    QString gfxPath;
    if (templ && templ->hasGfx()) {
        const QString url = Env::joinFileUrl(templ->baseUrl, templ->gfxPath());
        // A cached file spares the user the download dialog; the same url serves the cache lookup
        // and the download.
        if (std::optional<QString> cached = AssetCacheService::getCachedPath(url, CacheType::gfx)) {
            gfxPath = *cached;
        } else {
            std::optional<QString> downloaded = co_await stfDownload(context, *source, url);
            if (!downloaded || !guard)
                co_return std::nullopt;
            gfxPath = *downloaded;
        }
    }
    QString playable;
    if (!gfxPath.isEmpty()) {
        auto opening = stfPlayable(gfxPath);
        playable = co_await opening;
    }
    if (!guard)
        co_return std::nullopt;

    std::optional<Json> studio;
    // A still picture is not keyed graphics, whatever its chroma map says.
    if (templ && !templ->isStillGfx() && !playable.isEmpty())
        studio = _studioForTemplateFrame(*templ, playable);
    // Unreadable templates, missing or unopened graphics, still pictures and missing key colours
    // all meet here. Past this point templ surely holds a value, since a studio map is only made
    // from one.
    if (!studio) {
        Notice::show(context, kRefused, 4000);
        co_return std::nullopt;
    }
    Json frame = Json::object();
    // "path" is the decrypted file, "srcPath" the cached or downloaded file it was made from.
    frame["path"] = playable.toStdString();
    frame["srcPath"] = gfxPath.toStdString();
    frame["studio"] = std::move(*studio);
    frame["rects"] = _rectsFromTemplate(*templ);
    frame["texts"] = _textsFromTemplate(*templ);
    frame["thumbUrl"] = Env::joinFileUrl(templ->baseUrl, templ->json.img).toStdString();
    co_return frame;
}

// The map's shape is checked once more before it is marked: a missing "studio" reads as null
// through the default, is no object, and so gives nothing.
QCoro::Task<std::optional<Json>> ServerTemplateFrame::_pcServerTemplateResult(QWidget* context,
                                                                              ProjectTypeConfig size)
{
    std::optional<Json> frame = co_await pickServerTemplateFrame(context, size);
    // Orientations are not locked on the desktop, so nothing is re-applied here.
    if (!frame || !frame->contains("path") || !frame->value("studio", Json()).is_object())
        co_return std::nullopt;
    (*frame)["editableBoxes"] = true;
    co_return frame;
}
