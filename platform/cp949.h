#pragma once
#include <QByteArray>
#include <QString>

namespace darvell::cp949 {

// Text in code page 949 bytes; characters the code page lacks become '?'.
QByteArray encode(const QString& text);
// Code page 949 bytes as text; undecodable bytes become U+FFFD.
QString decode(const QByteArray& bytes);
// The text as it survives a round trip through code page 949.
QString representable(const QString& text);
// Byte length in code page 949 (Hangul 2, ASCII 1).
qsizetype byte_count(const QString& text);

} // namespace darvell::cp949
