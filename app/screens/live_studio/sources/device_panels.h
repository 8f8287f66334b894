#pragma once
// The properties panel's sections of device boxes: the camera body (device list, flips,
// brightness), a camera box's action grid, a phone box's slot, a capture card's device
// and a network camera's stream. It holds no state; each control acts through the
// operations of its kind on the box index it was built with.
//
// Stream addresses are shown with their password masked.

#include <QList>
#include <QString>

class LiveSource;
class LiveStudio;
class QWidget;

class DevicePanels {
public:
    DevicePanels(LiveStudio& screen, QWidget* parent) : screen_(screen), parent_(parent) {}

    // Sections "Camera" and "Picture"; the brightness slider only with `brightness`.
    QWidget* pcCameraBody(bool brightness) const;
    QWidget* cameraActions(int window) const;
    QWidget* ipCamPicker(int window, const LiveSource& source) const;
    QWidget* deckLink(int window, const LiveSource& source, bool program) const;
    QWidget* network(int window, const LiveSource& source) const;

    // The sections of the source panel for a device, capture or 3D studio box, and the
    // text of what they show beyond the source itself (states, slots, studio files).
    QList<QWidget*> kindSections(int window, const LiveSource& source) const;
    static QString kindKey(const LiveStudio& screen, int window, const LiveSource& source);

    // The brightness readout: the nearest whole number to 100 × value, halves away from zero.
    static QString brightnessText(double value);

private:
    LiveStudio& screen_;
    QWidget* parent_;
};
