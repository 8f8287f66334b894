#pragma once
// Where "Save project to file" puts the copy of a project's backup package.

#include <QString>

class ProjectFileSaver {
public:
    // "Élection 2024!" -> "lection_2024.ntd"; "project.ntd" when nothing is left.
    static QString fileNameFor(const QString& projectName);
    // "<folder>/<name>.ntd", or "<folder>/<name>_<ms>.ntd" when that file exists: a
    // user's file is never replaced.
    static QString targetIn(const QString& folder, const QString& projectName);
    // Creates the folder and copies the package there; answers the copy's path.
    // Throws std::runtime_error when the folder or the copy cannot be made.
    static QString copyPackage(const QString& packagePath, const QString& folder, const QString& projectName);
};
