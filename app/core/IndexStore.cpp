#include "app/core/IndexStore.h"

#include "app/core/TreeNodes.h"
#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/ErrorBox.h"
#include "platform/FileFingerprint.h"
#include "platform/FileMessages.h"

#include <QFile>
#include <QFileInfo>

namespace Quillory {

namespace {

// The next free Quillory-N.qix, holding bytes.
QString keepBytes(const QByteArray &bytes)
{
    for (int n = 1;; ++n) {
        const QString copy = IndexStore::keptCopyName(n);
        if (QFileInfo::exists(copy) || QFileInfo(copy).isSymLink())
            continue;
        // Through the atomic replace: a copy cut short by a full disk must
        // not pass for a kept copy.
        if (!AtomicFile::write(copy, bytes))
            throw AppError(FileMessages::cannotCreate(IndexStore::fileName()));
        return copy;
    }
}

// A regular file at the name: only such a file has bytes to keep. Anything
// else (a pipe would wait forever for a writer, a link leads to what is not
// the journal's) is never read, and the save replaces a link.
bool holdsFile()
{
    const QFileInfo info(IndexStore::fileName());
    return info.isFile() && !info.isSymLink();
}

QByteArray readFile()
{
    const QString name = IndexStore::fileName();
    QFile original(name);
    if (!original.open(QIODevice::ReadOnly))
        throw AppError(FileMessages::cannotCreate(name));
    const QByteArray bytes = original.readAll();
    if (original.error() != QFileDevice::NoError)
        throw AppError(FileMessages::cannotCreate(name));
    return bytes;
}

} // namespace

QString IndexStore::keptCopyName(int n)
{
    const QFileInfo info(fileName());
    return QStringLiteral("%1-%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
}

TreeNodes::FileRead IndexStore::load(TreeNodes &nodes)
{
    return nodes.readFile(fileName());
}

QString IndexStore::keepUnread(TreeNodes &nodes)
{
    if (nodes.wholeFileRead() || !holdsFile())
        return QString();
    const QString copy = keepBytes(readFile());
    nodes.setUnreadKept();
    return copy;
}

QString IndexStore::keepChanged(TreeNodes &nodes)
{
    if (!holdsFile())
        return QString();
    const QByteArray bytes = readFile();
    if (nodes.fileOnDisk() && nodes.fileOnDisk()->sameContent(FileFingerprint::ofBytes(bytes)))
        return QString();
    return keepBytes(bytes);
}

QString IndexStore::save(TreeNodes &nodes)
{
    keepUnread(nodes);
    const QString kept = keepChanged(nodes);
    if (nodes.saveToFile(fileName()))
        ErrorBox::note(FileMessages::linkReplaced(fileName()));
    return kept;
}

} // namespace Quillory
