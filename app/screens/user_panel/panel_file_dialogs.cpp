/*
 * Asks for a file to open or save, through a test hook if one is set and otherwise through a
 * dialog starting in the home folder.
 */
#include "app/screens/user_panel/panel_file_dialogs.h"

#include <QDir>
#include <QFileDialog>

QString PanelFileDialogs::openFile(QWidget* parent)
{
    if (openHook_)
        return openHook_(parent);
    return QFileDialog::getOpenFileName(parent, QString(), QDir::homePath());
}

QString PanelFileDialogs::saveFile(QWidget* parent, const QString& title, const QString& proposedName)
{
    if (saveHook_)
        return saveHook_(parent, title, proposedName);
    QFileDialog dialog(parent, title, QDir::homePath() + QLatin1Char('/') + proposedName, QStringLiteral("ntd (*.ntd)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // A typed "clip" comes back as "clip.ntd".
    dialog.setDefaultSuffix(QStringLiteral("ntd"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The hooks are static and stay until replaced; passing empty functions brings the real dialogs
// back.
void PanelFileDialogs::setHooksForTesting(OpenHook open, SaveHook save)
{
    openHook_ = std::move(open);
    saveHook_ = std::move(save);
}
