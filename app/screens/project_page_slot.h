#pragma once
// A full page opened on one project whose own content is built elsewhere: a back button,
// the page title and the facts it was opened with.

#include <QString>
#include <QWidget>

#include <memory>

class ProjectModel;
class QVBoxLayout;

class ProjectPageSlot : public QWidget {
    Q_OBJECT
public:
    ProjectPageSlot(const QString& objectName, const QString& title, const ProjectModel& project,
                    QWidget* parent = nullptr);
    ~ProjectPageSlot() override;

    const ProjectModel& project() const { return *project_; }

    // The bar with the back arrow that takes `page` out of its navigator, added to
    // `layout`; the button is named `<objectName>Back`.
    static void addBackBar(QWidget* page, QVBoxLayout* layout, const QString& objectName);

private:
    std::unique_ptr<ProjectModel> project_;
};
