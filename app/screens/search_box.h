#pragma once

#include <QMargins>
#include <QString>
#include <QWidget>

// The tappable search field of the browsing screens: a 44-high panel with a search icon
// and the hint; a tap opens the search screen with an empty query.
class SearchBox : public QWidget {
    Q_OBJECT
public:
    SearchBox(QString hint, QMargins margin, QWidget* parent = nullptr);
    // Pushes the search screen above the page that holds `from`.
    static void open(QWidget* from);
    QSize sizeHint() const override { return {1400, height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString hint_;
    QMargins margin_;
};
