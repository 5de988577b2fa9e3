#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

namespace Quillory {

// A journal of many years for the benchmarks, made from a fixed seed so that
// every run and every machine searches the same bytes: one entry a day, in
// code page 932 with CR LF breaks, Japanese diary prose with some English,
// full-width digits, half-width katakana and wave dashes as real journals
// hold them. The years are spread over the three places an entry may lie:
// the oldest third in the journal folder itself, the middle third in M月,
// the newest in Y年/M月.
namespace JournalCorpus {

struct Written
{
    int entries = 0;
    qint64 bytes = 0;
};

// Writes the entries of the years firstYear .. firstYear + years - 1
// into folder (which must exist).
Written write(const QString &folder, int firstYear, int years);

// The folder-relative path of a day's entry in this journal's layout.
QString pathOf(QDate date, int firstYear, int years);

// One day's text; the same date and seed give the same bytes.
QByteArray entry(QDate date, quint32 seed);

} // namespace JournalCorpus

} // namespace Quillory
