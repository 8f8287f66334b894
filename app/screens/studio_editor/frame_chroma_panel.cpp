/*
 * Builds the chroma key popup and passes its changes to the controller. Slider moves go through a
 * copy of the current key back into setChroma, while picking and closing are left to the owner's
 * callbacks. The model holds the values; refresh copies them to the button and sliders, and must
 * be called when the key or the picking state changes elsewhere.
 */
#include "app/screens/studio_editor/frame_chroma_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/studio_editor/popup_slider.h"
#include "app/screens/studio_editor/studio_editor_controller.h"

FrameChromaPanel::FrameChromaPanel(StudioEditorController& controller, QWidget* parent)
    : QWidget(parent)
    , c_(controller)
{
    setObjectName(QStringLiteral("frameChromaPanel"));
    // A QWidget subclass doesn't paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#frameChromaPanel{background:#202020;border-radius:12px;} QLabel{color:white;}"
                                 "QPushButton{color:white;background:#2A2A2A;border:1px solid #444;border-radius:8px;"
                                 "padding:4px 10px;} QToolButton{color:white;border:none;}"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 8, 8, 8);
    auto* header = new QHBoxLayout();
    header->addWidget(new QLabel(QStringLiteral("Chroma key"), this));
    pick_ = new QPushButton(this);
    pick_->setObjectName(QStringLiteral("framePickColour"));
    auto* reset = new QToolButton(this);
    reset->setText(QStringLiteral("↺"));
    reset->setToolTip(QStringLiteral("Reset"));
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("⌄"));
    close->setToolTip(QStringLiteral("Close"));
    header->addWidget(pick_);
    header->addStretch(1);
    header->addWidget(reset);
    header->addWidget(close);
    col->addLayout(header);
    auto* list = new QWidget(this);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    const StudioChroma& k = c_.model().data.chroma;
    // Names, values and the field pointers in the slider callback are matched by position, as are
    // the values in refresh. A change of order has to be made in all of them, or a slider would
    // write another slider's field.
    const char* names[5] = {"Intensity", "Softness", "Spill", "Clip black", "Clip white"};
    const double values[5] = {k.similarity, k.softness, k.spill, k.clipBlack, k.clipWhite};
    for (int i = 0; i < 5; ++i) {
        sliders_[i] = new PercentSlider(QString::fromLatin1(names[i]), values[i], list);
        rows->addWidget(sliders_[i]);
        sliders_[i]->onChanged = [this, i](double v) {
            // The copy is taken from the model at each change, so the key colour and the other
            // sliders' latest values are kept. A copy taken once at construction would bring old
            // values back.
            StudioChroma next = c_.model().data.chroma;
            double* fields[5] = {&next.similarity, &next.softness, &next.spill, &next.clipBlack, &next.clipWhite};
            *fields[i] = v;
            c_.setChroma(next);
        };
    }
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    // The background fill is switched off after setWidget, because setWidget turns it on for the
    // widget it receives. The panel's own colour can then show through.
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    list->setStyleSheet(QStringLiteral("background:transparent;"));
    // Limits the popup's height; rows that don't fit are reached by scrolling.
    scroll->setMaximumHeight(132);
    col->addWidget(scroll);
    // Only asks for the opposite of the current picking state. The flag and the button's look stay
    // as they are until the owner changes the model and calls refresh.
    connect(pick_, &QPushButton::clicked, this, [this] {
        if (onPicking)
            onPicking(!c_.model().chromaPicking);
    });
    connect(reset, &QToolButton::clicked, this, [this] {
        // The undo step is pushed before the new values are set. The key colour and the enabled
        // flag come from the copy and survive the reset.
        c_.pushUndo();
        StudioChroma next = c_.model().data.chroma;
        next.similarity = 0.3;
        next.softness = 0.05;
        next.spill = 0.5;
        next.clipBlack = 0;
        next.clipWhite = 1;
        next.chromaMattePreview = false;
        c_.setChroma(next);
        refresh();
    });
    connect(close, &QToolButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
    // Has to come last, since refresh uses the button and all five sliders.
    refresh();
}

void FrameChromaPanel::refresh()
{
    const StudioEditorModel& m = c_.model();
    pick_->setText(m.chromaPicking ? QStringLiteral("Tap the preview") : QStringLiteral("Pick colour"));
    pick_->setIcon({});
    // While not picking, the thick left border serves as the colour swatch. Only red, green and
    // blue are used: 0xFF00FF00 becomes #00ff00.
    pick_->setStyleSheet(m.chromaPicking ? QStringLiteral("background:rgba(105,240,174,0.2);border-color:#69F0AE;")
                                         : QStringLiteral("border-left:14px solid %1;").arg(QColor::fromRgb(m.data.chroma.color).name()));
    const StudioChroma& k = m.data.chroma;
    const double values[5] = {k.similarity, k.softness, k.spill, k.clipBlack, k.clipWhite};
    for (int i = 0; i < 5; ++i)
        sliders_[i]->setValue(values[i]);
}
