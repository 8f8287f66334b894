#pragma once

#include <QString>

namespace testsupport {

// What a button, check box or menu entry shows for its text: a single "&" marks the
// next letter as the shortcut and is not shown; "&&" shows one "&".
inline QString shownText(const QString& text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
                shown += QLatin1Char('&');
            ++i;
            if (i < text.size() && text[i] != QLatin1Char('&'))
                shown += text[i];
            continue;
        }
        shown += text[i];
    }
    return shown;
}

} // namespace testsupport
