#include "app/screens/live_studio/live_stream_screen.h"

#include <QVBoxLayout>

#include "app/screens/editor_screen/editor_panel_slot.h"
#include "app/screens/project_page_slot.h"

LiveStreamScreen::LiveStreamScreen(QString projectId, QWidget* parent) : QWidget(parent), projectId_(std::move(projectId))
{
    setObjectName(QStringLiteral("liveStreamScreen"));
    auto* layout = new QVBoxLayout(this);
    ProjectPageSlot::addBackBar(this, layout, QStringLiteral("liveStream"));
    layout->addWidget(new EditorPanelSlot(QStringLiteral("liveStreamSlot"), tr("Live studio"),
                                          {QStringLiteral("Project: ") + projectId_}, {}, this),
                      1);
}
