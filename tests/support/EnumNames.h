#pragma once

#include <QByteArray>

#include <initializer_list>
#include <utility>

namespace Quillory {

// QCOMPARE prints an enum as a bare number unless Qt knows its names. An
// enum that cannot carry Q_ENUM (one inside a plain struct, or a test's
// own) gets an overload `char *toString(TheEnum)` beside it, which QTest
// finds through the enum's namespace; it returns enumName(value, {...}).
// Each name stands beside its value, so a reordered enum cannot shift them;
// a value the list lacks prints as its number.
template<typename Enum>
char *enumName(Enum value, std::initializer_list<std::pair<Enum, const char *>> names)
{
    for (const auto &[known, name] : names) {
        if (known == value)
            return qstrdup(name);
    }
    return qstrdup(QByteArray::number(qlonglong(value)).constData());
}

} // namespace Quillory
