/*
 * Builds a simple titled block: a heading row with an optional close button, then one wrapped line
 * of text per value. Everything is made in the constructor, so new values need a new widget.
 */
#include "app/screens/editor_screen/editor_panel_slot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/dialog_style.h"

EditorPanelSlot::EditorPanelSlot(const QString& objectName, const QString& title, const QStringList& values,
                                 std::function<void()> onClose, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    // A QWidget subclass needs this attribute to paint the style sheet's border. The object name
    // serves as the selector, which keeps the border off the child labels.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#%1 { border-top: 1px solid palette(mid); }").arg(objectName));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 8, 10, 8);
    auto* head = new QHBoxLayout;
    auto* heading = new QLabel(title, this);
    DialogStyle::makeTitle(heading, 16);
    head->addWidget(heading, 1);
    // An empty callback means no button, so the click handler can call onClose unchecked.
    if (onClose) {
        auto* close = new QToolButton(this);
        close->setObjectName(objectName + QStringLiteral("Close"));
        close->setText(QStringLiteral("✕"));
        close->setToolTip(QStringLiteral("Close"));
        close->setAutoRaise(true);
        connect(close, &QToolButton::clicked, this, [onClose] { onClose(); });
        head->addWidget(close);
    }
    layout->addLayout(head);
    for (const QString& value : values) {
        auto* line = new QLabel(value, this);
        line->setWordWrap(true);
        line->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(line);
    }
    layout->addStretch(1);
}
