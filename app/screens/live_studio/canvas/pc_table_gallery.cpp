/*
 * Builds a dialog of table cards and hands the picked one back as text. run shows the dialog that
 * make puts together and waits for it; a card closes it with a result of its own, here "blank",
 * while the close button closes it with none. That result is all the caller learns of the choice.
 */
#include "app/screens/live_studio/canvas/pc_table_gallery.h"

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/live_dialog.h"

#include <qcoro/qcorotask.h>

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Without Q_OBJECT its meta-object is still QToolButton's, so the QToolButton selectors in card's
// style sheet match it.
class PcGalleryCardButton : public QToolButton {
public:
    using QToolButton::QToolButton;
};

} // namespace

QWidget* PcTableGallery::card(const QString& name, std::function<void()> tap, QWidget* parent)
{
    const ZqColors& c = ZqColors::of(parent);
    auto* button = new PcGalleryCardButton(parent);
    button->setObjectName(QStringLiteral("pcGalleryCard"));
    button->setAccessibleName(name);
    button->setFixedSize(kCardW, kCardH);
    button->setCursor(Qt::PointingHandCursor);
    // HexArgb keeps the alpha of each colour. The colours are written into the string once, when
    // the card is built.
    button->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:1px solid %2;border-radius:10px;}"
                                         "QToolButton:hover{border-color:%3;}")
                              .arg(QColor::fromRgba(c.control).name(QColor::HexArgb),
                                   QColor::fromRgba(c.border).name(QColor::HexArgb),
                                   QColor::fromRgba(c.accent).name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(button);
    column->setContentsMargins(8, 12, 8, 8);
    column->setSpacing(6);
    auto* icon = new QLabel(button);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(ZqIcon(ZqIcon::Glyph::listNumbered).toIcon(36, QColor::fromRgba(c.accent)).pixmap(36, 36));
    auto* label = new QLabel(name, button);
    label->setObjectName(QStringLiteral("pcGalleryCardName"));
    // Plain text keeps a name with angle brackets from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    ZqText::body(c).applyTo(label);
    // Room for two lines: a line spacing of 16 px gives 34. This follows the text style, so that
    // the label's current font is measured.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(icon);
    column->addWidget(label, 1);
    // The card owns the callback through this connection, which ends with the button. The callback
    // must not be empty, as calling an empty std::function throws.
    QObject::connect(button, &QToolButton::clicked, button, [tap = std::move(tap)] { tap(); });
    return button;
}

LiveDialog* PcTableGallery::make(QWidget* parent)
{
    auto* dialog = new LiveDialog(QObject::tr("Election tables"), parent);
    dialog->setObjectName(QStringLiteral("pcTableGallery"));
    dialog->setMaximumSize(kMaxW, kMaxH);
    QPointer<LiveDialog> guard(dialog);
    auto* close = new QToolButton(dialog);
    close->setObjectName(QStringLiteral("pcGalleryClose"));
    close->setToolTip(QObject::tr("Close"));
    close->setAutoRaise(true);
    close->setIcon(ZqIcon(ZqIcon::Glyph::close).toIcon(18, QColor::fromRgba(ZqColors::of(parent).text)));
    QObject::connect(close, &QToolButton::clicked, dialog, [guard] {
        if (guard)
            guard->close(std::nullopt);
    });
    dialog->setTrailing(close);
    auto* grid = new QWidget(dialog);
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setHorizontalSpacing(kGap);
    cells->setVerticalSpacing(kGap);
    cells->addWidget(card(QObject::tr("Blank table"), [guard] {
        if (guard)
            guard->close(QVariant(QStringLiteral("blank")));
    }, grid), 0, 0, Qt::AlignLeft | Qt::AlignTop);
    // The empty second column takes the spare width, which keeps the card at the left.
    cells->setColumnStretch(1, 1);
    dialog->setContent(grid);
    return dialog;
}

QCoro::Task<std::optional<QString>> PcTableGallery::run(QWidget* at)
{
    if (!at)
        co_return std::nullopt;
    auto showing = LiveDialog::run(at, make(at));
    const std::optional<QVariant> result = co_await showing;
    // No result means the dialog was closed without a pick, which the caller sees just like a null
    // `at`.
    if (!result)
        co_return std::nullopt;
    co_return result->toString();
}
