#pragma once
// The desk's output settings: stream or record, shape and quality, camera and stream
// quality, where the live goes (YouTube set-up, platform, Facebook card, server and
// stream key) and the PC tools. While the output runs every control that would change
// it does nothing and is drawn at half opacity.

#include <QPointer>
#include <QWidget>

class LiveOutput;
class ZqPanelBody;

class OutputSettingsPanel : public QWidget {
    Q_OBJECT
public:
    OutputSettingsPanel(LiveOutput& output, QWidget* parent);

    void rebuild();
    // Opens the "Server & stream key" sheet.
    void openStreamKeySheet();

    static constexpr qreal kLockedOpacity = 0.5;

private:
    QWidget* locked(QWidget* control) const;
    QWidget* labeled(const QString& label, QWidget* control) const;
    QWidget* outputSection();
    QWidget* videoSection();
    QWidget* destinationSection();
    QWidget* pcSection();
    QWidget* facebookCard(QWidget* section);

    LiveOutput& output_;
    QPointer<ZqPanelBody> body_;
    // The Facebook card lives across rebuilds while Facebook stays the platform: what
    // its last status load found (a link removed elsewhere) is said only once, and a
    // fresh card would load again and show the ordinary line.
    QPointer<QWidget> fbCard_;
    bool pending_ = false;
};
