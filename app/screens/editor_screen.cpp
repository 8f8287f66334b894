/*
 * Keeps its own copy of the project on the heap and shows its name centred at the top level of the
 * layout.
 */
#include "app/screens/editor_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/models/project_model.h"

EditorScreen::EditorScreen(ProjectModel project, bool liveFrame, QWidget* parent)
    : QWidget(parent), project_(std::make_unique<ProjectModel>(std::move(project))), liveFrame_(liveFrame)
{
    setObjectName(QStringLiteral("EditorScreen"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(project_->name, this);
    title->setObjectName(QStringLiteral("editorTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont f = title->font();
    f.setPixelSize(22);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    layout->addWidget(title);
}

// Defined here because unique_ptr needs the complete ProjectModel to delete it, and the header
// only declares that class.
EditorScreen::~EditorScreen() = default;
