/*
 * Shows the technical details of one media item, as a dialog and as plain text for the clipboard.
 * showFor() leads the way: it puts up a spinner for a clip, awaits gather(), then constructs the
 * dialog from the finished Facts and opens it. Facts is all that passes from gathering to display,
 * and an empty file or source list in it means a section left out, on screen and in the copied
 * text alike. Since showFor() is a coroutine, widgets may be destroyed while it is suspended, so
 * it holds them in guarded pointers and tests those after waiting.
 */
#include "app/widgets/video_edit_panel/video_info_dialog.h"

#include "app/models/crop_data.h"
#include "app/models/video_file_item.h"
#include "app/services/video_info_service.h"
#include "app/widgets/notice.h"
#include "app/widgets/spinner.h"
#include "app/widgets/themed_style.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace {

// Serves the copied text only. The constructor spells the on-screen titles itself, so a change of
// wording belongs in both places.
QString sectionTitleForInfo(bool converted)
{
    return converted ? QStringLiteral("CURRENT (CONVERTED)") : QStringLiteral("FILE");
}

QWidget* infoSection(const QString& title, const std::vector<VideoInfoDialog::Row>& rows, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 6, 0, 6);
    auto* head = new QLabel(title.toUpper(), box);
    head->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 12px; letter-spacing: 1px;"));
    col->addWidget(head);
    auto* grid = new QGridLayout;
    grid->setColumnMinimumWidth(0, 100);
    grid->setHorizontalSpacing(8);
    int r = 0;
    for (const auto& [label, value] : rows) {
        auto* l = new QLabel(label, box);
        // The theme's muted ink reads on the dialog in either appearance; a long label
        // ("FPS (avg_frame_rate)") wraps in its column instead of being cut.
        ThemedStyle::set(l, QStringLiteral("color: @onSurfaceVariant;"));
        // Equal to the minimum width of column 0, so the values of different sections start at the
        // same x.
        l->setFixedWidth(100);
        l->setWordWrap(true);
        auto* v = new QLabel(value, box);
        v->setWordWrap(true);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(l, r, 0, Qt::AlignTop);
        grid->addWidget(v, r, 1);
        ++r;
    }
    col->addLayout(grid);
    return box;
}

// A spinner the user cannot dismiss while the file is probed.
QDialog* infoSpinnerDialog(QWidget* parent)
{
    auto* d = new QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint);
    d->setModal(true);
    auto* col = new QVBoxLayout(d);
    col->addWidget(new Spinner(36, 3, d), 0, Qt::AlignCenter);
    d->setFixedSize(96, 96);
    return d;
}

} // namespace

// Works from the item alone, without a probe, so gather() has these rows even when the file cannot
// be read by ffprobe.
std::vector<VideoInfoDialog::Row> VideoInfoDialog::editorRows(const VideoFileItem& item)
{
    std::vector<Row> rows = {{"Name", item.name}, {"Size", item.formattedSize()}, {"Duration", item.formattedDuration()}};
    if (item.isImage) {
        // Each side is optional on its own: a width of 800 without a height gives "800×?".
        const QString w = item.sourceWidth ? QString::number(*item.sourceWidth) : QStringLiteral("?");
        const QString h = item.sourceHeight ? QString::number(*item.sourceHeight) : QStringLiteral("?");
        rows.emplace_back("Resolution", w + QStringLiteral("\u00D7") + h);
    }
    rows.emplace_back("Scale Mode", cropModeName(item.cropMode));
    if (item.cropData) {
        const CropData& c = *item.cropData;
        rows.emplace_back("Crop", QStringLiteral("%1,%2 %3\u00D7%4").arg(c.x).arg(c.y).arg(c.width).arg(c.height));
    }
    if (item.splitData)
        rows.emplace_back("Trim", QStringLiteral("%1s - %2s")
                                      .arg(item.splitData->startSec, 0, 'f', 1)
                                      .arg(item.splitData->endSec, 0, 'f', 1));
    // QString::number() writes a minus but no plus, so the plus is put in front by hand: 3 gives
    // "+3.0 dB", 0 gives "0.0 dB" and -2.5 gives "-2.5 dB".
    if (!item.isImage)
        rows.emplace_back("Volume", (item.volumeDb > 0 ? QStringLiteral("+") : QString())
                                        + QString::number(item.volumeDb, 'f', 1) + QStringLiteral(" dB"));
    return rows;
}

QString VideoInfoDialog::copyText(const Facts& facts)
{
    // The newline added after a section sets it apart from the next one; trimmed() takes it off
    // again when no section follows.
    QString text = VideoInfoService::rowsToText(QStringLiteral("EDITOR"), facts.editor) + '\n';
    if (!facts.file.empty())
        text += VideoInfoService::rowsToText(sectionTitleForInfo(facts.converted), facts.file) + '\n';
    if (!facts.source.empty())
        text += VideoInfoService::rowsToText(QStringLiteral("ORIGINAL (SOURCE)"), facts.source);
    return text.trimmed();
}

