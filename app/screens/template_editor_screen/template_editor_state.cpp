/*
 * Finds boxes by a linear scan over their ids and builds the panel key from the selection and a
 * counter.
 */
#include "app/screens/template_editor_screen/template_editor_state.h"

// The pointer aims into the vector, so adding or removing boxes can invalidate it.
EditorElement* TemplateEditorState::find(const QString& id)
{
    for (EditorElement& e : elements)
        if (e.id == id)
            return &e;
    return nullptr;
}

EditorElement* TemplateEditorState::selectedElement()
{
    return selectedId ? find(*selectedId) : nullptr;
}

const EditorElement* TemplateEditorState::selectedElement() const
{
    return const_cast<TemplateEditorState*>(this)->selectedElement();
}

QString TemplateEditorState::panelKey() const
{
    return QStringLiteral("panel_") + selectedId.value_or(QString()) + QLatin1Char('_') + QString::number(panelRev);
}
