#pragma once
// "Text Settings": the three times of a text box (in time, animation time, stay time;
// each a chip that opens a whole-number dialog) and the animation tiles, None first,
// then the presets with their looping previews. The times are written into the box by
// the sheet itself; a chosen tile goes back through `onSelect`.

#include <QDialog>
#include <QList>

#include <functional>
#include <optional>

class NumberPromptDialog;
class QGridLayout;
class QMovie;
class QScrollArea;
class QToolButton;
class TemplateInput;
struct AnimationConfig;

class TextAnimationSheet : public QDialog {
    Q_OBJECT
public:
    enum Time { InTime = 0, AnimationTime = 1, StayTime = 2 };

    TextAnimationSheet(TemplateInput& input, QString currentId, std::function<void(const AnimationConfig&)> onSelect,
                       std::function<void()> onChange, QWidget* parent = nullptr);

    // Columns for a width: width / 150 kept within 3..8.
    static int columnsFor(int width);
    int columns() const { return columns_; }
    int tileCount() const { return int(tiles_.size()); }
    QWidget* tile(int index) const { return tiles_.value(index); }
    bool isMarked(int index) const;
    // The preview of a tile (null for None and for a preview that did not load).
    QMovie* movie(int index) const { return movies_.value(index); }
    QToolButton* timeChip(Time which) const { return chips_[which]; }
    QScrollArea* scrollArea() const { return scroll_; }

    // The time dialog of a chip, shown; its OK stores the value.
    NumberPromptDialog* openTimeDialog(Time which);
    void chooseTile(int index);
    // A whole number of 0 or more; nothing else.
    static std::optional<int> readMilliseconds(const QString& text);

signals:
    void tileChosen();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int timeValue(Time which) const;
    void setTimeValue(Time which, int ms);
    void refreshChips();
    void layoutTiles();
    void updateMovies();

    TemplateInput& input_;
    QString currentId_;
    std::function<void(const AnimationConfig&)> onSelect_;
    std::function<void()> onChange_;
    QToolButton* chips_[3] = {};
    QScrollArea* scroll_;
    QWidget* grid_;
    QGridLayout* gridLayout_;
    QList<QWidget*> tiles_;
    QList<QMovie*> movies_;
    int columns_ = 0;
};
