#pragma once

#include <QStringList>

#include <vector>

#include "app/services/media_capabilities_service.h"
#include "app/widgets/settings_page.h"

namespace QCoro {
template <typename T>
class Task;
}

// "Hardware & Performance": detected graphics cards and encoders, and the decoder,
// zero-copy, GPU and export encoder choices, each written at once.
class HardwareSettingsScreen : public SettingsPage {
    Q_OBJECT
public:
    explicit HardwareSettingsScreen(QWidget* parent = nullptr);

    // The memory size shown after an adapter's name; empty when unknown.
    static QString vramText(int vramMB);

    bool detecting() const { return detecting_; }
    QString encoderChoice() const { return encoder_; }

private:
    QCoro::Task<void> init();
    QCoro::Task<void> detect();
    void redetect();
    void rebuild();
    QWidget* hardwareCard();
    QWidget* decoderCard();
    QWidget* zeroCopyCard();
    QWidget* gpuCard();
    QWidget* encoderCard();
    void chooseDecoder(const QString& value);
    void chooseZeroCopy(bool on);
    void chooseGpu(const QString& value);
    void chooseEncoder(const QString& id);

    QString decoder_ = QStringLiteral("auto");
    QString encoder_ = QStringLiteral("auto");
    QString gpu_ = QStringLiteral("auto");
    bool zeroCopy_ = false;
    std::vector<GpuAdapter> adapters_;
    QStringList available_;
    bool detecting_ = true;
};
