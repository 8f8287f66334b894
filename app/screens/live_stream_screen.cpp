/*
 * Shows a page with a back button above a panel slot labelled with the project's id.
 */
#include "app/screens/live_stream_screen.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/editor_screen/editor_panel_slot.h"
#include "app/screens/navigator.h"

LiveStreamScreen::LiveStreamScreen(QString projectId, QWidget* parent) : QWidget(parent), projectId_(std::move(projectId))
{
    setObjectName(QStringLiteral("liveStreamScreen"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* back = new QToolButton(this);
    back->setObjectName(QStringLiteral("liveStreamBack"));
    back->setText(QStringLiteral("←"));
    back->setToolTip(tr("Back"));
    back->setAutoRaise(true);
    // The navigator is looked up at the click, when the page is already in place; without one the
    // click does nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->remove(this);
    });
    bar->addWidget(back);
    bar->addStretch(1);
    layout->addLayout(bar);
    // Reads the member, because the constructor's parameter has already been moved from.
    layout->addWidget(new EditorPanelSlot(QStringLiteral("liveStreamSlot"), tr("Live studio"),
                                          {QStringLiteral("Project: ") + projectId_}, {}, this),
                      1);
}
