#pragma once

#include <string_view>

#include <QString>
#include <QStringDecoder>

namespace dazz {

// UTF-8 text exactly as it is, a leading U+FEFF included: QString::fromUtf8() and
// fromStdString() take that character for a byte-order mark and drop it, which changed a
// user's text that began with one (pasted from a file that had it).
inline QString textFromUtf8(std::string_view text)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace dazz
