/*
 * Builds the form for publishing a mobile version and turns its fields into a draft. The
 * constructor fills the fields from a starting draft, and picking another edition or platform asks
 * the suggestion callback for a new version text. Confirming goes through accept(), which closes
 * the dialog if a version is given; the caller then reads the result with draft().
 */
#include "app/screens/admin_releases/mobile_version_dialog.h"

#include "app/screens/admin_releases/edition_list_parts.h"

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
#include "app/widgets/themed_style.h"


// An entry without a name uses its key as the name. Key ACME with name Acme gives "Acme (ACME)",
// and with no name "ACME (ACME)"; MASTER shows its name alone.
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
    setMinimumSize(420, 600);
    QVBoxLayout* column = EditionListParts::dialogBody(this, QStringLiteral("Publish Mobile Version"));
    // The fields must be children of the scrolling body, not of the dialog, so the parent is taken
    // from the column that dialogBody() returned.
    QWidget* body = column->parentWidget();

    column->addWidget(EditionListParts::caption(QStringLiteral("Reseller"), body));
    edition_ = EditionListParts::editionBox(editions, start.editionKey, &MobileVersionDialog::editionLabel, body);
    column->addWidget(edition_);
    column->addWidget(EditionListParts::caption(QStringLiteral("Platform"), body));
    platform_ = new QComboBox(body);
    platform_->addItem(QStringLiteral("Android"), QStringLiteral("android"));
    platform_->addItem(QStringLiteral("iOS"), QStringLiteral("ios"));
    // findData() gives -1 for a platform not offered here, such as "windows"; max() turns that
    // into 0, so Android is chosen rather than nothing.
    platform_->setCurrentIndex(std::max(0, platform_->findData(start.platform)));
    column->addWidget(platform_);
    column->addWidget(EditionListParts::caption(QStringLiteral("Version"), body));
    version_ = new QLineEdit(start.version, body);
    version_->setPlaceholderText(QStringLiteral("e.g. 1.3.0"));
    column->addWidget(version_);
    column->addWidget(EditionListParts::caption(QStringLiteral("Release Notes (optional)"), body));
    notes_ = new QPlainTextEdit(start.notes, body);
    // Room for about three lines plus 14 pixels for frame and margins: a line spacing of 16 gives
    // 62. Longer notes scroll inside the field.
    notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 3 + 14);
    column->addWidget(notes_);

    auto* note = new QFrame(body);
    ThemedStyle::set(note, QStringLiteral("QFrame{background:#f1f3f6;border-radius:8px;}"));
    auto* noteRow = new QHBoxLayout(note);
    noteRow->addWidget(MaterialIcon::themedLabel(QStringLiteral("link"), 18, QStringLiteral("#616161"), note), 0, Qt::AlignTop);
    auto* noteText = new QLabel(QStringLiteral("This version only reaches the selected reseller's app. Store URL is managed "
                                               "per-reseller (Admin → Resellers → edit) — each reseller redirects to its own "
                                               "Play Store / App Store listing."),
                                note);
    noteText->setWordWrap(true);
    ThemedStyle::set(noteText, QStringLiteral("font-size:11px;color:#424242;"));
    noteRow->addWidget(noteText, 1);
    column->addWidget(note);

    auto* switchRow = new QHBoxLayout();
    auto* switchTexts = new QVBoxLayout();
    switchTexts->addWidget(EditionListParts::caption(QStringLiteral("Mandatory update"), body));
    auto* switchLine = new QLabel(QStringLiteral("Users cannot skip and must update to continue using the app. Requires this "
                                                 "reseller to have a store URL configured."),
                                  body);
    switchLine->setWordWrap(true);
    ThemedStyle::set(switchLine, QStringLiteral("font-size:11px;color:#757575;"));
    switchTexts->addWidget(switchLine);
    switchRow->addLayout(switchTexts, 1);
    mandatory_ = new QCheckBox(body);
    mandatory_->setChecked(start.mandatory);
    switchRow->addWidget(mandatory_);
    column->addLayout(switchRow);
    column->addStretch(1);

    EditionListParts::dialogButtons(this, QStringLiteral("Publish"), QStringLiteral("mobilePublish"));
    // activated comes from a user's choice and not from setCurrentIndex(), so filling the form in
    // code never replaces the starting version.
    connect(edition_, &QComboBox::activated, this, &MobileVersionDialog::refreshSuggestedVersion);
    connect(platform_, &QComboBox::activated, this, &MobileVersionDialog::refreshSuggestedVersion);
}

// Overwrites whatever is in the version field, typed text included. An empty callback leaves the
// field as it is, since calling an empty std::function would throw.
void MobileVersionDialog::refreshSuggestedVersion()
{
    if (suggest_)
        version_->setText(suggest_(draft().platform, draft().editionKey));
}

// Reads the widgets afresh on each call, so it also serves refreshSuggestedVersion() while the
// form is open. Version and notes come back as typed; the trimming in accept() is for its check
// alone.
MobileVersionDraft MobileVersionDialog::draft() const
{
    MobileVersionDraft d;
    d.editionKey = edition_->currentData().toString();
    // An empty key, as from a box with nothing selected, falls back to MASTER, so a draft always
    // names an edition.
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

// Reached from the Publish button through the virtual slot. The base accept(), which closes the
// dialog with an accepted result, runs only after the check.
void MobileVersionDialog::accept()
{
    const QString problem = version_->text().trimmed().isEmpty() ? QStringLiteral("Version is required") : QString();
    // Called with an empty text too, which hides a message left from an earlier try.
    EditionListParts::showProblem(this, problem);
    if (!problem.isEmpty())
        return;
    QDialog::accept();
}
