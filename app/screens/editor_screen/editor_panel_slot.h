#pragma once
// The frame an editor panel is shown in: a title, a close button and the values the
// page hands the panel, until the panel itself takes the frame's place.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class EditorPanelSlot : public QWidget {
    Q_OBJECT
public:
    // `values` are the lines the page hands the panel ("Step: 2", ...); `onClose` runs
    // from the close button (no button when empty).
    EditorPanelSlot(const QString& objectName, const QString& title, const QStringList& values,
                    std::function<void()> onClose, QWidget* parent = nullptr);
};
