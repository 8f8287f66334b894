/*
 * Lists the web pages of the scene in a dialog, one row per browser box with buttons to pause and
 * mute it. All drawing goes through rebuild(), which the constructor, newly fetched titles and the
 * studio's change signal call. Rows keep no state: pause and mute are read from WebPages and
 * titles from a map keyed by window index. A button only toggles the flag in WebPages, and the row
 * looks different once the list is rebuilt.
 */
#include "app/screens/live_studio/sources/web_page_list.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/screens/live_studio/sources/web_pages.h"
#include "app/services/live/live_stream_service.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/painted_icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {
namespace web_page_list_parts {

// The text is cut to 240 pixels with the metrics of the given font. The ignored width policy keeps
// a label from widening its row, and the uncut text stays available in the tooltip and the
// fullText property.
QLabel* oneLine(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Titles come from the pages themselves: never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setStyleSheet(QStringLiteral("color:%1;").arg(color.name(QColor::HexArgb)));
    label->setToolTip(text);
    label->setProperty("fullText", text);
    label->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, 240));
    return label;
}

// A plain function, not a lambda: g++ 12 destroyed a lambda coroutine's by-value
// parameters twice.
QCoro::Task<void> refetchTitles(QPointer<WebPageList> target)
{
    // The dialog may be closed before the answer arrives, so the list is tested after the wait and
    // the titles are dropped if it is gone.
    auto asking = LiveStreamService::browserTitles();
    std::map<int, QString> fresh = co_await asking;
    if (target)
        target->setTitles(std::move(fresh));
}

} // namespace web_page_list_parts
} // namespace

namespace wplp = web_page_list_parts;

// The pages are held by reference and must outlive the list. The layout is set up first, since
// rebuild() fills it at once.
WebPageList::WebPageList(WebPages& pages, std::map<int, QString> titles, QWidget* parent)
    : QWidget(parent), pages_(pages), titles_(std::move(titles)), rows_(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("webPageList"));
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(6);
    rebuild();
}

// Finishes only when the dialog has been closed. The titles passed in fill the first view; Refresh
// fetches newer ones.
QCoro::Task<void> WebPageList::show(WebPages& pages, QWidget* at, std::map<int, QString> titles)
{
    auto* dialog = new LiveDialog(tr("Web pages"));
    dialog->setObjectName(QStringLiteral("webPagesDialog"));
    dialog->setMaxWidth(380);
    auto* list = new WebPageList(pages, std::move(titles));
    dialog->setContent(list);
    QPointer<WebPageList> body(list);
    QToolButton* refresh = DeskKit::iconBtn(
        ZqIcon(QIcon(PaintedIcons::refresh(18, ZqText::color(DeskKit::colors(at).text)))), tr("Refresh"),
        [body] {
            // The handle is dropped at the end of the click, but the fetch runs on by itself and
            // reports through the guarded pointer.
            auto started = wplp::refetchTitles(body);
            Q_UNUSED(started);
        },
        dialog);
    refresh->setObjectName(QStringLiteral("webPagesRefresh"));
    dialog->setTrailing(refresh);
    dialog->setActions({LiveDialog::primaryAction(tr("Close"), [dialog] { dialog->close(QVariant()); })});
    // Only a LiveStudio gives live updates; over any other widget the list changes on Refresh
    // alone. With the list as receiver, Qt ends the connection when the list is destroyed.
    if (auto* screen = qobject_cast<LiveStudio*>(at))
        connect(screen, &LiveStudio::studioChanged, list, &WebPageList::rebuild);
    auto running = LiveDialog::run(at, dialog);
    co_await running;
}

// Replaces the whole map and merges nothing: a window absent from the new titles falls back to its
// source label.
void WebPageList::setTitles(std::map<int, QString> titles)
{
    titles_ = std::move(titles);
    rebuild();
}

