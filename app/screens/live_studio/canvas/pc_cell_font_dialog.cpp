/*
 * Shows a searchable list of font families and hands the clicked one back to a waiting coroutine.
 * choose() opens the dialog without blocking and waits for its finished signal. Each change of the
 * search text makes fill() build the list anew from matching(), and a click stores the family
 * before accepting, so the choice is set when the wait ends.
 */
#include "app/screens/live_studio/canvas/pc_cell_font_dialog.h"

#include "app/config/zq_colors.h"
#include "app/services/font_service.h"
#include "app/widgets/desk/zq_icon.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

PcCellFontDialog::PcCellFontDialog(QStringList families, QString current, QWidget* parent)
    : QDialog(parent)
    , families_(std::move(families))
    , current_(std::move(current))
{
    setObjectName(QStringLiteral("pcCellFontDialog"));
    setWindowTitle(tr("Font"));
    setFixedSize(kW, kH);
    const ZqColors& c = ZqColors::of(parent);
    setStyleSheet(QStringLiteral("QDialog{background:%1;} QListWidget{background:%1;color:%2;border:none;}"
                                 "QLineEdit{background:%3;color:%2;border:1px solid %4;border-radius:6px;padding:6px;}")
                      .arg(QColor::fromRgba(c.panel).name(), QColor::fromRgba(c.text).name(),
                           QColor::fromRgba(c.control).name(), QColor::fromRgba(c.border).name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("pcFontSearch"));
    search_->setPlaceholderText(tr("Search fonts"));
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("pcFontList"));
    column->addWidget(search_);
    column->addWidget(list_, 1);
    // Connected before the first fill(), which needs both the search field and the list to exist.
    connect(search_, &QLineEdit::textChanged, this, [this] { fill(); });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        chosen_ = item->data(Qt::UserRole).toString();
        accept();
    });
    fill();
}

// Five fixed families come first, then the catalogue in its own order. Empty names and names
// already listed are skipped; that comparison heeds case.
QStringList PcCellFontDialog::families()
{
    QStringList out{QStringLiteral("Poppins"), QStringLiteral("Baloo2"), QStringLiteral("Hind"), QStringLiteral("Mukta"),
                    QStringLiteral("Tiro Devanagari Hindi")};
    for (const FontEntry& entry : FontService::catalogue()) {
        if (!entry.family.isEmpty() && !out.contains(entry.family))
            out << entry.family;
    }
    return out;
}

// Ignores case and outer spaces and finds the text anywhere in a name: " ind " finds "Hind". A
// blank search keeps the whole list.
QStringList PcCellFontDialog::matching(const QStringList& families, const QString& search)
{
    const QString needle = search.trimmed().toLower();
    QStringList out;
    for (const QString& f : families) {
        if (f.toLower().contains(needle))
            out << f;
    }
    return out;
}

void PcCellFontDialog::fill()
{
    list_->clear();
    const QColor ink = QColor::fromRgba(ZqColors::of(this).text);
    const QIcon font = ZqIcon(ZqIcon::Glyph::text).toIcon(16, ink);
    const QIcon tick = ZqIcon(ZqIcon::Glyph::check).toIcon(16, QColor::fromRgba(ZqColors::of(this).accent));
    for (const QString& f : matching(families_, search_->text())) {
        // Naming list_ as the parent adds the item and gives the list ownership, so clear()
        // deletes it on the next fill.
        auto* item = new QListWidgetItem(f == current_ ? tick : font, f, list_);
        item->setData(Qt::UserRole, f);
        item->setSizeHint(QSize(0, 36));
    }
}

QCoro::Task<std::optional<QString>> PcCellFontDialog::choose(QWidget* at, QString current)
{
    // The dialog deletes itself on closing and may also go with its parent during the wait. The
    // guarded pointer turns null then, and the answer is none, as for a cancelled dialog.
    QPointer<PcCellFontDialog> dialog(new PcCellFontDialog(families(), std::move(current), at));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int result = co_await qCoro(dialog.data(), &QDialog::finished);
    if (!dialog || result != QDialog::Accepted)
        co_return std::nullopt;
    co_return dialog->chosen();
}
