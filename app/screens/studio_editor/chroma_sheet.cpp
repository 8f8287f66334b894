#include "app/screens/studio_editor/chroma_sheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/studio_editor/popup_slider.h"
#include "app/screens/studio_editor/studio_editor_controller.h"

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
    swatch_ = new QWidget(this);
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
    connect(pick_, &QPushButton::clicked, this, [this] {
        if (onPick)
            onPick();
    });
    connect(close, &QToolButton::clicked, this, &ChromaSheet::close);
    refresh();
}

void ChromaSheet::refresh()
{
    const StudioChroma& ch = c_.model().data.chroma;
    const QSignalBlocker b1(enable_), b2(matte_);
    enable_->setChecked(ch.enabled);
    matte_->setChecked(ch.chromaMattePreview);
    intensity_->setValue(ch.similarity);
    spill_->setValue(ch.spill);
    clipBlack_->setValue(ch.clipBlack);
    clipWhite_->setValue(ch.clipWhite);
    swatch_->setStyleSheet(QStringLiteral("background:%1;border-radius:6px;").arg(QColor::fromRgb(ch.color).name()));
    pick_->setEnabled(!c_.model().saving);
    swatch_->setEnabled(!c_.model().saving);
}

void ChromaSheet::close()
{
    // The matte view lasts only while the sheet is open.
    c_.setMattePreview(false);
    hide();
    if (onClosed)
        onClosed();
    deleteLater();
}

void ChromaSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 16), 16, 16);
    p.fillPath(path, QColor(0x1A, 0x1A, 0x1A));
}
