#include "app/screens/admin_releases/mobile_version_dialog.h"

#include "app/widgets/material_icon.h"
#include "app/widgets/notice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QLabel* mobileCaption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight:600;"));
    return label;
}

} // namespace

QString MobileVersionDialog::editionLabel(const EditionChips::Entry& entry)
{
    const QString name = entry.name.isEmpty() ? entry.key : entry.name;
    return entry.key == QLatin1String("MASTER") ? name : name + QStringLiteral(" (") + entry.key + QLatin1Char(')');
}

MobileVersionDialog::MobileVersionDialog(const std::vector<EditionChips::Entry>& editions, Suggest suggest,
                                         const MobileVersionDraft& start, QWidget* parent)
    : QDialog(parent)
    , suggest_(std::move(suggest))
{
    setObjectName(QStringLiteral("mobileVersionDialog"));
    setWindowTitle(QStringLiteral("Publish Mobile Version"));
    setModal(true);
    setMinimumSize(420, 600);
    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Publish Mobile Version"), this);
    title->setStyleSheet(QStringLiteral("font-size:18px;font-weight:700;"));
    outer->addWidget(title);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    column->addWidget(mobileCaption(QStringLiteral("Reseller"), body));
    edition_ = new QComboBox(body);
    for (const auto& entry : editions)
        if (edition_->findData(entry.key) < 0)
            edition_->addItem(editionLabel(entry), entry.key);
    if (edition_->findData(start.editionKey) < 0)
        edition_->addItem(start.editionKey, start.editionKey);
    edition_->setCurrentIndex(edition_->findData(start.editionKey));
    column->addWidget(edition_);
    column->addWidget(mobileCaption(QStringLiteral("Platform"), body));
    platform_ = new QComboBox(body);
    platform_->addItem(QStringLiteral("Android"), QStringLiteral("android"));
    platform_->addItem(QStringLiteral("iOS"), QStringLiteral("ios"));
    platform_->setCurrentIndex(std::max(0, platform_->findData(start.platform)));
    column->addWidget(platform_);
    column->addWidget(mobileCaption(QStringLiteral("Version"), body));
    version_ = new QLineEdit(start.version, body);
    version_->setPlaceholderText(QStringLiteral("e.g. 1.3.0"));
    column->addWidget(version_);
    column->addWidget(mobileCaption(QStringLiteral("Release Notes (optional)"), body));
    notes_ = new QPlainTextEdit(start.notes, body);
    notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 3 + 14);
    column->addWidget(notes_);

    auto* note = new QFrame(body);
    note->setStyleSheet(QStringLiteral("QFrame{background:#f1f3f6;border-radius:8px;}"));
    auto* noteRow = new QHBoxLayout(note);
    noteRow->addWidget(MaterialIcon::label(QStringLiteral("link"), 18, QStringLiteral("#616161"), note), 0, Qt::AlignTop);
    auto* noteText = new QLabel(QStringLiteral("This version only reaches the selected reseller's app. Store URL is managed "
                                               "per-reseller (Admin → Resellers → edit) — each reseller redirects to its own "
                                               "Play Store / App Store listing."),
                                note);
    noteText->setWordWrap(true);
    noteText->setStyleSheet(QStringLiteral("font-size:11px;color:#424242;"));
    noteRow->addWidget(noteText, 1);
    column->addWidget(note);

    auto* switchRow = new QHBoxLayout();
    auto* switchTexts = new QVBoxLayout();
    switchTexts->addWidget(mobileCaption(QStringLiteral("Mandatory update"), body));
    auto* switchLine = new QLabel(QStringLiteral("Users cannot skip and must update to continue using the app. Requires this "
                                                 "reseller to have a store URL configured."),
                                  body);
    switchLine->setWordWrap(true);
    switchLine->setStyleSheet(QStringLiteral("font-size:11px;color:#757575;"));
    switchTexts->addWidget(switchLine);
    switchRow->addLayout(switchTexts, 1);
    mandatory_ = new QCheckBox(body);
    mandatory_->setChecked(start.mandatory);
    switchRow->addWidget(mandatory_);
    column->addLayout(switchRow);
    column->addStretch(1);

    auto* buttons = new QHBoxLayout();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* publish = new QPushButton(QStringLiteral("Publish"), this);
    publish->setObjectName(QStringLiteral("mobilePublish"));
    publish->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(publish);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(publish, &QPushButton::clicked, this, &MobileVersionDialog::accept);
    connect(edition_, &QComboBox::activated, this, &MobileVersionDialog::refreshSuggestedVersion);
    connect(platform_, &QComboBox::activated, this, &MobileVersionDialog::refreshSuggestedVersion);
}

void MobileVersionDialog::refreshSuggestedVersion()
{
    if (suggest_)
        version_->setText(suggest_(draft().platform, draft().editionKey));
}

MobileVersionDraft MobileVersionDialog::draft() const
{
    MobileVersionDraft d;
    d.editionKey = edition_->currentData().toString();
    if (d.editionKey.isEmpty())
        d.editionKey = QStringLiteral("MASTER");
    d.platform = platform_->currentData().toString();
    if (d.platform.isEmpty())
        d.platform = QStringLiteral("android");
    d.version = version_->text();
    d.notes = notes_->toPlainText();
    d.mandatory = mandatory_->isChecked();
    return d;
}

void MobileVersionDialog::accept()
{
    if (version_->text().trimmed().isEmpty()) {
        Notice::show(this, QStringLiteral("Version is required"));
        return;
    }
    QDialog::accept();
}
