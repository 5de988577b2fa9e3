/*
 * Reads and writes settings as typed values or as text of several lines, in one ini file named by
 * an absolute path. Readers take a fresh ProfileFile from load() and turn its bytes into a value,
 * falling back when the file or key gives none. Writers pass a change to edit(), which loads the
 * file, applies the change in memory and replaces the file through AtomicFile. The text methods
 * spread one text over numbered keys; continuationKey() builds those names for writing and
 * reading, and isContinuationOf() recognises them for removal.
 */
#include "platform/IniFile.h"

#include "platform/AppError.h"
#include "platform/AtomicFile.h"
#include "platform/DateText.h"
#include "platform/ErrorBox.h"
#include "platform/FileMessages.h"
#include "platform/IntText.h"
#include "platform/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace Quillory {

namespace {

// One line of a text and the line break that came before it.
struct TextLine
{
    QByteArrayView text;
    QByteArrayView breakBefore; // empty for the first line
};

// Gives at least one line, even for empty text, so writeText() may take lines.front(). A break at
// the end yields a last empty line: "a\n" becomes "a" and "" with "\n" before it. The views point
// into text, which must outlive them.
std::vector<TextLine> splitLines(QByteArrayView text)
{
    std::vector<TextLine> lines;
    QByteArrayView breakBefore;
    qsizetype begin = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        // CR LF counts as one break of two bytes, while LF CR is two breaks with an empty line
        // between them.
        const qsizetype width = (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        lines.push_back({text.sliced(begin, i - begin), breakBefore});
        breakBefore = text.sliced(i, width);
        i += width - 1;
        begin = i + 1;
    }
    lines.push_back({text.sliced(begin), breakBefore});
    return lines;
}

// A value cannot hold a line break, so the key's name carries which one it was.
QByteArrayView suffixFor(QByteArrayView lineBreak)
{
    if (lineBreak == "\r")
        return ".cr";
    if (lineBreak == "\n")
        return ".lf";
    return "";
}

QByteArray continuationKey(QByteArrayView key, int number, QByteArrayView lineBreak)
{
    QByteArray name = key.toByteArray();
    name.append('.').append(QByteArray::number(number)).append(suffixFor(lineBreak));
    return name;
}

// Whether name has the form KEY.n, KEY.n.cr or KEY.n.lf (n from 2 on,
// without leading zeros), that is, could be a continuation of key.
bool isContinuationOf(QByteArrayView name, QByteArrayView key)
{
    // The length test comes first: it makes sure there is a dot position to look at and at least
    // one byte after it.
    if (name.size() < key.size() + 2 || !ProfileFile::sameName(name.first(key.size()), key) || name[key.size()] != '.')
        return false;
    QByteArrayView rest = name.sliced(key.size() + 1);
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
        ++digits;
    // KEY.1, KEY.0 and KEY.02 are names writeText() never makes, so they count as separate
    // settings and survive its clean-up; KEY.10 passes because it has two digits.
    if (digits == 0 || rest[0] == '0' || (digits == 1 && rest[0] == '1'))
        return false;
    rest = rest.sliced(digits);
    return rest.isEmpty() || ProfileFile::sameName(rest, ".cr") || ProfileFile::sameName(rest, ".lf");
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A line as it is to be stored so that the profile rules give it back.
QByteArray storedLine(QByteArrayView line)
{
    // ProfileFile trims blanks first and then strips one pair of quotes, so the added pair shields
    // what is inside: a line "a" with its own quotes is stored as ""a"" and loses only the outer
    // pair.
    const bool blankEnds = !line.isEmpty() && (isBlank(line.front()) || isBlank(line.back()));
    const bool quotePair =
        line.size() >= 2 && (line.front() == '"' || line.front() == '\'') && line.back() == line.front();
    if (!blankEnds && !quotePair)
        return line.toByteArray();
    QByteArray quoted;
    quoted.reserve(line.size() + 2);
    quoted.append('"').append(line).append('"');
    return quoted;
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(QFileInfo(path).absoluteFilePath())
{
}

QString IniFile::settingsPath()
{
    return QDir::current().filePath(QStringLiteral("Quillory.ini"));
}

std::optional<ProfileFile> IniFile::load() const
{
    const QFileInfo info(m_path);
    // exists() follows links and is false for a dangling one; the second test keeps such a link
    // from passing as a missing file with empty contents.
    if (!info.exists() && !info.isSymLink())
        return ProfileFile();
    // A folder, a pipe (opening it would wait for a writer) or a link to
    // nowhere: nothing a settings file can be.
    if (!info.isFile() || info.size() > MaxFileSize)
        return std::nullopt;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // The size is checked again because the file may have grown since it was first looked at.
    if (file.error() != QFileDevice::NoError || bytes.size() > MaxFileSize)
        return std::nullopt;
    return ProfileFile(std::move(bytes));
}

void IniFile::failWrite() const
{
    throw AppError(QStringLiteral("%1 に書き込めません").arg(QDir::toNativeSeparators(m_path)));
}

// The change works on a copy in memory, so an exception before the write leaves the file
// untouched.
void IniFile::edit(const std::function<void(ProfileFile &)> &change)
{
    // A link gives way to a file of this program's own keys (see
    // AtomicFile): what it points to is not copied into it.
    std::optional<ProfileFile> file = QFileInfo(m_path).isSymLink() ? ProfileFile() : load();
    if (!file)
        failWrite();
    change(*file);
    bool replacedLink = false;
    if (!AtomicFile::write(m_path, file->bytes(), nullptr, &replacedLink))
        failWrite();
    if (replacedLink)
        ErrorBox::note(FileMessages::linkReplaced(QDir::toNativeSeparators(m_path)));
}

bool IniFile::sectionExists(QByteArrayView section) const
{
    const std::optional<ProfileFile> file = load();
    return file && file->hasKeys(section);
}

bool IniFile::valueExists(QByteArrayView section, QByteArrayView key) const
{
    const std::optional<ProfileFile> file = load();
    return file && file->value(section, key).has_value();
}

QByteArray IniFile::readString(QByteArrayView section, QByteArrayView key, QByteArrayView fallback) const
{
    const std::optional<ProfileFile> file = load();
    if (!file)
        return fallback.toByteArray();
    return file->value(section, key).value_or(fallback.toByteArray());
}

qint32 IniFile::readInteger(QByteArrayView section, QByteArrayView key, qint32 fallback) const
{
    // A missing key reads as empty text, which is no integer, so it ends at fallback as well.
    return IntText::readSetting(readString(section, key), fallback);
}

bool IniFile::readBool(QByteArrayView section, QByteArrayView key, bool fallback) const
{
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

QDate IniFile::readDate(QByteArrayView section, QByteArrayView key, QDate fallback) const
{
    return DateText::parseShortDate(readString(section, key)).value_or(fallback);
}

void IniFile::writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    edit([&](ProfileFile &file) { file.setValue(section, key, value); });
}

void IniFile::writeInteger(QByteArrayView section, QByteArrayView key, qint32 value)
{
    writeString(section, key, IntText::format(value));
}

void IniFile::writeBool(QByteArrayView section, QByteArrayView key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

void IniFile::writeDate(QByteArrayView section, QByteArrayView key, QDate value)
{
    writeString(section, key, DateText::shortDate(value));
}

// All lines go through one edit(), so the file never holds half of a text.
void IniFile::writeText(QByteArrayView section, QByteArrayView key, QByteArrayView text)
{
    const std::vector<TextLine> lines = splitLines(text);
    edit([&](ProfileFile &file) {
        file.setValue(section, key, storedLine(lines.front().text));
        QList<QByteArray> written;
        QByteArray previous = key.toByteArray();
        for (size_t i = 1; i < lines.size(); ++i) {
            QByteArray name = continuationKey(key, int(i + 1), lines[i].breakBefore);
            // Without previous as anchor, a new key would land after the section's last key, away
            // from its text.
            file.setValue(section, name, storedLine(lines[i].text), previous);
            written.append(name);
            previous = std::move(name);
        }
        // keys() returns copies of the names, so removing lines inside the loop is harmless.
        for (const QByteArray &name : file.keys(section)) {
            if (!isContinuationOf(name, key))
                continue;
            const bool current = std::any_of(written.cbegin(), written.cend(),
                                             [&](const QByteArray &w) { return ProfileFile::sameName(w, name); });
            // A leftover KEY.3 beside a new KEY.3.lf would be found first by readText() and bring
            // back the old line.
            if (!current)
                file.removeKey(section, name);
        }
    });
}

void IniFile::removeText(QByteArrayView section, QByteArrayView key)
{
    // If nothing can be loaded, the check is skipped and edit() settles the outcome.
    if (const std::optional<ProfileFile> current = load()) {
        const QList<QByteArray> names = current->keys(section);
        if (std::none_of(names.cbegin(), names.cend(), [&](const QByteArray &name) {
                return ProfileFile::sameName(name, key) || isContinuationOf(name, key);
            }))
            return;
    }
    edit([&](ProfileFile &file) {
        for (const QByteArray &name : file.keys(section)) {
            // A key listed twice loses both lines at the first removal; the second finds nothing
            // to do.
            if (ProfileFile::sameName(name, key) || isContinuationOf(name, key))
                file.removeKey(section, name);
        }
    });
}

QByteArray IniFile::readText(QByteArrayView section, QByteArrayView key) const
{
    const std::optional<ProfileFile> file = load();
    if (!file)
        return {};
    const std::optional<QByteArray> first = file->value(section, key);
    if (!first)
        return {};
    QByteArray text = *first;
    static constexpr QByteArrayView breaks[] = {"\r\n", "\r", "\n"};
    // Ends at the first number found under none of the three names, so a gap cuts the text there.
    // Each round adds at least a break, which bounds the loop even for empty lines.
    for (int number = 2; text.size() < ProfileFile::MaxValueLength; ++number) {
        std::optional<QByteArray> line;
        QByteArrayView lineBreak;
        for (QByteArrayView candidate : breaks) {
            line = file->value(section, continuationKey(key, number, candidate));
            if (line) {
                lineBreak = candidate;
                break;
            }
        }
        if (!line)
            break;
        text.append(lineBreak).append(*line);
    }
    // The last line may overshoot: 2040 bytes, CR LF and 10 more make 2052, cut to 2047.
    text.truncate(ProfileFile::MaxValueLength);
    return text;
}

} // namespace Quillory
