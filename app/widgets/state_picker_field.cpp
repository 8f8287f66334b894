/*
 * Shows a chosen state in a custom-painted box with an error line beneath, and opens the search
 * sheet on a click. The field pushes its state, highlight and error flag into the box, which only
 * paints them. A choice made in the sheet is not stored here: it goes to the onChanged callback,
 * and the display changes when setState is called.
 */
#include "app/widgets/state_picker_field.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/data/indian_states.h"
#include "app/services/app_error_hooks.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/state_search_sheet.h"

namespace {

// The outlined input box: label on the border, value inside, arrow at the right.
class StateBox : public QAbstractButton {
public:
    StateBox(const QString& label, QWidget* parent)
        : QAbstractButton(parent)
        , label_(label)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(54);
        setAccessibleName(label);
    }
    // Not owned; null makes the box paint its placeholder text. Whoever changes these three fields
    // must call update() to have them shown.
    const IndianState* state = nullptr;
    bool highlighted = false;
    bool error = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemeColors& c = AppTheme::current().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The border starts 8 px down, so the 16 px high label strip at the top is centred on it.
        const QRectF box = QRectF(rect()).adjusted(1, 8, -1, -1);
        // An error outranks focus in colour, and either one thickens the line.
        p.setPen(QPen(error ? c.error : (hasFocus() ? c.primary : c.outline), error || hasFocus() ? 1.6 : 1.0));
        p.setBrush(highlighted ? QColor::fromRgba(0xFFFFF3E0) : QColor(Qt::transparent));
        p.drawRoundedRect(box, 10, 10);
        // The label sits on the top border, on the page's background.
        QFont small = font();
        small.setPixelSize(12);
        p.setFont(small);
        const int labelW = p.fontMetrics().horizontalAdvance(label_) + 8;
        const QRectF labelRect(12, 0, labelW, 16);
        // Paints over the piece of border behind the label, in the box's own fill when highlighted
        // so that no patch shows.
        p.fillRect(labelRect, highlighted ? QColor::fromRgba(0xFFFFF3E0) : palette().color(QPalette::Window));
        p.setPen(error ? c.error : c.onSurfaceVariant);
        p.drawText(labelRect, Qt::AlignCenter, label_);
        QFont big = font();
        big.setPixelSize(14);
        p.setFont(big);
        // The highlight fill is a fixed light colour whatever the theme, so the name on it uses a
        // fixed dark one.
        p.setPen(state ? (highlighted ? QColor(0x1F, 0x1F, 0x1F) : c.onSurface) : c.outline);
        // The 36 px kept free on the right hold the 18 px arrow, which starts 28 px before the
        // edge.
        p.drawText(box.adjusted(14, 0, -36, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   state ? state->nameText() : QStringLiteral("Select state"));
        p.drawPixmap(int(box.right()) - 28, int(box.center().y()) - 9, GlyphIcons::pixmap(GlyphIcons::DropDown, 18, c.onSurfaceVariant));
    }

private:
    QString label_;
};

} // namespace

StatePickerField::StatePickerField(const QString& label, std::function<void(const IndianState*)> onChanged, QWidget* parent)
    : QWidget(parent)
    , onChanged_(std::move(onChanged))
{
    setObjectName(QStringLiteral("statePickerField"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    box_ = new StateBox(label, this);
    v->addWidget(box_);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("statePickerError"));
    error_->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppTheme::current().colors.error.name()));
    error_->setIndent(12);
    error_->hide();
    v->addWidget(error_);
    connect(box_, &QAbstractButton::clicked, this, &StatePickerField::open);
}

// Doesn't call onChanged, so a callback can use it without looping. The pointer is kept, not the
// state, and must outlive its use here.
void StatePickerField::setState(const IndianState* state)
{
    state_ = state;
    // The cast holds because the constructor makes box_ a StateBox.
    static_cast<StateBox*>(box_)->state = state;
    box_->update();
}

void StatePickerField::setHighlighted(bool highlighted)
{
    static_cast<StateBox*>(box_)->highlighted = highlighted;
    box_->update();
}

// An empty text clears the error: the line is hidden and the border goes back to its normal
// colour.
void StatePickerField::setErrorText(const QString& error)
{
    static_cast<StateBox*>(box_)->error = !error.isEmpty();
    error_->setText(error);
    error_->setVisible(!error.isEmpty());
    box_->update();
}

void StatePickerField::open()
{
    // The field is passed as a parameter, not captured: parameters are copied into the coroutine
    // frame, while captures would go with the temporary lambda at the first suspension. The
    // guarded pointer becomes null if the field is destroyed while the sheet is open.
    AppErrorHooks::runGuarded([](QPointer<StatePickerField> self) -> QCoro::Task<void> {
        QCoro::Task<const IndianState*> picking = StateSearchSheet::pick(self);
        const IndianState* chosen = co_await std::move(picking);
        // Closing the sheet without a choice gives null, which leaves the field as it was.
        if (self && chosen && self->onChanged_)
            self->onChanged_(chosen);
    }(QPointer<StatePickerField>(this)));
}
