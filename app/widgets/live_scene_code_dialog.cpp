/*
 * Shows a scene's code in an editable card, where it can be copied, replaced from the clipboard
 * and applied through the caller's callback, and offers a guide text to copy or save. The buttons
 * report into one status line, and the card stays open after an apply so that a message can be
 * read and the code tried again. Saving and applying run as small coroutines of their own, which
 * hold the widgets by QPointer because the card may close before they finish. The question for the
 * save path goes through a replaceable function, with a file dialog as the default.
 */
#include "app/widgets/live_scene_code_dialog.h"

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_card.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/flow_layout.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <memory>

namespace {

// The code's lines stand 1.35 times the face's height apart.
void sceneCodeSpaceLines(QTextEdit* editor)
{
    QTextBlockFormat spaced;
    spaced.setLineHeight(135, QTextBlockFormat::ProportionalHeight);
    QTextCursor all(editor->document());
    all.select(QTextCursor::Document);
    // Merging changes only the line height and keeps the blocks' other formatting. It adds no
    // blocks, so it does not set off the block count signal that calls this function. The cursor
    // is separate from the editor's own, so the user's selection stays.
    all.mergeBlockFormat(spaced);
}

// One function shared by the whole program; while it is empty, saveSceneGuide() uses the file
// dialog.
SceneGuideAsk& sceneGuideAsk()
{
    static SceneGuideAsk ask;
    return ask;
}

// Blocks in exec() until the user answers. A cancelled dialog gives opened as true with an empty
// path, which saveSceneGuide() tells apart from a dialog that could not open.
SceneGuidePick sceneGuideFileDialog(const QString& title, const QString& proposedName)
{
    QFileDialog dialog(nullptr, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // With the suffix the dialog itself completes "guide" to "guide.md", so its own
    // overwrite question is about the file that will really be replaced.
    dialog.setDefaultSuffix(QStringLiteral("md"));
    dialog.setNameFilter(QObject::tr("Markdown (*.md)"));
    dialog.selectFile(proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {true, {}};
    return {true, dialog.selectedFiles().first()};
}

// "name.md", or "name (2).md" and on when the name is taken: a name the dialog handed
// back without the extension was never asked about.
QString sceneGuideFreeName(const QString& chosen)
{
    // For "guide" with "guide.md" taken, the names tried are "guide (2).md", "guide (3).md" and so
    // on. The number is filled into the suffix alone, so a "%1" in the chosen path is left as it
    // is.
    const QString first = chosen + QStringLiteral(".md");
    if (!QFileInfo::exists(first))
        return first;
    for (int n = 2;; ++n) {
        const QString next = chosen + QStringLiteral(" (%1).md").arg(n);
        if (!QFileInfo::exists(next))
            return next;
    }
}

ZqButton* sceneToolButton(const QString& label, ZqIcon icon, const QString& name, QWidget* parent)
{
    auto* b = new ZqButton(label, parent);
    b->setObjectName(name);
    b->setSmall(true);
    b->setIcon(icon);
    return b;
}

} // namespace

void setSceneGuideAsk(SceneGuideAsk ask)
{
    sceneGuideAsk() = std::move(ask);
}

// Each outcome, failure included, comes back as a sentence to show to the user.
QCoro::Task<QString> saveSceneGuide(QString guide)
{
    const QByteArray bytes = guide.toUtf8();
    const QString title = QObject::tr("Save the AI guide");
    const QString proposed = QStringLiteral("scene-design-guide.md");
    const SceneGuidePick pick = sceneGuideAsk() ? sceneGuideAsk()(title, proposed) : sceneGuideFileDialog(title, proposed);
    // No dialog appeared, so the message points to the copy button, which needs no file.
    if (!pick.opened)
        co_return QObject::tr("The guide could not be saved. Use Copy AI guide instead.");
    if (pick.path.isEmpty())
        co_return QObject::tr("Not saved.");
    // The ending is compared in lower case, so "Guide.MD" is kept as chosen. Other names get the
    // extension and must not hit an existing file.
    const QString path = pick.path.toLower().endsWith(QStringLiteral(".md")) ? pick.path : sceneGuideFreeName(pick.path);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // or short write leaves an existing file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        co_return QObject::tr("The guide could not be saved there. Please pick another folder.");
    co_return QObject::tr("Guide saved. Attach it in your AI chat, then say what you want.");
}

// Code, guide and callback are taken by value because the coroutine goes on after its first wait,
// when references to the caller's objects could be dangling.
QCoro::Task<void> showSceneCodeDialog(QWidget* context, QString code, QString guide, SceneCodeApply apply)
{
    auto* card = new ZqCard;
    card->setObjectName(QStringLiteral("sceneCodeDialog"));
    const ZqColors& c = ZqColors::of(context);
    // Handlers that may run after the card is gone test this pointer before using it.
    QPointer<ZqCard> guard(card);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(10);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QObject::tr("Scene code"), card);
    ZqText::title(c).sized(15).applyTo(title);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    titleRow->addWidget(title, 1);
    auto* close = sceneToolButton(QString(), ZqIcon::Glyph::close, QStringLiteral("sceneCodeClose"), card);
    close->setToolTip(QObject::tr("Close"));
    titleRow->addWidget(close);
    column->addLayout(titleRow);

    auto* tools = new QWidget(card);
    auto* flow = new FlowLayout(tools, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    auto* copyCode = sceneToolButton(QObject::tr("Copy code"), ZqIcon::Glyph::copy, QStringLiteral("sceneCodeCopy"), tools);
    auto* copyGuide = sceneToolButton(QObject::tr("Copy AI guide"), ZqIcon::Glyph::sparkle, QStringLiteral("sceneCodeCopyGuide"), tools);
    auto* saveGuide = sceneToolButton(QObject::tr("Download AI guide"), ZqIcon::Glyph::download, QStringLiteral("sceneCodeSaveGuide"), tools);
    auto* paste = sceneToolButton(QObject::tr("Paste"), ZqIcon::Glyph::paste, QStringLiteral("sceneCodePaste"), tools);
    for (ZqButton* b : {copyCode, copyGuide, saveGuide, paste})
        flow->addWidget(b);
    column->addWidget(tools);

    // A text edit in plain-text mode: the plain editor's layout ignores line spacing.
    auto* editor = new QTextEdit(card);
    editor->setAcceptRichText(false);
    editor->setObjectName(QStringLiteral("sceneCodeText"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    editor->setFont(mono);
    editor->setPlainText(code);
    sceneCodeSpaceLines(editor);
    // Every edit and paste may bring new blocks: they take the same spacing.
    QObject::connect(editor->document(), &QTextDocument::blockCountChanged, editor, [editor] { sceneCodeSpaceLines(editor); });
    editor->setStyleSheet(QStringLiteral("QTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; }")
                              .arg(ZqText::color(c.panelHi).name(QColor::HexArgb), ZqText::color(c.text).name(QColor::HexArgb),
                                   ZqText::color(c.border).name(QColor::HexArgb)));
    column->addWidget(editor, 1);

    // Shared between the switch's handler and the apply handler, so a click on "Apply" reads the
    // switch's latest state.
    auto replace = std::make_shared<bool>(false);
    auto* replaceRow = new ZqSwitchRow(QObject::tr("Replace the texts and shapes in this scene"), false, card);
    replaceRow->setObjectName(QStringLiteral("sceneCodeReplace"));
    QObject::connect(replaceRow, &ZqSwitchRow::toggled, card, [replace, replaceRow](bool on) {
        *replace = on;
        replaceRow->setValue(on);
    });
    column->addWidget(replaceRow);

    auto* status = new QLabel(card);
    status->setObjectName(QStringLiteral("sceneCodeStatus"));
    ZqText::body(c).sized(12).colored(ZqText::color(c.accent)).applyTo(status);
    status->setWordWrap(true);
    status->hide();
    column->addWidget(status);
    // An empty message hides the line, so it takes no room in the card.
    auto showStatus = [status](const std::optional<QString>& message) {
        status->setText(message.value_or(QString()));
        status->setVisible(message.has_value());
    };

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(QObject::tr("Cancel"), card);
    cancel->setObjectName(QStringLiteral("sceneCodeCancel"));
    cancel->setFlat(true);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setProperty("variant", "text");
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 12px; }")
                              .arg(ZqText::color(c.textMuted).name(QColor::HexArgb)));
    actions->addWidget(cancel);
    auto* applyButton = new ZqButton(QObject::tr("Apply"), card);
    applyButton->setObjectName(QStringLiteral("sceneCodeApply"));
    applyButton->setPrimary(true);
    applyButton->setIcon(ZqIcon::Glyph::check);
    applyButton->setFixedWidth(120);
    actions->addWidget(applyButton);
    column->addLayout(actions);

    auto closeCard = [guard] {
        if (guard)
            guard->close(std::nullopt);
    };
    QObject::connect(close, &QAbstractButton::clicked, card, closeCard);
    QObject::connect(cancel, &QAbstractButton::clicked, card, closeCard);
    // Copies what the editor holds now, the user's edits included, not the code the card was
    // opened with.
    QObject::connect(copyCode, &QAbstractButton::clicked, card, [editor, showStatus] {
        QGuiApplication::clipboard()->setText(editor->toPlainText());
        showStatus(QObject::tr("Code copied."));
    });
    QObject::connect(copyGuide, &QAbstractButton::clicked, card, [guide, showStatus] {
        QGuiApplication::clipboard()->setText(guide);
        showStatus(QObject::tr("Guide copied. Give it to an AI with what you want."));
    });
    QObject::connect(saveGuide, &QAbstractButton::clicked, card, [guard, guide, status] {
        QPointer<QLabel> shown(status);
        // This lambda captures nothing on purpose: captures would live in the temporary lambda,
        // which is gone after this statement, while parameters are moved into the coroutine's
        // frame. The returned task is dropped, and a QCoro task runs on without its handle.
        [](QPointer<ZqCard> open, QPointer<QLabel> line, QString text) -> QCoro::Task<void> {
            QCoro::Task<QString> save = saveSceneGuide(text);
            const QString message = co_await std::move(save);
            // The card may have been closed while the path was being chosen; the file is already
            // written by then, and only the message is lost.
            if (!open || !open->isOpen() || !line)
                co_return;
            line->setText(message);
            line->show();
        }(guard, shown, guide);
    });
    // A blank clipboard leaves the editor and the status untouched. Other text replaces the whole
    // content, and the old status is hidden since it no longer fits.
    QObject::connect(paste, &QAbstractButton::clicked, card, [editor, showStatus] {
        const QString text = QGuiApplication::clipboard()->text();
        if (text.trimmed().isEmpty())
            return;
        editor->setPlainText(text);
        showStatus(std::nullopt);
    });
    QObject::connect(applyButton, &QAbstractButton::clicked, card, [guard, editor, replace, applyButton, status, apply] {
        if (!apply)
            return;
        // Disabled before the callback starts, so a second click cannot start another run while
        // this one is waiting.
        applyButton->setEnabled(false);
        applyButton->setText(QObject::tr("Applying…"));
        // As with saving the guide, everything goes in as parameters because the lambda itself is
        // gone before the wait ends. Text and switch state are taken at the click, so edits made
        // during the run are not part of it.
        [](QPointer<ZqCard> open, QPointer<ZqButton> button, QPointer<QLabel> line, SceneCodeApply run, QString text,
           bool replaceAll) -> QCoro::Task<void> {
            QCoro::Task<std::optional<QString>> work = run(std::move(text), replaceAll);
            const std::optional<QString> message = co_await std::move(work);
            // Closed meanwhile: the callback ran to its end, its message has nowhere to go.
            if (!open || !open->isOpen() || !button || !line)
                co_return;
            // The button comes back whatever the result, so the user can correct the code and
            // apply again. No message hides the line, and with it any earlier error.
            button->setEnabled(true);
            button->setText(QObject::tr("Apply"));
            line->setText(message.value_or(QString()));
            line->setVisible(message.has_value());
        }(guard, applyButton, status, apply, editor->toPlainText(), *replace);
    });

    QPointer<QWidget> opener(context);
    // The wanted width is 760 at all times and only the height depends on the window: 520 from a
    // window width of 600 up, 420 below that.
    auto task = ZqCard::run(context, card, [](QSize window) { return QSize(760, window.width() >= 600 ? 520 : 420); });
    // Waits until the card closes, so the caller's task ends with the card and not when it is
    // first shown.
    co_await task;
}
