// The settings file (Quillory.ini), which users edit by hand. Reading any
// bytes is safe; writing or removing a well-formed key gives back what was
// written and leaves every other line as it was. The values the journal
// reads from it, integers and dates, follow their text rules.
//
// Input: a line with a section name, a line with a key name, a line with a
// value, one byte that picks the key a new one goes after, then the file.

#include "fuzz/FuzzInput.h"
#include "platform/Cp932.h"
#include "platform/DateText.h"
#include "platform/IntText.h"
#include "platform/ProfileFile.h"

#include <QString>

#include <string>

using namespace Quillory;

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool hasBreak(QByteArrayView text)
{
    return text.contains('\r') || text.contains('\n');
}

bool blankAtEnds(QByteArrayView text)
{
    return !text.isEmpty() && (isBlank(text.front()) || isBlank(text.back()));
}

// Names a program would write: code page 932 text that the reading rules
// give back as it is.
bool goodName(QByteArrayView name)
{
    return Cp932::isClean(name) && !hasBreak(name) && !blankAtEnds(name);
}

bool goodSection(QByteArrayView section)
{
    return goodName(section) && !Cp932::decode(section).contains(u']');
}

bool goodKey(QByteArrayView key)
{
    return goodName(key) && !key.contains('=') && !key.startsWith(';') && !key.startsWith('[');
}

bool goodValue(QByteArrayView value)
{
    const bool quoted =
        value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
    return !hasBreak(value) && !blankAtEnds(value) && !quoted && value.size() <= ProfileFile::MaxValueLength;
}

// The texts of the file's lines, by the file's own line rules.
QList<QByteArray> lineTexts(QByteArrayView bytes)
{
    QList<QByteArray> lines;
    qsizetype begin = 0;
    while (begin < bytes.size()) {
        qsizetype end = begin;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        lines.append(bytes.sliced(begin, end - begin).toByteArray());
        begin = end;
        if (begin < bytes.size())
            begin += (bytes[begin] == '\r' && begin + 1 < bytes.size() && bytes[begin + 1] == '\n') ? 2 : 1;
    }
    return lines;
}

// The lines that differ: what is left of both after their common first and
// last lines are taken away.
std::pair<QList<QByteArray>, QList<QByteArray>> changedLines(QByteArrayView before, QByteArrayView after)
{
    QList<QByteArray> a = lineTexts(before);
    QList<QByteArray> b = lineTexts(after);
    while (!a.isEmpty() && !b.isEmpty() && a.first() == b.first()) {
        a.removeFirst();
        b.removeFirst();
    }
    while (!a.isEmpty() && !b.isEmpty() && a.last() == b.last()) {
        a.removeLast();
        b.removeLast();
    }
    return {a, b};
}

qsizetype indexOfName(const QList<QByteArray> &names, QByteArrayView name)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (ProfileFile::sameName(names[i], name))
            return i;
    }
    return -1;
}

void checkSetValue(const ProfileFile &file, QByteArrayView section, QByteArrayView key, QByteArrayView value,
                   QByteArrayView after)
{
    ProfileFile edited = file;
    edited.setValue(section, key, value, after);
    FUZZ_REQUIRE(edited.value(section, key) == value.toByteArray());

    const QList<QByteArray> keysBefore = file.keys(section);
    QList<QByteArray> expectedKeys = keysBefore;
    const bool existed = indexOfName(keysBefore, key) >= 0;
    if (!existed) {
        const qsizetype anchor = after.isEmpty() ? -1 : indexOfName(keysBefore, after);
        expectedKeys.insert(anchor >= 0 ? anchor + 1 : expectedKeys.size(), key.toByteArray());
    }
    FUZZ_REQUIRE(edited.keys(section) == expectedKeys);

    const auto [gone, added] = changedLines(file.bytes(), edited.bytes());
    const QByteArray keyLine = key.toByteArray() + '=' + value.toByteArray();
    if (existed) {
        FUZZ_REQUIRE(gone.size() <= 1 && added.size() == gone.size());
        if (!gone.isEmpty()) {
            const QByteArray &old = gone.first();
            FUZZ_REQUIRE(added.first() == old.first(old.indexOf('=') + 1) + value.toByteArray());
        }
    } else {
        // A new key line, under a new header at the end when the section
        // had none (the value read back above shows it is the section's
        // first header).
        FUZZ_REQUIRE(gone.isEmpty());
        const QByteArray header = '[' + section.toByteArray() + ']';
        FUZZ_REQUIRE(added == QList<QByteArray>{keyLine} || (added == QList<QByteArray>{header, keyLine}));
    }
}

