#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Where one message ends on the wire. Plain mode: one arrival is one message,
// except that a NUL byte ends the message before it. Framed mode: every
// message ends with one NUL byte and input is buffered.
namespace Framing {

constexpr char Terminator = '\0';

// Plain input: the arrival split at NUL bytes; every non-empty piece (the last
// one included) is a message.
QList<QByteArray> splitPlain(const QByteArray &arrival);

// Framed output: the message followed by its NUL.
QByteArray frame(const QByteArray &message);

// Wire text is UTF-8; bytes that are not become replacement characters.
QString decode(const QByteArray &bytes);
QByteArray encode(const QString &text);

// Framed input: bytes go in as they arrive, whole messages come out.
class Decoder
{
public:
    explicit Decoder(qint64 maxPieceBytes);

    // Appends bytes and returns every message completed by them (empty pieces
    // are skipped). Once the unterminated rest passes the bound, overflowed()
    // turns true and the decoder takes nothing more.
    QList<QByteArray> feed(const QByteArray &bytes);

    bool overflowed() const { return m_overflowed; }
    qint64 pendingBytes() const { return m_buffer.size(); }

private:
    QByteArray m_buffer;
    qint64 m_maxPieceBytes;
    bool m_overflowed = false;
};

} // namespace Framing
