/*
 * Builds a column of rows for the editor's boxes, or a single note when there are none. The
 * constructor takes a sorted copy of the boxes, turns it round and makes one row widget from each,
 * recording the ids in the same order. Rows keep copies of the id and the callbacks and not of the
 * box, so clicks report an id and leave the change to the owner. What a row displays is fixed when
 * it is built.
 */
#include "app/screens/template_editor_screen/layer_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/config/app_theme.h"
#include "app/widgets/screen_icons.h"
#include "app/screens/template_editor_screen/editor_icons.h"
#include "app/screens/template_editor_screen/element_operations.h"
#include "app/screens/template_editor_screen/template_editor_state.h"
#include "app/widgets/themed_style.h"

namespace {

EditorIcons::Kind iconOf(EditorElementType type)
{
    // With no default branch, a compiler that checks enum switches can point out a newly added
    // type; the return below catches a value outside the listed ones.
    switch (type) {
    case EditorElementType::text: return EditorIcons::Kind::textFields;
    case EditorElementType::video: return EditorIcons::Kind::videoCamera;
    case EditorElementType::sticker: return EditorIcons::Kind::stickyNote;
    }
    return EditorIcons::Kind::stickyNote;
}

QColor iconColour(EditorElementType type)
{
    switch (type) {
    case EditorElementType::text: return QColor(0xFF, 0xC1, 0x07);
    case EditorElementType::video: return QColor(0x21, 0x96, 0xF3);
    case EditorElementType::sticker: return QColor(0x4C, 0xAF, 0x50);
    }
    return Qt::gray;
}

// One row; a click outside the eye selects the box.
class LayerRow : public QWidget {
public:
    // The box is read only during construction, because the caller's copy of it goes away once the
    // list is built.
    LayerRow(const EditorElement& e, bool selected, const LayerList::Actions& actions, QWidget* parent)
        : QWidget(parent), id_(e.id), select_(actions.select)
    {
        const ThemeColors& c = AppTheme::current().colors;
        setObjectName(QStringLiteral("layerRow_") + e.id);
        // A plain QWidget subclass does not paint a style sheet background without this attribute.
        setAttribute(Qt::WA_StyledBackground);
        QColor bg = c.primaryContainer;
        bg.setAlphaF(0.5);
        // The selector names this one row, so the labels and the eye button inside it do not take
        // on the background. The id becomes part of that selector and must therefore be valid in
        // one. HexArgb keeps the half transparency, which the default colour name would drop.
        setStyleSheet(QStringLiteral("#layerRow_%1 { border-radius: 6px; background: %2; }")
                          .arg(e.id, selected ? bg.name(QColor::HexArgb) : QStringLiteral("transparent")));
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 6, 4);
        row->setSpacing(6);
        auto* icon = new QLabel(this);
        icon->setPixmap(EditorIcons::pixmap(iconOf(e.type), 14,
                                            AppTheme::readableOn(AppTheme::ink(iconColour(e.type)), AppTheme::textGround(c), 3.5)));
        row->addWidget(icon);
        auto* name = new QLabel(this);
        name->setObjectName(QStringLiteral("layerName"));
        QFont f = name->font();
        f.setPixelSize(12);
        f.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        name->setFont(f);
        // Measured with the weight already set, since a selected row's heavier letters are wider
        // and fit fewer into the 170 pixels. The tooltip carries the full name.
        name->setText(QFontMetrics(f).elidedText(e.displayName, Qt::ElideRight, 170));
        name->setToolTip(e.displayName);
        row->addWidget(name, 1);
        auto* eye = new QToolButton(this);
        eye->setObjectName(QStringLiteral("layerEye"));
        eye->setAutoRaise(true);
        eye->setIcon(e.visible ? ScreenIcons::eye(c.outline) : ScreenIcons::eyeOff(c.error));
        eye->setIconSize(QSize(16, 16));
        // The icon shows the present state, while the tooltip names what a click will do.
        eye->setToolTip(e.visible ? QStringLiteral("Hide") : QStringLiteral("Show"));
        // Copied for the lambda, which outlives both the box and the actions passed in.
        const QString id = e.id;
        auto toggle = actions.toggleVisible;
        QObject::connect(eye, &QToolButton::clicked, this, [toggle, id] {
            if (toggle)
                toggle(id);
        });
        row->addWidget(eye);
        auto* z = new QLabel(QString::number(e.order), this);
        z->setObjectName(QStringLiteral("layerZ"));
        QFont zf = z->font();
        zf.setPixelSize(9);
        z->setFont(zf);
        row->addWidget(z);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on release inside the row, so dragging off before letting go cancels the selection.
        // Clicks on the labels arrive here because QLabel passes them to its parent, while the eye
        // button keeps its own left clicks.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && select_)
            select_(id_);
    }

private:
    QString id_;
    std::function<void(const QString&)> select_;
};

} // namespace

LayerList::LayerList(const TemplateEditorState& state, Actions actions, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("layerList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (state.elements.empty()) {
        auto* empty = new QLabel(QStringLiteral("No elements added yet"), this);
        empty->setObjectName(QStringLiteral("layerListEmpty"));
        QFont f = empty->font();
        f.setPixelSize(12);
        empty->setFont(f);
        // The outline colour reads under 4.5:1 on the panel for text this small: the muted
        // ink of the theme, which reads, and follows a theme change.
        ThemedStyle::set(empty, QStringLiteral("color: @onSurfaceVariant;"));
        empty->setContentsMargins(12, 12, 12, 12);
        column->addWidget(empty);
        // Leaves rowIds_ empty, matching a list without rows.
        return;
    }
    std::vector<EditorElement> rows = ElementOperations::byLayer(state);
    // The last box in byLayer()'s order gets the top row.
    std::reverse(rows.begin(), rows.end());
    for (const EditorElement& e : rows) {
        // Recorded in the same pass as the widgets, so index i in rowIds_ is the i-th row from the
        // top.
        rowIds_ << e.id;
        column->addWidget(new LayerRow(e, state.selectedId && *state.selectedId == e.id, actions, this));
    }
}
