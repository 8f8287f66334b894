/*
 * Builds the popup in which the user picks a font subset and hands the pick to a waiting
 * coroutine. showSubsetPicker creates the dialog, opens it and waits for its finished signal.
 * Typing in the search field calls refill, which rebuilds the rows from matchingSubsets. A row
 * carries its key and sample text as item data, read by the delegate for painting and by the click
 * handler for the answer. An empty chosen_ means that no row was clicked.
 */
#include "app/widgets/subset_picker_dialog.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/models/font_subsets.h"
#include "app/utils/font_sizes.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/painted_icons.h"

namespace {

constexpr int kMaxWidth = 460;
constexpr int kMaxHeight = 560;
constexpr int kEdgeGap = 24;
constexpr int kRowHeight = 58;
constexpr int kKeyRole = Qt::UserRole;
constexpr int kSampleRole = Qt::UserRole + 1;

// A row: the label, and under it the sample sentence in smaller type, one line cut with
// an ellipsis; right-to-left samples start at the right edge.
class SubsetRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height is the same for each row, which setUniformItemSizes on the list relies on: the
    // view may measure one row and use that for the rest.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), kRowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        // With its text cleared the style draws just the row's background and state; otherwise the
        // plain label would show under the two lines drawn below.
        plain.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &plain, p, plain.widget);

        // The 8 px insets leave 42 of the 58 px; label and sample share this rectangle, one at its
        // top edge and one at its bottom edge.
        const QRect area = option.rect.adjusted(16, 8, -16, -8);
        QFont labelFont = option.font;
        labelFont.setWeight(QFont::DemiBold);
        p->setFont(labelFont);
        p->setPen(option.palette.color(QPalette::Text));
        p->drawText(area, Qt::AlignLeft | Qt::AlignTop, index.data(Qt::DisplayRole).toString());

        const QString sample = index.data(kSampleRole).toString();
        QFont sampleFont = option.font;
        sampleFont = FontSizes::scaled(sampleFont, 0.9);
        p->setFont(sampleFont);
        QColor muted = option.palette.color(QPalette::Text);
        muted.setAlphaF(0.65);
        p->setPen(muted);
        const QFontMetrics metrics(sampleFont);
        const bool rtl = sample.isRightToLeft();
        const QString cut = metrics.elidedText(sample, Qt::ElideRight, area.width());
        p->drawText(area, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignBottom, cut);
    }
};

} // namespace

SubsetPickerDialog::SubsetPickerDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Select Language"));
    setModal(true);

    auto* globe = new QLabel(this);
    globe->setPixmap(PaintedIcons::globe(22, DialogStyle::primary(this)));
    auto* title = new QLabel(tr("Select Language"), this);
    DialogStyle::makeTitle(title, 18);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    auto* header = new QHBoxLayout;
    header->addWidget(globe);
    header->addWidget(title, 1);
    header->addWidget(close);

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(tr("Search language…"));
    search_->setClearButtonEnabled(true);
    search_->addAction(QIcon(PaintedIcons::magnifier(16, palette().color(QPalette::PlaceholderText))),
                       QLineEdit::LeadingPosition);
    connect(search_, &QLineEdit::textChanged, this, &SubsetPickerDialog::refill);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);

    list_ = new QListWidget(this);
    // A view does not own its delegate, so the list is also given as its parent and deletes it.
    list_->setItemDelegate(new SubsetRowDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // Stored before accept(), because the waiting coroutine reads it once finished is emitted.
        chosen_ = item->data(kKeyRole).toString();
        accept();
    });
    noMatches_ = new QLabel(tr("No matches"), this);
    noMatches_->setAlignment(Qt::AlignCenter);
    noMatches_->setMinimumHeight(80);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addLayout(header);
    layout->addWidget(search_);
    layout->addWidget(divider);
    layout->addWidget(list_, 1);
    layout->addWidget(noMatches_, 1);

    // A 1000 x 700 window leaves room for 952 x 652, so the full 460 x 560 is used; 400 x 500
    // gives 352 x 452, and 300 x 300 ends at the lower bound of 280 x 320.
    QSize size(kMaxWidth, kMaxHeight);
    if (parent) {
        const QSize room = parent->window()->size() - QSize(2 * kEdgeGap, 2 * kEdgeGap);
        size = size.boundedTo(room.expandedTo(QSize(280, 320)));
    }
    resize(size);
    refill();
    search_->setFocus();
}

// Runs for each change of the search text and once from the constructor, after the list and the
// label exist. Clearing deletes the old items, so no item pointer may be kept across a call.
void SubsetPickerDialog::refill()
{
    list_->clear();
    for (const SubsetDef* s : matchingSubsets(search_->text())) {
        auto* item = new QListWidgetItem(QString::fromUtf8(s->label), list_);
        item->setData(kKeyRole, QString::fromLatin1(s->key));
        item->setData(kSampleRole, QString::fromUtf8(s->sampleText));
    }
    const bool empty = list_->count() == 0;
    list_->setVisible(!empty);
    noMatches_->setVisible(empty);
}

QStringList SubsetPickerDialog::shownKeys() const
{
    QStringList keys;
    for (int i = 0; i < list_->count(); ++i)
        keys << list_->item(i)->data(kKeyRole).toString();
    return keys;
}

QCoro::Task<std::optional<QString>> showSubsetPicker(QWidget* context)
{
    // The dialog is a child of the context's window and can be deleted with it, hence the guarded
    // pointer and the tests after the wait.
    QPointer<SubsetPickerDialog> dialog = new SubsetPickerDialog(context ? context->window() : nullptr);
    // A click outside closes it like the close button.
    dialog->setWindowFlag(Qt::Popup, true);
    dialog->open();
    dialog->searchField()->setFocus();
    co_await qCoro(dialog.data(), &QDialog::finished);
    std::optional<QString> key = dialog ? dialog->chosenKey() : std::nullopt;
    // Deleted later, not at once, as the coroutine may resume from within the dialog's own signal.
    if (dialog)
        dialog->deleteLater();
    co_return key;
}
