/*
 * Builds a bottom sheet with one clickable row per entry and waits for it as a coroutine.
 * Everything up to the co_await runs within the caller's call: the heading, the optional note, the
 * divider and the rows. A click stores the row's title in a shared string and finishes the sheet
 * with 1, which the resumed coroutine turns into its answer.
 */
#include "app/widgets/action_sheet.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

#include "app/widgets/bottom_sheet.h"
#include "app/widgets/click_frame.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/themed_style.h"

// The parameters taken by reference are read only before the co_await, so they need not outlive
// the call. Entries are told apart by title alone: two rows with the same title give the same
// answer.
QCoro::Task<QString> ActionSheet::choose(QWidget* context, const QString& icon, const QString& title, std::vector<Entry> entries,
                                         Names names, QString note)
{
    auto* sheet = new BottomSheet(context, {0.78, 0.4, 0.95});
    sheet->setObjectName(names.sheet);
    auto* header = new QHBoxLayout();
    header->addWidget(plainLabel(icon, sheet->card(), QStringLiteral("font-size: 20px; color: #1565c0;")));
    header->addWidget(plainLabel(title, sheet->card(), QStringLiteral("font-weight: 700; font-size: 15px; color: @onSurface;"), QStringLiteral("actionsTitle")), 1);
    sheet->body()->addLayout(header);
    if (!note.isEmpty())
        sheet->body()->addWidget(plainLabel(note, sheet->card(), QStringLiteral("font-size: 13px; color: @onSurface;"), QStringLiteral("actionsNote")));
    auto* divider = new QFrame(sheet->card());
    divider->setFrameShape(QFrame::HLine);
    ThemedStyle::set(divider, QStringLiteral("color: #e0e0e0;"));
    sheet->body()->addWidget(divider);

    // Shared by the row handlers and the coroutine, so the choice can be read after the sheet has
    // finished, without touching its widgets.
    auto chosen = std::make_shared<QString>();
    for (const Entry& e : entries) {
        auto* b = new ClickFrame(
            [sheet, chosen, entryTitle = e.title] {
                *chosen = entryTitle;
                // The title is stored first, because finishing with 1 tells the coroutine that the
                // string is filled.
                sheet->finish(1);
            },
            sheet->card());
        b->setCursor(Qt::PointingHandCursor);
        b->setObjectName(names.row);
        b->setProperty("entry", e.title);
        // The id selector keeps the rounding and the hover tint on the row itself, off the labels
        // inside it.
        ThemedStyle::set(b, QStringLiteral("#%1 { border-radius: 8px; } #%1:hover { background: #eef2f7; }").arg(names.row));
        auto* row = new QHBoxLayout(b);
        row->setContentsMargins(6, 4, 6, 4);
        row->addWidget(plainLabel(e.icon, b, QStringLiteral("font-size: 18px;")));
        auto* texts = new QVBoxLayout();
        texts->setSpacing(0);
        // The card is the theme's surface whatever page opens it: its texts take the
        // surface's own ink, not the page's.
        const QString colour = QStringLiteral(" color: %1;").arg(e.colour.isEmpty() ? QStringLiteral("@onSurface") : e.colour);
        texts->addWidget(plainLabel(e.title, b, QStringLiteral("font-weight: 600; font-size: 13px;") + colour));
        if (!e.subtitle.isEmpty())
            texts->addWidget(plainLabel(e.subtitle, b, QStringLiteral("color: @onSurfaceVariant; font-size: 11px;")));
        row->addLayout(texts, 1);
        sheet->body()->addWidget(b);
    }
    sheet->body()->addStretch(1);
    auto shown = BottomSheet::run(sheet);
    const int result = co_await shown;
    // A result other than 1 gives an empty string, so an entry with an empty title would look like
    // a dismissal.
    co_return result == 1 ? *chosen : QString();
}
