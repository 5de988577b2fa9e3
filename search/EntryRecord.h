#pragma once

#include "search/FileIdentity.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>

namespace Quillory {

// Which of the three places of an entry holds its file, in the order they
// are looked in: T.TXT in the journal folder, M月/T.TXT, Y年/M月/T.TXT.
enum class EntryPlace : quint8 { Folder = 0, Month = 1, YearMonth = 2 };

// One entry as the search knows it: its title, its day (when the title is a
// date), the file it was read from, and where its folded text lies in its
// chunk.
class EntryRecord final
{
public:
    QByteArray title; // code page 932
    qint64 day = 0; // Julian day; 0 when the title is no date
    EntryPlace place = EntryPlace::Folder;
    FileIdentity identity;
    quint32 textStart = 0; // in the chunk's text
    quint32 textLength = 0;
    quint32 originStart = 0; // in the chunk's origins
    quint32 originCount = 0;

    bool isDated() const { return day != 0; }
    QDate date() const { return isDated() ? QDate::fromJulianDay(day) : QDate(); }
    // Relative to the journal folder.
    QString path() const { return pathOf(title, day, place); }

    static QString pathOf(const QByteArray &title, qint64 day, EntryPlace place);
    // The Julian day a title names, or 0.
    static qint64 dayOf(QByteArrayView title);
};

} // namespace Quillory
