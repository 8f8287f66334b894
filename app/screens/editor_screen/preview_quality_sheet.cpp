/*
 * Offers the preview sizes as tappable rows in a bottom sheet and hands back the percent of the
 * row that was clicked. The table kChoices drives the rows, so a new entry there appears without
 * further code. create builds the sheet and wires each row to finish it with that row's percent;
 * choose shows it, waits, and turns the number into an optional.
 */
#include "app/screens/editor_screen/preview_quality_sheet.h"

#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/bottom_sheet.h"

namespace {

// The title and subtitle are separate from the button's own text: they sit in a label laid over
// it, next to the tick.
QPushButton* qualitySheetRow(QWidget* parent, const PreviewQualitySheet::Choice& choice, bool current)
{
    auto* row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("qualityRow%1").arg(choice.percent));
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(60);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 6, 16, 6);
    // The texts are decoded as UTF-8 because a subtitle contains a dash outside ASCII.
    auto* text = new QLabel(QStringLiteral("<b>%1</b><br><span style='font-size:12px'>%2</span>")
                                .arg(QString::fromUtf8(choice.title), QString::fromUtf8(choice.subtitle)),
                            row);
    // The label covers the button, so mouse events must pass through it for the row to be clicked.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(text, 1);
    auto* tick = new QLabel(current ? QStringLiteral("✓") : QString(), row);
    tick->setObjectName(QStringLiteral("qualityTick"));
    tick->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
    tick->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(tick);
    return row;
}

} // namespace

BottomSheet* PreviewQualitySheet::create(QWidget* context, int current)
{
    auto* sheet = new BottomSheet(context, {0.4, 0.3, 0.6});
    sheet->setObjectName(QStringLiteral("previewQualitySheet"));
    auto* heading = new QLabel(QStringLiteral("Preview quality"), sheet->card());
    QFont font = heading->font();
    font.setPixelSize(18);
    font.setBold(true);
    heading->setFont(font);
    sheet->body()->addWidget(heading);
    for (const Choice& choice : kChoices) {
        // A current value that is not in kChoices leaves all rows without a tick.
        QPushButton* row = qualitySheetRow(sheet->card(), choice, choice.percent == current);
        // The percent is captured by value, and the sheet as the receiver ends the connection when
        // it is destroyed.
        QObject::connect(row, &QPushButton::clicked, sheet, [sheet, percent = choice.percent] { sheet->finish(percent); });
        sheet->body()->addWidget(row);
    }
    sheet->body()->addStretch(1);
    return sheet;
}

QCoro::Task<std::optional<int>> PreviewQualitySheet::choose(QWidget* context, int current)
{
    if (!context)
        context = QApplication::activeWindow();
    // activeWindow() is null when no window of the application is active; then there is nothing to
    // open over and the answer is no choice.
    if (!context)
        co_return std::nullopt;
    const int chosen = co_await BottomSheet::run(create(context, current));
    // This relies on the percents in kChoices being positive: zero or less is read as closed
    // without a choice.
    co_return chosen > 0 ? std::optional<int>(chosen) : std::nullopt;
}
