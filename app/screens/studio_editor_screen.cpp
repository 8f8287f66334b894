/*
 * Opens the studio editor as an awaitable task that yields the edited composite, or nothing when
 * the user cancels the form. open passes the request to the installed opener if there is one, else
 * to standIn, which builds a small form, suspends until its dialog finishes and applies the values
 * to a copy of the data. In logo mode, saving needs a foreground and also writes a thumbnail.
 * setOpener has to run before open for its opener to take part.
 */
#include "app/screens/studio_editor_screen.h"

#include <QColorDialog>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>

#include "app/services/app_dirs.h"
#include "app/widgets/notice.h"

namespace {

// A function-local static, built on first use, so setOpener and open share one opener whatever the
// order of static initialisation. It tests false in open until one is set.
StudioEditorScreen::Opener& installed()
{
    static StudioEditorScreen::Opener opener;
    return opener;
}

// The range and decimals are set before the value, which is therefore clamped to 0..1 and rounded:
// 0.456 reads back as 0.46.
QDoubleSpinBox* unitSpin(double value, QWidget* parent)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setRange(0, 1);
    spin->setSingleStep(0.01);
    spin->setDecimals(2);
    spin->setValue(value);
    return spin;
}

// The stand-in studio: the composite's canvas and foreground, its key colour and the
// three key values; Save returns the edited composite.
QCoro::Task<std::optional<StudioData>> standIn(QWidget* parent, StudioEditorScreen::Request request)
{
    auto dialog = std::make_unique<QDialog>();
    // The dialog has no parent to inherit a style sheet from, so it copies the one of the caller's
    // window.
    if (parent)
        dialog->setStyleSheet(parent->window()->styleSheet());
    dialog->setObjectName(QStringLiteral("studioEditorStandIn"));
    dialog->setWindowTitle(QStringLiteral("Studio editor"));
    dialog->setWindowModality(Qt::ApplicationModal);
    auto* col = new QVBoxLayout(dialog.get());
    col->addWidget(new QLabel(QStringLiteral("Canvas %1 x %2").arg(request.canvasWidth).arg(request.canvasHeight),
                              dialog.get()));
    auto* fg = new QLabel(request.data.fgPath.isEmpty() ? QStringLiteral("No foreground")
                                                        : QFileInfo(request.data.fgPath).fileName(),
                          dialog.get());
    col->addWidget(fg);
    auto* form = new QFormLayout();
    StudioChroma chroma = request.data.chroma;
    auto* colour = new QPushButton(dialog.get());
    // chroma is held by reference: it lives in the coroutine frame, so the picker and the code
    // after the await work on the same value.
    auto paintColour = [colour, &chroma] {
        const QColor c = QColor::fromRgb(chroma.color);
        colour->setText(c.name());
        colour->setStyleSheet(QStringLiteral("background:%1;").arg(c.name()));
    };
    paintColour();
    QObject::connect(colour, &QPushButton::clicked, colour, [&chroma, paintColour, d = dialog.get()] {
        const QColor picked = QColorDialog::getColor(QColor::fromRgb(chroma.color), d, QStringLiteral("Key colour"));
        if (picked.isValid()) {
            // The stored colour is forced opaque whatever alpha the picker returns: a pick of
            // #00ff00 becomes 0xFF00FF00.
            chroma.color = 0xFF000000u | (picked.rgb() & 0x00FFFFFFu);
            paintColour();
        }
    });
    auto* similarity = unitSpin(chroma.similarity, dialog.get());
    auto* softness = unitSpin(chroma.softness, dialog.get());
    auto* spill = unitSpin(chroma.spill, dialog.get());
    form->addRow(QStringLiteral("Key colour"), colour);
    form->addRow(QStringLiteral("Similarity"), similarity);
    form->addRow(QStringLiteral("Softness"), softness);
    form->addRow(QStringLiteral("Spill"), spill);
    col->addLayout(form);
    auto* buttons = new QDialogButtonBox(dialog.get());
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    // Save is wired to its own click, and the box's accepted signal is left unconnected, so a logo
    // without a foreground can show the notice and keep the dialog open.
    QObject::connect(save, &QPushButton::clicked, dialog.get(), [d = dialog.get(), &request] {
        if (request.logoMode && request.data.fgPath.isEmpty()) {
            Notice::show(d, StudioEditorScreen::noForegroundMessage());
            return;
        }
        d->accept();
    });
    col->addWidget(buttons);
    dialog->open();
    // open() returns at once; the coroutine waits here for the result code while dialog, request
    // and chroma stay alive in its frame.
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    StudioData edited = request.data.copy();
    chroma.similarity = similarity->value();
    chroma.softness = softness->value();
    chroma.spill = spill->value();
    edited.chroma = chroma;
    // The thumbnail is written from the edited copy; if writing fails, thumb ends up empty and the
    // composite is still returned.
    if (request.logoMode)
        edited.thumb = StudioEditorScreen::writeLogoThumbnail(edited, request.canvasWidth, request.canvasHeight);
    co_return edited;
}

} // namespace

const QString& StudioEditorScreen::noForegroundMessage()
{
    static const QString text = QStringLiteral("Pick a foreground video, GIF or image first");
    return text;
}

QCoro::Task<std::optional<StudioData>> StudioEditorScreen::open(QWidget* parent, Request request)
{
    if (installed()) {
        auto task = installed()(parent, std::move(request));
        std::optional<StudioData> result = co_await task;
        co_return result;
    }
    auto task = standIn(parent, std::move(request));
    std::optional<StudioData> result = co_await task;
    co_return result;
}

void StudioEditorScreen::setOpener(Opener opener)
{
    installed() = std::move(opener);
}

std::optional<QString> StudioEditorScreen::writeLogoThumbnail(const StudioData& data, int width, int height)
{
    QDir().mkpath(AppDirs::files());
    const QString path = AppDirs::files() + QStringLiteral("/logo_thumb_%1.png").arg(QDateTime::currentMSecsSinceEpoch());
    // Each side is at least 2 px, so a zero or negative canvas size still gives a valid image.
    QImage canvas(std::max(2, width), std::max(2, height), QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    // A foreground not marked as an image, or one that can't be read, leaves the thumbnail fully
    // transparent.
    const QImage still = data.fgIsImage ? QImage(data.fgPath) : QImage();
    if (!still.isNull()) {
        QPainter p(&canvas);
        // Fits the whole still and centres it: 200 x 100 on a 100 x 100 canvas becomes 100 x 50,
        // drawn at y = 25.
        const QSize fitted = still.size().scaled(canvas.size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint((canvas.width() - fitted.width()) / 2, (canvas.height() - fitted.height()) / 2), fitted),
                    still);
    }
    // QSaveFile puts the file at its final path only on commit, so a failed write leaves no
    // partial PNG there.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || !canvas.save(&out, "PNG") || !out.commit())
        return std::nullopt;
    return path;
}
