/*
 * Draws one report as a card and turns mouse input on it into signals. The constructor builds
 * everything from the given look and does not keep it, so a changed look needs a new card. A left
 * press starts the hold_ timer, and what becomes of it decides the outcome: if it runs out,
 * longPressed() is emitted; if the pointer wanders, it is stopped; if it is still running at the
 * release, the card emits tapped().
 */
#include "app/widgets/report_card.h"

#include "app/widgets/report_badge.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

namespace {

constexpr int kHoldMs = 500;

QLabel* cardText(const QString& text, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Set before the text, so that a report containing tags is shown as typed.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    ThemedStyle::set(label, style);
    return label;
}

QLabel* cardTile(const ReportCard::Look& look, QWidget* parent)
{
    auto* tile = new QLabel(parent);
    tile->setObjectName(QStringLiteral("reportTile"));
    tile->setAlignment(Qt::AlignCenter);
    tile->setFixedSize(36, 36);
    // In select mode the tile is a check mark in place of the icon. The radius of 18 on a 36-pixel
    // square makes the selected one a circle.
    if (look.selectMode) {
        tile->setText(look.selected ? QStringLiteral("✔") : QStringLiteral("○"));
        ThemedStyle::set(tile, look.selected ? QStringLiteral("background:palette(highlight);color:white;border-radius:18px;font-size:16px;")
                                          : QStringLiteral("color:palette(mid);font-size:22px;"));
        return tile;
    }
    QColor half = look.colour;
    // An opacity of 17.5 %, so that the icon in the full colour stands out from its fill.
    half.setAlphaF(0.5 * 0.35);
    tile->setText(look.icon);
    ThemedStyle::set(tile, QStringLiteral("background:%1;color:%2;border-radius:8px;font-size:16px;")
                            .arg(half.name(QColor::HexArgb), look.colour.name()));
    return tile;
}

} // namespace

ReportCard::ReportCard(const Look& look, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("reportCard"));
    setProperty("selected", look.selected);
    // The #reportCard selector keeps the border off the labels inside.
    ThemedStyle::set(this, look.selected ? QStringLiteral("#reportCard{border:2px solid palette(highlight);border-radius:10px;background:#e3edfb;}")
                                : QStringLiteral("#reportCard{border:1px solid #d0d0d0;border-radius:10px;background:palette(base);}"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 8, 8);
    // Select mode shows the tile even for a look without one, because it carries the check mark.
    if (look.tile || look.selectMode)
        row->addWidget(cardTile(look, this), 0, Qt::AlignTop);

    auto* middle = new QVBoxLayout();
    middle->setSpacing(2);
    auto* titleRow = new QHBoxLayout();
    QLabel* title = cardText(look.title, QStringLiteral("font-weight:700;"), this);
    title->setObjectName(QStringLiteral("reportTitle"));
    titleRow->addWidget(title);
    if (!look.badge.isEmpty() && !look.badgeAtEnd)
        titleRow->addWidget(new ReportBadge(look.badge, look.badgeColour, this));
    // What is added after the stretch sits at the right edge; a badge added before it stays beside
    // the title.
    titleRow->addStretch();
    if (!look.badge.isEmpty() && look.badgeAtEnd)
        titleRow->addWidget(new ReportBadge(look.badge, look.badgeColour, this, ReportBadge::Weight::Quiet));
    middle->addLayout(titleRow);
    QLabel* message = cardText(look.message, QStringLiteral("font-size:12px;"), this);
    message->setObjectName(QStringLiteral("reportMessage"));
    message->setWordWrap(true);
    // Room for two lines and 2 pixels more, for example 32 with a line spacing of 15; longer
    // messages are cut off.
    message->setMaximumHeight(message->fontMetrics().lineSpacing() * 2 + 2);
    middle->addWidget(message);
    QLabel* meta = cardText(look.meta, QStringLiteral("font-size:11px;color:#777;"), this);
    meta->setObjectName(QStringLiteral("reportMeta"));
    middle->addWidget(meta);
    row->addLayout(middle, 1);

    // The button handles its own clicks, so pressing it does not also tap the card.
    if (!look.selectMode && look.deletable) {
        delete_ = new QToolButton(this);
        delete_->setText(QStringLiteral("🗑"));
        delete_->setToolTip(QStringLiteral("Delete"));
        delete_->setAutoRaise(true);
        ThemedStyle::set(delete_, QStringLiteral("color:#d32f2f;"));
        row->addWidget(delete_, 0, Qt::AlignVCenter);
        connect(delete_, &QToolButton::clicked, this, &ReportCard::deleteClicked);
    }
    hold_ = new QTimer(this);
    hold_->setSingleShot(true);
    hold_->setInterval(kHoldMs);
    connect(hold_, &QTimer::timeout, this, [this] {
        // Marks the press as used up, so the release that follows is no tap.
        held_ = true;
        emit longPressed();
    });
}

void ReportCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The desktop's way to say "hold": the context button.
        emit longPressed();
        return;
    }
    held_ = false;
    pressedAt_ = event->globalPosition().toPoint();
    hold_->start();
}

void ReportCard::mouseMoveEvent(QMouseEvent* event)
{
    // Movement counts as across plus down, so 6 and 5 pixels make 11. Once the timer is stopped,
    // this press gives neither a long press nor a tap.
    if (hold_->isActive() && (event->globalPosition().toPoint() - pressedAt_).manhattanLength() >= QApplication::startDragDistance())
        hold_->stop();
    // The list behind the card sees the move too.
    event->ignore();
}

void ReportCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Read before stop(), after which the timer would look inactive in every case. An inactive
    // timer here means that it ran out or that the pointer moved too far.
    const bool wasHold = held_ || !hold_->isActive();
    hold_->stop();
    if (!wasHold)
        emit tapped();
}
