#pragma once
// One entry of the Split / Delete menu over the waveform: an icon and a short label.

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

#include "app/widgets/audio_editor_sheet/audio_editor_icons.h"

class ContextBtn : public QWidget {
    Q_OBJECT
public:
    ContextBtn(AudioEditorIcons::Kind icon, QString label, QColor color, std::function<void()> onTap,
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
    std::function<void()> onTap_;
};