void WebPageList::rebuild()
{
    // A row may be rebuilt from its own button's click: old rows go after the event.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        // Hidden and unparented now, so an old row does not show beside its replacement while it
        // waits for deletion.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // takeAt hands the layout item to the caller. Deleting it frees the item only, not the
        // widget it held.
        delete item;
    }
    const auto windows = pages_.browserWindowsInScene();
    if (windows.empty()) {
        const ZqColors& c = DeskKit::colors(this);
        QLabel* note = wplp::oneLine(tr("No web page in this scene."), ZqText::font(13, 400), ZqText::color(c.textMuted), this);
        note->setObjectName(QStringLiteral("webPagesEmpty"));
        rows_->addWidget(note);
        return;
    }
    for (const auto& [win, source] : windows) {
        // A window without a fetched title passes none, and the row then picks its own heading.
        const auto title = titles_.find(win);
        rows_->addWidget(browserListRow(win, source, title == titles_.end() ? std::nullopt : std::optional<QString>(title->second)));
    }
}

// Builds one row from the state at this moment; nothing in it updates later, so a change needs a
// new row.
QWidget* WebPageList::browserListRow(int win, const LiveSource& source, const std::optional<QString>& title)
{
    const ZqColors& c = DeskKit::colors(this);
    const bool paused = pages_.paused().contains(win);
    const bool muted = pages_.muted().contains(win);
    auto* row = new QFrame(this);
    row->setObjectName(QStringLiteral("webPageRow"));
    row->setProperty("win", win);
    row->setStyleSheet(QStringLiteral("QFrame#webPageRow{background:%1;border:1px solid %2;border-radius:8px;}")
                           .arg(DeskKit::css(c.panelHi), DeskKit::css(c.border)));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 6, 6, 6);
    line->setSpacing(6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // An empty title is treated like a missing one, so a page that reports no name still gets a
    // heading.
    const QString shown = title && !title->isEmpty() ? *title : BoxSources::srcLabel(source);
    QLabel* head = wplp::oneLine(shown, ZqText::font(13, 600), ZqText::color(c.text), row);
    head->setObjectName(QStringLiteral("webPageTitle"));
    texts->addWidget(head);
    // Boxes are counted from 1 for the reader: window 0 with an address, while paused, reads "Box
    // 1", the short host and "Paused", joined by dots. Without an address the host is left out.
    QStringList parts{tr("Box %1").arg(win + 1)};
    const QString url = source.browserUrl.value_or(QString());
    if (!url.isEmpty())
        parts << BoxSources::shortHost(url);
    if (paused)
        parts << tr("Paused");
    QLabel* sub = wplp::oneLine(parts.join(QStringLiteral(" · ")), ZqText::font(11, 400),
                                ZqText::color(paused ? c.accent : c.textMuted), row);
    sub->setObjectName(QStringLiteral("webPageSubtitle"));
    texts->addWidget(sub);
    line->addLayout(texts, 1);
    QStyle* style = QApplication::style();
    QPointer<WebPageList> self(this);
    // The icon shows what a tap will do: a paused page carries the play sign. The mute button
    // below differs, as its icon shows the present state and only its tooltip names the action.
    QToolButton* play = DeskKit::iconBtn(ZqIcon(style->standardIcon(paused ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause)),
                                         paused ? tr("Play") : tr("Pause"),
                                         [self, win] {
                                             if (self)
                                                 self->pages_.togglePaused(win);
                                         },
                                         row);
    play->setObjectName(QStringLiteral("webPagePlay"));
    line->addWidget(play);
    QToolButton* mute = DeskKit::iconBtn(ZqIcon(style->standardIcon(muted ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume)),
                                         muted ? tr("Unmute") : tr("Mute"),
                                         [self, win] {
                                             if (self)
                                                 self->pages_.toggleMuted(win);
                                         },
                                         row);
    mute->setObjectName(QStringLiteral("webPageMute"));
    // Muting is locked while the page is paused, but the icon still shows the stored mute state.
    mute->setEnabled(!paused);
    line->addWidget(mute);
    return row;
}
