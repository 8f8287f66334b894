#pragma once
// The bar over the raw report pages: the back arrow takes the page off its navigator and
// the title fills the rest. The bar's layout is a QHBoxLayout that callers may add their
// buttons to.

#include <QString>

class QWidget;

QWidget* rawReportTopBar(QWidget* page, const QString& barName, const QString& title, const QString& titleName = QString());