// The item comes by value so that the coroutine frame owns it: item.path is read again after a
// suspension, when the caller's item may be gone.
QCoro::Task<VideoInfoDialog::Facts> VideoInfoDialog::gather(VideoFileItem item)
{
    Facts facts;
    facts.editor = editorRows(item);
    // Pictures and items without a path finish here with the editor rows alone, before anything is
    // awaited.
    if (item.isImage || item.path.isEmpty())
        co_return facts;
    // A failure stops the gathering; what was gathered stays.
    try {
        auto probe = VideoInfoService::probe(item.path);
        facts.file = co_await probe;
        auto lookup = VideoInfoService::originalSourceFor(item.path);
        const std::optional<QString> source = co_await lookup;
        if (source) {
            // Set before the source is probed. If that probe throws, the file still counts as
            // converted and only the source section is missing.
            facts.converted = true;
            auto probeSource = VideoInfoService::probe(*source);
            facts.source = co_await probeSource;
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "[VideoInfo] gathering stopped:" << e.what();
    }
    co_return facts;
}

QCoro::Task<void> VideoInfoDialog::showFor(QWidget* card, VideoFileItem item)
{
    // Becomes null when the card is deleted. After the first co_await the code uses only this
    // pointer, not `card`. A null `card` gives a null guard, so it never leads to an info dialog.
    QPointer<QWidget> guard(card);
    QPointer<QDialog> spinner;
    // The opposite of the early return in gather(), so the spinner appears only when there is a
    // probe to wait for.
    if (!item.isImage && !item.path.isEmpty()) {
        spinner = infoSpinnerDialog(card ? card->window() : nullptr);
        spinner->show();
    }
    auto gathering = gather(item);
    const Facts facts = co_await gathering;
    if (spinner) {
        auto settle = QCoro::sleepFor(std::chrono::milliseconds(16));
        co_await settle;
        // Tested a second time because the event loop ran during the 16 ms wait, and the spinner
        // may have been deleted along with its parent window.
        if (spinner) {
            spinner->close();
            spinner->deleteLater();
        }
    }
    if (!guard)
        co_return; // the card left meanwhile: no dialog
    // The parent is the card's window, not the card, so the dialog stays open when the card is
    // replaced.
    auto* dialog = new VideoInfoDialog(facts, item.isImage, guard->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// The text for "Copy" is made once, from the same facts as the sections, so both agree for the
// life of the dialog.
VideoInfoDialog::VideoInfoDialog(const Facts& facts, bool isImage, QWidget* parent)
    : QDialog(parent)
    , copyText_(copyText(facts))
{
    setObjectName(QStringLiteral("videoInfoDialog"));
    setWindowTitle(isImage ? QStringLiteral("Image Info") : QStringLiteral("Video Info"));
    auto* col = new QVBoxLayout(this);
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel((isImage ? QStringLiteral("\U0001F5BC  ") : QStringLiteral("\U0001F3A5  "))
                                 + (isImage ? QStringLiteral("Image Info") : QStringLiteral("Video Info")),
                             this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    titleRow->addWidget(title);
    if (facts.converted) {
        auto* badge = new QLabel(QStringLiteral("Converted"), this);
        badge->setObjectName(QStringLiteral("convertedBadge"));
        badge->setStyleSheet(QStringLiteral("background: #2e7d32; color: white; border-radius: 6px;"
                                            " padding: 2px 6px; font-size: 11px;"));
        titleRow->addWidget(badge);
    }
    titleRow->addStretch();
    col->addLayout(titleRow);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    content->setFixedWidth(420);
    auto* sections = new QVBoxLayout(content);
    sections->addWidget(infoSection(QStringLiteral("Editor"), facts.editor, content));
    if (!facts.file.empty())
        sections->addWidget(infoSection(facts.converted ? QStringLiteral("Current (Converted)") : QStringLiteral("File"),
                                        facts.file, content));
    if (!facts.source.empty())
        sections->addWidget(infoSection(QStringLiteral("Original (Source)"), facts.source, content));
    sections->addStretch();
    scroll->setWidget(content);
    // Measured after the sections are in, as the size hint depends on them. Content 300 high asks
    // for 308; content 700 high is held to 520 and scrolls. The 440 width leaves 20 beside the 420
    // wide content for the scroll bar.
    scroll->setMinimumSize(440, std::min(520, content->sizeHint().height() + 8));
    col->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* copy = new QPushButton(QStringLiteral("\u2398  Copy"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(copy, &QPushButton::clicked, this, &VideoInfoDialog::copyToClipboard);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(copy);
    actions->addWidget(close);
    col->addLayout(actions);
}

void VideoInfoDialog::copyToClipboard()
{
    QGuiApplication::clipboard()->setText(copyText_);
    Notice::show(parentWidget() ? parentWidget() : this, QStringLiteral("Info copied to clipboard"), 2000);
}
