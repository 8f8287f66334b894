#pragma once
// An outlined chip with an icon and a label ("Split", "Delete part").

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

#include "app/widgets/audio_editor_sheet/audio_editor_icons.h"

class ActionChip : public QWidget {
    Q_OBJECT
public:
    ActionChip(AudioEditorIcons::Kind icon, QString label, QColor color, QColor borderColor, std::function<void()> onTap,
               QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QString label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AudioEditorIcons::Kind icon_;
    QString label_;
    QColor color_;
    QColor borderColor_;
    std::function<void()> onTap_;
};
