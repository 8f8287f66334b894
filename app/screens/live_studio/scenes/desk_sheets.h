#pragma once
// The parts the desk's sheets and dialogs are made of: a choice tile, the signed-in
// account footer, a note, the step label, the start-mode tile and the tip line; and the
// guest card with its photo sheet.

#include "app/widgets/desk/zq_icon.h"

#include <qcoro/qcorofwd.h>

#include <QCoreApplication>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>

class LiveStudio;
class QDialog;
class QWidget;

class DeskSheets {
    Q_DECLARE_TR_FUNCTIONS(DeskSheets)

public:
    using Action = std::function<void()>;

    struct DestTile {
        bool busy = false;
        bool enabled = true;
        ZqIcon icon;
        std::uint32_t colour = 0xFF3B82F6;
        QVariant value;
        QString title;
        QString leadingMark;   // shown in place of the icon when set
        Action tap;
        QVariant groupValue;
        QString subtitle;
    };
    static constexpr int kDestIconBox = 38;
    static constexpr double kDisabledOpacity = 0.45;
    // Selected when enabled and the group value equals the value; the tap runs only when
    // enabled and not busy.
    static QWidget* destTile(const DestTile& tile, QWidget* parent);
    static bool destSelected(const DestTile& tile) { return tile.enabled && tile.groupValue == tile.value; }

    static QWidget* sheetAccountFooter(bool busy, const QString& fallback, const QString& platform,
                                       const QString& account, Action disconnect, QWidget* parent);
    static QWidget* sheetNote(const QString& text, QWidget* parent);
    // Bars for the m steps (the current one longer, those up to n in the accent) and
    // "Step n of m".
    static QWidget* sheetStepLabel(int step, int count, QWidget* parent);
    static QString stepText(int step, int count);
    // A full-width tile that closes `dialog` with `value` when tapped.
    static QWidget* startModeBtn(QDialog* dialog, const ZqIcon& icon, const QString& label, int value,
                                 std::uint32_t colour, QWidget* parent);
    static QWidget* tipLine(const ZqIcon& icon, const QString& text, QWidget* parent);

    // A guest's card: photo or initial, name, the call and box-link actions.
    static QWidget* guestCard(LiveStudio& screen, const QString& inviteId, QWidget* parent);
    // The photo sheet of a guest: "pick", "adjust", "always" or "remove", handed to the
    // guest photo hook.
    static QCoro::Task<void> guestPhotoSheet(LiveStudio& screen, QString inviteId);
};
