/*
 * Splits plain arrivals at NUL bytes, appends the NUL for framed output, and converts between
 * QString and UTF-8. Decoder rebuilds framed messages that arrive in pieces by keeping the
 * unterminated tail between feed() calls.
 */
#include "Framing.h"

namespace Framing {

QList<QByteArray> splitPlain(const QByteArray &arrival)
{
    QList<QByteArray> messages;
    qsizetype start = 0;
    while (start < arrival.size()) {
        qsizetype end = arrival.indexOf(Terminator, start);
        if (end < 0)
            end = arrival.size();
        if (end > start)
            messages.append(arrival.mid(start, end - start));
        // Steps past the NUL. When no NUL was left, end is the size and the loop ends. Example:
        // "ab\0\0c" gives "ab" and "c"; the empty piece between the two NULs is dropped by the
        // check above.
        start = end + 1;
    }
    return messages;
}

QByteArray frame(const QByteArray &message)
{
    QByteArray framed;
    framed.reserve(message.size() + 1);
    framed.append(message);
    framed.append(Terminator);
    return framed;
}

QString decode(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

QByteArray encode(const QString &text)
{
    return text.toUtf8();
}

Decoder::Decoder(qint64 maxPieceBytes)
    : m_maxPieceBytes(maxPieceBytes)
{
}

QList<QByteArray> Decoder::feed(const QByteArray &bytes)
{
    QList<QByteArray> messages;
    if (m_overflowed)
        return messages;

    qsizetype start = 0;
    for (;;) {
        const qsizetype end = bytes.indexOf(Terminator, start);
        if (end < 0)
            break;
        // With nothing buffered, the piece lies wholly in this arrival and is copied out directly.
        // Only here can a piece be empty. A buffered piece joined to its end already has at least
        // one byte.
        if (m_buffer.isEmpty()) {
            if (end > start)
                messages.append(bytes.mid(start, end - start));
        } else {
            m_buffer.append(bytes.constData() + start, end - start);
            messages.append(m_buffer);
            m_buffer.clear();
        }
        start = end + 1;
    }
    if (start < bytes.size())
        m_buffer.append(bytes.constData() + start, bytes.size() - start);
    // The bound applies only to the unterminated rest after the whole arrival is scanned; messages
    // completed inside one arrival are not measured. squeeze() frees the memory, and later feeds
    // return nothing.
    if (m_buffer.size() > m_maxPieceBytes) {
        m_overflowed = true;
        m_buffer.clear();
        m_buffer.squeeze();
    }
    return messages;
}

} // namespace Framing
