#pragma once
// A wrapping row of choice pills; the selected one is white with black text. A tap
// reports the pill's id.

#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class EffChoiceRow : public QWidget {
    Q_OBJECT
public:
    using Options = std::vector<std::pair<QString, QString>>; // id, label
    EffChoiceRow(const Options& options, const QString& selected, QWidget* parent = nullptr);
    std::function<void(const QString& id)> onSelect;
};
