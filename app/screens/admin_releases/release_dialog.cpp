/*
 * Builds the form for a desktop release, whose installer comes either from a download link or from
 * a local file. The two sources are pages of one stack: radio buttons choose the page, and the
 * same choice sets the save button's text and which checks apply. Picking a file just records its
 * path, name and size. On confirming, accept() takes a draft of the fields, runs problem() over it
 * and closes the dialog if nothing is wrong.
 */
#include "app/screens/admin_releases/release_dialog.h"

#include "app/screens/admin_releases/edition_list_parts.h"

#include "app/config/app_theme.h"
#include "app/widgets/material_icon.h"
#include "app/widgets/notice.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include "app/widgets/themed_style.h"

namespace {

// One picker shared by every dialog in the process. It is returned by reference so that
// setFilePickerForTesting() can assign to it.
ReleaseDialog::FilePicker& releasePicker()
{
    static ReleaseDialog::FilePicker seam;
    return seam;
}

QLabel* releaseHint(const QString& text, QWidget* parent, const QString& colour = QStringLiteral("#757575"))
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Plain text keeps Qt from guessing that a hint is rich text and reading characters in it as
    // markup.
    label->setTextFormat(Qt::PlainText);
    ThemedStyle::set(label, QStringLiteral("font-size:11px;color:%1;").arg(colour));
    return label;
}

} // namespace

// Stays in force for later dialogs as well, until it is replaced. Passing an empty function brings
// back the normal file dialog.
void ReleaseDialog::setFilePickerForTesting(FilePicker picker)
{
    releasePicker() = std::move(picker);
}

// Puts the key first: key ACME with name Acme gives "ACME  ·  Acme". Without a name the key stands
// on both sides, and MASTER gets no special treatment.
QString ReleaseDialog::editionLabel(const EditionChips::Entry& entry)
{
    return entry.key + QStringLiteral("  ·  ") + (entry.name.isEmpty() ? entry.key : entry.name);
}

