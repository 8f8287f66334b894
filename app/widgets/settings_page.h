#pragma once

#include <QIcon>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QLabel;
class QPixmap;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
struct ThemeColors;

// The room of a settings card: its inner padding and its margin above and below.
struct CardRoom {
    int padding = 16;
    int marginY = 0;
};

// The frame of a settings page: a title bar with the back arrow, a centred progress
// indicator while loading, then a scrolling column of cards at most `maxWidth` wide.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    SettingsPage(const QString& title, const QString& objectName, int maxWidth, QWidget* parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const;
    QVBoxLayout* column() const { return column_; }
    QLabel* titleLabel() const { return title_; }
    // The scrolling list of cards (for a page that refreshes when it is pulled down).
    QScrollArea* scrollArea() const { return scroll_; }
    // Removes every card from the column.
    void clearColumn();
    // Leaves the navigator the page stands in.
    void leave();

    // The settings and profile pages' cards, and the denser ones of the hardware page.
    static constexpr CardRoom kRoomyCard{20, 8};
    static constexpr CardRoom kDenseCard{13, 4};
    // A card: bold title, small grey subtitle (none when empty), then `content`.
    // `trailing` sits at the right of the title.
    static QWidget* card(const QString& title, const QString& subtitle, QWidget* content,
                         QWidget* trailing = nullptr, CardRoom room = {});
    // A small grey text line.
    static QLabel* smallText(const QString& text, QWidget* parent = nullptr);
    // The centred "nothing here yet" block: a large grey picture, a bold line and an
    // optional hint; `titleName` names the bold line for tests.
    static QWidget* emptyState(const QPixmap& picture, const QString& title, const QString& hint = {},
                               const QString& titleName = {});

private:
    QStackedLayout* states_;
    QLabel* title_;
    QScrollArea* scroll_;
    QVBoxLayout* column_;
    int keptPlace_ = -1; // the scroll place a redraw puts back, -1 when none is waiting
};

// A row of exclusive segments; emits the chosen value when the user picks one.
class SegmentedChoice : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString value;
        QString label;
        QIcon icon = {};
    };
    // `colours`: the scheme it is drawn in (a page in a look of its own); none: the theme's.
    SegmentedChoice(const std::vector<Segment>& segments, const QString& objectName, QWidget* parent = nullptr,
                    const ThemeColors* colours = nullptr);

    void setValue(const QString& value); // no segment checked for an unknown value
    QString value() const;

signals:
    void chosen(const QString& value);

private:
    QButtonGroup* group_;
    std::vector<Segment> segments_;
};
