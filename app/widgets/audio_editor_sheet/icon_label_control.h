#pragma once
// A tappable icon followed by a label, both in one colour, with an optional rounded
// border: the shared body of the editor's chips and menu entries.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

#include "app/widgets/audio_editor_sheet/audio_editor_icons.h"

class IconLabelControl : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int iconSize = 16;
        int fontPx = 13;
        QFont::Weight weight = QFont::Medium;
        int spacing = 5;
        int padX = 12;
        int padY = 9;
        QColor border; // none when invalid
        double radius = 8;
        bool centred = true;
    };

    IconLabelControl(AudioEditorIcons::Kind icon, QString label, QColor color, Look look, std::function<void()> onTap,
                     QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QString label() const { return label_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QFont labelFont() const;

    AudioEditorIcons::Kind icon_;
    QString label_;
    QColor color_;
    Look look_;
    std::function<void()> onTap_;
};
