#pragma once
// The desk's "More" sheet: the studio's less used places ("Output", the full-screen
// output settings page; "Recordings"; "Teleprompter"; "Projector") and the "Appearance" section, whose choice the desk
// follows at once, the sheet included.

#include <qcoro/qcorofwd.h>

#include <QWidget>

class LiveStudioDesk;
class ZqSheet;

class DeskMoreSheet : public QWidget {
    Q_OBJECT
public:
    DeskMoreSheet(LiveStudioDesk& desk, ZqSheet* sheet, QWidget* parent = nullptr);

    // Opens the sheet over the desk; completes when it closes.
    static QCoro::Task<void> open(LiveStudioDesk& desk);

private:
    QWidget* buildPlaces();

    LiveStudioDesk& desk_;
    ZqSheet* sheet_;
};
