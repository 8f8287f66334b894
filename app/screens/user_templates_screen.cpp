#include "app/screens/user_templates_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/screens/admin_tool_page.h"
#include "app/widgets/navigator.h"

UserTemplatesScreen::UserTemplatesScreen(qint64 userId, const QString& name, QWidget* parent)
    : QWidget(parent), userId_(userId), name_(name)
{
    setObjectName(QStringLiteral("userTemplatesScreen"));
    QVBoxLayout* column = AdminToolPage::build(this, QStringLiteral("Templates — %1").arg(name), QStringLiteral("userTemplatesBar"), [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->remove(this);
    });
    auto* text = new QLabel(QStringLiteral("The templates of %1 (ID %2) show here.").arg(name).arg(userId), this);
    text->setObjectName(QStringLiteral("userTemplatesText"));
    text->setTextFormat(Qt::PlainText);
    text->setStyleSheet(QStringLiteral("color: #757575;"));
    column->addWidget(text);
    column->addStretch(1);
}
