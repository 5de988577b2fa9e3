/*
 * Builds a synthetic diary, one file per calendar day, from short word lists and a seeded
 * generator. The writing loop walks the days, asks pathOf where each file goes and entry for its
 * bytes; entry seeds a generator for that day, has entryText assemble lines out of sentences, and
 * encodes the result. No random state passes from one day to the next. Within a day the helpers
 * share one generator by reference, so adding, removing or moving a draw changes the text after
 * it.
 */
#include "bench/JournalCorpus.h"

#include "platform/Cp932.h"
#include "tests/support/SeededRandom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <iterator>

namespace Quillory {

namespace {

// Takes the list as an array reference so that N is deduced from it, and a list can grow without a
// count to update. Each word is equally likely.
template<typename T, size_t N>
const T &pick(const T (&words)[N], SeededRandom &random)
{
    return words[random.bounded(quint32(N))];
}

// Everyday words of a diary: the common ones come first in each list and
// are picked more often (a square of a uniform draw leans to the front).
template<typename T, size_t N>
const T &pickCommon(const T (&words)[N], SeededRandom &random)
{
    const double u = random.unit();
    // With the 15 words of Weather, a draw of 0.5 gives 0.25 * 15 = 3.75, so index 3: about half
    // of the picks fall on the first four words. The draw must stay below 1, or the index would
    // reach N, past the end.
    return words[size_t(u * u * N)];
}

// Position sets frequency in the lists read through pickCommon, so inserting or reordering words
// changes the generated text even when no word is lost.
const char16_t *const Weather[] = {
    u"晴れ", u"曇り",     u"雨",         u"快晴",     u"小雨", u"雪",       u"曇りのち雨", u"晴れ時々曇り",
    u"大雨", u"にわか雨", u"雨のち晴れ", u"風が強い", u"霧",   u"蒸し暑い", u"肌寒い",
};
const char16_t *const Times[] = {
    u"朝",     u"昼",     u"夕方",   u"夜",         u"午前中",         u"午後",       u"昼過ぎ", u"明け方",
    u"夜遅く", u"帰りに", u"今日は", u"久しぶりに", u"休みの日なので", u"仕事の後で", u"雨の中",
};
const char16_t *const People[] = {
    u"母", u"父", u"妻",   u"夫",   u"息子",   u"娘",       u"友達",     u"同僚",     u"先生",     u"兄",       u"姉",
    u"弟", u"妹", u"祖母", u"祖父", u"隣の人", u"田中さん", u"佐藤さん", u"鈴木さん", u"高橋さん", u"山本さん", u"課長",
};
const char16_t *const Places[] = {
    u"公園",   u"駅",       u"図書館",         u"会社",   u"病院",       u"学校",   u"喫茶店",
    u"本屋",   u"スーパー", u"デパート",       u"神社",   u"川沿い",     u"海",     u"山",
    u"映画館", u"美術館",   u"市役所",         u"郵便局", u"銀行",       u"商店街", u"実家",
    u"温泉",   u"動物園",   u"ホームセンター", u"カフェ", u"レストラン", u"パン屋", u"八百屋",
};
const char16_t *const Activities[] = {
    u"散歩",   u"買い物",       u"読書",         u"料理",       u"掃除",         u"洗濯",         u"仕事",
    u"会議",   u"昼寝",         u"庭の手入れ",   u"ジョギング", u"ドライブ",     u"映画",         u"勉強",
    u"片付け", u"草むしり",     u"家計簿の整理", u"写真の整理", u"ピアノの練習", u"ギターの練習", u"釣り",
    u"登山",   u"サイクリング", u"お茶",         u"手紙書き",
};
const char16_t *const Foods[] = {
    u"ご飯",     u"味噌汁",     u"カレー", u"ラーメン",   u"コーヒー", u"紅茶",         u"ケーキ",
    u"パン",     u"寿司",       u"天ぷら", u"うどん",     u"そば",     u"焼き魚",       u"おにぎり",
    u"サラダ",   u"ハンバーグ", u"餃子",   u"お好み焼き", u"鍋",       u"スパゲッティ", u"グラタン",
    u"ドーナツ", u"みかん",     u"りんご", u"ぶどう",     u"すいか",   u"団子",
};
const char16_t *const Things[] = {
    u"テレビ",   u"ラジオ",   u"パソコン", u"メール", u"カメラ",     u"ガラス",   u"ギター",
    u"バス",     u"タクシー", u"新聞",     u"手紙",   u"傘",         u"自転車",   u"電車",
    u"時計",     u"眼鏡",     u"財布",     u"鍵",     u"本",         u"雑誌",     u"ドラマ",
    u"ニュース", u"デジカメ", u"ビデオ",   u"ゲーム", u"プリンター", u"ストーブ", u"エアコン",
};
const char16_t *const Feelings[] = {
    u"楽しかった",   u"疲れた",     u"うれしかった", u"少し寂しい",   u"ほっとした", u"気持ちがよかった",
    u"眠い",         u"忙しかった", u"のんびりした", u"充実していた", u"残念だった", u"おいしかった",
    u"懐かしかった", u"驚いた",     u"反省した",     u"感動した",
};
// These are whole sentences with their own full stop, so sentence returns them as they are.
const char16_t *const Thoughts[] = {
    u"明日も頑張ろう。",
    u"早く寝ることにする。",
    u"来週はもっと時間を作りたい。",
    u"また行きたいと思う。",
    u"体に気をつけよう。",
    u"忘れないように書いておく。",
    u"季節の変わり目を感じる。",
    u"何年たっても変わらないものがある。",
    u"昔のことを少し思い出した。",
    u"次は家族で来たい。",
};
const char16_t *const English[] = {
    u"Went for a walk along the river in the morning.",
    u"Meeting with the project team about the new schedule.",
    u"Read a few chapters of a novel before going to sleep.",
    u"The train was late again, so I had coffee at the station.",
    u"Called Mom in the evening. Everyone is well.",
    u"Finished the report and sent it by email.",
    u"Rainy day. Stayed home and cleaned the kitchen.",
    u"Bought a new camera at the shop near the station.",
    u"Note to self: renew the library card next week.",
    u"Watched an old movie on TV with the family.",
};
// Katakana that older machines wrote in half width.
const char16_t *const HalfWidth[] = {u"ｶﾞｿﾘﾝ", u"ﾃﾞｼﾞｶﾒ", u"ﾊﾟｿｺﾝ", u"ｺｰﾋｰ", u"ﾃﾚﾋﾞ", u"ﾊﾞｽ"};

QString text(const char16_t *s)
{
    // Without a length, fromUtf16 reads up to the terminating null, which the literals in the
    // lists have.
    return QString::fromUtf16(s);
}

// A number as a diary writes it, sometimes in full width.
QString number(int n, SeededRandom &random)
{
    QString s = QString::number(n);
    if (random.bounded(4) == 0) {
        // Shifts each digit from the ASCII block to the full-width one, which starts at U+FF10:
        // '7' becomes U+FF17. This holds for digits only, so n must not be negative, as a minus
        // sign would be shifted too.
        for (QChar &c : s)
            c = QChar(c.unicode() - u'0' + 0xFF10);
    }
    return s;
}

// Draws one word of each kind first and then a pattern to put them in. A pattern leaves some words
// unused, but their draws still advance the generator.
QString sentence(SeededRandom &random)
{
    const QString time = text(pickCommon(Times, random));
    const QString person = text(pickCommon(People, random));
    const QString place = text(pickCommon(Places, random));
    const QString activity = text(pickCommon(Activities, random));
    const QString food = text(pickCommon(Foods, random));
    const QString thing = text(pickCommon(Things, random));
    const QString feeling = text(pickCommon(Feelings, random));
    switch (random.bounded(12)) {
    case 0:
        return time + u'、' + person + u'と' + place + u'へ' + activity + QStringLiteral(u"に行った。");
    case 1:
        return time + text(u"は") + food + text(u"を食べた。") + feeling + u'。';
    case 2:
        return place + text(u"で") + person + text(u"に会った。") + thing + text(u"の話をした。");
    case 3:
        return text(pickCommon(Weather, random)) + text(u"だったので、") + activity + text(u"をして過ごした。");
    case 4:
        return thing + text(u"が壊れたので") + place + text(u"で新しいのを探した。");
    case 5:
        // The two hours, each 1 to 12, are drawn independently, so the end may come before the
        // start. The dash between them is either U+301C or U+FF5E, two characters that look alike.
        return number(1 + int(random.bounded(12)), random) + text(u"時") + (random.bounded(2) ? u'〜' : u'～')
               + number(1 + int(random.bounded(12)), random) + text(u"時まで") + activity + u'。';
    case 6:
        return person + text(u"から") + thing + text(u"をもらった。") + feeling + u'。';
    case 7:
        return text(u"夕飯は") + food + u'と' + food + text(u"。") + person + text(u"が作ってくれた。");
    case 8:
        return place + text(u"まで") + number(2 + int(random.bounded(40)), random) + text(u"分歩いた。") + feeling
               + u'。';
    case 9:
        return text(pickCommon(Thoughts, random));
    case 10:
        return text(u"久しぶりに") + place + text(u"の近くを") + activity + text(u"した。");
    default:
        return activity + text(u"のあと、") + food + text(u"で一休みした。") + feeling + u'。';
    }
}

// Lays out a day as a heading line with weather and activity, then the paragraphs, then the
// occasional extra lines.
QString entryText(QDate date, SeededRandom &random)
{
    QString out = text(pickCommon(Weather, random)) + u'。' + text(pickCommon(Activities, random))
                  + text(random.bounded(2) ? u"の日。" : u"をした。");
    out += QStringLiteral("\r\n");
    // Gives 2 to 6 paragraphs, each of 3 to 12 sentences run together on a single line.
    const int paragraphs = 2 + int(random.bounded(5));
    for (int p = 0; p < paragraphs; ++p) {
        const int sentences = 3 + int(random.bounded(10));
        for (int s = 0; s < sentences; ++s) {
            out += sentence(random);
            if (random.bounded(60) == 0)
                out += text(pick(HalfWidth, random)) + text(u"の値段が気になる。");
        }
        out += QStringLiteral("\r\n");
        // An extra break here leaves an empty line after about one paragraph in five.
        if (random.bounded(5) == 0)
            out += QStringLiteral("\r\n");
    }
    if (random.bounded(8) == 0)
        out += text(pick(English, random)) + QStringLiteral("\r\n");
    // The draw happens only on the first of a month, because && stops early on other days. Being
    // the last draw of the entry, it shifts nothing after it.
    if (date.day() == 1 && random.bounded(3) == 0)
        out += QStringLiteral(u"%1月になった。").arg(date.month()) + QStringLiteral("\r\n");
    return out;
}

} // namespace

QString JournalCorpus::pathOf(QDate date, int firstYear, int years)
{
    const QString name = QStringLiteral(u"%1年%2月%3日.TXT").arg(date.year()).arg(date.month()).arg(date.day());
    // Integer division sorts the years into 0, 1 or 2. For 10 years from 2000, 2003 gives 9 / 10 =
    // 0, 2004 gives 12 / 10 = 1 and 2007 gives 21 / 10 = 2. The date must lie within the span and
    // years must not be 0; the year folders first appear with a span of 3.
    const int third = (date.year() - firstYear) * 3 / years;
    if (third == 0)
        return name;
    const QString month = QStringLiteral(u"%1月").arg(date.month());
    if (third == 1)
        return month + u'/' + name;
    return QStringLiteral(u"%1年").arg(date.year()) + u'/' + month + u'/' + name;
}

QByteArray JournalCorpus::entry(QDate date, quint32 seed)
{
    // Mixing the day number into the seed gives each date its own sequence, so an entry can be
    // made alone, without generating the days before it.
    SeededRandom random(seed ^ quint32(date.toJulianDay()));
    return Cp932::encode(entryText(date, random)).value();
}

JournalCorpus::Written JournalCorpus::write(const QString &folder, int firstYear, int years)
{
    Written written;
    const QDir dir(folder);
    // Stepping by date takes in leap days, and with years at 0 or less the loop ends before pathOf
    // could divide by it.
    for (QDate d(firstYear, 1, 1); d.year() < firstYear + years; d = d.addDays(1)) {
        const QString path = dir.filePath(pathOf(d, firstYear, years));
        dir.mkpath(QFileInfo(path).path());
        // The text depends on the date and seed alone, so another span of years may move a day's
        // file but keeps its bytes.
        const QByteArray bytes = entry(d, SeededRandom::DefaultSeed);
        QFile file(path);
        // A failed open or a short write ends the program, so callers get no error result to
        // check.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        ++written.entries;
        written.bytes += bytes.size();
    }
    return written;
}

} // namespace Quillory
