/*
 * Stateless helpers for the graphics panels: replacing a panel's body, asking whether a slider is
 * held, making a colour row and reading a thumbnail. The body swap works on the caller's own
 * pointer, and the caller then fills the column it gets back.
 */
#include "app/screens/live_studio/graphics/live_panel_parts.h"

#include "app/widgets/desk/zq_color_row.h"

#include <QImageReader>
#include <QPixmap>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <QWidget>

QVBoxLayout* LivePanelParts::swapBody(QWidget*& body, QWidget* owner, QVBoxLayout* column)
{
    if (body) {
        body->hide();
        // Without its parent the old body also leaves the column, so the new one does not end up
        // below it. From here no parent deletes it, hence deleteLater.
        body->setParent(nullptr);
        body->deleteLater();
    }
    // `body` refers to the caller's pointer, so the caller's builders see the new body at once.
    body = new QWidget(owner);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    column->addWidget(body);
    return col;
}

bool LivePanelParts::sliderDown(const QWidget* root)
{
    const QList<QSlider*> sliders = root->findChildren<QSlider*>();
    return std::any_of(sliders.begin(), sliders.end(), [](const QSlider* s) { return s->isSliderDown(); });
}

ZqColorRow* LivePanelParts::colorRow(QWidget* parent, const QString& objectName, const QString& label,
                                     const QList<quint32>& swatches, std::int64_t value,
                                     std::function<void(quint32)> pick, std::function<void()> custom)
{
    auto* row = new ZqColorRow(swatches, parent);
    row->setObjectName(objectName);
    row->setLabel(label);
    row->setCustomSwatch(true);
    // Only the low 32 bits are kept, the width of a swatch: 0x1FF000000 becomes 0xFF000000.
    row->setValue(quint32(value));
    // The row is sender and context alike, so both callbacks live just as long as the row.
    QObject::connect(row, &ZqColorRow::picked, row, std::move(pick));
    QObject::connect(row, &ZqColorRow::customRequested, row, std::move(custom));
    return row;
}

QPixmap LivePanelParts::coverPixmap(const QString& path, const QSize& size)
{
    QImageReader reader(path);
    const QSize full = reader.size();
    // Asks for a reduced picture while decoding, when the size is known beforehand. A 400 × 200
    // picture for a 60 × 60 tile is read as 120 × 60.
    if (full.isValid() && !full.isEmpty())
        reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatioByExpanding));
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    // Covers the case where the size was not known before reading. The crop then takes the middle:
    // 120 × 60 is cut from x = (120 - 60) / 2 = 30.
    const QImage scaled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return QPixmap::fromImage(scaled.copy((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2,
                                          size.width(), size.height()));
}
