/*
 * Builds the common pieces of the picker sheets from stock Qt widgets, coloured from the theme
 * current at the time of the call. The functions keep no state: the list rows carry the caller's
 * indices, and the stacked layout is looked up again from the list when it has to switch pages.
 * Call listArea() first and install its layout under the same parent, then fill the list with
 * addRow() and choose the page with showEmpty().
 */
#include "app/widgets/sheet_parts.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStackedLayout>
#include <QToolButton>

#include "app/config/app_theme.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/glyph_icons.h"

namespace SheetParts {

QHBoxLayout* titleRow(const QString& title, int pointSize, BottomSheet* sheet, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(title, parent);
    label->setObjectName(QStringLiteral("sheetTitle"));
    QFont f = label->font();
    f.setPixelSize(pointSize);
    f.setBold(true);
    label->setFont(f);
    // The stretch gives the title all spare width and so pushes the close button to the far edge.
    row->addWidget(label, 1);
    auto* close = new QToolButton(parent);
    close->setObjectName(QStringLiteral("sheetClose"));
    close->setIcon(GlyphIcons::icon(GlyphIcons::Close, AppTheme::current().colors.onSurface));
    close->setIconSize(QSize(20, 20));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Close"));
    // With the sheet as context object, the connection ends when the sheet is destroyed, so the
    // captured pointer is not used after that.
    QObject::connect(close, &QToolButton::clicked, sheet, [sheet] { sheet->finish(-1); });
    row->addWidget(close);
    return row;
}

QLineEdit* searchField(const QString& hint, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("sheetSearch"));
    field->setPlaceholderText(hint);
    field->addAction(GlyphIcons::icon(GlyphIcons::Search, AppTheme::current().colors.onSurfaceVariant), QLineEdit::LeadingPosition);
    field->setMinimumHeight(40);
    return field;
}

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    // A plain horizontal-line frame is drawn in the WindowText colour, hence the palette role.
    QPalette pal = line->palette();
    pal.setColor(QPalette::WindowText, AppTheme::current().colors.outlineVariant);
    line->setPalette(pal);
    return line;
}

QStackedLayout* listArea(QWidget* parent, QListWidget** list, QLabel** empty)
{
    auto* stack = new QStackedLayout;
    *list = new QListWidget(parent);
    (*list)->setObjectName(QStringLiteral("sheetList"));
    (*list)->setFrameShape(QFrame::NoFrame);
    (*list)->setUniformItemSizes(true);
    (*list)->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    *empty = new QLabel(parent);
    (*empty)->setObjectName(QStringLiteral("sheetEmpty"));
    (*empty)->setAlignment(Qt::AlignCenter);
    (*empty)->setWordWrap(true);
    (*empty)->setTextFormat(Qt::PlainText);
    QPalette pal = (*empty)->palette();
    pal.setColor(QPalette::WindowText, AppTheme::current().colors.outline);
    (*empty)->setPalette(pal);
    stack->addWidget(*list);
    stack->addWidget(*empty);
    return stack;
}

void addRow(QListWidget* list, const QString& label, int index, bool divided)
{
    auto* item = new QListWidgetItem(label, list);
    // The caller's index travels with the row, because a filtered list's row numbers differ from
    // it. Rows added for entries 0, 3 and 7 make shownRows() return {0, 3, 7}.
    item->setData(Qt::UserRole, index);
    QFont f = list->font();
    f.setPixelSize(15);
    item->setFont(f);
    // Lists from listArea() have uniform item sizes, which lets the view reuse one row's size for
    // the others, so use the same `divided` value throughout a list.
    item->setSizeHint(QSize(0, divided ? 45 : 40));
}

void showEmpty(QListWidget* list, QLabel* empty, bool none)
{
    // Finds the first stacked layout below the list's parent; with none installed there yet, the
    // call does nothing.
    if (auto* stack = list->parentWidget()->findChild<QStackedLayout*>())
        stack->setCurrentWidget(none ? static_cast<QWidget*>(empty) : list);
}

std::vector<int> shownRows(const QListWidget* list)
{
    std::vector<int> out;
    for (int i = 0; i < list->count(); ++i)
        out.push_back(list->item(i)->data(Qt::UserRole).toInt());
    return out;
}

} // namespace SheetParts
