/*
 * Edits the controller's StudioChroma from a small sheet. A change to a switch or slider copies
 * the current settings, alters one field, passes the copy to setChroma and then calls refresh,
 * which writes the model back into the controls. While the sheet is shown, a sibling widget lies
 * over the rest of the parent and closes the sheet when pressed. close ends the sheet's life: it
 * removes that widget, calls onClosed and schedules the sheet's deletion.
 */
#include "app/screens/studio_editor/chroma_sheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/studio_editor/popup_slider.h"
#include "app/screens/studio_editor/studio_editor_controller.h"

namespace {

// The clear layer between the sheet and the screen: the screen stays undimmed, and a
// tap on it closes the sheet instead of reaching the control underneath.
class ChromaSheetBarrier : public QWidget {
public:
    ChromaSheetBarrier(QWidget* parent, std::function<void()> onTap)
        : QWidget(parent)
        , onTap_(std::move(onTap))
    {
        setObjectName(QStringLiteral("chromaSheetBarrier"));
    }

protected:
    // The base handler is not called because it would ignore the event and let it travel on to the
    // parent.
    void mousePressEvent(QMouseEvent*) override
    {
        if (onTap_)
            onTap_();
    }

private:
    std::function<void()> onTap_;
};

} // namespace

ChromaSheet::ChromaSheet(StudioEditorController& controller, const QString& mediaNoun, QWidget* parent)
    : QWidget(parent)
    , c_(controller)
{
    setObjectName(QStringLiteral("chromaSheet"));
    setStyleSheet(QStringLiteral("QLabel,QCheckBox{color:white;} QPushButton{color:white;background:#2E7D32;"
                                 "border-radius:6px;padding:6px 10px;} QPushButton:disabled{background:#333;color:#777;}"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 14, 16, 16);
    auto* header = new QHBoxLayout();
    auto* title = new QLabel(QStringLiteral("Chroma Key"), this);
    title->setStyleSheet(QStringLiteral("color:white;font-size:16px;font-weight:600;"));
    enable_ = new QCheckBox(this);
    enable_->setObjectName(QStringLiteral("chromaEnabled"));
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("✕"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    close->setStyleSheet(QStringLiteral("color:white;"));
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(enable_);
    header->addWidget(close);
    col->addLayout(header);
    auto* pickRow = new QHBoxLayout();
    swatch_ = new QToolButton(this);
    swatch_->setObjectName(QStringLiteral("chromaSwatch"));
    swatch_->setFixedSize(34, 34);
    pick_ = new QPushButton(QStringLiteral("Pick color from ") + mediaNoun, this);
    pick_->setObjectName(QStringLiteral("chromaPick"));
    pickRow->addWidget(swatch_);
    pickRow->addWidget(pick_, 1);
    col->addLayout(pickRow);
    const StudioChroma& ch = c_.model().data.chroma;
    intensity_ = new PercentSlider(QStringLiteral("Intensity"), ch.similarity, this);
    spill_ = new PercentSlider(QStringLiteral("Spill"), ch.spill, this);
    clipBlack_ = new PercentSlider(QStringLiteral("Clip Black"), ch.clipBlack, this);
    clipWhite_ = new PercentSlider(QStringLiteral("Clip White"), ch.clipWhite, this);
    for (PercentSlider* s : {intensity_, spill_, clipBlack_, clipWhite_})
        col->addWidget(s);
    matte_ = new QCheckBox(QStringLiteral("Matte preview (B/W)"), this);
    matte_->setObjectName(QStringLiteral("chromaMatte"));
    col->addWidget(matte_);

    // The settings are read again at each change, so an edit keeps whatever was changed elsewhere
    // since the sheet opened. The refresh afterwards shows what the model really holds, which may
    // differ from what was asked for.
    const auto edit = [this](auto change) {
        StudioChroma next = c_.model().data.chroma;
        change(next);
        c_.setChroma(next);
        refresh();
    };
    connect(enable_, &QCheckBox::toggled, this, [edit](bool on) { edit([on](StudioChroma& k) { k.enabled = on; }); });
    connect(matte_, &QCheckBox::toggled, this,
            [edit](bool on) { edit([on](StudioChroma& k) { k.chromaMattePreview = on; }); });
    intensity_->onChanged = [edit](double v) { edit([v](StudioChroma& k) { k.similarity = v; }); };
    spill_->onChanged = [edit](double v) { edit([v](StudioChroma& k) { k.spill = v; }); };
    clipBlack_->onChanged = [edit](double v) { edit([v](StudioChroma& k) { k.clipBlack = v; }); };
    clipWhite_->onChanged = [edit](double v) { edit([v](StudioChroma& k) { k.clipWhite = v; }); };
    // The swatch is a second way to start the pick, beside the button.
    for (QAbstractButton* starter : {static_cast<QAbstractButton*>(pick_), static_cast<QAbstractButton*>(swatch_)})
        connect(starter, &QAbstractButton::clicked, this, [this] {
            if (onPick)
                onPick();
        });
    // The barrier is a child of the parent, not of the sheet, so hiding or deleting the sheet does
    // not remove it; close has to. The explicit this-> is needed because the local button named
    // close hides the method.
    if (parent)
        barrier_ = new ChromaSheetBarrier(parent, [this] { this->close(); });
    connect(close, &QToolButton::clicked, this, &ChromaSheet::close);
    refresh();
}

void ChromaSheet::refresh()
{
    const StudioChroma& ch = c_.model().data.chroma;
    // setChecked emits toggled when the state changes. Without the blockers, a refresh from the
    // model would run the edit handlers and call setChroma and refresh again.
    const QSignalBlocker b1(enable_), b2(matte_);
    enable_->setChecked(ch.enabled);
    matte_->setChecked(ch.chromaMattePreview);
    intensity_->setValue(ch.similarity);
    spill_->setValue(ch.spill);
    clipBlack_->setValue(ch.clipBlack);
    clipWhite_->setValue(ch.clipWhite);
    // fromRgb ignores alpha and name() gives #rrggbb, so a key of 0xFF00FF00 paints the swatch as
    // #00ff00.
    swatch_->setStyleSheet(
        QStringLiteral("QToolButton{background:%1;border:none;border-radius:6px;}").arg(QColor::fromRgb(ch.color).name()));
    // Only the two ways to start a pick are disabled during a save; the switches and sliders are
    // left as they are.
    pick_->setEnabled(!c_.model().saving);
    swatch_->setEnabled(!c_.model().saving);
}

// Hides QWidget::close, which is not virtual, so a call through a QWidget pointer would skip these
// steps. The sheet can't be shown again afterwards, since its deletion is already scheduled.
void ChromaSheet::close()
{
    // The matte view lasts only while the sheet is open.
    c_.setMattePreview(false);
    hide();
    if (barrier_) {
        // This may run inside the barrier's own mousePressEvent, so the barrier is deleted later
        // rather than at once. Clearing the pointer turns later coverParent calls into no-ops.
        barrier_->hide();
        barrier_->deleteLater();
        barrier_ = nullptr;
    }
    if (onClosed)
        onClosed();
    // onClosed has already run at this point, with the sheet hidden but still alive. Deletion is
    // deferred because the close button, a child of the sheet, may still be delivering its click.
    deleteLater();
}

// Runs on each show, move and resize of the sheet. The explicit show() is needed because a child
// added to an already visible parent stays hidden, and stackUnder works here because both widgets
// have the same parent.
void ChromaSheet::coverParent()
{
    if (!barrier_ || !parentWidget())
        return;
    barrier_->setGeometry(parentWidget()->rect());
    barrier_->show();
    barrier_->stackUnder(this);
}

void ChromaSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    coverParent();
}

void ChromaSheet::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    coverParent();
}

void ChromaSheet::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    coverParent();
}

void ChromaSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The shape extends 16 px below the widget, so the lower rounded corners are clipped away and
    // only the top ones show.
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 16), 16, 16);
    p.fillPath(path, QColor(0x1A, 0x1A, 0x1A));
}
