#pragma once
// One scene in the Scenes dock and the portrait scene grid: its thumbnail (or the icon of
// its first source's kind), its name cut short, "ON AIR" while it is on air, and the
// "Sources" button that opens and closes its sources view.

#include <QFrame>
#include <QString>

class SceneTile : public QFrame {
    Q_OBJECT
public:
    struct Look {
        QString id;
        QString name;
        QString thumbPath;
        int iconGlyph = 0;     // ZqIcon::Glyph of the first source, when no thumbnail
        bool onAir = false;
        bool selected = false;   // the Preview scene in studio mode, the program otherwise
        bool sourcesOpen = false;
    };
    static constexpr int kWidth = 148;
    static constexpr int kThumbH = 72;

    explicit SceneTile(Look look, QWidget* parent = nullptr);
    const Look& look() const { return look_; }

signals:
    void tapped();
    void sourcesToggled();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Look look_;
};
