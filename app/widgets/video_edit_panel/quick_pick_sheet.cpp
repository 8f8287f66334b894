/*
 * Shows the saved entries as rows and turns one click into a single integer that ends the sheet.
 * ask() runs the sheet, waits for that integer and decodes it into an entry and a choice between
 * taking and removing it. Both sides count rows by position in the same entry order, so the list
 * must not be reordered in between.
 */
#include "app/widgets/video_edit_panel/quick_pick_sheet.h"

#include <qcoro/qcorotask.h>

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/app_theme.h"

namespace {

// Offset that lets one result code carry both the row and the action: row 3 chosen gives 3, row 3
// removed gives 100003. It holds as long as there are fewer than 100000 rows.
constexpr int kQuickPickRemoveBase = 100000;

// A row that answers a click anywhere but on its button.
class QuickPickRow : public QFrame {
public:
    QuickPickRow(QWidget* parent, std::function<void()> tap) : QFrame(parent), tap_(std::move(tap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The release must still lie inside the row, so a press can be called off by dragging
        // away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            tap_();
    }

private:
    std::function<void()> tap_;
};

} // namespace

QuickPickSheet::QuickPickSheet(QWidget* context, std::vector<QuickMediaEntry> entries)
    : BottomSheet(context, {0.55, 0.3, 0.9})
    , entries_(std::move(entries))
{
    setObjectName(QStringLiteral("quickPickSheet"));
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("⚡  Quick Pick"), card());
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    header->addWidget(title, 1);
    auto* count = new QLabel(QStringLiteral("%1 saved").arg(entries_.size()), card());
    count->setObjectName(QStringLiteral("quickPickCount"));
    header->addWidget(count);
    body()->addLayout(header);
    auto* rule = new QFrame(card());
    rule->setFrameShape(QFrame::HLine);
    body()->addWidget(rule);
    list_ = new QScrollArea(card());
    list_->setObjectName(QStringLiteral("quickPickList"));
    list_->setWidgetResizable(true);
    list_->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget(list_);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < int(entries_.size()); ++i)
        column->addWidget(rowFor(i));
    column->addStretch(1);
    list_->setWidget(rows);
    body()->addWidget(list_);
    body()->addStretch(1);
}

QWidget* QuickPickSheet::rowFor(int index)
{
    const QuickMediaEntry& e = entries_[size_t(index)];
    auto* row = new QuickPickRow(card(), [this, index] { chooseRow(index); });
    row->setObjectName(QStringLiteral("quickPickRow%1").arg(index));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 4, 4, 4);
    auto* picture = new QLabel(row);
    picture->setFixedSize(40, 40);
    picture->setAlignment(Qt::AlignCenter);
    QPixmap thumb;
    if (e.thumbnailPath && QFileInfo::exists(*e.thumbnailPath))
        thumb.load(*e.thumbnailPath);
    // A missing or unreadable thumbnail leaves the pixmap null and the emoji stands in. Otherwise
    // the picture is scaled to cover the square: 160 x 80 becomes 80 x 40 and the label shows its
    // middle.
    if (!thumb.isNull())
        picture->setPixmap(thumb.scaled(40, 40, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    else
        picture->setText(e.isImage ? QStringLiteral("🖼") : QStringLiteral("🎥"));
    line->addWidget(picture);
    auto* name = new QLabel(row);
    name->setText(name->fontMetrics().elidedText(e.name, Qt::ElideRight, 360));
    line->addWidget(name, 1);
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("quickPickRemove%1").arg(index));
    remove->setText(QStringLiteral("🔖"));
    remove->setToolTip(QStringLiteral("Remove from Quick Pick"));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, this, [this, index] { removeRow(index); });
    line->addWidget(remove);
    return row;
}

void QuickPickSheet::resizeEvent(QResizeEvent* event)
{
    // The limit has a floor of 60 pixels: a height of 800 gives 320, while 100 gives 60 rather
    // than 40.
    BottomSheet::resizeEvent(event);
    // The list never takes more than 40 % of the window; beyond that it scrolls.
    list_->setMaximumHeight(std::max(60, int(height() * 0.4)));
}

void QuickPickSheet::chooseRow(int index) { finish(index); }
void QuickPickSheet::removeRow(int index) { finish(kQuickPickRemoveBase + index); }

QCoro::Task<std::optional<QuickPickSheet::Answer>> QuickPickSheet::ask(QWidget* context, std::vector<QuickMediaEntry> entries)
{
    // The sheet gets its own copy, so the entries kept here can still be indexed after it has
    // finished.
    auto* sheet = new QuickPickSheet(context, entries);
    auto running = BottomSheet::run(sheet);
    const int code = co_await running;
    // A negative code names no row, so the caller gets no answer.
    if (code < 0)
        co_return std::nullopt;
    const bool remove = code >= kQuickPickRemoveBase;
    const size_t index = size_t(remove ? code - kQuickPickRemoveBase : code);
    // Keeps a code outside the list from reading past its end; with 5 entries, 100007 decodes to
    // index 7 and is dropped.
    if (index >= entries.size())
        co_return std::nullopt;
    co_return Answer{entries[index], remove};
}