ReleaseDialog::ReleaseDialog(const std::vector<EditionChips::Entry>& editions, Suggest suggest, const ReleaseDraft& start,
                             QWidget* parent)
    : QDialog(parent)
    , suggest_(std::move(suggest))
{
    setObjectName(QStringLiteral("releaseDialog"));
    setMinimumSize(440, 720);
    QVBoxLayout* column = EditionListParts::dialogBody(this, QStringLiteral("New Release"));
    QWidget* body = column->parentWidget();

    column->addWidget(EditionListParts::caption(QStringLiteral("Reseller"), body));
    edition_ = EditionListParts::editionBox(editions, start.editionKey, &ReleaseDialog::editionLabel, body);
    column->addWidget(edition_);
    column->addWidget(releaseHint(QStringLiteral("MASTER serves as fallback for all"), body));

    column->addWidget(EditionListParts::caption(QStringLiteral("Platform"), body));
    platform_ = new QComboBox(body);
    platform_->addItem(QStringLiteral("Windows"), QStringLiteral("windows"));
    platform_->addItem(QStringLiteral("macOS"), QStringLiteral("macos"));
    platform_->addItem(QStringLiteral("Linux"), QStringLiteral("linux"));
    // A platform not in the box gives -1, raised to 0, so the form opens on Windows instead of
    // with no choice.
    platform_->setCurrentIndex(std::max(0, platform_->findData(start.platform)));
    column->addWidget(platform_);

    column->addWidget(EditionListParts::caption(QStringLiteral("Version"), body));
    version_ = new QLineEdit(start.version, body);
    version_->setPlaceholderText(QStringLiteral("e.g. 1.2.0"));
    column->addWidget(version_);

    column->addWidget(EditionListParts::caption(QStringLiteral("Release Notes (optional)"), body));
    notes_ = new QPlainTextEdit(start.notes, body);
    notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 3 + 14);
    column->addWidget(notes_);

    mandatoryBox_ = new QFrame(body);
    mandatoryBox_->setObjectName(QStringLiteral("mandatoryBox"));
    auto* mandatoryRow = new QHBoxLayout(mandatoryBox_);
    // Created without icon or colour; renderMandatory() fills in both, as it does the two texts
    // beside it.
    mandatoryIcon_ = MaterialIcon::label(QString(), 22, QString(), mandatoryBox_);
    mandatoryRow->addWidget(mandatoryIcon_);
    auto* mandatoryTexts = new QVBoxLayout();
    mandatoryTitle_ = new QLabel(mandatoryBox_);
    mandatoryText_ = new QLabel(mandatoryBox_);
    ThemedStyle::set(mandatoryText_, QStringLiteral("font-size:11px;"));
    mandatoryTexts->addWidget(mandatoryTitle_);
    mandatoryTexts->addWidget(mandatoryText_);
    mandatoryRow->addLayout(mandatoryTexts, 1);
    mandatory_ = new QCheckBox(mandatoryBox_);
    mandatory_->setObjectName(QStringLiteral("mandatorySwitch"));
    mandatory_->setChecked(start.mandatory);
    mandatoryRow->addWidget(mandatory_);
    column->addWidget(mandatoryBox_);

    column->addWidget(EditionListParts::caption(QStringLiteral("Release Source"), body));
    auto* sourceRow = new QHBoxLayout();
    byUrl_ = new QRadioButton(QStringLiteral("Download URL"), body);
    byFile_ = new QRadioButton(QStringLiteral("Upload File"), body);
    byUrl_->setIcon(MaterialIcon::roleIcon(QStringLiteral("link"), &ThemeColors::onSurfaceVariant));
    byFile_->setIcon(MaterialIcon::roleIcon(QStringLiteral("upload_file"), &ThemeColors::onSurfaceVariant));
    // The group is exclusive by default, so checking one source unchecks the other. It holds no
    // widgets of its own; the buttons still belong to the body.
    auto* group = new QButtonGroup(this);
    group->addButton(byUrl_);
    group->addButton(byFile_);
    (start.byFile ? byFile_ : byUrl_)->setChecked(true);
    sourceRow->addWidget(byUrl_);
    sourceRow->addWidget(byFile_);
    sourceRow->addStretch(1);
    column->addLayout(sourceRow);

    // The order of pages matters: the link page is added first as index 0 and the file page second
    // as index 1, the numbers renderSource() uses.
    source_ = new QStackedWidget(body);
    auto* urlPage = new QWidget(source_);
    auto* urlColumn = new QVBoxLayout(urlPage);
    urlColumn->setContentsMargins(0, 0, 0, 0);
    urlColumn->addWidget(EditionListParts::caption(QStringLiteral("Direct Download URL"), urlPage));
    url_ = new QLineEdit(start.url, urlPage);
    url_->setObjectName(QStringLiteral("downloadUrl"));
    url_->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    url_->addAction(MaterialIcon::roleIcon(QStringLiteral("link"), &ThemeColors::onSurfaceVariant), QLineEdit::LeadingPosition);
    url_->setPlaceholderText(QStringLiteral("https://example.com/setup.exe"));
    urlColumn->addWidget(url_);
    urlColumn->addWidget(releaseHint(
        QStringLiteral("Paste any direct-download link (Google Drive, Dropbox, S3, GitHub Releases, etc.)"), urlPage));
    urlColumn->addWidget(releaseHint(QStringLiteral("e.g. https://drive.example.com/file/d/FILE_ID/view  or  "
                                                    "https://downloads.example.com/app-1.2.0.exe"),
                                     urlPage, QStringLiteral("#9e9e9e")));
    urlColumn->addWidget(EditionListParts::caption(QStringLiteral("SHA-256 (optional)"), urlPage));
    sha_ = new QLineEdit(start.sha256, urlPage);
    sha_->setObjectName(QStringLiteral("urlSha256"));
    sha_->setPlaceholderText(QStringLiteral("64 hex digits, lets the app verify the download"));
    urlColumn->addWidget(sha_);
    source_->addWidget(urlPage);

    auto* filePage = new QWidget(source_);
    auto* fileColumn = new QVBoxLayout(filePage);
    fileColumn->setContentsMargins(0, 0, 0, 0);
    pick_ = new QPushButton(QStringLiteral("Select Installer File"), filePage);
    pick_->setObjectName(QStringLiteral("pickInstaller"));
    pick_->setProperty("variant", "outlined");
    pick_->setIcon(MaterialIcon::roleIcon(QStringLiteral("attach_file"), &ThemeColors::primary));
    fileColumn->addWidget(pick_);
    size_ = releaseHint(QString(), filePage);
    // Hidden until a file is picked, so no empty line shows under the button.
    size_->setVisible(false);
    fileColumn->addWidget(size_);
    fileColumn->addWidget(releaseHint(QStringLiteral("⚠  Large builds are sent straight to cloud storage. With cloud storage "
                                                     "off, file uploads are limited to ~64 MB."),
                                      filePage, QStringLiteral("#ef6c00")));
    source_->addWidget(filePage);
    column->addWidget(source_);
    column->addStretch(1);

    // Kept because renderSource() changes its text; it must be set before the first call to
    // renderSource() below.
    save_ = EditionListParts::dialogButtons(this, QStringLiteral("Save"), QStringLiteral("releaseSave"));

    connect(pick_, &QPushButton::clicked, this, &ReleaseDialog::pickFile);
    connect(mandatory_, &QCheckBox::toggled, this, &ReleaseDialog::renderMandatory);
    // One button is enough to watch: in an exclusive pair, each change of source toggles this one
    // too.
    connect(byUrl_, &QRadioButton::toggled, this, &ReleaseDialog::renderSource);
    // Only a user's choice sends activated, so the starting version is kept until somebody picks
    // an edition or platform.
    connect(edition_, &QComboBox::activated, this, &ReleaseDialog::recalcVersion);
    connect(platform_, &QComboBox::activated, this, &ReleaseDialog::recalcVersion);
    // The starting states were set before the signals were connected, so both parts need drawing
    // once by hand.
    renderMandatory();
    renderSource();
}

