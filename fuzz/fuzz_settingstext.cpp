// Text of any kind kept in the settings file (function-key templates):
// written into any existing file, it reads back exactly, up to the length
// a value can have, and the section's other keys keep their values.
//
// Input: a line with a section name, a line with a key name, a byte n and
// n bytes of text, a byte that says how many times the text is repeated,
// then the file as it was before.

#include "fuzz/FuzzInput.h"
#include "platform/AppError.h"
#include "platform/Cp932.h"
#include "platform/IniFile.h"
#include "platform/ProfileFile.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Quillory;

namespace {

bool goodName(QByteArrayView name)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return Cp932::isClean(name) && !name.contains('\r') && !name.contains('\n')
           && !(!name.isEmpty() && (blank(name.front()) || blank(name.back())));
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// KEY.<anything>: names writing the text may add or remove.
bool mayBeContinuation(QByteArrayView name, QByteArrayView key)
{
    return name.size() > key.size() && ProfileFile::sameName(name.first(key.size()), key) && name[key.size()] == '.';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    FUZZ_REQUIRE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Quillory.ini"));

    FuzzInput input(data, size);
    const QByteArrayView section = input.line();
    const QByteArrayView key = input.line();
    const QByteArrayView piece = input.counted();
    const int repeat = input.byte() % 12 + 1;
    const QByteArrayView before = input.rest();
    if (!goodName(section) || Cp932::decode(section).contains(u']') || !goodName(key) || key.contains('=')
        || key.startsWith(';') || key.startsWith('['))
        return 0;
    QByteArray text;
    for (int i = 0; i < repeat; ++i)
        text += piece;

    {
        QFile file(path);
        FUZZ_REQUIRE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_REQUIRE(file.write(before.data(), before.size()) == before.size());
    }
    IniFile ini(path);
    try {
        ini.writeText(section, key, text);
    } catch (const AppError &) {
        FUZZ_REQUIRE(!"the settings file in a temporary folder can be written");
    }
    FUZZ_REQUIRE(ini.readText(section, key) == text.first(std::min(text.size(), ProfileFile::MaxValueLength)));

    const ProfileFile old(before.toByteArray());
    const ProfileFile now(readAll(path));
    for (const QByteArray &name : old.keys(section)) {
        if (ProfileFile::sameName(name, key) || mayBeContinuation(name, key))
            continue;
        FUZZ_REQUIRE(now.value(section, name) == old.value(section, name));
    }
    return 0;
}
