#include "entries/core/LineMerge.h"

#include <QByteArray>

#include <git2.h>

namespace Quillory {

namespace {

void initGit()
{
    // Never shut down: the merge may be needed until the program ends,
    // and the library's global state dies with the process.
    static const int ready = git_libgit2_init();
    Q_UNUSED(ready);
}

// A text split into its lines, each ending with "\n", and whether the
// last one had no break of its own.
struct Lines
{
    QByteArray utf8;
    bool open = false;
};

Lines linesOf(const QString &text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    lines.replace(QChar::ParagraphSeparator, u'\n');
    lines.replace(QChar::LineSeparator, u'\n');
    Lines result;
    // A last line without its break would differ from the same line with
    // one, so that typing a line after it would collide with a change to
    // it made on the other side.
    result.open = !lines.isEmpty() && !lines.endsWith(u'\n');
    if (result.open)
        lines += u'\n';
    result.utf8 = lines.toUtf8();
    return result;
}

git_merge_file_input inputOf(const Lines &lines)
{
    git_merge_file_input input = GIT_MERGE_FILE_INPUT_INIT;
    input.ptr = lines.utf8.constData();
    input.size = size_t(lines.utf8.size());
    return input;
}

} // namespace

std::optional<QString> LineMerge::merge(const QString &base, const QString &mine, const QString &theirs)
{
    initGit();
    const Lines baseLines = linesOf(base);
    const Lines mineLines = linesOf(mine);
    const Lines theirLines = linesOf(theirs);
    const git_merge_file_input baseInput = inputOf(baseLines);
    const git_merge_file_input mineInput = inputOf(mineLines);
    const git_merge_file_input theirInput = inputOf(theirLines);
    git_merge_file_options options = GIT_MERGE_FILE_OPTIONS_INIT;
    options.favor = GIT_MERGE_FILE_FAVOR_NORMAL;
    git_merge_file_result result{};
    if (git_merge_file(&result, &baseInput, &mineInput, &theirInput, &options) < 0) {
        git_merge_file_result_free(&result);
        return std::nullopt;
    }
    std::optional<QString> merged;
    if (result.automergeable) {
        merged = QString::fromUtf8(result.ptr, qsizetype(result.len));
        // The break after the last line is merged on its own: whichever
        // side changed it against base decides.
        const bool open = mineLines.open != baseLines.open ? mineLines.open : theirLines.open;
        if (open && merged->endsWith(u'\n'))
            merged->chop(1);
    }
    git_merge_file_result_free(&result);
    return merged;
}

} // namespace Quillory
