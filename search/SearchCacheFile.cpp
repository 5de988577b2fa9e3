/*
 * Writes a corpus snapshot to one binary file and reads it back as chunks. The layout is a header,
 * then for each chunk its counts, entry records, text and origins, and last a CRC-32 and an end
 * mark. read and write must keep to the same fields, order and widths, so a change to one needs
 * the same change in the other and a new FormatVersion. read gives up at the first check that
 * fails: a caller gets all the chunks or none.
 */
#include "search/SearchCacheFile.h"

#include "platform/AtomicFile.h"
#include "platform/PrivateFolder.h"
#include "platform/UserDirs.h"
#include "search/TextFold.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <cstring>

namespace Quillory {

namespace {

constexpr char Magic[8] = {'Q', 'L', 'R', 'Y', 'S', 'R', 'C', 'H'};
// A machine of the opposite byte order would read these four bytes as 0x04030201 and refuse the
// file.
constexpr quint32 ByteOrder = 0x01020304;
// 2: entry files in UTF-8 are read as UTF-8. A cache of version 1 holds
// them as code page 932 under identities that have not changed, so the sweep
// would never read them again: such a cache must not be used.
constexpr quint32 FormatVersion = 2;
constexpr char EndMark[4] = {'E', 'N', 'D', '.'};

// The cache holds every entry's text: a folder that is not the person's
// alone is not used, and the search reads the entry files instead.
bool privateFolderOf(const QString &file, bool make)
{
    const QString folder = QFileInfo(file).absolutePath();
    const PrivateFolder::Outcome outcome =
        make ? PrivateFolder::ensure(folder, UserDirs::cache()) : PrivateFolder::check(folder, UserDirs::cache());
    if (outcome.refused())
        qWarning().noquote() << PrivateFolder::message(outcome);
    return outcome.usable();
}

// Resolves links, so that a journal reached by two paths gives one name in the cache. Qt returns
// an empty canonical path for a folder that does not exist; the cleaned absolute path is used
// then.
QString canonical(const QString &journal)
{
    const QString path = QFileInfo(journal).canonicalFilePath();
    return path.isEmpty() ? QDir::cleanPath(QFileInfo(journal).absoluteFilePath()) : path;
}

// Numbers are kept as this machine holds them: the cache never leaves it,
// and the byte order mark turns away one that did.
class Writer final
{
public:
    explicit Writer(QIODevice *device)
        : m_device(device)
        , m_crc(crc32(0L, Z_NULL, 0))
    {
    }

    // Copies the value's bytes as they lie in memory. The type of the argument therefore sets the
    // width in the file, which is why callers cast sizes to quint32 first.
    template<typename T>
    void put(const T &value)
    {
        raw(&value, sizeof value);
    }
    // Gathers about 1 MiB before the device is written to. Bytes still in the buffer are not yet
    // part of crc().
    void raw(const void *data, size_t size)
    {
        m_buffer.append(static_cast<const char *>(data), qsizetype(size));
        if (m_buffer.size() >= 1 << 20)
            flush();
    }
    // The length goes first, in four bytes: 10 bytes of content take 14 in the file.
    void bytes(const QByteArray &b)
    {
        put(quint32(b.size()));
        raw(b.constData(), size_t(b.size()));
    }
    // Adds the buffer to the checksum and writes it out. A short write clears m_ok for good, so
    // later calls keep reporting the failure, even with an empty buffer.
    bool flush()
    {
        if (m_buffer.isEmpty())
            return m_ok;
        m_crc = crc32_z(m_crc, reinterpret_cast<const Bytef *>(m_buffer.constData()), size_t(m_buffer.size()));
        if (m_device->write(m_buffer) != m_buffer.size())
            m_ok = false;
        m_buffer.clear();
        return m_ok;
    }
    quint32 crc() const { return quint32(m_crc); }
    bool ok() const { return m_ok; }

private:
    QIODevice *m_device;
    QByteArray m_buffer;
    uLong m_crc;
    bool m_ok = true;
};

// Walks the mapped bytes from front to back. Each read first checks that enough of them are left,
// so a wrong length ends in false and not in a read past the end.
class Reader final
{
public:
    Reader(const uchar *data, qint64 size)
        : m_data(data)
        , m_size(size)
    {
    }

