#pragma once
// The editing surface of the selected template input: nothing without a valid
// selection, else the edit container of that input (ActiveEditContainer). The inputs are
// edited in place; every change goes to `onChanged` with the input's index, closing to
// `onSelect` with none, and the media panel's jumps into a clip to `onSeek`.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class ActiveEditContainer;
class TemplateInput;

class ExpandableInputList : public QWidget {
    Q_OBJECT
public:
    // `pathInUse` answers whether the project still names a media file (the media panel
    // deletes an app copy only when nothing does).
    ExpandableInputList(std::vector<TemplateInput>& inputs, std::function<void(int)> onChanged,
                        std::optional<int> selected, std::function<void(std::optional<int>)> onSelect,
                        const QString& projectId, std::function<void(double sec)> onSeek = {},
                        std::function<bool(const QString& path)> pathInUse = {}, QWidget* parent = nullptr);

    // The container shown, or null.
    ActiveEditContainer* container() const { return container_; }

private:
    ActiveEditContainer* container_ = nullptr;
};