// Replaces the version text, typed or not, with the suggestion for the current platform and
// edition. Without a callback nothing changes.
void ReleaseDialog::recalcVersion()
{
    if (suggest_)
        version_->setText(suggest_(draft().platform, draft().editionKey));
}

// Redraws the whole box from the switch alone, so it can be called at any time and gives the same
// result. Red marks a mandatory update and green an optional one.
void ReleaseDialog::renderMandatory()
{
    const bool on = mandatory_->isChecked();
    const QString colour = on ? QStringLiteral("#c62828") : QStringLiteral("#2e7d32");
    // The selector names the box, so the border isn't passed on to the labels inside it. An
    // optional update gets a grey border, while its icon and title stay green.
    ThemedStyle::set(mandatoryBox_, QStringLiteral("#mandatoryBox{border:1px solid %1;border-radius:8px;}")
                                     .arg(on ? colour : QStringLiteral("#bdbdbd")));
    mandatoryIcon_->setText(on ? QStringLiteral("priority_high") : QStringLiteral("check_circle"));
    ThemedStyle::set(mandatoryIcon_, QStringLiteral("color:%1;").arg(colour));
    mandatoryTitle_->setText(on ? QStringLiteral("Mandatory Update") : QStringLiteral("Optional Update"));
    ThemedStyle::set(mandatoryTitle_, QStringLiteral("font-weight:700;color:%1;").arg(colour));
    mandatoryText_->setText(on ? QStringLiteral("User MUST update — no Skip option") : QStringLiteral("User can skip and update later"));
}

