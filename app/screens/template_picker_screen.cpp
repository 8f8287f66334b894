#include "app/screens/template_picker_screen.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/screens/account_chrome.h"
#include "app/screens/navigator.h"
#include "app/screens/template_use.h"
#include "app/utils/reported_task.h"

TemplatePickerScreen::TemplatePickerScreen(const ProjectTypeConfig& size, bool pickMode, std::optional<QString> title,
                                           QWidget* parent)
    : QWidget(parent), size_(size), pickMode_(pickMode),
      title_(title.value_or(QStringLiteral("Templates %1 x %2").arg(size.width).arg(size.height)))
{
    setObjectName(QStringLiteral("templatePickerScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(AccountChrome::topBar(title_, QStringLiteral("templatePickerBar"), this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->pop();
    }));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 12, 20, 20);
    body->setSpacing(12);
    auto* blank = new QPushButton(QStringLiteral("Intro / Outro\nStart from a blank %1 x %2 canvas")
                                      .arg(size.width)
                                      .arg(size.height),
                                  this);
    blank->setObjectName(QStringLiteral("blankStart"));
    blank->setMinimumHeight(72);
    blank->setCursor(Qt::PointingHandCursor);
    connect(blank, &QPushButton::clicked, this, &TemplatePickerScreen::startBlank);
    body->addWidget(blank);
    body->addStretch(1);
    layout->addLayout(body, 1);
}

void TemplatePickerScreen::startBlank()
{
    TemplateUsePolicy policy;
    policy.pickMode = pickMode_;
    policy.progressDialog = !pickMode_;
    runReported(TemplateUse::startBlank(this, size_, policy), this, "TemplatePicker");
}
