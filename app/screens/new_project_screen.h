#pragma once

#include <QSize>
#include <QWidget>

#include <vector>

struct ProjectTypeConfig;

// How a project size row is shown: label, ratio and crop icon by its key; a key
// without an entry shows the key, "<w>x<h>" and the free-crop icon.
struct ProjectSizeLook {
    enum class Icon { square, landscape, portrait, din, free };
    QString label;
    QString ratio;
    Icon icon = Icon::free;

    static ProjectSizeLook of(const ProjectTypeConfig& row);
    // The frame of the row's proportions inside the 90 x 90 square: longer side 80.
    static QSizeF frameSize(int width, int height);
};

// The grid of size cards: 4 columns from 900 px, 3 from 600, else 2; 12 px apart; each
// card 0.85 times as wide as it is high.
class SizeCardGrid : public QWidget {
    Q_OBJECT
public:
    explicit SizeCardGrid(QWidget* parent = nullptr);
    void addCard(QWidget* card);
    int columns() const { return columnsFor(width()); }
    static int columnsFor(int width);
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize cardSize(int width) const;
    std::vector<QWidget*> cards_;
};

// The first step of a new news video: the user picks one of the four project sizes and
// the template picker for that size opens (not in pick mode).
class NewProjectScreen : public QWidget {
    Q_OBJECT
public:
    explicit NewProjectScreen(QWidget* parent = nullptr);
    SizeCardGrid* grid() const { return grid_; }

private:
    QWidget* sizeCard(const ProjectTypeConfig& row);
    void openPicker(const ProjectTypeConfig& row);

    SizeCardGrid* grid_ = nullptr;
};
