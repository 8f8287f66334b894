#pragma once

#include <QString>
#include <QWidget>

#include <optional>

#include "app/models/project_type_config.h"

// The template picker of one project size. In pick mode a choice closes the page with
// the template's source map (as UTF-8 JSON bytes); otherwise a new project is made from
// it and opens in the news editor. This page offers the blank "Intro / Outro" start;
// the catalogue listing joins it with the browsing screens.
class TemplatePickerScreen : public QWidget {
    Q_OBJECT
public:
    TemplatePickerScreen(const ProjectTypeConfig& size, bool pickMode, std::optional<QString> title = std::nullopt,
                         QWidget* parent = nullptr);

    const ProjectTypeConfig& size() const { return size_; }
    bool pickMode() const { return pickMode_; }
    QString title() const { return title_; }
    // What a tap on the blank card does.
    void startBlank();

private:
    ProjectTypeConfig size_;
    bool pickMode_;
    QString title_;
};
