/*
 * Supplies the real dialogs behind a table of replaceable hooks, which callers reach through one
 * static instance. The picking and asking hooks are coroutines that open a dialog, wait for it and
 * turn its result into a value; a dismissed one gives an empty optional, an empty list or false.
 * Where a dialog built here has a Cancel button, that button carries code 0 and the confirming one
 * code 1, and these codes decide the answer. The notice and the size guide hooks return nothing to
 * wait for.
 */
#include "app/widgets/overlay_panel_seams.h"

#include <qcoro/qcorotask.h>

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

#include "app/models/video_file_item.h"
#include "app/widgets/ad_size_guide_sheet.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/editor_dialog.h"
#include "app/widgets/color_picker_dialog.h"
#include "app/widgets/font_picker_sheet.h"
#include "app/widgets/notice.h"
#include "app/widgets/unified_picker_sheet.h"

namespace {

QCoro::Task<std::optional<QString>> seamPickFont(QWidget* parent, QString currentFamily)
{
    auto sheet = showFontPickerSheet(parent, currentFamily);
    const std::optional<FontPickResult> picked = co_await sheet;
    // A result without a family name counts as no choice, so a caller that receives a value can
    // rely on it not being empty.
    if (!picked || picked->family.isEmpty())
        co_return std::nullopt;
    co_return picked->family;
}

QCoro::Task<std::vector<VideoFileItem>> seamPickMedia(QWidget* parent, PickerMode mode, bool allowMultiple)
{
    // The list is shared with the callback, so it stays valid for as long as the sheet keeps that
    // callback. If the callback never runs, the list stays empty and so does the result.
    auto picked = std::make_shared<std::vector<VideoFileItem>>();
    auto sheet = UnifiedPickerSheet::open(parent, mode, allowMultiple,
                                          [picked](std::vector<VideoFileItem> items) { *picked = std::move(items); });
    co_await sheet;
    auto copy = *picked;
    co_return copy;
}

QCoro::Task<std::optional<QDate>> seamPickDate(QWidget* parent, QDate initial, QDate first, QDate last)
{
    QPointer<EditorDialog> dialog = new EditorDialog(parent, QStringLiteral("stampDateDialog"), QStringLiteral("Date"));
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("stampCalendar"));
    // The range comes first, because the selected date has to lie inside it.
    calendar->setMinimumDate(first);
    calendar->setMaximumDate(last);
    calendar->setSelectedDate(initial);
    DialogStyle::themeCalendar(calendar);
    dialog->content()->addWidget(calendar);
    dialog->addButton(QStringLiteral("Cancel"), 0);
    dialog->addButton(QStringLiteral("OK"), 1, true);
    std::optional<QDate> chosen;
    // The date is read while the calendar still exists, not after the wait, when the dialog may be
    // gone. The captured reference points into this coroutine's frame, which stays alive while
    // suspended at the wait below. Results other than 1 leave the date unset.
    QObject::connect(dialog, &QDialog::finished, calendar, [&chosen, calendar](int result) {
        if (result == 1)
            chosen = calendar->selectedDate();
    });
    auto shown = EditorDialog::run(dialog);
    co_await shown;
    co_return chosen;
}

QCoro::Task<std::optional<QTime>> seamPickTime(QWidget* parent, QTime initial)
{
    QPointer<EditorDialog> dialog = new EditorDialog(parent, QStringLiteral("stampTimeDialog"), QStringLiteral("Time"));
    auto* edit = new QTimeEdit(initial, dialog);
    edit->setObjectName(QStringLiteral("stampTimeEdit"));
    // With AP the hours run on a twelve-hour clock: 14:35 shows as "02:35 PM".
    edit->setDisplayFormat(QStringLiteral("hh:mm AP"));
    dialog->content()->addWidget(edit);
    dialog->addButton(QStringLiteral("Cancel"), 0);
    dialog->addButton(QStringLiteral("OK"), 1, true);
    std::optional<QTime> chosen;
    QObject::connect(dialog, &QDialog::finished, edit, [&chosen, edit](int result) {
        // Built from hour and minute alone, which drops seconds the field doesn't show: an initial
        // 14:35:20 confirmed unchanged comes back as 14:35:00.
        if (result == 1)
            chosen = QTime(edit->time().hour(), edit->time().minute());
    });
    auto shown = EditorDialog::run(dialog);
    co_await shown;
    co_return chosen;
}

