#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringDecoder>

#include <memory>
#include <optional>

namespace Platform {

// Decodes the 8-bit text of rich-text files: Windows code pages (1252 and its relatives, the
// double-byte East Asian ones), DOS and Mac Roman. Unknown code pages read as 1252.
class CodePage {
public:
    static constexpr int Windows1252 = 1252;

    // Decodes `bytes` in `codePage`; nothing is lost (undecodable bytes become U+FFFD).
    QString decode(QByteArrayView bytes, int codePage);

    // The code page of an RTF \fcharset value; none for charset 0 (the document's code page).
    static std::optional<int> forCharset(int charset);
    // The 1252 byte of a character, when it has one.
    static std::optional<unsigned char> encodeWindows1252(char16_t ch);

private:
    QStringDecoder* decoderFor(int codePage);
    QHash<int, std::shared_ptr<QStringDecoder>> m_decoders;
};

} // namespace Platform
