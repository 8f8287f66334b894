#pragma once

#include "app/screens/cloud_tts/cloud_tts_rules.h"

#include <QColor>
#include <QDialog>

// The dialog of a refused request: a timer sign, the title, the body and two buttons,
// "View my limits" (closes and asks for the limits page) and "OK".
class CloudTtsLimitDialog : public QDialog {
    Q_OBJECT
public:
    CloudTtsLimitDialog(const CloudTtsRules::LimitDialogTexts& texts, const QColor& accent, QWidget* parent);

signals:
    void limitsAsked();
};
