#pragma once
// One row of the box source menu: 38 px with a 16 px icon, the text (bold while it names
// the box's present source, one line with an ellipsis), a muted note and the accent
// check mark of the present source; a disabled row stays in the list in the muted
// colour and does nothing. A title row is 28 px and a divider 1 px.

#include <QString>
#include <QWidget>

#include <functional>

class SourceMenuRow : public QWidget {
    Q_OBJECT
public:
    enum class Kind { title, divider, item };
    static constexpr int kItemH = 38;
    static constexpr int kTitleH = 28;

    SourceMenuRow(Kind kind, const QString& text, const QString& note, const QString& icon, bool marked, bool enabled,
                  QWidget* parent = nullptr);

    QString text() const { return text_; }
    QString note() const { return note_; }
    bool marked() const { return marked_; }
    bool isEnabledEntry() const { return enabled_; }

    // A click on an enabled item.
    std::function<void()> onChoose;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Kind kind_;
    QString text_;
    QString note_;
    QString icon_;
    bool marked_ = false;
    bool enabled_ = true;
    bool hover_ = false;
};
