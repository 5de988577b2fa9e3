#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

namespace Quillory {

// What a full disk does to a writer, without root and without a disk: the
// step runs in a forked child whose file size limit (RLIMIT_FSIZE) is
// limitBytes and which ignores SIGXFSZ, so that every write past the limit
// fails with EFBIG, as a write to a full disk fails with ENOSPC. The step's
// return value becomes the child's exit status; the parent then looks at
// what the step left on disk.
//
// Returns the exit status, or nothing when the child crashed, threw or did
// not end within timeoutMs (it is then killed).
std::optional<int> runWithFileSizeLimit(qint64 limitBytes, const std::function<int()> &step, int timeoutMs = 30000);

// The step runs in a forked child as an ordinary user (nobody) when the
// tests run as root, so that file permissions apply to it as they do to a
// person; as an ordinary user it simply runs in the child. The parent
// must make the files the step needs reachable for that user.
std::optional<int> runAsOrdinaryUser(const std::function<int()> &step, int timeoutMs = 30000);

} // namespace Quillory