// "Logo Background": the GIF shown over the selected key colour, Green or Blue.
QCoro::Task<std::optional<QColor>> seamAskGifBackground(QWidget* parent, QString gifPath)
{
    QPointer<EditorDialog> dialog = new EditorDialog(parent, QStringLiteral("logoBackgroundDialog"), QStringLiteral("Logo Background"));
    dialog->addText(QStringLiteral("Choose the colour that is NOT in your logo — check the preview below, that colour will "
                                   "be removed to make the logo transparent."))
        ->setWordWrap(true);
    // The still image is loaded only for its proportions. A file that can't be read has a size of
    // zero and falls back to a square, which also avoids a division by zero.
    QImage first(gifPath);
    const double aspect = (first.width() >= 1 && first.height() >= 1) ? double(first.width()) / first.height() : 1.0;
    // The longer side stays at 220 and the other follows the aspect: a 400x200 image gives
    // 220x110, and a 200x400 one gives 110x220.
    QSize box(220, 220);
    if (aspect >= 1)
        box.setHeight(int(220 / aspect));
    else
        box.setWidth(int(220 * aspect));
    auto* preview = new QLabel(dialog);
    preview->setObjectName(QStringLiteral("gifPreview"));
    preview->setFixedSize(box);
    preview->setAlignment(Qt::AlignCenter);
    auto* movie = new QMovie(gifPath, QByteArray(), preview);
    // A file that the movie can't play gets a sign in place of the preview, and the dialog can
    // still be used.
    if (movie->isValid()) {
        movie->setScaledSize(box);
        preview->setMovie(movie);
        movie->start();
    } else {
        preview->setText(QStringLiteral("⊘"));
    }
    auto* previewRow = new QHBoxLayout;
    previewRow->addStretch(1);
    previewRow->addWidget(preview);
    previewRow->addStretch(1);
    dialog->content()->addLayout(previewRow);
    // Shared by the swatches' handlers, the painter and the return at the end. It starts as the
    // same green as the swatch checked below, so confirming without a click returns what the
    // dialog shows.
    auto selected = std::make_shared<QColor>(QColor::fromRgba(0xFF00FF00u));
    auto paint = [preview, selected] {
        // The label's background shows through the transparent parts of the GIF, which is what
        // makes the colour a preview.
        preview->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(selected->name()));
    };
    paint();
    auto* swatches = new QHBoxLayout;
    std::vector<QPushButton*> buttons;
    const std::pair<QString, QRgb> colours[] = {{QStringLiteral("Green"), 0xFF00FF00u}, {QStringLiteral("Blue"), 0xFF0000FFu}};
    for (const auto& [label, rgba] : colours) {
        auto* swatch = new QPushButton(label, dialog);
        swatch->setObjectName(QStringLiteral("gifBg") + label);
        swatch->setCheckable(true);
        // Checkable buttons under the same parent release each other, so one of the two stays
        // checked.
        swatch->setAutoExclusive(true);
        swatch->setChecked(rgba == 0xFF00FF00u);
        swatch->setMinimumHeight(70);
        swatch->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-weight: 600; border-radius: 8px; }"
                                             "QPushButton:checked { border: 3px solid #202020; }")
                                  .arg(QColor::fromRgba(rgba).name()));
        // (An init-capture: clang 14 cannot capture a structured binding.)
        QObject::connect(swatch, &QPushButton::clicked, dialog, [selected, rgba = rgba, paint] {
            *selected = QColor::fromRgba(rgba);
            paint();
        });
        swatches->addWidget(swatch);
    }
    dialog->content()->addLayout(swatches);
    dialog->addButton(QStringLiteral("Cancel"), 0);
    dialog->addButton(QStringLiteral("Convert"), 1, true);
    auto shown = EditorDialog::run(dialog);
    const int answer = co_await shown;
    // Colours clicked before cancelling are dropped, since the selection is returned only for the
    // convert button.
    if (answer != 1)
        co_return std::nullopt;
    co_return *selected;
}

