/*
 * Builds the rows, check rows and drop-downs of a device form out of plain Qt widgets, and picks
 * the usable entries from the engine's JSON lists. The functions share no state. The widgets come
 * back without a parent, so the caller owns them until a layout takes them in. A drop-down is made
 * empty by dropDown(), then given its entries by fill(), which can be called again to replace
 * them.
 */
#include "app/widgets/live_device_form.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>

#include "app/config/live_palette.h"

namespace {

// A check box indented to the control column whose whole row toggles it.
class DeviceFormCheckRow : public QWidget {
public:
    // The label column plus the 12 px gap used by row(): with a column of 150 the box starts at
    // 162, in line with the controls of the other rows.
    DeviceFormCheckRow(QCheckBox* box, const LivePalette& pal, QWidget* after, int column)
        : box_(box)
    {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(column + 12, 0, 0, 0);
        line->setSpacing(6);
        auto* text = new QLabel(box->text());
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: %1;").arg(LiveDeviceForm::css(pal.text)));
        // The text moves to the wrapping label, so it is saved as the accessible name before the
        // box's own text is emptied; in the reverse order screen readers would get an empty name.
        box->setAccessibleName(box->text());
        box->setText(QString());
        line->addWidget(box, 0, Qt::AlignTop);
        line->addWidget(text, 1);
        if (after)
            line->addWidget(after, 0, Qt::AlignTop);
    }

protected:
    // Accepting the press makes this row the receiver of the release; an ignored press would go on
    // to the parent.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A press dragged off the row and released outside does nothing. click() sends the box's
        // usual signals and has no effect while the box is disabled.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            box_->click();
    }

private:
    QCheckBox* box_;
};

} // namespace

// The pointers lead into `map` itself, so they hold only while it lives unchanged. A list of an
// object, a number and another object gives two pointers, in list order.
std::vector<const nlohmann::json*> LiveDeviceForm::mapsIn(const nlohmann::json& map, const char* key)
{
    std::vector<const nlohmann::json*> out;
    if (!map.is_object())
        return out;
    auto it = map.find(key);
    if (it == map.end() || !it->is_array())
        return out;
    for (const auto& entry : *it)
        if (entry.is_object())
            out.push_back(&entry);
    return out;
}

QWidget* LiveDeviceForm::row(const QString& label, QWidget* control, const LivePalette& pal, int column)
{
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* name = new QLabel(label);
    name->setTextFormat(Qt::PlainText);
    name->setFixedWidth(column);
    name->setObjectName(QStringLiteral("deviceFormLabel"));
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(css(pal.textSoft)));
    line->addWidget(name);
    line->addWidget(control, 1);
    return row;
}

QWidget* LiveDeviceForm::checkRow(QCheckBox* box, const LivePalette& pal, QWidget* after, int column)
{
    return new DeviceFormCheckRow(box, pal, after, column);
}

QComboBox* LiveDeviceForm::dropDown()
{
    auto* box = new QComboBox;
    // In the studio's colours, as the rest of the dialog: the app's own drop-down is light
    // whatever the studio's appearance.
    const LivePalette& pal = LivePalette::of();
    box->setStyleSheet(QStringLiteral("QComboBox{background:%1;color:%2;border:1px solid %3;border-radius:6px;"
                                      "padding:4px 8px;}"
                                      "QComboBox:focus{border-color:%4;}"
                                      "QComboBox QAbstractItemView{background:%5;color:%2;border:1px solid %3;"
                                      "selection-background-color:%4;selection-color:%6;}")
                           .arg(css(pal.field), css(pal.text), css(pal.lineStrong), css(pal.accent), css(pal.popup),
                                css(pal.onAccent)));
    // 420 / 28 allows 15 entries before the list scrolls; the view's maximum height caps the same
    // list in pixels.
    box->setMaxVisibleItems(kListMaxHeight / 28);
    box->view()->setMaximumHeight(kListMaxHeight);
    // Keeps a long device name from widening the box, and the dialog with it.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

void LiveDeviceForm::fill(QComboBox* box, const Entries& entries, const QVariant& shown)
{
    // clear() and the first addItem() both move the current index; without the blocker, listeners
    // would take a refill for a choice by the user.
    const QSignalBlocker quiet(box);
    box->clear();
    int index = -1;
    for (const auto& [label, value] : entries) {
        // The count before adding is the index the new entry will get. If several values match,
        // the last one wins.
        if (value == shown)
            index = box->count();
        box->addItem(label, value);
    }
    // Also undoes Qt's own selection of the first entry; -1 leaves the box with nothing selected
    // when `shown` is not listed.
    box->setCurrentIndex(index);
}

QString LiveDeviceForm::css(std::uint32_t argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }
