#pragma once
// The editing surface of the selected template input: nothing without a valid
// selection, the text panel for a text input, and for any other input a header (kind,
// name, close) above the media panel's place. The inputs are edited in place; every
// change goes to `onChanged` with the input's index, closing to `onSelect` with none.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class TemplateInput;

class ExpandableInputList : public QWidget {
    Q_OBJECT
public:
    ExpandableInputList(std::vector<TemplateInput>& inputs, std::function<void(int)> onChanged,
                        std::optional<int> selected, std::function<void(std::optional<int>)> onSelect,
                        const QString& projectId, QWidget* parent = nullptr);
};
