/*
 * Stacks an optional top bar over a padded body that centres a title and one sentence. Both
 * strings are also kept in members for the getters, and nothing changes after construction.
 */
#include "app/screens/page_slot_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/widgets/account_chrome.h"
#include "app/widgets/themed_style.h"

PageSlotScreen::PageSlotScreen(const QString& title, const QString& objectName, const QString& purpose,
                               bool withTitleBar, QWidget* parent)
    : QWidget(parent), title_(title), purpose_(purpose)
{
    setObjectName(objectName);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (withTitleBar)
        column->addWidget(AccountChrome::pageTopBar(title, objectName + QStringLiteral("TopBar"), this));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(32, 48, 32, 32);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(objectName + QStringLiteral("Heading"));
    heading->setAlignment(Qt::AlignCenter);
    ThemedStyle::set(heading, QStringLiteral("font-size: 18px; font-weight: 600;"));
    auto* text = new QLabel(purpose, this);
    text->setObjectName(objectName + QStringLiteral("Purpose"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    // Without this QLabel would guess the format, and a purpose that contains tags would be
    // rendered as rich text instead of being shown as typed.
    text->setTextFormat(Qt::PlainText);
    body->addWidget(heading);
    body->addSpacing(8);
    body->addWidget(text);
    body->addStretch(1);
    // The stretch factor gives the body all the height left under the top bar.
    column->addLayout(body, 1);
}
