#pragma once
// One tab of the sources dock's rail, 38 px high: its icon and label; the current tab
// has a 3 px accent bar on its left edge, an accent tint and a bold label.

#include <QAbstractButton>
#include <QString>

class DockRailTab : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 38;

    DockRailTab(const QString& key, const QString& label, bool current, QWidget* parent = nullptr);

    QString key() const { return key_; }
    bool current() const { return current_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString key_;
    bool current_ = false;
};
