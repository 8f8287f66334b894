/*
 * Builds the widgets the agency sheets are put together from and gives them one look. The builders
 * return widgets owned by the given parent; those that take a column also add their pieces to it,
 * top to bottom, while the others leave placing to the caller. A sheet then works through the
 * returned pointers: it reads a field's input, reports the outcome of its check under that field,
 * and switches the submit button between its idle and busy faces around a request.
 */
#include "app/screens/admin_agencies/agency_sheet_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

namespace AgencySheetParts {

namespace {
const QString kSheetPrimary = QStringLiteral("#1565c0");
}

// The caller applies the rule and passes only its outcome as text, so an empty message means the
// field passed. A passing check also hides the line that an earlier failure had shown.
bool Field::check(const QString& message) const
{
    error->setText(message);
    error->setVisible(!message.isEmpty());
    return message.isEmpty();
}

QWidget* heading(const QString& icon, const QString& title, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 4);
    auto* glyph = new QLabel(icon, row);
    ThemedStyle::set(glyph, QStringLiteral("font-size: 22px; color: %1;").arg(kSheetPrimary));
    auto* text = new QLabel(title, row);
    text->setObjectName(QStringLiteral("sheetTitle"));
    ThemedStyle::set(text, QStringLiteral("font-size: 20px; font-weight: 700;"));
    line->addWidget(glyph);
    line->addWidget(text, 1);
    return row;
}

QLabel* sectionLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    ThemedStyle::set(label, QStringLiteral("font-weight: 700; color: %1; margin-top: 6px;").arg(kSheetPrimary));
    return label;
}

// The error label is named after its input: "editName" gets "editNameError". It starts hidden and
// takes no room in the column until a check fails.
Field field(const QString& label, const QString& objectName, QVBoxLayout* column, QWidget* parent)
{
    Field out;
    auto* caption = new QLabel(label, parent);
    ThemedStyle::set(caption, QStringLiteral("color: #546e7a; font-size: 12px;"));
    out.input = new QLineEdit(parent);
    out.input->setObjectName(objectName);
    out.input->setMinimumHeight(34);
    ThemedStyle::set(out.input, QStringLiteral("QLineEdit { border: 1px solid #b0bec5; border-radius: 8px; padding: 4px 8px; }"
                                            "QLineEdit:focus { border-color: %1; }")
                                 .arg(kSheetPrimary));
    out.error = new QLabel(parent);
    out.error->setObjectName(objectName + QStringLiteral("Error"));
    ThemedStyle::set(out.error, QStringLiteral("color: #c62828; font-size: 11px;"));
    out.error->hide();
    column->addWidget(caption);
    column->addWidget(out.input);
    column->addWidget(out.error);
    column->addSpacing(4);
    return out;
}

QCheckBox* distributorSwitch(const QString& offText, const QString& onText, QVBoxLayout* column, QWidget* parent)
{
    auto* box = new QCheckBox(QStringLiteral("Can create sub-agencies (Distributor)"), parent);
    box->setObjectName(QStringLiteral("distributorSwitch"));
    auto* subtitle = new QLabel(offText, parent);
    subtitle->setObjectName(QStringLiteral("distributorSubtitle"));
    subtitle->setWordWrap(true);
    ThemedStyle::set(subtitle, QStringLiteral("color: #757575; font-size: 11px; margin-left: 24px;"));
    // toggled fires only on a change, so the subtitle starts as offText to match a new, unchecked
    // box; a later setChecked(true) brings in onText through this connection. With the subtitle as
    // context, the connection ends when the label is destroyed.
    QObject::connect(box, &QCheckBox::toggled, subtitle, [subtitle, offText, onText](bool on) { subtitle->setText(on ? onText : offText); });
    column->addWidget(box);
    column->addWidget(subtitle);
    return box;
}

QPushButton* submitButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(QStringLiteral("✓  ") + text, parent);
    button->setObjectName(objectName);
    button->setMinimumHeight(40);
    button->setCursor(Qt::PointingHandCursor);
    ThemedStyle::set(button, QStringLiteral("QPushButton { background: %1; color: white; border-radius: 10px; font-weight: 600; }"
                                         "QPushButton:disabled { background: #90a4ae; }")
                              .arg(kSheetPrimary));
    return button;
}

// The ✓ prefix has to stay the same as in submitButton, or the caption would differ after the
// first request. Callers pass the bare text to both, such as "Save Changes".
void setBusy(QPushButton* button, bool busy, const QString& idleText, const QString& busyText)
{
    button->setEnabled(!busy);
    button->setText(busy ? QStringLiteral("◌  ") + busyText : QStringLiteral("✓  ") + idleText);
}

} // namespace AgencySheetParts
