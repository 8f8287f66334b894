/*
 * Builds its content once, in the constructor: without a valid selection the widget shrinks to
 * nothing and container() stays null, otherwise one edit container is wired to the caller's
 * callbacks. Nothing here switches the input later, so another selection takes a new widget.
 */
#include "app/widgets/expandable_input_list.h"

#include <QVBoxLayout>

#include "app/models/template_input.h"
#include "app/services/editor_globals.h"
#include "app/services/live/live_frame_session.h"
#include "app/widgets/active_edit_container.h"

ExpandableInputList::ExpandableInputList(std::vector<TemplateInput>& inputs, std::function<void(int)> onChanged,
                                         std::optional<int> selected, std::function<void(std::optional<int>)> onSelect,
                                         const QString& projectId, std::function<void(double)> onSeek,
                                         std::function<bool(const QString&)> pathInUse, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("expandableInputList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The tests run left to right, so `*selected` is read only when it holds a value. With 3
    // inputs, 0 to 2 pass and 3 stops here.
    if (!selected || *selected < 0 || *selected >= int(inputs.size())) {
        setFixedSize(0, 0);
        return;
    }
    const int index = *selected;
    const std::optional<std::uint32_t> locked =
        EditorGlobals::liveFrameMode() ? LiveFrameSession::fillColourFromInputs(inputs) : std::nullopt;
    ActiveEditContainer::Callbacks callbacks;
    // Captured by copy, since the container calls back after the constructor's parameters are
    // gone.
    callbacks.onChanged = [onChanged, index] {
        if (onChanged)
            onChanged(index);
    };
    callbacks.onClose = [onSelect] {
        if (onSelect)
            onSelect(std::nullopt);
    };
    callbacks.onSeek = std::move(onSeek);
    callbacks.pathInUse = std::move(pathInUse);
    container_ = new ActiveEditContainer(index, inputs[size_t(index)], std::move(callbacks), projectId, locked, this);
    column->addWidget(container_, 1);
}
