/*
 * Builds the controls for one web page box and writes what they change back into the studio's
 * scenes. section() reads the box once to fill the widgets; the handlers that edit it keep the
 * scene id and box index and find the box again through pageBox(), since scenes can change between
 * a click and an answer. changeUrl(), chooseSize() and setRaw() share one ending: set the box's
 * fields, rebuild the PC layout, then apply(), which saves and pushes. The address and custom size
 * questions, as well as the interact mark, belong to the WebPages object of the same studio.
 */
#include "app/screens/live_studio/sources/web_page_section.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/web_pages.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/app_logger.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/desk/zq_tile.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>

namespace {
namespace web_page_section_parts {

// Lets a click handler start a coroutine without waiting for it. A QCoro task runs from the moment
// it is called, and dropping the Task object here leaves the coroutine to finish by itself, so the
// caller learns neither its end nor its failure.
void fire(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

// Gives the box only if the scene exists, the index is in range, the slot is filled and it holds a
// web page; otherwise null. The sign of `win` is tested before the cast to std::size_t, which
// would turn -1 into a huge index. The pointer leads into the scene's own list, so don't keep it
// across a co_await: look it up again.
LiveSource* pageBox(LiveStudio& screen, const QString& sceneId, int win)
{
    LiveScene* scene = screen.state().sceneById(sceneId);
    if (!scene || win < 0 || win >= static_cast<int>(scene->windows.size()) || !scene->windows[static_cast<std::size_t>(win)])
        return nullptr;
    LiveSource* box = &*scene->windows[static_cast<std::size_t>(win)];
    return box->type == LiveSourceType::browser ? box : nullptr;
}

QString sizeSubtitle(const LiveSource& source)
{
    // The stored width and height stay in the box while it is fitted, but they are not in use
    // then, so they are not shown.
    return source.browserFit ? QObject::tr("Fit to box") : QStringLiteral("%1 x %2").arg(source.browserW).arg(source.browserH);
}

// A plain function, not a lambda: g++ 12 destroyed a lambda coroutine's by-value
// parameters twice.
QCoro::Task<void> askPageSize(QPointer<LiveStudio> screen, QPointer<ZqTile> at, QString sceneId, int win, QString current)
{
    auto asked = showZqSheet(at, QObject::tr("Page size"), [current](ZqSheet* sheet) {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(12, 0, 12, 12);
        column->setSpacing(6);
        const ZqColors& c = DeskKit::colors(sheet);
        for (const WebPages::SizeChoice& choice : WebPages::sizeChoices()) {
            auto* option = new ZqTile(choice.label, body);
            option->setObjectName(QStringLiteral("pageSizeOption"));
            option->setProperty("key", choice.key);
            // `current` was worked out when the tile was built. For a box of 1000 x 500 it is
            // "custom", so the custom entry carries the check mark.
            const bool checked = choice.key == current;
            option->setSelected(checked);
            if (checked) {
                auto* mark = new QLabel(option);
                mark->setPixmap(ZqIcon(ZqIcon::Glyph::check).toIcon(18, ZqText::color(c.accent)).pixmap(18, 18));
                option->setTrailing(mark);
            }
            // Copied out because `choice` is a reference into the loop's temporary list, which is
            // gone by the time the option is clicked.
            const QString key = choice.key;
            QObject::connect(option, &ZqTile::clicked, sheet, [sheet, key] { sheet->close(QVariant(key)); });
            column->addWidget(option);
        }
        return body;
    });
    const std::optional<QVariant> chosen = co_await asked;
    // No value means the sheet was closed without a choice. The studio may also have been
    // destroyed while the sheet was open, so the pointer is tested before it is dereferenced.
    if (!chosen || !screen)
        co_return;
    auto choosing = WebPageSection::chooseSize(*screen, sceneId, win, chosen->toString());
    co_await choosing;
}

} // namespace web_page_section_parts
} // namespace

namespace wpsp = web_page_section_parts;

void WebPageSection::apply(LiveStudio& screen)
{
    // A failed save is logged and goes no further, so the push below still happens: the change
    // goes on air even when the scene book could not be written.
    try {
        screen.saveScenes();
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveStudio"), QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
    }
    wpsp::fire(screen.pushActiveScene());
}

QCoro::Task<void> WebPageSection::changeUrl(LiveStudio& screen, QString sceneId, int win)
{
    const LiveSource* before = wpsp::pageBox(screen, sceneId, win);
    WebPages* pages = WebPages::of(&screen);
    if (!before || !pages)
        co_return;
    // `screen` is a plain reference and can't tell whether the studio still exists after the wait,
    // so a QPointer watches it. `before` is used for the question's start text and not touched
    // after the co_await.
    QPointer<LiveStudio> guard(&screen);
    auto asking = pages->askBrowserUrl(before->browserUrl.value_or(QString()));
    const std::optional<QString> url = co_await asking;
    // Cancel gives no value and an emptied field gives an empty string; both leave the old address
    // in place.
    if (!guard || !url || url->isEmpty())
        co_return;
    LiveSource* box = wpsp::pageBox(screen, sceneId, win);
    if (!box)
        co_return;
    box->browserUrl = *url;
    screen.pcLayout().rebuild();
    apply(screen);
}

QCoro::Task<void> WebPageSection::chooseSize(LiveStudio& screen, QString sceneId, int win, QString key)
{
    LiveSource* box = wpsp::pageBox(screen, sceneId, win);
    if (!box)
        co_return;
    if (key == QLatin1String("fit")) {
        // Width and height are left as they were, so a later "custom" choice opens its dialog with
        // the last numbers.
        box->browserFit = true;
    } else if (key == QLatin1String("custom")) {
        WebPages* pages = WebPages::of(&screen);
        if (!pages)
            co_return;
        QPointer<LiveStudio> guard(&screen);
        auto asking = pages->askBrowserSize(box->browserW, box->browserH);
        const std::optional<std::pair<int, int>> size = co_await asking;
        // The box found before the dialog may have been moved or removed meanwhile, so it is
        // looked up again, and only after the guard has shown that the studio is alive. A
        // cancelled dialog ends here too, with nothing changed or sent.
        box = guard && size ? wpsp::pageBox(screen, sceneId, win) : nullptr;
        if (!box)
            co_return;
        box->browserFit = false;
        box->browserW = size->first;
        box->browserH = size->second;
    } else {
        // Preset keys come from WebPages::sizeChoices() in the form "1920x1080", which splits into
        // 1920 and 1080. Each half falls back by itself: "1920x" would give 1920 x 720, because
        // value(1) is then an empty string and toInt() reports failure.
        const QStringList parts = key.split(QLatin1Char('x'));
        bool okW = false;
        bool okH = false;
        const int w = parts.value(0).toInt(&okW);
        const int h = parts.value(1).toInt(&okH);
        box->browserFit = false;
        box->browserW = okW ? w : 1280;
        box->browserH = okH ? h : 720;
    }
    // Also for the current choice: the page is sent again.
    screen.pcLayout().rebuild();
    apply(screen);
}

void WebPageSection::setRaw(LiveStudio& screen, const QString& sceneId, int win, bool raw)
{
    LiveSource* box = wpsp::pageBox(screen, sceneId, win);
    // Unlike chooseSize(), choosing the mode that is already set does nothing, so the page is not
    // sent again.
    if (!box || box->browserRaw == raw)
        return;
    box->browserRaw = raw;
    screen.pcLayout().rebuild();
    apply(screen);
}

QWidget* WebPageSection::section(int win, const LiveSource& source) const
{
    const LiveStudioState& s = screen_.state();
    const ZqColors& c = DeskKit::colors(parent_);
    const LiveScene* scene = s.editScene();
    const QString sceneId = scene ? scene->id : QString();
    // Both act on the program engine's page of this box index: elsewhere a foreign page.
    const bool onProgram = s.isProgramScene(s.edit());
    QPointer<LiveStudio> screen(&screen_);

    auto* section = new ZqSection(QObject::tr("Page"), parent_);
    section->setObjectName(QStringLiteral("mBrowser"));
    auto* address = new QLabel(section);
    address->setObjectName(QStringLiteral("mBrowserUrl"));
    address->setTextFormat(Qt::PlainText);
    address->setWordWrap(true);
    const QString url = source.browserUrl.value_or(QString());
    const QString shown = url.isEmpty() ? QObject::tr("No page yet") : url;
    ZqText::sub(c).applyTo(address);
    // At most two lines: the rest is elided on the second.
    const QFontMetrics fm(address->font());
    const int lineW = 250;
    QString firstLine;
    int cut = 0;
    // Finds the longest start of the address that fits into lineW pixels by growing it one
    // character at a time. A long address often has no spaces to wrap at, so the break is placed
    // by hand.
    while (cut < shown.size() && fm.horizontalAdvance(shown.left(cut + 1)) <= lineW)
        ++cut;
    firstLine = shown.left(cut);
    const QString rest = shown.mid(cut);
    address->setText(rest.isEmpty() ? firstLine : firstLine + QLatin1Char('\n') + fm.elidedText(rest, Qt::ElideRight, lineW));
    address->setToolTip(shown);
    section->addChild(address);

    auto* buttons = new QWidget(section);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* change = new ZqButton(QObject::tr("Change"), buttons);
    change->setObjectName(QStringLiteral("mBrowserChange"));
    change->setIcon(ZqIcon::Glyph::edit);
    QObject::connect(change, &ZqButton::clicked, change, [screen, sceneId, win] {
        if (screen)
            wpsp::fire(changeUrl(*screen, sceneId, win));
    });
    auto* reload = new ZqButton(QObject::tr("Reload"), buttons);
    reload->setObjectName(QStringLiteral("mBrowserReload"));
    reload->setIcon(ZqIcon(QApplication::style()->standardIcon(QStyle::SP_BrowserReload)));
    // Decided once while the section is built; the section has to be made anew for this to follow
    // a change of the program scene.
    reload->setEnabled(onProgram);
    QObject::connect(reload, &ZqButton::clicked, reload, [win] { wpsp::fire(LiveStreamService::reloadBrowser(win)); });
    row->addWidget(change, 1);
    row->addWidget(reload, 1);
    section->addChild(buttons);

    // The choice is offered only for addresses in a service's player form, which is what
    // WebPages::playerOnlyUrl() makes of a video link.
    if (WebPages::hasBuiltInPlayer(source.browserUrl)) {
        auto* mode = new ZqSegmented({{QVariant(false), QObject::tr("Player")}, {QVariant(true), QObject::tr("Full page")}},
                                     QVariant(source.browserRaw), section);
        mode->setObjectName(QStringLiteral("mBrowserMode"));
        QObject::connect(mode, &ZqSegmented::tapped, mode, [screen, sceneId, win](const QVariant& v) {
            if (screen)
                setRaw(*screen, sceneId, win, v.toBool());
        });
        section->addChild(mode);
    }
    section->addChild(sizeTile(win, source, section));

    auto* interact = new ZqSwitchRow(QObject::tr("Interact"), WebPages::of(&screen_) && WebPages::of(&screen_)->interactWin() == win, section);
    interact->setObjectName(QStringLiteral("mBrowserInteract"));
    interact->setIcon(ZqIcon::Glyph::place);
    interact->setEnabled(onProgram);
    // The switch's own position is not passed on: toggleBrowserInteract() flips the mark that
    // WebPages holds, the same one that set the switch above.
    QObject::connect(interact, &ZqSwitchRow::toggled, interact, [screen, win] {
        if (WebPages* pages = WebPages::of(screen))
            pages->toggleBrowserInteract(win);
    });
    section->addChild(interact);
    return section;
}

QWidget* WebPageSection::sizeTile(int win, const LiveSource& source, QWidget* parent) const
{
    auto* tile = new ZqTile(QObject::tr("Page size"), parent);
    tile->setObjectName(QStringLiteral("mBrowserSize"));
    tile->setIcon(ZqIcon::Glyph::image);
    tile->setSubtitle(wpsp::sizeSubtitle(source));
    const LiveScene* scene = screen_.state().editScene();
    const QString sceneId = scene ? scene->id : QString();
    const QString current = WebPages::currentSizeChoice(source);
    QPointer<LiveStudio> screen(&screen_);
    QPointer<ZqTile> at(tile);
    // Both pointers are QPointers because the tile and the studio may go away before the sheet is
    // answered. The scene id is the one edited when the tile was made.
    QObject::connect(tile, &ZqTile::clicked, tile, [screen, at, sceneId, win, current] {
        wpsp::fire(wpsp::askPageSize(screen, at, sceneId, win, current));
    });
    return tile;
}