void checkRemoveKey(const ProfileFile &file, QByteArrayView section, QByteArrayView key)
{
    ProfileFile edited = file;
    const bool removed = edited.removeKey(section, key);
    const QList<QByteArray> keysBefore = file.keys(section);
    FUZZ_REQUIRE(removed == (indexOfName(keysBefore, key) >= 0));
    FUZZ_REQUIRE(!edited.value(section, key).has_value());
    QList<QByteArray> expectedKeys;
    for (const QByteArray &name : keysBefore) {
        if (!ProfileFile::sameName(name, key))
            expectedKeys.append(name);
    }
    FUZZ_REQUIRE(edited.keys(section) == expectedKeys);

    // Every line that went was a line of the key; every other line stayed,
    // in order.
    const QList<QByteArray> before = lineTexts(file.bytes());
    const QList<QByteArray> after = lineTexts(edited.bytes());
    FUZZ_REQUIRE(after.size() == before.size() - (keysBefore.size() - expectedKeys.size()));
    qsizetype kept = 0;
    for (const QByteArray &line : before) {
        if (kept < after.size() && after[kept] == line) {
            ++kept;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        FUZZ_REQUIRE(eq >= 0);
        QByteArrayView name = QByteArrayView(line).first(eq);
        while (!name.isEmpty() && isBlank(name.front()))
            name = name.sliced(1);
        while (!name.isEmpty() && isBlank(name.back()))
            name.chop(1);
        FUZZ_REQUIRE(ProfileFile::sameName(name, key));
    }
    FUZZ_REQUIRE(kept == after.size());
}

// The integer rules, written out once more the plain way.
std::optional<qint32> integerByTheRules(QByteArrayView text)
{
    const std::string s(text.data(), size_t(text.size()));
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    std::string digits = s.substr(i);
    if (digits.empty())
        return std::nullopt;
    for (const char c : digits) {
        const bool ok = base == 10 ? (c >= '0' && c <= '9')
                                   : ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
        if (!ok)
            return std::nullopt;
    }
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.size() > 10)
        return std::nullopt;
    const unsigned long long value = digits.empty() ? 0 : std::stoull(digits, nullptr, base);
    if (base == 16) {
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
        const quint32 bits = negative ? quint32(0u - quint32(value)) : quint32(value);
        return qint32(bits);
    }
    if (value > (negative ? 2147483648ull : 2147483647ull))
        return std::nullopt;
    return qint32(negative ? -qint64(value) : qint64(value));
}

void checkInteger(QByteArrayView text)
{
    const std::optional<qint32> parsed = IntText::parse(text);
    FUZZ_REQUIRE(parsed == integerByTheRules(text));
    FUZZ_REQUIRE(IntText::parse(QString::fromLatin1(text)) == parsed);
    if (parsed)
        FUZZ_REQUIRE(IntText::parse(IntText::format(*parsed)) == parsed);
    const qint32 setting = IntText::readSetting(text, 12345);
    if (!(text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')))
        FUZZ_REQUIRE(setting == parsed.value_or(12345));
}

// The short date rules, written out once more the plain way.
std::optional<QDate> dateByTheRules(QByteArrayView text)
{
    qsizetype pos = 0;
    const auto spaces = [&] {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
    };
    int numbers[3] = {};
    for (int n = 0; n < 3; ++n) {
        spaces();
        const qsizetype start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
        if (pos == start)
            return std::nullopt;
        QByteArrayView digits = text.sliced(start, pos - start);
        while (digits.size() > 1 && digits.front() == '0')
            digits = digits.sliced(1);
        numbers[n] = digits.size() > 5 ? 100000 : digits.toInt();
        if (n < 2) {
            spaces();
            if (pos == text.size() || text[pos] != '/')
                return std::nullopt;
            ++pos;
        }
    }
    spaces();
    if (pos < text.size() && text[pos] == '/')
        ++pos;
    spaces();
    if (pos != text.size() || numbers[0] < 1 || numbers[0] > 9999)
        return std::nullopt;
    const QDate date(numbers[0], numbers[1], numbers[2]);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

void checkDate(QByteArrayView text)
{
    const std::optional<QDate> parsed = DateText::parseShortDate(text);
    FUZZ_REQUIRE(parsed == dateByTheRules(text));
    if (parsed)
        FUZZ_REQUIRE(DateText::parseShortDate(DateText::shortDate(*parsed)) == parsed);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const QByteArrayView section = input.line();
    const QByteArrayView key = input.line();
    const QByteArrayView value = input.line();
    const unsigned char pick = input.byte();
    const ProfileFile file(input.rest().toByteArray());

    const QList<QByteArray> keys = file.keys(section);
    FUZZ_REQUIRE(file.hasKeys(section) == !keys.isEmpty());
    const std::optional<QByteArray> stored = file.value(section, key);
    FUZZ_REQUIRE(stored.has_value() == (indexOfName(keys, key) >= 0));
    if (stored) {
        FUZZ_REQUIRE(stored->size() <= ProfileFile::MaxValueLength);
        checkInteger(*stored);
        checkDate(*stored);
    }
    checkInteger(value);
    checkDate(value);

    if (goodSection(section) && goodKey(key) && goodValue(value)) {
        const QByteArray after = keys.value(pick % (keys.size() + 1));
        checkSetValue(file, section, key, value, {});
        checkSetValue(file, section, key, value, after);
        checkRemoveKey(file, section, key);
    }
    return 0;
}
