#pragma once

#include "app/screens/admin_gfx_chroma_screen.h"
#include "app/screens/admin_gfx_mp4_convert_screen.h"
#include "app/screens/template_editor_screen/template_editor_state.h"

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>

class QWidget;

// How the catalogue screens open the screens of other areas (the template editor, the
// two GFX tools, a user's templates, an export log) as a new page of the navigator. Each
// answers true only when the opened screen closed saying it changed a backend record,
// which is when the opener reloads. Tests swap in stubs that record what was asked and
// answer a scripted result.
class AdminScreenOpeners {
public:
    struct Set {
        std::function<QCoro::Task<bool>(QWidget* from, TemplateEditorArgs args)> templateEditor;
        std::function<QCoro::Task<bool>(QWidget* from, AdminGfxChromaScreen::Args args)> gfxChroma;
        std::function<QCoro::Task<bool>(QWidget* from, AdminGfxMp4ConvertScreen::Args args)> gfxMp4Convert;
        std::function<QCoro::Task<bool>(QWidget* from, qint64 userId, QString userName)> userTemplates;
        std::function<QCoro::Task<bool>(QWidget* from, int logId)> logDetail;
    };

    static QCoro::Task<bool> openTemplateEditor(QWidget* from, TemplateEditorArgs args);
    static QCoro::Task<bool> openGfxChroma(QWidget* from, AdminGfxChromaScreen::Args args);
    static QCoro::Task<bool> openGfxMp4Convert(QWidget* from, AdminGfxMp4ConvertScreen::Args args);
    static QCoro::Task<bool> openUserTemplates(QWidget* from, qint64 userId, QString userName);
    static QCoro::Task<bool> openLogDetail(QWidget* from, int logId);

    // Entries left empty keep the real screen.
    static void setForTesting(Set set);
    static void resetForTesting();
};
