// Entry titles as the user edits them in the tree: which date a title
// names, which titles name a file and where that file may lie, how
// function-key templates are filled in, and the order of sibling labels.
//
// Input: three bytes that pick a date, then the title. Its first three
// lines are also compared as tree labels; the whole of it is also a
// template.

#include "app/core/CompareNodes.h"
#include "app/core/TreeNode.h"
#include "entries/core/EntryFiles.h"
#include "entries/core/EntryTitle.h"
#include "entries/core/TemplateText.h"
#include "fuzz/FuzzInput.h"
#include "platform/Cp932.h"
#include "platform/ProfileFile.h"

#include <QDate>

using namespace Quillory;

namespace {

void checkPaths(const QStringList &paths, QByteArrayView title)
{
    const QString name = Cp932::decode(title) + QStringLiteral(".TXT");
    for (const QString &path : paths) {
        FUZZ_REQUIRE(!path.startsWith(u'/'));
        FUZZ_REQUIRE(!path.contains(u'\\'));
        const QStringList parts = path.split(u'/');
        FUZZ_REQUIRE(parts.last() == name);
        for (const QString &part : parts) {
            FUZZ_REQUIRE(!part.isEmpty());
            FUZZ_REQUIRE(part != u"." && part != u"..");
            for (const QChar c : part)
                FUZZ_REQUIRE(c.unicode() >= 0x20 && c.unicode() != 0x7F);
        }
    }
}

void checkTitle(QByteArrayView title, QDate date)
{
    if (const std::optional<QDate> named = EntryTitle::toDate(title)) {
        FUZZ_REQUIRE(named->isValid());
        FUZZ_REQUIRE(named->year() >= 1 && named->year() <= 9999);
        // The markers are there as characters, not as bytes that straddle
        // two of them.
        const QString shown = Cp932::decode(title);
        FUZZ_REQUIRE(shown.contains(u'年') && shown.contains(u'月') && shown.contains(u'日'));
    }

    const bool names = EntryTitle::namesFile(title);
    for (const int month : {0, date.month()}) {
        const QStringList candidates = EntryFiles::candidates(title, date.year(), month);
        FUZZ_REQUIRE(candidates.isEmpty() == !names);
        checkPaths(candidates, title);
        for (const bool loaded : {false, true}) {
            const QStringList order =
                EntryFiles::saveOrder(date.year(), month, title, EntryFiles::plainPath(title), loaded);
            FUZZ_REQUIRE(order.isEmpty() == !names);
            checkPaths(order, title);
        }
    }
}

void checkTemplate(QByteArrayView text, QDate date)
{
    const QByteArray filled = TemplateText::fill(text, date);
    QByteArray expected = text.toByteArray();
    expected.replace("$year", QByteArray::number(date.year()));
    expected.replace("$month", QByteArray::number(date.month()));
    expected.replace("$day", QByteArray::number(date.day()));
    FUZZ_REQUIRE(filled == expected);
}

int sign(int n)
{
    return (n > 0) - (n < 0);
}

void checkOrder(const QByteArray &a, const QByteArray &b, const QByteArray &c)
{
    TreeNode x, y, z;
    x.text = a;
    y.text = b;
    z.text = c;
    const int xy = sign(CompareNodes(&x, &y, 0));
    const int yz = sign(CompareNodes(&y, &z, 0));
    const int xz = sign(CompareNodes(&x, &z, 0));
    FUZZ_REQUIRE(CompareNodes(&x, &x, 0) == 0);
    FUZZ_REQUIRE(xy == -sign(CompareNodes(&y, &x, 0)));
    if (xy <= 0 && yz <= 0)
        FUZZ_REQUIRE(xz <= 0 && (xz == 0) == (xy == 0 && yz == 0));
    if (xy >= 0 && yz >= 0)
        FUZZ_REQUIRE(xz >= 0 && (xz == 0) == (xy == 0 && yz == 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzInput input(data, size);
    const int high = input.byte();
    const int year = 1 + (high << 8 | input.byte()) % 9999;
    const QDate date = QDate(year, 1, 1).addDays(input.byte() * 364 / 255);
    const QByteArrayView title = input.rest();

    const QByteArray dayTitle = EntryTitle::forDate(date);
    FUZZ_REQUIRE(EntryTitle::toDate(dayTitle) == date);
    FUZZ_REQUIRE(EntryTitle::namesFile(dayTitle));

    checkTitle(title, date);
    // Templates come from the settings file, which gives at most this much.
    checkTemplate(title.first(std::min(title.size(), ProfileFile::MaxValueLength)), date);

    const QList<QByteArray> labels = title.toByteArray().split('\n');
    checkOrder(labels.value(0), labels.value(1), labels.value(2));
    return 0;
}
