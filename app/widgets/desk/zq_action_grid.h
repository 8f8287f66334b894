#pragma once

#include <QList>
#include <QWidget>

// Its children in rows of `columns` equal cells, 4 px apart both ways; the last row's
// missing cells stay empty. Only as tall as its rows.
class ZqActionGrid : public QWidget {
    Q_OBJECT
public:
    explicit ZqActionGrid(int columns, QWidget* parent = nullptr);

    void addChild(QWidget* child);
    int columns() const { return columns_; }
    int rows() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowHeight(int row) const;
    void place();

    int columns_;
    QList<QWidget*> children_;
};
