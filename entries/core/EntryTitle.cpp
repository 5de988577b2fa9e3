/*
 * Builds a day's title from code page 932 labels and reads one back. The two-byte markers serve
 * both ways: dateLabels appends them, and toDate takes them out again, with slashes for the first
 * two, before DateText parses the result. namesFile stands apart and judges any title, date or
 * not.
 */
#include "entries/core/EntryTitle.h"

#include "platform/Cp932.h"
#include "platform/DateText.h"

namespace Quillory {

const QByteArray &EntryTitle::yearMarker()
{
    static const QByteArray m("\x94\x4e", 2);
    return m;
}

const QByteArray &EntryTitle::monthMarker()
{
    static const QByteArray m("\x8c\x8e", 2);
    return m;
}

const QByteArray &EntryTitle::dayMarker()
{
    static const QByteArray m("\x93\xfa", 2);
    return m;
}

std::array<QByteArray, 3> EntryTitle::dateLabels(QDate date)
{
    return {DateText::format(date, "yyyy") + yearMarker(), DateText::format(date, "m") + monthMarker(),
            DateText::format(date, "d") + dayMarker()};
}

QByteArray EntryTitle::forDate(QDate date)
{
    const auto labels = dateLabels(date);
    return labels[0] + labels[1] + labels[2];
}

namespace {

// Delete and insert as the string routines the rule was written for do: a
// deletion that starts past the end changes nothing, an insertion past the
// end appends.
void deleteAt(QByteArray &s, qsizetype pos, qsizetype count)
{
    if (pos < s.size())
        s.remove(pos, count);
}

void insertAt(QByteArray &s, qsizetype pos, char c)
{
    if (pos > s.size())
        s.append(c);
    else
        s.insert(pos, c);
}

} // namespace

std::optional<QDate> EntryTitle::toDate(QByteArrayView title)
{
    const qsizetype pY = Cp932::indexOf(title, yearMarker());
    const qsizetype pM = Cp932::indexOf(title, monthMarker());
    const qsizetype pD = Cp932::indexOf(title, dayMarker());
    if (pY < 0 || pM < 0 || pD < 0)
        return std::nullopt;
    QByteArray s = title.toByteArray();
    // Edited back to front, so that each step leaves the earlier positions valid: 2000年11月20日 has
    // its markers at bytes 4, 8 and 12 and becomes 2000/11/20. Markers in another order can leave
    // a position past the end, which the helpers absorb.
    deleteAt(s, pD, 2);
    deleteAt(s, pM, 2);
    insertAt(s, pM, '/');
    deleteAt(s, pY, 2);
    insertAt(s, pY, '/');
    return DateText::parseShortDate(s);
}

bool EntryTitle::namesFile(QByteArrayView title)
{
    if (title.isEmpty())
        return false;
    const QString name = Cp932::decode(title);
    // Checked on characters, not bytes: 表 is 95 5C in code page 932, and its second byte would
    // pass for a backslash.
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (Cp932::isEscape(u) || u < 0x20 || u == 0x7F || u == u'/' || u == u'\\')
            return false;
    }
    return true;
}

} // namespace Quillory
