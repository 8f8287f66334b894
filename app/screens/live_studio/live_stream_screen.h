#pragma once
// The live studio opened on one live project. Until the studio shell itself lands here,
// the page shows the project it was opened on and closes with its back button.

#include <QString>
#include <QWidget>

class LiveStreamScreen : public QWidget {
    Q_OBJECT
public:
    explicit LiveStreamScreen(QString projectId, QWidget* parent = nullptr);
    QString projectId() const { return projectId_; }

private:
    QString projectId_;
};
