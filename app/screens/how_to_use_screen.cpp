#include "app/screens/how_to_use_screen.h"

#include <QVBoxLayout>

#include "app/widgets/browse_state_views.h"

HowToUseScreen::HowToUseScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HowToUseScreen"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(BrowseStateViews::topBar(this, QStringLiteral("Training Video / ट्रेनिंग वीडियो")));
    l->addWidget(BrowseStateViews::empty(BrowseIcons::Line::play, tr("Training videos open here."), 56), 1);
}
