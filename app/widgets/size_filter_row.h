#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class SizeClassifier;

// The chips of the size classes with their counts; the selected one is filled with the
// primary colour (animated over 200 ms). A tap on another chip selects its class and
// calls `onSelect`; the selected chip does nothing. 46 high, chips 8 apart, draggable.
class SizeFilterRow : public QWidget {
    Q_OBJECT
public:
    SizeFilterRow(const SizeClassifier& sizes, std::function<void(const QString&)> onSelect, bool dragWrapper = true,
                  QWidget* parent = nullptr);
    static constexpr int kHeight = 46;
    // The row, or an 8-pixel gap when the classifier shows no row.
    static QWidget* build(const SizeClassifier& sizes, std::function<void(const QString&)> onSelect,
                          bool dragWrapper = true);
    std::vector<QString> labels() const;
};
