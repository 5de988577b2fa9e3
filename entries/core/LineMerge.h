#pragma once

#include <QString>

#include <optional>

namespace Quillory {

// Two versions of an entry that both grew from one earlier version (the
// editor's text and what another program wrote) put together line by
// line, as version control merges files: each side's changes against the
// earlier version are taken when they touch different lines.
namespace LineMerge {

// The text holding both changes of mine and theirs against base, or
// nothing when they collide: when they change, delete or add at the same
// lines, or at lines next to each other (with no line between the two
// changes the merge cannot tell in which order the lines belong, so it
// never guesses). The same change made on both sides is made once.
//
// Texts are as the editor holds them, "\n" between lines. CR LF, a lone
// CR and the editor's own breaks (U+2028, U+2029) count as "\n" as they
// do in the files, so the merged text holds "\n" alone. A last line
// without a line break is still a line like the others: typing after it
// does not count as changing it. Whether the merged text ends with a
// line break is taken from the side that changed that against base.
//
// Texts that do not look like text to the merge (a NUL inside), and a
// merge that fails for want of memory, give nothing: the person decides.
std::optional<QString> merge(const QString &base, const QString &mine, const QString &theirs);

} // namespace LineMerge

} // namespace Quillory