// Changes what is shown and nothing else: the fields of the hidden page keep their content, so
// switching back and forth loses no input.
void ReleaseDialog::renderSource()
{
    const bool file = byFile_->isChecked();
    source_->setCurrentIndex(file ? 1 : 0);
    save_->setText(file ? QStringLiteral("Upload") : QStringLiteral("Save"));
}

void ReleaseDialog::pickFile()
{
    const QString path = releasePicker() ? releasePicker()(this)
                                         : QFileDialog::getOpenFileName(
                                               this, QStringLiteral("Select Installer File"), QString(),
                                               QStringLiteral("Installers (*.exe *.msi *.dmg *.zip *.deb *.AppImage *.tar.gz)"));
    // Cancelling gives an empty path, and an earlier pick then stays in place with its name and
    // size.
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // The absolute path still finds the file if the working directory changes before it is read.
    filePath_ = info.absoluteFilePath();
    fileName_ = info.fileName();
    fileSize_ = info.size();
    pick_->setText(fileName_);
    // One MB is counted as 1048576 bytes here, with one decimal: 52428800 bytes show as "50.0 MB".
    size_->setText(QStringLiteral("%1 MB").arg(double(fileSize_) / 1048576.0, 0, 'f', 1));
    size_->setVisible(true);
}

// Carries the values of both sources whichever is chosen, so a reader must look at byFile before
// using the link or the file. Texts are returned as typed, without trimming.
ReleaseDraft ReleaseDialog::draft() const
{
    ReleaseDraft d;
    d.editionKey = edition_->currentData().toString();
    if (d.editionKey.isEmpty())
        d.editionKey = QStringLiteral("MASTER");
    d.platform = platform_->currentData().toString();
    // With no platform selected the draft says windows, which is also the first item of the box.
    if (d.platform.isEmpty())
        d.platform = QStringLiteral("windows");
    d.version = version_->text();
    d.notes = notes_->toPlainText();
    d.mandatory = mandatory_->isChecked();
    d.byFile = byFile_->isChecked();
    d.url = url_->text();
    d.sha256 = sha_->text();
    d.filePath = filePath_;
    d.fileName = fileName_;
    d.fileSize = fileSize_;
    return d;
}

// Gives the digest trimmed and in lower case, or an empty text when it isn't exactly 64 hex
// digits. Empty input and a 63-digit one therefore look alike in the result, and a caller that
// must tell them apart has to test the typed text itself.
QString ReleaseDialog::sendableSha256(const QString& typed)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    const QString text = typed.trimmed();
    return hex.match(text).hasMatch() ? text.toLower() : QString();
}

// Returns the first problem found, or an empty text when the draft can be sent. It is static and
// works on the draft alone, so it can be checked without opening a dialog.
QString ReleaseDialog::problem(const ReleaseDraft& d)
{
    if (d.version.trimmed().isEmpty())
        return QStringLiteral("Version is required");
    // A file release ends here, so text left in the hidden link and SHA-256 fields can't block it.
    if (d.byFile)
        return d.filePath.isEmpty() ? QStringLiteral("Please select a file") : QString();
    const QString url = d.url.trimmed();
    if (url.isEmpty())
        return QStringLiteral("Download URL is required");
    if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
        return QStringLiteral("URL must start with http:// or https://");
    // The digest is optional, so it counts as wrong only when something was typed and
    // sendableSha256() turns it down.
    if (!d.sha256.trimmed().isEmpty() && sendableSha256(d.sha256).isEmpty())
        return QStringLiteral("SHA-256 must be 64 hex digits");
    return QString();
}

void ReleaseDialog::accept()
{
    // Kept in a member, so the result of the latest try outlives this call; it is empty after a
    // successful one.
    lastProblem_ = problem(draft());
    // Runs before the return so that a new problem replaces the old message, and an empty one
    // hides it.
    EditionListParts::showProblem(this, lastProblem_);
    if (!lastProblem_.isEmpty())
        return;
    QDialog::accept();
}
