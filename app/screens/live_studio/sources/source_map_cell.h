#pragma once
// One cell on the sources view's scene map: a box (its source's icon above its short
// label, dimmed while empty, faded while the scene is on air) or a text box (a text icon
// and its first line, tinted in the accent, more strongly while it is being edited). The
// label shrinks to fit the cell.

#include <QString>
#include <QWidget>

#include <functional>

class SourceMapCell : public QWidget {
    Q_OBJECT
public:
    enum class Kind { box, text };

    SourceMapCell(Kind kind, const QString& icon, const QString& label, bool dim, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    QString label() const { return label_; }
    void setEditing(bool editing);
    void setFaded(bool faded);

    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Kind kind_;
    QString icon_;
    QString label_;
    bool dim_ = false;
    bool editing_ = false;
    bool faded_ = false;
};
