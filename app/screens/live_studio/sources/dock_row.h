#pragma once
// One 34 px row of the sources dock's lists: a 22 px slot that holds a drag handle for a
// row that can move, the kind's icon, the label on one line (bold when selected) and a
// delete button; a selected row is tinted with the accent, fading in over 200 ms.

#include <QString>
#include <QWidget>

#include <functional>

class LiveSource;
class QLabel;
class QPropertyAnimation;
class QToolButton;

class DockRow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double tint READ tint WRITE setTint)
public:
    static constexpr int kHeight = 34;
    static constexpr int kHandleW = 22;

    // `icon` is one of the dock's icon keys; an empty delete tooltip shows no delete button.
    DockRow(const QString& icon, const QString& label, bool selected, bool handle, const QString& deleteTip,
            QWidget* parent = nullptr);

    QString label() const;
    bool isSelected() const { return selected_; }
    bool hasHandle() const { return handle_ != nullptr; }
    QToolButton* deleteButton() const { return delete_; }
    QWidget* handle() const { return handle_; }

    // A tap on the row (with the keys held), a press on the handle, the delete button.
    std::function<void(Qt::KeyboardModifiers)> onPick;
    std::function<void()> onDragStart;
    std::function<void()> onDelete;

    double tint() const { return tint_; }
    void setTint(double tint);

    // The icon key of a box's source; "square" for an empty box.
    static QString sourceIcon(const LiveSource* source);
    // Draws a dock icon key centred in `box`.
    static void paintIcon(QPainter& p, const QString& icon, const QRectF& box, double size, const QColor& ink);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString icon_;
    bool selected_ = false;
    double tint_ = 0;
    QLabel* label_ = nullptr;
    QWidget* handle_ = nullptr;
    QToolButton* delete_ = nullptr;
};
