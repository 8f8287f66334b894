/*
 * Asks which media to drop from a project copy, using a bottom sheet with one tickable row per
 * entry. ask() builds the sheet, sizes it, then suspends until it closes. Row handlers write into
 * a shared vector of ticks that also drives the main button's label, and the coroutine returns
 * that vector if the main button was used. It only collects the choice; the copying is left to the
 * caller.
 */
#include "app/screens/project_duplicate_sheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>

#include "app/config/app_theme.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/button_text.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/tap_area.h"

namespace {
// Draws a text character as an icon. The font is a little smaller than the square to leave a
// margin: size 22 gives int(18.7), so 18 pixels. The transparent fill is needed because a new
// QPixmap starts with undefined contents.
QPixmap duplicateSheetGlyph(const QString& glyph, int size, const QColor& colour)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    QFont f = p.font();
    f.setPixelSize(int(size * 0.85));
    p.setFont(f);
    p.setPen(colour);
    p.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return pixmap;
}

// Points to widgets owned by the sheet, so copying a row, as its handler does, copies just the two
// pointers.
struct DuplicateSheetRow {
    QCheckBox* box = nullptr;
    QLabel* state = nullptr;
};

// A tick means removal, not selection, so the checked state is the red one. Called once while the
// row is built and again on each toggle to keep text and box in step.
void showDuplicateRowState(const DuplicateSheetRow& row)
{
    const bool removed = row.box->isChecked();
    row.state->setText(removed ? QObject::tr("Will be removed") : QObject::tr("Will be kept"));
    row.state->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;")
                                 .arg(removed ? QStringLiteral("#d32f2f") : QStringLiteral("#2e7d32")));
}
} // namespace

QPixmap ProjectDuplicateSheet::icon(ProjectMediaEntry::Icon icon, int size, const QColor& colour)
{
    switch (icon) {
    case ProjectMediaEntry::Icon::video:
        return GlyphIcons::pixmap(GlyphIcons::VideoCamera, size, colour);
    case ProjectMediaEntry::Icon::voiceOver:
        return GlyphIcons::pixmap(GlyphIcons::Microphone, size, colour);
    case ProjectMediaEntry::Icon::sticker:
        return duplicateSheetGlyph(QStringLiteral("\u263A"), size, colour);
    case ProjectMediaEntry::Icon::music:
        return duplicateSheetGlyph(QStringLiteral("\u266B"), size, colour);
    }
    // Reached only with a value outside the enum; the result is then a null pixmap.
    return {};
}

// The entries are taken by value, so they live in the coroutine's frame. context is used only
// before the wait, so it need not outlive it.
QCoro::Task<std::optional<std::vector<bool>>> ProjectDuplicateSheet::ask(QWidget* context,
                                                                         std::vector<ProjectMediaEntry> entries)
{
    const ThemeColors& colours = AppTheme::current().colors;
    auto* sheet = new BottomSheet(context, BottomSheet::Heights{0.5, 0.3, 0.9});
    sheet->setObjectName(QStringLiteral("duplicateSheet"));
    QVBoxLayout* body = sheet->body();
    body->setContentsMargins(20, 4, 20, 16);
    body->setSpacing(10);

    auto* heading = new QHBoxLayout;
    auto* headingIcon = new QLabel;
    headingIcon->setPixmap(GlyphIcons::pixmap(GlyphIcons::Brush, 22, colours.primary));
    heading->addWidget(headingIcon);
    auto* title = new QLabel(QObject::tr("Clear & Duplicate"));
    DialogStyle::makeTitle(title, 18);
    heading->addWidget(title, 1);
    body->addLayout(heading);
    auto* explain = new QLabel(QObject::tr("A copy of this project will be made. Ticked items are REMOVED from the "
                                           "copy \u2014 untick whatever you want to keep."));
    explain->setWordWrap(true);
    body->addWidget(explain);

    // Shared between the row handlers and this coroutine, so the ticks are still there after the
    // sheet and its widgets are gone. Position i belongs to entry i, which is the order the caller
    // gets back.
    auto ticks = std::make_shared<std::vector<bool>>();
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // Created ahead of the rows because their handlers capture it through updateMain; it joins the
    // layout further down.
    auto* main = new QPushButton;
    main->setObjectName(QStringLiteral("duplicateConfirm"));
    main->setIcon(QIcon(GlyphIcons::pixmap(GlyphIcons::Link, 18, colours.onPrimary)));
    // Ticks of true and false give "Duplicate", all true gives "Clear all & Duplicate". An empty
    // list also counts as all true. The ampersand would be read by a button as a shortcut marker,
    // so the text passes through ButtonText::literal().
    const auto updateMain = [main, ticks] {
        const bool all = std::all_of(ticks->begin(), ticks->end(), [](bool t) { return t; });
        main->setText(ButtonText::literal(all ? QObject::tr("Clear all & Duplicate") : QObject::tr("Duplicate")));
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        ticks->push_back(entries[i].defaultClear);
        auto* content = new QWidget;
        auto* line = new QHBoxLayout(content);
        line->setContentsMargins(4, 6, 4, 6);
        DuplicateSheetRow row;
        row.box = new QCheckBox;
        row.box->setChecked(entries[i].defaultClear);
        line->addWidget(row.box);
        auto* iconLabel = new QLabel;
        iconLabel->setPixmap(icon(entries[i].icon, 22, colours.onSurfaceVariant));
        line->addWidget(iconLabel);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(new QLabel(entries[i].label));
        row.state = new QLabel;
        texts->addWidget(row.state);
        line->addLayout(texts, 1);
        showDuplicateRowState(row);
        // Connected after the initial setChecked(), so setting up a row does not fire it, and
        // after row.state is set, because the row is captured by value.
        QObject::connect(row.box, &QCheckBox::toggled, row.box, [row, ticks, i, updateMain](bool on) {
            (*ticks)[i] = on;
            showDuplicateRowState(row);
            updateMain();
        });
        // A tap on the row toggles the box instead of changing the tick directly, so both ways run
        // through the same handler.
        auto* tap = new TapArea(content, [box = row.box] { box->toggle(); });
        tap->setObjectName(QStringLiteral("duplicateRow_%1").arg(i));
        rows->addWidget(tap);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    body->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QObject::tr("Cancel"));
    cancel->setObjectName(QStringLiteral("duplicateCancel"));
    DialogStyle::makeText(cancel);
    DialogStyle::makeFilled(main);
    // The first label is set once every default tick is in the vector.
    updateMain();
    buttons->addWidget(cancel, 1);
    buttons->addWidget(main, 1);
    body->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, sheet, [sheet] { sheet->finish(-1); });
    QObject::connect(main, &QPushButton::clicked, sheet, [sheet] { sheet->finish(1); });

    // As tall as the content needs, within the window.
    if (QWidget* window = context ? context->window() : nullptr; window && window->height() > 0) {
        // Estimates 190 pixels for the fixed parts and 46 per row. Five entries want 420, which is
        // 0.525 of an 800 pixel window. One entry in a 1000 pixel window gives 0.236 and is raised
        // to 0.3; twenty give 1.11 and are cut to 0.9. These limits match the Heights above.
        const int wanted = 190 + int(entries.size()) * 46;
        const double fraction = std::clamp(double(wanted) / window->height(), 0.3, 0.9);
        sheet->dragTo(fraction);
    }
    auto shown = BottomSheet::run(sheet);
    const int result = co_await std::move(shown);
    // Only the main button finishes with 1, so Cancel and any other result count as no choice.
    if (result != 1)
        co_return std::nullopt;
    std::vector<bool> chosen = *ticks;
    co_return chosen;
}
