#pragma once

#include <QString>

namespace Quillory {

// Whether the program can make and replace files in a folder, asked of the
// system before anything is written, so that a journal on a read-only disk
// or in a folder without write permission is announced when it is opened,
// not at the first save that fails.
namespace WritableFolder {

// Why files cannot be written in the folder, in words for the person
// (「書き込む権限がありません」, 「読み取り専用のディスクです」, ...); empty
// when they can.
QString problem(const QString &folder);

// The same for a reason the system gave as an errno value.
QString reason(int error);

} // namespace WritableFolder

} // namespace Quillory
