/*
 * Runs a file pick from inside a bottom sheet and delivers the result only once the sheet has
 * closed. open() and openInDialog() create a shared Outcome, run the sheet and wait for it. The
 * sheet's first paint schedules browseFiles(), which awaits the media service, stores the picked
 * files in the Outcome and calls finish(). Both sides hold a reference to the Outcome, so it can
 * be read after the sheet is gone. pick() stands apart: it blocks in a plain file dialog and uses
 * neither sheet nor Outcome.
 */
#include "app/widgets/unified_picker_sheet.h"

#include "app/models/video_file_item.h"
#include "app/services/media_service.h"
#include "app/services/picked_file_order.h"
#include "app/widgets/notice.h"
#include "app/widgets/spinner.h"
#include "app/widgets/themed_style.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <optional>

namespace {

// The spinner over the whole window while a pick is examined: clicks on the dimmed area
// and the back key do nothing. Closed through its own handle, never as "the top route".
class PickerLoaderOverlay : public QWidget {
public:
    explicit PickerLoaderOverlay(QWidget* window)
        : QWidget(window)
    {
        setObjectName(QStringLiteral("pickerLoaderOverlay"));
        // The dimming is translucent, so no background may be painted first or the window below
        // would be covered.
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::StrongFocus);
        auto* spinner = new Spinner(56, 4, this);
        spinner->setColour(Qt::white);
        auto* col = new QVBoxLayout(this);
        col->addWidget(spinner, 0, Qt::AlignCenter);
        setGeometry(window->rect());
        // No layout of the window manages the overlay, so it watches the window's resizes to keep
        // covering it.
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // The event is only observed; returning true would keep the resize from the window itself.
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, int(0.54 * 255)));
    }
    // The empty bodies leave mouse and key events accepted. The QWidget versions would ignore them
    // and pass them on to the parent window.
    void mousePressEvent(QMouseEvent*) override {}
    void keyPressEvent(QKeyEvent*) override {}
};

