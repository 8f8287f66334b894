#include "app/widgets/expandable_input_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/models/template_input.h"
#include "app/screens/editor_screen/editor_globals.h"
#include "app/widgets/text_edit_panel.h"

ExpandableInputList::ExpandableInputList(std::vector<TemplateInput>& inputs, std::function<void(int)> onChanged,
                                         std::optional<int> selected, std::function<void(std::optional<int>)> onSelect,
                                         const QString& projectId, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("expandableInputList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (!selected || *selected < 0 || *selected >= int(inputs.size())) {
        setFixedSize(0, 0);
        return;
    }
    const int index = *selected;
    TemplateInput& input = inputs[size_t(index)];
    auto changed = [onChanged, index] {
        if (onChanged)
            onChanged(index);
    };
    auto close = [onSelect] {
        if (onSelect)
            onSelect(std::nullopt);
    };
    if (input.type == InputType::textInput) {
        TextEditPanelOptions options;
        options.onClose = close;
        options.liveFrameEditing = EditorGlobals::liveFrameMode();
        auto* panel = new TextEditPanel(input, changed, std::move(options), this);
        panel->setProperty("panelId", QStringLiteral("text_%1").arg(index));
        column->addWidget(panel, 1);
        return;
    }
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 12, 8);
    auto* name = new QLabel((input.type == InputType::sticker ? QStringLiteral("☺  ") : QStringLiteral("🎥  ")) + input.displayName, this);
    QFont f = name->font();
    f.setPointSize(13);
    f.setWeight(QFont::DemiBold);
    name->setFont(f);
    header->addWidget(name, 1);
    auto* closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("inputEditClose"));
    closeButton->setText(QStringLiteral("✕"));
    closeButton->setAutoRaise(true);
    connect(closeButton, &QToolButton::clicked, this, close);
    header->addWidget(closeButton);
    column->addLayout(header);
    const bool media = input.type == InputType::video || input.type == InputType::sticker;
    // The media panel takes this place once it exists.
    auto* body = new QLabel(media ? QStringLiteral("%1 file(s) · project %2").arg(input.videoFiles.size()).arg(projectId)
                                  : QStringLiteral("Unknown input type"),
                            this);
    body->setObjectName(QStringLiteral("mediaPanelSlot"));
    body->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    body->setContentsMargins(12, 0, 12, 0);
    body->setStyleSheet(QStringLiteral("color: palette(mid);"));
    column->addWidget(body, 1);
}
