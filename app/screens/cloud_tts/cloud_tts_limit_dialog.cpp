/*
 * Builds a self-deleting dialog from ready-made texts and one accent colour. The constructor does
 * all the work: it stacks the sign, title, body and button row, then wires both buttons to
 * accept(). The dialog opens no page itself; whoever shows it listens to limitsAsked() and does
 * that.
 */
#include "app/screens/cloud_tts/cloud_tts_limit_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CloudTtsLimitDialog::CloudTtsLimitDialog(const CloudTtsRules::LimitDialogTexts& texts, const QColor& accent, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("cttsLimitDialog"));
    setWindowTitle(texts.title);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(360);
    setMaximumWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto* icon = new QLabel(QStringLiteral("⏱"), this);
    icon->setAlignment(Qt::AlignCenter);
    // The colour is padded to six hex digits because a value with a low red part would otherwise
    // come out short: 0x00ABCD must become "00abcd", not "abcd".
    icon->setStyleSheet(QStringLiteral("color:#%1;font-size:40px;").arg(CloudTtsRules::kDialogIconRgb, 6, 16, QLatin1Char('0')));
    column->addWidget(icon);
    auto* title = new QLabel(texts.title, this);
    title->setObjectName(QStringLiteral("cttsLimitTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);
    column->addWidget(title);
    auto* body = new QLabel(texts.body, this);
    body->setObjectName(QStringLiteral("cttsLimitBody"));
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    column->addWidget(body);
    auto* buttons = new QHBoxLayout();
    auto* limits = new QPushButton(texts.limitsButton, this);
    limits->setObjectName(QStringLiteral("cttsLimitPage"));
    limits->setFlat(true);
    limits->setProperty("variant", "text");
    limits->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:6px 12px;}").arg(accent.name()));
    auto* ok = new QPushButton(texts.okButton, this);
    ok->setObjectName(QStringLiteral("cttsLimitOk"));
    ok->setDefault(true);
    ok->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:6px;padding:6px 18px;}")
                          .arg(accent.name()));
    buttons->addStretch(1);
    buttons->addWidget(limits);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    // Closing comes first, so the dialog is already hidden when a listener opens another page.
    // WA_DeleteOnClose only schedules the deletion, so the object still exists for the emit.
    connect(limits, &QPushButton::clicked, this, [this] {
        accept();
        emit limitsAsked();
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
