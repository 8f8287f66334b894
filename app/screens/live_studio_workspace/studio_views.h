#pragma once
// The saved camera views of a studio: the strip of thumbnail tiles under the viewport,
// the Camera tab's panel, and going to, saving, re-taking and deleting a view.

#include "app/config/zq_colors.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class LiveStudioWorkspace;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

class StudioViews {
public:
    static constexpr int kThumbDelayMs = 180;
    static constexpr int kThumbSide = 200;

    explicit StudioViews(LiveStudioWorkspace& ws);
    ~StudioViews();

    // Builds the strip into the workspace's views slot and the Camera tab's panel.
    void install();

    void goView(const QString& id);
    QCoro::Task<void> saveView();
    QCoro::Task<void> grabThumb(QString id);
    void deleteView(const QString& id);

    // The "More" group of a panel: the rows in a bordered box in Advanced mode, else nothing.
    static void more(LiveStudioWorkspace& ws, QVBoxLayout* rows, const std::vector<QWidget*>& content);
    // "<n> · <name>" for the first nine views, the name alone after them.
    static QString tileCaption(int index, const QString& name);
    static QString rowLabel(int index, const QString& name);

    QWidget* strip() const { return strip_; }

private:
    void cameraProps(QVBoxLayout* rows);
    void rebuildStrip();
    QString stripShape() const;

    LiveStudioWorkspace& ws_;
    QWidget* strip_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QHBoxLayout* tiles_ = nullptr;
    QString stripShape_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