QCoro::Task<std::optional<QString>> seamAskBandType(QWidget* parent, QString current)
{
    QPointer<EditorDialog> dialog = new EditorDialog(parent, QStringLiteral("adTypeDialog"), QStringLiteral("Choose ad type"));
    const std::tuple<QString, QString, QString> options[] = {
        {QStringLiteral("lband"), QStringLiteral("L-Band"), QStringLiteral("Left + bottom strip (L shape)")},
        {QStringLiteral("banner"), QStringLiteral("Bottom Banner"), QStringLiteral("Bottom strip only (full width)")},
    };
    // Codes are handed out in table order from 1, so "lband" gets 1 and "banner" gets 2. The
    // comparisons after the wait repeat these numbers, so a change in the table's order must be
    // made there too. Zero stays free for a dismissed dialog, as it is also the value of
    // QDialog::Rejected.
    int index = 1;
    for (const auto& [value, title, subtitle] : options) {
        QPushButton* option = dialog->addButton(
            title + QStringLiteral("\n") + subtitle + (value == current ? QStringLiteral("  ✓") : QString()), index++);
        option->setObjectName(QStringLiteral("adType_") + value);
    }
    auto shown = EditorDialog::run(dialog);
    const int answer = co_await shown;
    if (answer == 1)
        co_return QStringLiteral("lband");
    if (answer == 2)
        co_return QStringLiteral("banner");
    co_return std::nullopt;
}

QCoro::Task<bool> seamConfirm(QWidget* parent, QString title, QString text, QString confirmLabel)
{
    QPointer<EditorDialog> dialog = new EditorDialog(parent, QStringLiteral("overlayConfirmDialog"), title);
    dialog->addText(text)->setWordWrap(true);
    dialog->addButton(QStringLiteral("Cancel"), 0);
    dialog->addButton(confirmLabel, 1, true);
    auto shown = EditorDialog::run(dialog);
    const int answer = co_await shown;
    // Everything but the confirming button counts as a no, including closing the dialog.
    co_return answer == 1;
}

// Builds a fresh table on each call, so both the first use and a later reset start from untouched
// defaults.
OverlayPanelSeams realOverlaySeams()
{
    OverlayPanelSeams s;
    s.pickFont = seamPickFont;
    s.pickColor = [](QWidget* parent, QColor initial) { return showColorPickerDialog(parent, initial); };
    s.pickMedia = seamPickMedia;
    s.pickDate = seamPickDate;
    s.pickTime = seamPickTime;
    s.askGifBackground = seamAskGifBackground;
    s.askBandType = seamAskBandType;
    s.confirm = seamConfirm;
    s.openAdSizeGuide = [](QWidget* parent, int width, int height) { AdSizeGuideSheet::open(parent, width, height); };
    s.notice = [](QWidget* parent, QString text, int ms) { Notice::show(parent, text, ms); };
    return s;
}

} // namespace

// The button belongs to the panel and is not placed in a layout here, so positioning it is up to
// the caller. The callback moves into the connection and lives as long as that does; an empty one
// makes the click do nothing.
QToolButton* overlayCloseButton(QWidget* panel, const QString& objectName, std::function<void()> onClose)
{
    auto* close = new QToolButton(panel);
    close->setObjectName(objectName);
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    QObject::connect(close, &QToolButton::clicked, panel, [onClose = std::move(onClose)] {
        if (onClose)
            onClose();
    });
    return close;
}

OverlayPanelSeams& OverlayPanelSeams::current()
{
    // Built on the first call and kept afterwards. It is returned by reference, so a hook assigned
    // through it applies to later callers until it is replaced or reset.
    static OverlayPanelSeams seams = realOverlaySeams();
    return seams;
}

// Assigns into the existing table instead of making another, so references taken earlier stay
// valid and see the defaults again.
void OverlayPanelSeams::reset() { current() = realOverlaySeams(); }
