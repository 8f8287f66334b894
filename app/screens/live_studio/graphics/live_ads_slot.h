#pragma once
// The desk's advertisement slot: the ads panel over the studio's ads settings and the
// edited scene. A panel keeps its own state (the preview countdown) while the scene,
// the orientation and the air state stay; a change of any of them gives a fresh one.

#include <QPointer>
#include <QString>
#include <QWidget>

class LiveAdsPanel;
class LiveStudio;
class LiveStudioAds;

class LiveAdsSlot : public QWidget {
    Q_OBJECT
public:
    LiveAdsSlot(LiveStudioAds* ads, LiveStudio* screen, QWidget* parent = nullptr);

    LiveAdsPanel* panel() const;
    // The key of the panel shown now: "ads_" + the edited scene's id + "_" + the portrait
    // flag, and the air state.
    QString panelKey() const { return key_; }
    // Makes a fresh panel when the key changed; draws the same one again when only the
    // edited scene's own ad switches changed (from the graphics list, say).
    void follow();
    // The ads changed outside the panel: a fresh panel, or the same one drawn again.
    void adsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString currentKey() const;
    // The edited scene's own ad switches: all off, and the ads hidden there.
    QString sceneSwitches() const;

    QPointer<LiveStudioAds> ads_;
    QPointer<LiveStudio> screen_;
    QPointer<LiveAdsPanel> panel_;
    QString key_;
    QString switches_;
};
