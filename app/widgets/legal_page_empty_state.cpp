/*
 * Builds a centred placeholder for a page without content, with an icon, two texts and a button
 * that runs the caller's retry callback. It loads nothing itself, so what a retry does, including
 * replacing this widget, is up to that callback.
 */
#include "app/widgets/legal_page_empty_state.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/widgets/painted_icons.h"

LegalPageEmptyState::LegalPageEmptyState(std::function<void()> retry, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("legalPageEmptyState"));
    // Icon colours are read once here and painted into pixmaps, so a later theme change does not
    // recolour them.
    const ThemeColors& colours = AppTheme::current().colors;
    auto* icon = new QLabel(this);
    icon->setPixmap(PaintedIcons::document(64, colours.onSurfaceVariant));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("Content not available yet"), this);
    QFont tf = title->font();
    tf.setPixelSize(17);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    auto* line = new QLabel(QStringLiteral("The administrator has not published this page yet.\nPlease check back later."), this);
    line->setProperty("role", QStringLiteral("secondary"));
    line->setAlignment(Qt::AlignCenter);
    retry_ = new QPushButton(QIcon(PaintedIcons::refresh(18, colours.primary)), QStringLiteral("Retry"), this);
    retry_->setObjectName(QStringLiteral("legalPageRetry"));
    retry_->setProperty("variant", QStringLiteral("outlined"));
    retry_->setMinimumHeight(40);
    retry_->setCursor(Qt::PointingHandCursor);
    // The callback moves into the connection and lives as long as it does. An empty one is
    // allowed: the button then does nothing.
    connect(retry_, &QPushButton::clicked, this, [retry = std::move(retry)] {
        if (retry)
            retry();
    });

    auto* v = new QVBoxLayout(this);
    // Equal stretches here and at the end keep the group vertically centred at any height.
    v->addStretch(1);
    v->addWidget(icon);
    v->addSpacing(12);
    v->addWidget(title);
    v->addWidget(line);
    v->addSpacing(16);
    v->addWidget(retry_, 0, Qt::AlignCenter);
    v->addStretch(1);
}