    template<typename T>
    bool get(T &value)
    {
        return raw(&value, sizeof value);
    }
    bool raw(void *out, size_t size)
    {
        if (m_at + qint64(size) > m_size)
            return false;
        // Copied rather than cast, because fields that follow a title of any length may lie at
        // unaligned addresses.
        std::memcpy(out, m_data + m_at, size);
        m_at += qint64(size);
        return true;
    }
    bool bytes(QByteArray &out, quint32 max)
    {
        quint32 n = 0;
        // The length is held against max and the bytes left before anything is allocated for it.
        // The sum is 64-bit, so a large n cannot wrap round.
        if (!get(n) || n > max || m_at + n > m_size)
            return false;
        out = QByteArray(reinterpret_cast<const char *>(m_data + m_at), n);
        m_at += n;
        return true;
    }
    qint64 at() const { return m_at; }
    qint64 left() const { return m_size - m_at; }

private:
    const uchar *m_data;
    qint64 m_size;
    qint64 m_at = 0;
};

// Every number of a chunk must hold before its texts are searched.
bool consistent(const CorpusChunk &chunk)
{
    // Entries must lie back to back, each text followed by one 0. A first text of 5 units starts
    // at 0 and has its 0 at 5, so the next must start at 6.
    quint32 expectedStart = 0;
    quint32 expectedOrigin = 0;
    qint64 previousDay = std::numeric_limits<qint64>::max();
    for (const EntryRecord &e : chunk.entries) {
        if (e.textStart != expectedStart || e.originStart != expectedOrigin)
            return false;
        // Widened to 64 bits so that large numbers cannot wrap round and pass. The bound is tested
        // before the closing 0 is looked at, as that index is only valid once it holds.
        if (quint64(e.textStart) + e.textLength + 1 > chunk.text.size() || chunk.text[e.textStart + e.textLength] != 0)
            return false;
        if (quint64(e.originStart) + e.originCount > chunk.origins.size())
            return false;
        quint32 lastAt = 0;
        for (quint32 i = 0; i < e.originCount; ++i) {
            const quint32 at = chunk.origins[e.originStart + i].at;
            // Origins must lie inside their entry's text and strictly rise. The first is not
            // compared with lastAt, since 0 is a valid position for it in the chunk's first entry.
            if (at < e.textStart || at >= e.textStart + e.textLength || (i > 0 && at <= lastAt))
                return false;
            lastAt = at;
        }
        // The day is worked out again from the title and must agree with the stored one and with
        // the chunk's key. Days may repeat but not rise, as the binary search in OnThisDay relies
        // on that order.
        if (quint8(e.place) > quint8(EntryPlace::YearMonth) || e.day != EntryRecord::dayOf(e.title)
            || CorpusChunk::keyOf(e.day) != chunk.key || e.day > previousDay)
            return false;
        if (e.place != EntryPlace::Folder && !e.isDated())
            return false;
        previousDay = e.day;
        expectedStart = e.textStart + e.textLength + 1;
        expectedOrigin = e.originStart + e.originCount;
    }
    // Text or origins that belong to no entry also make the chunk invalid.
    return expectedStart == chunk.text.size() && expectedOrigin == chunk.origins.size();
}

} // namespace

QString SearchCacheFile::pathFor(const QString &journal)
{
    return UserDirs::cache() + u'/' + UserDirs::journalKey(journal) + QStringLiteral("/search.cache");
}

std::optional<std::vector<std::shared_ptr<const CorpusChunk>>> SearchCacheFile::read(const QString &file,
                                                                                     const QString &journal)
{
    QFile f;
    // The size test guarantees at least 16 bytes, so body below is 8 or more and the end of the
    // file can be read.
    if (!privateFolderOf(file, false) || !PrivateFolder::openForReading(f, file) || f.size() < qint64(sizeof Magic + 8))
        return std::nullopt;
    const qint64 size = f.size();
    // The mapping lasts only as long as f, so everything the chunks keep is copied out of it.
    const uchar *data = f.map(0, size);
    if (!data)
        return std::nullopt;
    // The last 8 bytes are the checksum and the end mark; the checksum covers all that comes
    // before them.
    const qint64 body = size - 8;
    if (std::memcmp(data + body + 4, EndMark, 4) != 0)
        return std::nullopt;
    quint32 stored = 0;
    std::memcpy(&stored, data + body, 4);
    if (quint32(crc32_z(crc32(0L, Z_NULL, 0), data, size_t(body))) != stored)
        return std::nullopt;

    Reader in(data, body);
    char magic[sizeof Magic];
    quint32 order = 0, format = 0, rules = 0, chunkCount = 0;
    QByteArray path;
    if (!in.raw(magic, sizeof magic) || std::memcmp(magic, Magic, sizeof Magic) != 0 || !in.get(order)
        || order != ByteOrder || !in.get(format) || format != FormatVersion || !in.get(rules)
        || rules != TextFold::rulesVersion() || !in.bytes(path, 1 << 16)
        || QString::fromUtf8(path) != canonical(journal) || !in.get(chunkCount))
        return std::nullopt;

    std::vector<std::shared_ptr<const CorpusChunk>> chunks;
    int previousKey = std::numeric_limits<int>::max();
    for (quint32 c = 0; c < chunkCount; ++c) {
        auto chunk = std::make_shared<CorpusChunk>();
        quint32 entries = 0, units = 0, origins = 0;
        if (!in.get(chunk->key) || !in.get(entries) || !in.get(units) || !in.get(origins))
            return std::nullopt;
        // Keys must strictly fall, which keeps the years newest first and rules out duplicates.
        // The counts are held against the bytes left before any vector is resized: 1000 units and
        // 10 origins need 2080 bytes. Without this a wrong count could ask for gigabytes.
        if (chunk->key >= previousKey || entries == 0 || qint64(units) * 2 + qint64(origins) * 8 > in.left()
            || qint64(entries) * 64 > in.left())
            return std::nullopt;
        previousKey = chunk->key;
        chunk->entries.resize(entries);
        for (EntryRecord &e : chunk->entries) {
            quint8 place = 0;
            quint8 pad[3];
            if (!in.bytes(e.title, 1 << 16) || !in.get(e.day) || !in.get(place) || !in.raw(pad, sizeof pad)
                || !in.get(e.identity.device) || !in.get(e.identity.inode) || !in.get(e.identity.size)
                || !in.get(e.identity.modifiedNs) || !in.get(e.identity.changedNs) || !in.get(e.textStart)
                || !in.get(e.textLength) || !in.get(e.originStart) || !in.get(e.originCount))
                return std::nullopt;
            // Any byte value gets through here; consistent() checks the range before the chunk is
            // kept.
            e.place = EntryPlace(place);
        }
        chunk->text.resize(units);
        chunk->origins.resize(origins);
        if (!in.raw(chunk->text.data(), size_t(units) * 2))
            return std::nullopt;
        for (TextFold::Origin &o : chunk->origins) {
            if (!in.get(o.at) || !in.get(o.first) || !in.get(o.second))
                return std::nullopt;
        }
        if (!consistent(*chunk))
            return std::nullopt;
        chunks.push_back(std::move(chunk));
    }
    // Bytes left over mean that the chunk count does not match the content.
    if (in.left() != 0)
        return std::nullopt;
    return chunks;
}

bool SearchCacheFile::write(const QString &file, const QString &journal, const CorpusSnapshot &snapshot,
                            const std::atomic<bool> &stop)
{
    if (!privateFolderOf(file, true))
        return false;
    AtomicFile out(file);
    if (!out.open())
        return false;
    Writer w(out.device());
    w.raw(Magic, sizeof Magic);
    w.put(ByteOrder);
    w.put(FormatVersion);
    w.put(TextFold::rulesVersion());
    w.bytes(canonical(journal).toUtf8());
    w.put(quint32(snapshot.chunks.size()));
    for (const auto &chunk : snapshot.chunks) {
        // Looked at once for each chunk, so a stop waits for at most one chunk to be written.
        if (stop.load(std::memory_order_relaxed)) {
            out.cancel();
            return false;
        }
        w.put(qint32(chunk->key));
        w.put(quint32(chunk->entries.size()));
        w.put(quint32(chunk->text.size()));
        w.put(quint32(chunk->origins.size()));
        for (const EntryRecord &e : chunk->entries) {
            // Fixed zeros, which read steps over without looking at them.
            const quint8 pad[3] = {0, 0, 0};
            w.bytes(e.title);
            w.put(e.day);
            w.put(quint8(e.place));
            w.raw(pad, sizeof pad);
            w.put(e.identity.device);
            w.put(e.identity.inode);
            w.put(e.identity.size);
            w.put(e.identity.modifiedNs);
            w.put(e.identity.changedNs);
            w.put(e.textStart);
            w.put(e.textLength);
            w.put(e.originStart);
            w.put(e.originCount);
        }
        w.raw(chunk->text.data(), chunk->text.size() * 2);
        for (const TextFold::Origin &o : chunk->origins) {
            w.put(o.at);
            w.put(o.first);
            w.put(o.second);
        }
        // Flushing after each chunk lets a failed write end the loop early; the flush below then
        // reports the same failure.
        if (!w.flush())
            break;
    }
    if (!w.flush()) {
        out.cancel();
        return false;
    }
    // The checksum is complete only after the flush above. It and the end mark go straight to the
    // device, since the Writer would count them into the checksum.
    const quint32 crc = w.crc();
    if (out.device()->write(reinterpret_cast<const char *>(&crc), 4) != 4 || out.device()->write(EndMark, 4) != 4)
        return false;
    return out.commit();
}

} // namespace Quillory
