#pragma once

#include "platform/Cp932.h"
#include "search/CorpusSearch.h"
#include "search/CorpusStore.h"
#include "search/JournalSweep.h"
#include "search/SearchCacheFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

namespace Quillory {

// A journal folder in a temporary directory with a store that sweeps it:
// entries written in code page 932, searches answered as decoded titles.
class SearchJournal final
{
public:
    SearchJournal()
        : m_store(std::make_unique<CorpusStore>())
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_cache.isValid());
    }

    CorpusStore &store() { return *m_store; }
    const CorpusStore &store() const { return *m_store; }
    QString cacheFile() const { return m_cache.filePath(QStringLiteral("search.cache")); }

    // The program ends: what it knows goes into the cache file.
    void close()
    {
        const std::atomic<bool> stop{false};
        QVERIFY(SearchCacheFile::write(cacheFile(), path(), *m_store->snapshot(), stop));
        m_store = std::make_unique<CorpusStore>();
    }

    // The program starts again: it knows what the cache holds.
    void open()
    {
        auto chunks = SearchCacheFile::read(cacheFile(), path());
        QVERIFY(chunks);
        m_store->reset(*chunks);
    }

    QString path() const { return m_dir.path(); }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }

    void write(const QString &relative, const QString &text) const
    {
        writeBytes(relative, Cp932::encode(text).value());
    }

    void writeBytes(const QString &relative, const QByteArray &bytes) const
    {
        const QString full = path(relative);
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    // Sets the file's modification time, as sync tools do.
    void setModified(const QString &relative, const QDateTime &when) const
    {
        QFile f(path(relative));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    }

    JournalSweep::Outcome sweep()
    {
        const std::atomic<bool> stop{false};
        return JournalSweep::run(*m_store, path(), stop);
    }

    // Titles of the entries that match, newest first.
    QStringList find(const QString &typed, bool kanaAlike = false) const
    {
        QStringList titles;
        const auto snap = m_store->snapshot();
        const auto hits = CorpusSearch::run(*snap, SearchQuery(typed, kanaAlike));
        for (const SearchHit &h : *hits)
            titles.append(Cp932::decode(snap->chunks[h.chunk]->entries[h.entry].title));
        return titles;
    }

    // How many matches each entry that matches holds, newest first.
    QList<int> counts(const QString &typed) const
    {
        QList<int> out;
        const auto hits = CorpusSearch::run(*m_store->snapshot(), SearchQuery(typed, false));
        for (const SearchHit &h : *hits)
            out.append(int(h.count));
        return out;
    }

private:
    std::unique_ptr<CorpusStore> m_store;
    QTemporaryDir m_dir;
    QTemporaryDir m_cache;
};

} // namespace Quillory
