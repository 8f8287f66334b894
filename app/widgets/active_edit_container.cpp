/*
 * Builds the editor for one template input and carries its media panel over from one build to the
 * next. The constructor derives an identity from the input's type and index, then lays out either
 * a text panel alone or a header with a media panel or a placeholder under it. Media panels come
 * from takeOrMakePanel(), which compares the request with a record shared by every container in
 * the process. For a panel to be carried over, the new container must be built while the old one
 * still exists, since a panel is deleted with its parent.
 */
#include "app/widgets/active_edit_container.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/models/template_input.h"
#include "app/services/editor_globals.h"
#include "app/widgets/audio_toggle_button.h"
#include "app/widgets/text_edit_panel.h"
#include "app/widgets/video_edit_panel/video_edit_panel.h"

namespace {

// The pointer clears itself when the panel is deleted. The input is kept only as an address to
// compare and is not read through.
struct KeptMediaPanel {
    QPointer<VideoEditPanel> panel;
    QString identity;
    const TemplateInput* input = nullptr;
};

KeptMediaPanel& keptMediaPanel()
{
    static KeptMediaPanel kept;
    return kept;
}

} // namespace

VideoEditPanel* ActiveEditContainer::mediaPanel() const { return media_; }

VideoEditPanel* ActiveEditContainer::keptPanel() { return keptMediaPanel().panel; }

ActiveEditContainer::ActiveEditContainer(int index, TemplateInput& input, Callbacks callbacks, const QString& projectId,
                                         std::optional<std::uint32_t> lockedFill, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("activeEditContainer"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // A text box returns before the media code, so it leaves the kept panel record as it was and
    // mediaPanel() stays null.
    if (input.type == InputType::textInput) {
        identity_ = QStringLiteral("text_%1").arg(index);
        TextEditPanelOptions options;
        options.onClose = callbacks.onClose;
        options.liveFrameEditing = EditorGlobals::liveFrameMode();
        auto* panel = new TextEditPanel(input, callbacks.onChanged, std::move(options), this);
        panel->setProperty("panelId", identity_);
        column->addWidget(panel, 1);
        return;
    }
    // At index 2 a video box becomes "video_2" and a sticker "sticker_2". Another type leaves the
    // identity empty, which selects the placeholder below.
    if (input.type == InputType::video)
        identity_ = QStringLiteral("video_%1").arg(index);
    else if (input.type == InputType::sticker)
        identity_ = QStringLiteral("sticker_%1").arg(index);
    column->addWidget(buildHeader(input, callbacks));
    if (identity_.isEmpty()) {
        auto* unknown = new QLabel(QStringLiteral("Unknown input type"), this);
        unknown->setObjectName(QStringLiteral("unknownInputType"));
        unknown->setAlignment(Qt::AlignCenter);
        unknown->setStyleSheet(QStringLiteral("color: grey;"));
        column->addWidget(unknown, 1);
        return;
    }
    media_ = takeOrMakePanel(input, callbacks, projectId, lockedFill);
    // Moves a kept panel out of the container that held it, so deleting that container no longer
    // deletes the panel.
    media_->setParent(this);
    media_->setProperty("panelId", identity_);
    column->addWidget(media_, 1);
    // Changing a widget's parent hides it, so a panel taken over has to be shown again.
    media_->show();
}

QWidget* ActiveEditContainer::buildHeader(TemplateInput& input, const Callbacks& callbacks)
{
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("inputEditHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 8, 12, 8);
    auto* icon = new QLabel(input.type == InputType::sticker ? QStringLiteral("😊") : QStringLiteral("📷"), header);
    row->addWidget(icon);
    auto* name = new QLabel(input.displayName, header);
    name->setObjectName(QStringLiteral("inputEditName"));
    QFont f = name->font();
    f.setPointSize(13);
    f.setWeight(QFont::DemiBold);
    name->setFont(f);
    row->addWidget(name, 1);
    if (input.type == InputType::video)
        row->addWidget(new AudioToggleButton(input, callbacks.onChanged, header));
    auto* close = new QToolButton(header);
    close->setObjectName(QStringLiteral("inputEditClose"));
    close->setText(QStringLiteral("✕"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [onClose = callbacks.onClose] {
        if (onClose)
            onClose();
    });
    row->addWidget(close);
    return header;
}

VideoEditPanel* ActiveEditContainer::takeOrMakePanel(TemplateInput& input, const Callbacks& callbacks,
                                                     const QString& projectId, std::optional<std::uint32_t> lockedFill)
{
    VideoEditPanel::Config config;
    config.onChanged = callbacks.onChanged;
    config.projectId = projectId;
    config.onSeek = callbacks.onSeek;
    config.lockedFill = lockedFill;
    config.pathInUse = callbacks.pathInUse;
    KeptMediaPanel& kept = keptMediaPanel();
    // All four conditions must hold. The same index with a different input object, as after a
    // replaced list, gets a fresh panel.
    if (kept.panel && kept.panel->alive() && kept.identity == identity_ && kept.input == &input) {
        // The kept panel still carries the callbacks of the earlier build, so it gets the new ones
        // before it refreshes.
        kept.panel->setConfig(std::move(config));
        kept.panel->refresh();
        return kept.panel;
    }
    if (kept.panel)
        kept.panel->dispose(); // deleted with the container that holds it
    auto* panel = new VideoEditPanel(input, std::move(config), this);
    kept = {panel, identity_, &input};
    return panel;
}
