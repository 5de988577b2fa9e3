/*
 * Shows a help page held in the program as one HTML string, in a text browser above a close
 * button. The constructor takes the page from the static html(), which needs no window and returns
 * the same text on each call. The shortcuts, menu names and button names in the page are plain
 * words with no tie to the code that handles them, so a change to one of those has to be made here
 * by hand too.
 */
#include "about/GuideWindow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace Quillory {

GuideWindow::GuideWindow(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("GuideWindow"));
    setWindowTitle(QStringLiteral("Quillory の使い方"));
    // Given the dialog as parent, this layout installs itself on it. The button row below has no
    // parent until addLayout() hands it to this one.
    auto *column = new QVBoxLayout(this);
    GuideText = new QTextBrowser(this);
    GuideText->setObjectName(QStringLiteral("GuideText"));
    // Nothing here leads outside the program.
    GuideText->setOpenLinks(false);
    GuideText->setHtml(html());
    // The stretch of 1 gives the text all the extra height when the window grows, while the button
    // row keeps its own height.
    column->addWidget(GuideText, 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    CloseButton = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    row->addWidget(CloseButton);
    column->addLayout(row);
    // accept() hides the dialog and sets its result. The object itself stays, unless its creator
    // has set it to be deleted on close.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 620);
}

QString GuideWindow::html()
{
    // The adjacent pieces join into a single literal at compile time, so a tag opened in one piece
    // may be closed in a later one, and a piece that ends without a space runs straight into the
    // next. The text is parsed as HTML, so a literal < or & has to be written as an entity. Words
    // such as $year stand here as plain text, and nothing replaces them.
    return QStringLiteral(
        "<h2>Quillory の使い方</h2>"
        "<p>一日に一つ、日付を名前にしたテキストファイル（例: 2000年11月20日.TXT）に日記を書きます。"
        "開いた日記は右側の枠の中に、一つずつウィンドウになって並びます。</p>"

        "<h3>日記を開く</h3>"
        "<ul>"
        "<li>「今日の日記」ボタン（Alt+T）: 今日の日記を開きます。</li>"
        "<li>「指定した日付の日記」（Alt+D）: カレンダーで日付を選ぶと、その日の日記を開きます。</li>"
        "<li>左の一覧（Alt+L）: 年・月・日の順に並んでいます。日をクリックするか、矢印キーで選んで "
        "Enter キー（またはスペースキー）を押すと開きます。年や月を開くと、その年やその月のメモになります。</li>"
        "<li>Tab キーで、ボタン・日付・文字の大きさ・検索・一覧・日記の順に移ります。"
        "日記の中では Tab は文字として入るので、Alt+E で日記に、Alt+L で一覧に移ります。</li>"
        "</ul>"

        "<h3>一覧の名前の変更と削除</h3>"
        "<p>一覧で右クリックすると「削除」と「名前の変更」が出ます。F2 キーでも名前を変更でき、"
        "Enter キーで決まり、Esc キーで元に戻ります。変わるのは一覧だけで、日記のファイルは"
        "名前が変わることも消えることもありません。</p>"

        "<h3>ウィンドウ</h3>"
        "<ul>"
        "<li>Ctrl+S: その場で保存します。ウィンドウを閉じるときにも保存されます。</li>"
        "<li>Ctrl+H: いま使っている日記の履歴を開きます。</li>"
        "<li>Ctrl+Tab / Ctrl+Shift+Tab: 日記のウィンドウを順に切り替えます。</li>"
        "<li>Ctrl+F4 または Ctrl+W: いま使っている日記のウィンドウを閉じます。</li>"
        "<li>「ウィンドウ」メニュー: 並べて表示、重ねて表示、すべて閉じる、"
        "開いている日記の一覧（番号のキーで選べます）。</li>"
        "</ul>"

        "<h3>定型文</h3>"
        "<ul>"
        "<li>F1〜F12: そのキーの定型文を入れます。</li>"
        "<li>Shift+F1〜F12: 選んだ文字列を、そのキーの定型文にします。</li>"
        "<li>定型文の中の $year、$month、$day は、入れた日の年・月・日になります。</li>"
        "<li>Ctrl+Z で入れた定型文を取り消せます。</li>"
        "<li>「表示」→「定型文の一覧」で、12 個の定型文をまとめて見たり、変えたり、消したりできます。</li>"
        "</ul>"

        "<h3>検索</h3>"
        "<p>Ctrl+F（または Alt+S）で検索欄に移り、打つそばから見つかった日記が新しい順に出ます。"
        "上下の矢印キーで選び、Enter キーで開きます。開いた日記の中では、Ctrl+G で次の一致、"
        "Ctrl+Shift+G で前の一致に移ります（「表示」→「次の一致」「前の一致」）。"
        "空白で区切った言葉は、すべてを含む日記を探します。検索欄が空のときは、"
        "「指定した日付の日記」で選んだ日（はじめは今日）の、過去の年の日記が出ます。</p>"

        "<h3>書いたものを失わないために</h3>"
        "<ul>"
        "<li>復旧用のコピー: 保存していない文章は、数秒ごとに別の場所へ控えておきます。"
        "プログラムが突然終わっても、次に起動したときに戻すかどうかを尋ねます。</li>"
        "<li>ほかのプログラムでの変更: 開いている日記がほかのプログラムで書き換えられると、"
        "まだ何も打っていなければ読み直します。打った文章があるときは、ウィンドウの上に帯が出て、"
        "違いを見る・ディスク上の版にする・こちらを残す、から選べます。</li>"
        "<li>残してある版: 残したほかの版（ディスク上の版、同期ツールの競合コピー、前回保存されなかった文章、"
        "破棄した復元用コピー）があると、日記の下に帯が出ます。「ほかの版を見る」(Alt+B) で読み比べ、"
        "画面に取り込めます（Ctrl+Z で戻せます）。「表示」→「残してある版の一覧」で日記全体の分を見られます。</li>"
        "<li>履歴: 日記のファイルの版は、書いたのがこの画面でもほかのプログラムでも、すべて記録されます。"
        "Ctrl+H（「表示」→「この日記の履歴」）で日記の版を新しい順に見て、いまの文章との違いを読み、"
        "画面に取り込めます（Ctrl+Z で戻せます）。消えた日記は「表示」→「削除された日記」で読み、"
        "元の場所に戻せます。その場所にファイルがあるときは上書きしません。</li>"
        "<li>保存: 日記はウィンドウを閉じるときに保存されます。Ctrl+S ですぐに保存できます。"
        "保存していない変更があるあいだは、タイトルに「（未保存）」と出ます。</li>"
        "<li>バックアップ: 「ファイル」→「バックアップ」で、日記を Quillory.lzh にまとめます。"
        "終わると、何件入れたかをウィンドウの上の帯でお知らせします。</li>"
        "</ul>");
}

} // namespace Quillory