QString boolWordForPicker(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// Written by browseFiles() before it calls finish() and read by the entry function after the sheet
// closes. If neither field is filled, no callback runs.
struct UnifiedPickerSheet::Outcome {
    std::vector<VideoFileItem> media;
    std::optional<QString> audio;
};

// The context's window is remembered as host_, which carries the spinner and the error notice. It
// is null without a context, and as a QPointer it also becomes null if the window is destroyed.
UnifiedPickerSheet::UnifiedPickerSheet(QWidget* context, PickerMode mode, bool allowMultiple,
                                       std::shared_ptr<Outcome> outcome, Heights heights)
    : BottomSheet(context, heights)
    , mode_(mode)
    , allowMultiple_(allowMultiple)
    , outcome_(std::move(outcome))
    , host_(context ? context->window() : nullptr)
{
    setObjectName(QStringLiteral("unifiedPickerSheet"));
    auto* text = new QLabel(QStringLiteral("Opening file picker..."), card());
    text->setObjectName(QStringLiteral("pickerWaitingText"));
    text->setAlignment(Qt::AlignCenter);
    ThemedStyle::set(text, QStringLiteral("font-size: 12px; color: @onSurfaceVariant;"));
    auto* bar = new QProgressBar(card());
    bar->setRange(0, 0); // indeterminate
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    body()->addStretch();
    body()->addWidget(text);
    body()->addWidget(bar);
    body()->addStretch();
}

// The two flags narrow the media filter to images or to videos. For PickerMode::media both are
// false, which leaves the switch and reaches the last return.
QStringList UnifiedPickerSheet::nameFilters(PickerMode mode)
{
    switch (mode) {
    case PickerMode::audioOnly:
        return {MediaService::audioNameFilter()};
    case PickerMode::imageOnly:
        return {MediaService::mediaNameFilter(true, false)};
    case PickerMode::videoOnly:
        return {MediaService::mediaNameFilter(false, true)};
    case PickerMode::media:
        break;
    }
    return {MediaService::mediaNameFilter(false, false)};
}

QCoro::Task<void> UnifiedPickerSheet::open(QWidget* context, PickerMode mode, bool allowMultiple,
                                           MediaCallback onMediaSelected, AudioCallback onAudioSelected)
{
    auto outcome = std::make_shared<Outcome>();
    auto* sheet = new UnifiedPickerSheet(context, mode, allowMultiple, outcome, Heights{0.16, 0.1, 1.0});
    auto shown = BottomSheet::run(sheet);
    co_await shown;
    // The sheet has closed: a caller may open a screen or a dialog from its callback.
    if (outcome->audio && !outcome->audio->isEmpty()) {
        if (onAudioSelected)
            onAudioSelected(*outcome->audio);
    } else if (!outcome->media.empty() && onMediaSelected) {
        // The list is moved out, since nothing reads the Outcome after this point.
        onMediaSelected(std::move(outcome->media));
    }
}

QCoro::Task<void> UnifiedPickerSheet::openInDialog(QWidget* context, PickerMode mode, bool allowMultiple,
                                                   MediaCallback onMediaSelected)
{
    // The dialog may be destroyed along with its parent window during the wait below, so it is
    // held by a QPointer and tested again before use.
    QPointer<QDialog> dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("pickerSheetDialog"));
    dialog->setWindowTitle(QStringLiteral("Choose files"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMaximumWidth(kDialogMaxWidth);
    dialog->resize(kDialogMaxWidth, 140);
    auto outcome = std::make_shared<Outcome>();
    // The dialog is the sheet's whole window: the card stands at its full height.
    auto* sheet = new UnifiedPickerSheet(dialog, mode, allowMultiple, outcome, Heights{1.0, 1.0, 1.0});
    // Closing the dialog itself (its title bar, Escape) ends the sheet without a result.
    connect(dialog, &QDialog::finished, sheet, [sheet] { sheet->finish(-1); });
    dialog->show();
    auto shown = BottomSheet::run(sheet);
    co_await shown;
    if (dialog) {
        // Hidden at once so that it does not stand over whatever the callback opens; the deletion
        // itself waits for the event loop.
        dialog->hide();
        dialog->deleteLater();
    }
    if (!outcome->media.empty() && onMediaSelected)
        onMediaSelected(std::move(outcome->media));
}

void UnifiedPickerSheet::paintEvent(QPaintEvent* event)
{
    BottomSheet::paintEvent(event);
    if (firstFrameSeen_)
        return;
    // Paint events recur, for example on every resize, so the flag is set before scheduling and
    // the file dialog is requested only once.
    firstFrameSeen_ = true;
    // The file dialog opens right after the sheet's first frame is on screen.
    QTimer::singleShot(0, this, [this] { browseFiles(); });
}

// The timer's lambda drops the returned task, and the coroutine runs on by itself. The sheet may
// therefore be destroyed during a wait, so members are used after one only when `self` is still
// set.
QCoro::Task<void> UnifiedPickerSheet::browseFiles()
{
    // The flag is never reset: one sheet browses at most once.
    if (browseStarted_)
        co_return;
    QPointer<UnifiedPickerSheet> self(this);
    QElapsedTimer clock;
    clock.start();
    qInfo().noquote() << "[PICK-TIME] _browseFiles start audio=" + boolWordForPicker(isAudio());
    browseStarted_ = true;
    showLoaderOverlay();
    // A local reference keeps the Outcome reachable after the wait without going through `this`.
    const auto outcome = outcome_;
    try {
        if (isAudio()) {
            auto pick = MediaService::pickAudioFromStorage();
            const std::optional<QString> path = co_await pick;
            qInfo().noquote() << "[PICKER-SHEET] audio pick done path=" + path.value_or(QString());
            if (self) {
                hideLoaderOverlay();
                if (path && !path->isEmpty())
                    outcome->audio = *path;
                // A present but empty path still finishes with 1, but as nothing was stored for
                // it, open() calls no callback. An absent path finishes with -1.
                finish(path ? 1 : -1);
            }
        } else {
            qInfo().noquote() << "[PICKER-SHEET] calling pickFromStorage...";
            auto pick = MediaService::pickFromStorage(allowMultiple_, mode_ == PickerMode::imageOnly,
                                                      mode_ == PickerMode::videoOnly);
            std::vector<VideoFileItem> items = co_await pick;
            qInfo().noquote() << QStringLiteral("[PICKER-SHEET] pickFromStorage returned %1 item(s)").arg(items.size());
            if (self)
                hideLoaderOverlay();
            // Files that arrive after the sheet is gone are dropped, and finish() is called only
            // on a living sheet.
            if (items.empty() || !self) {
                qInfo().noquote() << "[PICKER-SHEET] no items / not mounted, just popping";
                if (self)
                    finish(-1);
            } else {
                qInfo().noquote() << "[PICKER-SHEET] popping sheet + invoking onMediaSelected";
                // Stored before finish(), because closing the sheet is what lets the waiting entry
                // function go on to read it.
                outcome->media = std::move(items);
                finish(1);
            }
        }
    } catch (const std::exception& e) {
        // A failed pick is said to the user and ends the sheet, never a sheet left waiting.
        qWarning().noquote() << "[PICKER-SHEET] pick failed:" << e.what();
        if (self) {
            hideLoaderOverlay();
            if (host_)
                Notice::show(host_, QStringLiteral("Could not pick the file: %1").arg(QString::fromUtf8(e.what())), 3000);
            finish(-1);
        }
    }
    // Does nothing where a branch above has already hidden the overlay, since overlay_ is null by
    // then.
    if (self)
        hideLoaderOverlay();
    qInfo().noquote() << QStringLiteral("[PICK-TIME] _browseFiles TOTAL took %1ms").arg(clock.elapsed());
}

void UnifiedPickerSheet::showLoaderOverlay()
{
    // There is at most one overlay at a time, and none for a sheet that is itself hidden.
    if (overlay_ || isHidden())
        return;
    QWidget* window = host_ ? host_.data() : this->window();
    overlay_ = new PickerLoaderOverlay(window);
    overlay_->show();
    overlay_->raise();
    // Key presses go to the focused widget, so the overlay must hold the focus to swallow them.
    overlay_->setFocus();
}

void UnifiedPickerSheet::hideLoaderOverlay()
{
    if (!overlay_)
        return;
    QWidget* overlay = overlay_.data();
    // Cleared before the widget is hidden, so overlayShown() is false at once and a repeated call
    // returns early, although the deletion is deferred.
    overlay_ = nullptr;
    overlay->hide();
    overlay->deleteLater();
}

// ---- Direct pickers -------------------------------------------------------------------

QStringList UnifiedPickerSheet::pick(QWidget* parent, PickerMode mode, bool allowMultiple)
{
    QFileDialog dialog(parent, allowMultiple ? "Choose pictures" : "Choose a picture");
    dialog.setFileMode(allowMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog.setNameFilters(nameFilters(mode));
    // A screen with a face of its own (the reel editor's black one) gives every label
    // inside it that face's ink; the dialog's own ground is the app's, so are its names.
    dialog.setStyleSheet(QStringLiteral("QLabel { color: palette(window-text); }"));
    // Attached to the dialog before exec() and read after it, while the dialog still exists on the
    // stack.
    const PickedFileOrder order(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    QStringList paths;
    for (const QString& file : order.selectedFiles())
        paths << QFileInfo(file).absoluteFilePath();
    return paths;
}
