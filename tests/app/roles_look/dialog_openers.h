#pragma once

// The controls of a screen that open a dialog, a sheet or a menu over it, and what such
// a click opened: how the role walk finds what to open, by the controls a user sees,
// without a list to keep up with every screen.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>

#include "app/widgets/click_frame.h"
#include "support/shown_text.h"

namespace roleslook {

// A row or chip made clickable (it has no meta-object of its own to ask by name).
inline bool clickFrame(const QWidget* w)
{
    return dynamic_cast<const ClickFrame*>(w) != nullptr;
}

// An object name as words: "userCardMenu" reads "user card menu".
inline QString nameWords(const QString& name)
{
    static const QRegularExpression hump(QStringLiteral("([a-z0-9])([A-Z])"));
    QString words = name;
    words.replace(hump, QStringLiteral("\\1 \\2"));
    words.replace(QLatin1Char('_'), QLatin1Char(' ')).replace(QLatin1Char(':'), QLatin1Char(' '));
    return words;
}

// The text a clickable frame shows: its labels' own. A label with figures is the row's
// data ("25 subcategories · Sort: 2"), not what a click on it does: left out, or a
// category's row would pass for a sort control and its click swap the page's view away
// from the controls the other appearance opens again.
inline QString shownLabels(const QWidget* w)
{
    static const QRegularExpression figure(QStringLiteral("\\d"));
    QStringList texts;
    for (const QLabel* label : w->findChildren<QLabel*>())
        if (!label->text().isEmpty() && !label->text().contains(figure) && texts.size() < 3)
            texts << label->text();
    return texts.join(QLatin1Char(' '));
}

// What a control says it does: its text, tip, accessible name and object name.
inline QString openerWords(const QWidget* w)
{
    QString words = w->toolTip() + QLatin1Char(' ') + w->accessibleName() + QLatin1Char(' ') + nameWords(w->objectName());
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        words.prepend(testsupport::shownText(b->text()) + QLatin1Char(' '));
    else if (clickFrame(w))
        words.prepend(shownLabels(w) + QLatin1Char(' '));
    return words.toLower();
}

// A row of a list that opens its actions when clicked (a plain frame named "...Card"
// with the hand cursor): the reporters' and agencies' cards.
inline bool listCard(const QWidget* w)
{
    return qstrcmp(w->metaObject()->className(), "QFrame") == 0 && w->objectName().endsWith(QLatin1String("Card"))
        && w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
}

// A control a click works: a button, or a frame made clickable.
inline bool clickable(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return !b->isCheckable();
    return clickFrame(w) || listCard(w);
}

// How the walk names what a control opened: its text, or its tip, or its object name.
inline QString openerLabel(const QWidget* w)
{
    QString label;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        label = testsupport::shownText(b->text()).simplified();
    else if (clickFrame(w) || listCard(w))
        label = w->property("entry").toString();
    if (label.isEmpty() || label.size() < 2)
        label = w->toolTip().simplified();
    if (label.isEmpty())
        label = w->objectName();
    return label.left(32);
}

// A control whose click asks, picks or shows rather than acts. What acts at once (a save,
// a send, a delete, a sign-out, a file taken in or written out, a switch) is left alone:
// the walk opens, it never changes the demo's data. Nor is an upload's player opened: it
// streams the video from the Drive for as long as it stays open (read by its own tests).
inline bool opensSomething(const QWidget* w)
{
    static const QRegularExpression acts(QStringLiteral(
        "delet|remov|change password|update|logout|log out|sign out|sign_out|clean|clear|reset|block|disabl|enabl|approv|reject|save|publish|send|"
        "upload|download|export|import|go live|refresh|sync|test|play|copy|paste|apply|submit|confirm|login|sign in|"
        "photo|avatar|picture|image|file|browse|camera|stream|connect|restore|close|cancel|"
        "sidebar|admin tab item|admin user panel item|(^|\\W)nav(\\W|$)|(^|\\W)entry(\\W|$)|toggle|theme|appearance|heart|favourite|favorite|"
        "move|drag|arrow|expand|collapse|whatsapp|mail|sms|telegram|open in|website|news report view|"
        "(^|\\W)(back|mic|like|link|next|prev|go|start|stop|run|on|off|yes|show|record)($|\\W)"));
    static const QRegularExpression opens(QStringLiteral(
        "(^|\\W)(add|new|create|edit|filter|filters|share|more|options|menu|choose|chooser|pick|picker|change|details|info|view|follow|"
        "sort|range|rights|sell|refer|call log|language|country|location|password|set up|settings|quality|size|duration|"
        "script|font|colou?r|style|position|date|time|joined|more_vert|more_horiz|tune|filter_list|edit_note)($|\\W)|"
        "[✎⋮⋯…＋+▾⚙]"));
    const QString words = openerWords(w);
    if (!clickable(w))
        return false;
    return !words.contains(acts) && (words.contains(opens) || listCard(w));
}

// A control that deletes, removes, resets, cleans, clears, blocks, signs out or sends the
// logs, and asks before it does: its question is opened, read and declined. What does it
// at the click, with no question ("Disable user", the send of a debug report or a test
// mail, a link's Clear, a form field's Clear), is never clicked; nor is the panel's own
// Logout, asked at the end of the panel's walk, nor the "Deletion Requests" tab, a page.
inline bool asksBeforeActing(const QWidget* w)
{
    static const QRegularExpression destroys(
        QStringLiteral("delet|remov|disabl|reset|clean|clear|block|send app logs|logout|log out|sign out"));
    static const QRegularExpression atOnce(QStringLiteral(
        "disable user|enable user|gfx row clear|send debug report|send test email|followup clear|deletion requests|sidebar logout"));
    if (!clickable(w))
        return false;
    const QString words = openerWords(w);
    return words.contains(destroys) && !words.contains(atOnce);
}

// A row of a sheet whose click opens a dialog or a page of its own rather than acting:
// the rights of a reporter, the new password of a reset, a frame's editor, and every row
// that asks before it deletes or signs out (see asksBeforeActing).
inline bool rowOpens(const QWidget* w)
{
    static const QRegularExpression asks(QStringLiteral("(^|\\W)(permissions|reset password|edit frame)($|\\W)"));
    return clickable(w) && (openerWords(w).contains(asks) || asksBeforeActing(w));
}

// The widgets a click may open: windows of their own (dialogs, menus, a combo's list)
// and sheets laid over a window's content.
inline bool isOverlay(const QWidget* w)
{
    static const QRegularExpression kind(QStringLiteral("(Sheet|Dialog|Overlay|Drawer|Popup|Menu|Picker)$"));
    // The layers a page lays over its canvas (edit badges, sticker handles, a frame's
    // guides) are the page's own, made anew whenever the canvas is (the editor's second
    // try at the native canvas may land in the middle of a click): never what a click opened.
    static const QRegularExpression canvasLayer(QStringLiteral("Canvas\\w*Overlay$"));
    // Asked of every widget of the window many times a second while a click is
    // awaited: the answer per class is kept.
    static QHash<const QMetaObject*, bool> kinds;
    if (w->isWindow())
        return w->windowType() != Qt::ToolTip && w->width() >= 40 && w->height() >= 20;
    if (w->width() < 120 || w->height() < 60)
        return false;
    const QMetaObject* meta = w->metaObject();
    auto it = kinds.constFind(meta);
    if (it == kinds.constEnd())
        it = kinds.insert(meta, w->inherits("QDialog")
                                    || (QString::fromLatin1(meta->className()).contains(kind)
                                        && !QString::fromLatin1(meta->className()).contains(canvasLayer)));
    return *it;
}

// What is shown over `main` now, to tell what a click adds.
inline QSet<QWidget*> overlaysShown(QWidget* main)
{
    QSet<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != main && w->isVisible() && isOverlay(w))
            shown.insert(w);
    for (QWidget* w : main->findChildren<QWidget*>())
        if (w->isVisible() && isOverlay(w))
            shown.insert(w);
    return shown;
}

// The overlay the click opened: a new one, the outermost when one holds another.
inline QWidget* overlayOpened(QWidget* main, const QSet<QWidget*>& before)
{
    QWidget* found = nullptr;
    for (QWidget* w : overlaysShown(main))
        if (!before.contains(w) && (!found || w->isAncestorOf(found)))
            found = w;
    return found;
}

} // namespace roleslook
