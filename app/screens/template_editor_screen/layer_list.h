#pragma once

#include <QWidget>

#include <functional>

struct TemplateEditorState;

// The layer list at the foot of the editor panel: one row per box, top layer first,
// with the kind's icon, the name, an eye that shows or hides the box and the layer
// number. A row tap selects its box.
class LayerList : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString& id)> select;
        std::function<void(const QString& id)> toggleVisible;
    };
    LayerList(const TemplateEditorState& state, Actions actions, QWidget* parent = nullptr);
    // Box ids in the order of the rows.
    const QStringList& rowIds() const { return rowIds_; }

private:
    QStringList rowIds_;
};
