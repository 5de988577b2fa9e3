#pragma once

#include <QByteArrayView>

#include <functional>
#include <memory>

namespace Quillory {

// Unpacks an -lh5- stream, to prove that a member of an old archive holds
// exactly the bytes of a file before it is copied instead of packed again.
// It is as strict as the strictest readers: complete codes only, no match
// before the start or past the end, the last block's codes used up at the
// end, zero padding, not a byte more or less than the stream, and a last
// block long enough for libarchive. A stream any reader might refuse is
// rather packed again than copied.
//
// One decoder serves member after member; its tables and window are
// allocated once.
class Lh5Decoder final
{
public:
    Lh5Decoder();
    ~Lh5Decoder();
    Lh5Decoder(const Lh5Decoder &) = delete;
    Lh5Decoder &operator=(const Lh5Decoder &) = delete;

    // Hands over the packed bytes in order, a part per call; an empty part
    // means there are no more (or they could not be read).
    using Input = std::function<QByteArrayView()>;
    // Takes the unpacked bytes in order, a part per call; false stops.
    using Output = std::function<bool(QByteArrayView bytes)>;

    // True when the input is one whole stream of exactly `size` bytes and
    // `output` took them all.
    bool decode(const Input &input, qint64 size, const Output &output);
    bool decode(QByteArrayView packed, qint64 size, const Output &output);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace Quillory
