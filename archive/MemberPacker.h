#pragma once

#include "archive/Lh5Decoder.h"
#include "archive/Lh5Encoder.h"
#include "archive/LhaMember.h"
#include "archive/LhaWriter.h"

#include "archive/ReadOnlyFile.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace Quillory {

class ArchiveOutput;
class OldArchive;

// Turns one file into one member of the new archive. The member the old
// archive holds for the same path is copied as it is (under a header
// written anew) when its file has the same size and modification time and
// its data are proven to be the file's bytes, unpacked and compared; a
// matching 16-bit CRC proves nothing. Anything else is packed again.
class MemberPacker final
{
public:
    // A file to take, as the user and the archive name it.
    struct Source
    {
        QString relativePath; // '/' between folders, as the messages show it
        QByteArray diskPath; // the same in the file system's bytes, what is opened
        QByteArray storedPath; // in the archive's encoding
        quint32 codePage = LhaMember::CodePage932;
    };

    struct Packed
    {
        enum class Outcome {
            Done, // `member` holds header and data
            TooLarge, // for memory: streamed by packStreamed() instead
            Failed, // `failure` holds the user's message
            Stopped, // the run is stopping
        };
        Outcome outcome = Outcome::Done;
        QByteArray member;
        QByteArray tail; // what follows `member`: the data of a reused one
        bool reused = false;
        QString failure;
    };

    // What one thread keeps from member to member.
    struct Scratch
    {
        Lh5Encoder::Scratch encoder;
        Lh5Decoder decoder;
    };

    // Files up to this size are read and packed whole, in memory; larger
    // ones go piece by piece.
    static constexpr qint64 InMemoryLimit = 2 * Lh5Encoder::PieceBytes - 1;

    // Returns false when the run is stopping; asked with the number of
    // bytes a member is about to hold.
    using Admit = std::function<bool(qint64 bytes)>;

    MemberPacker(QString workingDirectory, const OldArchive &old, const Lh5Encoder &encoder);

    // On any thread, in memory; `old` is the old archive's member of the
    // same path, if any.
    Packed pack(const Source &source, const LhaMember *old, Scratch &scratch, const Admit &admit) const;

    enum class Streamed { Packed, Reused, Cancelled };
    // How far into the file; returning false cancels.
    using StreamProgress = std::function<bool(qint64 doneBytes, qint64 fileBytes)>;
    // On the calling thread (helpers pack the pieces), straight into `out`,
    // for any size. Failures throw AppError.
    Streamed packStreamed(const Source &source, const LhaMember *old, ArchiveOutput &out,
                          const StreamProgress &progress) const;

private:
    bool open(ReadOnlyFile &file, const Source &source) const;
    static bool mayReuse(const LhaMember *old, const ReadOnlyFile &file);
    // The most packed data an honest member of `originalSize` bytes holds.
    static qint64 mostPackedBytes(const QByteArray &method, qint64 originalSize);
    static LhaWriter::FileAttributes attributesOf(const Source &source, const ReadOnlyFile &file);
    static bool sameAsFile(const LhaMember &old, QByteArrayView packed, QByteArrayView data, Lh5Decoder &decoder);
    bool sameAsFileStreamed(const LhaMember &old, const ReadOnlyFile &file, quint16 *crc) const;

    QString m_workingDirectory;
    ReadOnlyFile m_folder; // the working directory, where files are opened
    const OldArchive &m_old;
    Lh5Encoder m_encoder;
};

} // namespace Quillory
