/*
 * Lays out its content from top to bottom in the constructor, leaving out the parts whose text is
 * empty, and keeps its own copy of the password. The box and `copyPassword` both use that copy, so
 * what is shown and what is copied are the same. "Done" accepts the dialog, while the WhatsApp
 * button only emits a signal and leaves the dialog open for whoever is connected to act.
 */
#include "app/widgets/password_show_dialog.h"

#include <QClipboard>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/dialog_style.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/notice.h"
#include "app/widgets/themed_style.h"

namespace {
// Serves both the title's icon and the shield in the note. The label belongs to `parent`, so the
// caller only has to place it in a layout.
QLabel* passwordShowIcon(QWidget* parent, const QString& glyph, const QColor& colour, int size)
{
    auto* icon = new QLabel(parent);
    icon->setPixmap(GlyphIcons::pixmapOf(glyph, size, colour));
    return icon;
}
} // namespace

PasswordShowDialog::PasswordShowDialog(QWidget* parent, const Content& content) : QDialog(parent), password_(content.password)
{
    setObjectName(QStringLiteral("passwordShowDialog"));
    setWindowTitle(content.title);
    setMinimumWidth(340);
    setMaximumWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 18, 22, 14);
    column->setSpacing(10);

    auto* head = new QHBoxLayout();
    // A default-constructed QColor is invalid, so content that sets no `glyphColour` gets the
    // theme's primary colour.
    head->addWidget(passwordShowIcon(this, content.glyph, content.glyphColour.isValid() ? content.glyphColour : DialogStyle::primary(this), 24));
    auto* title = new QLabel(content.title, this);
    title->setObjectName(QStringLiteral("passwordShowTitle"));
    DialogStyle::makeTitle(title);
    head->addWidget(title, 1);
    column->addLayout(head);

    // An empty text adds no label at all, so the column's spacing leaves no gap for it. Names and
    // e-mails are shown as plain text, so markup characters in them stay visible. The lambda
    // captures by reference and must not outlive the constructor.
    const auto addLine = [&](const QString& text, const char* name, const QString& style) {
        if (text.isEmpty())
            return;
        auto* label = new QLabel(text, this);
        label->setObjectName(QLatin1String(name));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        ThemedStyle::set(label, style);
        column->addWidget(label);
    };
    addLine(content.leadLine, "passwordShowLead", QString());
    addLine(content.name, "passwordShowName", QStringLiteral("font-weight: bold; font-size: 15px;"));
    addLine(content.email, "passwordShowEmail", QStringLiteral("color: #757575; font-size: 12px;"));

    // Plain text matters most here: read as rich text, a password such as "a<b>c" would lose its
    // middle on screen while "Copy" still gave all five characters.
    auto* box = new QLabel(password_, this);
    box->setObjectName(QStringLiteral("passwordShowBox"));
    box->setTextFormat(Qt::PlainText);
    box->setAlignment(Qt::AlignCenter);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The style hint makes Qt look for another fixed-width font where this family is not
    // installed.
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(22);
    mono.setBold(true);
    box->setFont(mono);
    box->setMinimumHeight(54);
    // Both colours are read now and written into the style as fixed values. QColor::name() gives
    // "#rrggbb", so any transparency in them is dropped.
    ThemedStyle::set(box, QStringLiteral("QLabel { border: 1px solid %1; border-radius: 8px; background: %2; padding: 8px 12px; }")
                           .arg(DialogStyle::primary(this).name(), DialogStyle::shade(this).name()));
    column->addWidget(box);

    if (!content.note.isEmpty()) {
        auto* note = new QFrame(this);
        note->setObjectName(QStringLiteral("passwordShowNote"));
        // The frame is matched by its object name because QLabel derives from QFrame: a plain
        // QFrame rule would draw the border around the icon and the text as well.
        ThemedStyle::set(note, QStringLiteral("#passwordShowNote { background: #e8f5e9; border: 1px solid #a5d6a7; border-radius: 8px; }"
                                           " QLabel { color: #1b5e20; font-size: 12px; }"));
        auto* row = new QHBoxLayout(note);
        row->setContentsMargins(10, 8, 10, 8);
        row->addWidget(passwordShowIcon(note, QStringLiteral("🛡"), QColor(0x2e, 0x7d, 0x32), 18), 0, Qt::AlignTop);
        auto* text = new QLabel(content.note, note);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        row->addWidget(text, 1);
        column->addWidget(note);
    }

    auto* buttons = new QHBoxLayout();
    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    copy->setObjectName(QStringLiteral("passwordShowCopy"));
    DialogStyle::makeText(copy);
    connect(copy, &QPushButton::clicked, this, &PasswordShowDialog::copyPassword);
    buttons->addWidget(copy);
    // Without this option `whatsapp_` stays null, so callers of whatsappButton() have to check it.
    if (content.whatsapp) {
        whatsapp_ = new QPushButton(QStringLiteral("WhatsApp"), this);
        whatsapp_->setObjectName(QStringLiteral("passwordShowWhatsapp"));
        whatsapp_->setProperty("variant", "text");
        ThemedStyle::set(whatsapp_, QStringLiteral("QPushButton { color: #1da851; font-weight: 600; border: none; padding: 6px 12px; }"));
        // Connects signal to signal: the click is passed on as `whatsappRequested`, with no slot
        // of this dialog in between.
        connect(whatsapp_, &QPushButton::clicked, this, &PasswordShowDialog::whatsappRequested);
        buttons->addWidget(whatsapp_);
    }
    // The stretch takes up the free width, keeping "Copy" and "WhatsApp" on the left and "Done" at
    // the right edge.
    buttons->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("passwordShowDone"));
    DialogStyle::makeFilled(done);
    // Return presses "Done", unless the focus is on another button that takes the key itself.
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(done);
    column->addLayout(buttons);
}

// Copies from `password_`, not from the box, so a partial selection there makes no difference.
void PasswordShowDialog::copyPassword()
{
    QGuiApplication::clipboard()->setText(password_);
    Notice::show(this, QStringLiteral("Password copied"), 1000);
}
