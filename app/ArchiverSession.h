#pragma once

#include "Archiver.h"

class QWidget;

// The archiver as the back-up command meets it. Packing blocks the caller;
// when it takes longer than a moment a progress dialog shows how far it is
// and lets the user stop it, and a failure is shown with the file and the
// reason. Success shows nothing.
class ArchiverSession final
{
public:
    ArchiverSession() = delete;

    // Nothing when it failed (the failure has been shown).
    static std::optional<Archiver::Result> run(QWidget *parent, const QString &commandLine);

    // The caption of the archiver's own windows.
    static QString caption() { return QStringLiteral("Quillory バックアップ"); }
};
