/*
 * Answers a history request by opening the journal's history read-only, reading the versions of
 * one title, and giving back either a table of them or the bytes of one. The number printed in the
 * table is the position in the list the store returns, and the same position picks the version to
 * write out, so both depend on the store's order. Nothing is printed here: output, message and
 * exit code travel back in the result, and an AppError from the store becomes a message too.
 */
#include "launch/core/HistoryCommand.h"

#include "history/HistoryStore.h"
#include "platform/AppError.h"

#include <QDir>
#include <QStringList>

namespace Quillory {

namespace {

QString whoText(HistoryVersion::Who who, Language language)
{
    if (language == Language::Japanese)
        return HistoryVersion::whoText(who);
    switch (who) {
    case HistoryVersion::Who::Saved:
        return QStringLiteral("saved here");
    case HistoryVersion::Who::Outside:
        return QStringLiteral("another program");
    case HistoryVersion::Who::Deleted:
        return QStringLiteral("deleted");
    case HistoryVersion::Who::Restored:
        return QStringLiteral("restored");
    case HistoryVersion::Who::Found:
        return QStringLiteral("there when the history began");
    }
    return QString();
}

// Columns a terminal gives the text: wide characters take two.
qsizetype columns(const QString &text)
{
    // Katakana and kanji lie above U+1100, Latin letters below: "バイト" gives 6, "deleted" gives 7.
    qsizetype n = 0;
    for (const QChar c : text)
        n += c.unicode() >= 0x1100 ? 2 : 1;
    return n;
}

QString listing(const QList<HistoryVersion> &versions, Language language)
{
    QStringList who;
    qsizetype whoWidth = 0;
    qsizetype sizeWidth = 0;
    // A first pass finds the widest entry of each column, so that the second can line the rows up.
    for (const HistoryVersion &v : versions) {
        who.append(whoText(v.who, language));
        whoWidth = std::max(whoWidth, columns(who.last()));
        sizeWidth = std::max(sizeWidth, QString::number(v.size).size());
    }
    const qsizetype numberWidth = QString::number(versions.size()).size();
    const QString unit = language == Language::Japanese ? QStringLiteral("バイト") : QStringLiteral("bytes");
    QString text;
    for (qsizetype i = 0; i < versions.size(); ++i) {
        const HistoryVersion &v = versions[i];
        // A field width in arg() counts characters, not terminal columns, so the origin is padded
        // by hand: beside "another program" (15 columns), "saved here" (10) gets 5 spaces. The
        // padding is never negative, as whoWidth is the largest of these widths.
        text += QStringLiteral("%1  %2  %3%4  %5 %6\n")
                    .arg(i + 1, int(numberWidth))
                    .arg(v.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), who[i],
                         QString(whoWidth - columns(who[i]), u' '))
                    .arg(v.size, int(sizeWidth))
                    .arg(unit);
    }
    return text;
}

} // namespace

HistoryCommand::Result HistoryCommand::run(const QString &journal, const QString &title, const QByteArray &titleBytes,
                                           int version, Language language)
{
    const bool ja = language == Language::Japanese;
    Result result;
    // Each failure comes before output is filled, so a result with exit code 1 carries a message
    // and no output.
    const auto fail = [&](const QString &message) {
        result.exitCode = 1;
        result.message = message;
        return result;
    };
    try {
        HistoryStore store;
        if (!store.open(HistoryStore::pathFor(journal), HistoryStore::Mode::ReadOnly)) {
            return fail((ja ? QStringLiteral("日記フォルダ %1 の履歴はまだありません")
                            : QStringLiteral("There is no history of the journal folder %1 yet"))
                            .arg(QDir::toNativeSeparators(journal)));
        }
        const QList<HistoryVersion> versions = store.versions(titleBytes);
        if (versions.isEmpty()) {
            return fail((ja ? QStringLiteral("履歴に %1 の版はありません")
                            : QStringLiteral("The history holds no version of %1"))
                            .arg(title));
        }
        if (version == 0) {
            result.output = listing(versions, language).toLocal8Bit();
            return result;
        }
        // This bound keeps the index below inside the list. Only 0 and numbers that are too high
        // are handled here, so the caller must not pass a negative one; the command line refuses
        // those below 1. A number too large for an int arrives as 2147483647 and ends here.
        if (version > versions.size()) {
            return fail((ja ? QStringLiteral("%1 の版は 1 から %2 までです（%3 は指定できません）")
                            : QStringLiteral("%1 has versions 1 to %2 only (not %3)"))
                            .arg(title)
                            .arg(versions.size())
                            .arg(version));
        }
        // Taken out by the pruning of a running program since the list was read.
        const std::optional<QByteArray> bytes = store.bytes(versions[version - 1].id);
        if (!bytes) {
            return fail((ja ? QStringLiteral("%1 の版 %2 はもう履歴にありません")
                            : QStringLiteral("Version %2 of %1 is no longer kept"))
                            .arg(title)
                            .arg(version));
        }
        // No conversion as for the list: the stored bytes need not be in the terminal's encoding.
        result.output = *bytes;
        return result;
    } catch (const AppError &e) {
        return fail(e.message());
    }
}

} // namespace Quillory
