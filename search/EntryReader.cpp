#include "search/EntryReader.h"

#include "entries/core/EntryFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Quillory {

namespace {

bool readAll(int fd, qint64 size, QByteArray &out)
{
    out.resize(size);
    qint64 got = 0;
    for (;;) {
        if (got == out.size()) {
            // It may have grown since it was measured: look for more.
            out.resize(out.size() + 4096);
        }
        const ssize_t n = ::read(fd, out.data() + got, size_t(out.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        got += n;
        if (got > EntryFiles::MaxEditableBytes)
            return false;
    }
    out.truncate(got);
    return true;
}

} // namespace

std::optional<EntryReader::Read> EntryReader::read(const QByteArray &name)
{
    Read last;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Never wait on a pipe that took the file's place.
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0)
            return std::nullopt;
        const std::optional<FileIdentity> before = FileIdentity::ofOpen(fd);
        Read result;
        const bool ok =
            before && before->size <= EntryFiles::MaxEditableBytes && readAll(fd, before->size, result.bytes);
        const std::optional<FileIdentity> after = ok ? FileIdentity::ofOpen(fd) : std::nullopt;
        ::close(fd);
        if (!ok || !after)
            return std::nullopt;
        if (*before == *after && after->size == result.bytes.size()) {
            result.identity = *after;
            return result;
        }
        last = std::move(result);
    }
    // Still being written: the text as last read, under an identity no file
    // has, so that the next look at the folder reads it again.
    return last;
}

} // namespace Quillory
