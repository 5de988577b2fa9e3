/*
 * Turns a recovery copy into bytes and back. The layout is a magic line, header lines of the form
 * "key: value", an empty line, and then the text as raw UTF-16. Reading checks the length and the
 * hash of the text before it fills any member, so a file cut short gives nothing rather than part
 * of a text. Both directions must use the same key names; a key the reader does not ask for is
 * ignored.
 */
#include "entries/core/RecoveryCopy.h"

#include <QCryptographicHash>
#include <QHash>
#include <QUrl>

#include <cstring>

namespace Quillory {

namespace {

// The whole line must match, its number included: fromBytes() refuses a file that starts with
// another number.
const QByteArray Magic = QByteArrayLiteral("Quillory recovery copy 1\n");

QByteArray textBytes(const QString &text)
{
    // UTF-16 as it is in memory, little-endian: any QString survives,
    // lone surrogates included.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    // The low byte goes first whatever the machine's own order: U+3042 becomes 42 30.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        bytes[2 * i] = char(c & 0xFF);
        bytes[2 * i + 1] = char(c >> 8);
    }
    return bytes;
}

// Undoes textBytes(). The halving would drop an odd last byte, so fromBytes() refuses odd lengths
// beforehand. The uchar casts keep bytes from 0x80 up from being sign-extended over the other
// half.
QString textFrom(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(uchar(bytes[2 * i]) | (uchar(bytes[2 * i + 1]) << 8)));
    return text;
}

// The value must hold no line break, because the reader ends a field at the first one. This is why
// names are passed percent-encoded and the title as hex.
QByteArray line(const char *key, const QByteArray &value)
{
    return QByteArray(key) + ": " + value + '\n';
}

} // namespace

QByteArray RecoveryCopy::toBytes() const
{
    const QByteArray body = textBytes(text);
    QByteArray out = Magic;
    out += line("journal", QUrl::toPercentEncoding(journal));
    out += line("title", title.toHex());
    out += line("file", QUrl::toPercentEncoding(fileName));
    if (base) {
        out += line("base-size", QByteArray::number(base->size));
        out += line("base-modified-ns", QByteArray::number(base->modifiedNs));
        out += line("base-sha256", base->sha256.toHex());
    }
    out += line("written", written.toUTC().toString(Qt::ISODateWithMs).toLatin1());
    out += line("text-utf16le", QByteArray::number(body.size()));
    out += line("text-sha256", QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex());
    out += '\n';
    out += body;
    return out;
}

std::optional<RecoveryCopy> RecoveryCopy::fromBytes(QByteArrayView bytes)
{
    if (!bytes.startsWith(Magic))
        return std::nullopt;
    qsizetype at = Magic.size();
    QHash<QByteArray, QByteArray> fields;
    for (;;) {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            return std::nullopt;
        const QByteArrayView field = bytes.sliced(at, end - at);
        at = end + 1;
        // The empty line ends the header. From here at stands on the first byte of the text, which
        // may hold 0x0A bytes of its own and is no longer searched for line ends.
        if (field.isEmpty())
            break;
        const qsizetype colon = field.indexOf(": ");
        if (colon <= 0)
            return std::nullopt;
        fields.insert(field.first(colon).toByteArray(), field.sliced(colon + 2).toByteArray());
    }

    bool ok = false;
    const qsizetype length = fields.value("text-utf16le").toLongLong(&ok);
    // The length counts bytes, two for each UTF-16 unit, and must equal what remains: missing and
    // surplus bytes are both refused.
    if (!ok || length < 0 || length % 2 != 0 || bytes.size() - at != length)
        return std::nullopt;
    const QByteArrayView body = bytes.sliced(at);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex() != fields.value("text-sha256"))
        return std::nullopt;

    RecoveryCopy copy;
    copy.journal = QUrl::fromPercentEncoding(fields.value("journal"));
    copy.title = QByteArray::fromHex(fields.value("title"));
    copy.fileName = QUrl::fromPercentEncoding(fields.value("file"));
    copy.written = QDateTime::fromString(QString::fromLatin1(fields.value("written")), Qt::ISODateWithMs);
    if (copy.journal.isEmpty() || !copy.written.isValid())
        return std::nullopt;
    // The fingerprint may be absent, but once its hash is there the size and time must parse and
    // the hash must have the 32 bytes of a SHA-256.
    if (fields.contains("base-sha256")) {
        FileFingerprint base;
        bool sizeOk = false;
        bool timeOk = false;
        base.size = fields.value("base-size").toLongLong(&sizeOk);
        base.modifiedNs = fields.value("base-modified-ns").toLongLong(&timeOk);
        base.sha256 = QByteArray::fromHex(fields.value("base-sha256"));
        if (!sizeOk || !timeOk || base.sha256.size() != 32)
            return std::nullopt;
        copy.base = base;
    }
    copy.text = textFrom(body);
    return copy;
}

} // namespace Quillory
