#pragma once

#include <QColor>
#include <QFrame>

class QTimer;
class QToolButton;

// One report in a list: an icon tile (or the selection mark in select mode), the title
// with an optional badge, up to two lines of message and a dimmed meta line, and a
// delete button outside select mode. Every text is shown as plain text: they come from
// the applications' users.
class ReportCard : public QFrame {
    Q_OBJECT
public:
    struct Look {
        QString icon;
        QColor colour;
        QString title;
        QString message;
        QString meta;
        QString badge;       // none when empty
        QColor badgeColour;
        bool selected = false;
        bool selectMode = false;
        bool deletable = true; // a delete button outside select mode
        bool tile = true;      // the icon tile outside select mode
        // The badge as a quiet label at the row's right end, not a tag after the title.
        bool badgeAtEnd = false;
    };
    explicit ReportCard(const Look& look, QWidget* parent = nullptr);
    QToolButton* deleteButton() const { return delete_; }

signals:
    void tapped();
    void longPressed();
    void deleteClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // A press that moves (a drag, a pull on the list) is neither a hold nor a tap.
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QTimer* hold_ = nullptr;
    bool held_ = false;
    QPoint pressedAt_;
    QToolButton* delete_ = nullptr;
};
