#pragma once

#include <QColor>

// The colours of the shared text panel. Where it is placed decides them: the live desk
// hands its own, everywhere else the panel takes the app's theme of the moment.
struct TextPanelLook {
    QColor field;    // the input field's fill
    QColor text;     // words, tool glyphs and the field's text
    QColor muted;    // tab names, line numbers, marks and notes
    QColor line;     // the field's outline and the tab rule
    QColor accent;   // the Add button, the chosen tab, a tool that is on
    QColor onAccent; // words on the accent

    // The app's theme in force.
    static TextPanelLook ofApp();
};
