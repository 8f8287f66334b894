#pragma once
// Helpers of the phone screens' widget tests: the shown studio dialog and its buttons,
// labels by text, and a characters server on 127.0.0.1.

#include "app/services/characters_server.h"
#include "app/widgets/desk/zq_overlay.h"
#include "app/widgets/live_dialog.h"
#include "app/widgets/live_dialog_button.h"
#include "app/widgets/notice.h"

#include "phone_test_client.h"
#include "support/event_wait.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace phonescreens {

inline LiveDialog* shownDialog(QWidget* window)
{
    ZqOverlay* overlay = ZqOverlay::topOf(window->window());
    return overlay ? qobject_cast<LiveDialog*>(overlay->card()) : nullptr;
}

inline LiveDialog* waitDialog(QWidget* window)
{
    testsupport::waitUntil([window] { return shownDialog(window) != nullptr; }, 5000);
    return shownDialog(window);
}

// Presses the dialog's action labelled `label`; false when there is none.
inline bool pressAction(LiveDialog* dialog, const QString& label)
{
    if (!dialog)
        return false;
    for (QWidget* w : dialog->actions())
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text() == label) {
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        }
    return false;
}

// The first child of that kind and name that is shown now (widgets added to a shown
// page show on the next turn of the event loop; replaced ones linger until deleted).
template <typename T = QWidget>
T* shown(QWidget* root, const QString& name)
{
    QCoreApplication::processEvents();
    for (T* w : root->findChildren<T*>(name))
        if (w->isVisibleTo(root))
            return w;
    return nullptr;
}

inline QLabel* labelWith(QWidget* root, const QString& text)
{
    QCoreApplication::processEvents();
    for (QLabel* l : root->findChildren<QLabel*>())
        if (l->isVisibleTo(root) && l->text() == text)
            return l;
    return nullptr;
}

inline QAbstractButton* buttonWith(QWidget* root, const QString& text)
{
    QCoreApplication::processEvents();
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(root) && b->text() == text)
            return b;
    return nullptr;
}

inline QString noticeText(QWidget* host)
{
    Notice* n = Notice::current(host);
    return n ? n->text() : QString();
}

// A server bound to 127.0.0.1 on free ports of this test.
inline void onLoopback(CharactersServer& server, int ports = 3)
{
    const int base = phonetest::freePortRange(ports);
    server.bindHost = QStringLiteral("127.0.0.1");
    server.firstPort = base;
    server.lastPort = base + ports - 1;
}

} // namespace phonescreens
