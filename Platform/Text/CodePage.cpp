/*
 * Turns bytes of legacy code pages into UTF-16, and UTF-16 units back into bytes for page 1252.
 * decode() reads 1252 through its own table and other pages through a Qt decoder, which
 * decoderFor() finds by name and keeps in m_decoders. Pages without a decoder are read as 1252.
 * forCharset() turns charset numbers into page numbers that decode() takes.
 */
#include "Platform/Text/CodePage.h"

namespace Platform {

namespace {

// 0x80..0x9F of code page 1252; 0 marks the five unassigned bytes, which map to C1 controls.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

char16_t windows1252(unsigned char byte)
{
    // 0x80 becomes U+20AC, the unassigned 0x81 stays U+0081, and 0xE9 is already its own code
    // point.
    if (byte >= 0x80 && byte < 0xA0 && kWindows1252High[byte - 0x80] != 0)
        return kWindows1252High[byte - 0x80];
    return byte;
}

const char* encodingName(int codePage)
{
    switch (codePage) {
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 874: return "windows-874";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 1250: return "windows-1250";
    case 1251: return "windows-1251";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 10000: return "macintosh";
    case 65001: return "UTF-8";
    default: return nullptr;
    }
}

} // namespace

QStringDecoder* CodePage::decoderFor(int codePage)
{
    // A stored null pointer is an answer too: a page without a decoder is looked up only once.
    auto found = m_decoders.constFind(codePage);
    if (found != m_decoders.constEnd())
        return found->get();
    std::shared_ptr<QStringDecoder> decoder;
    if (const char* name = encodingName(codePage)) {
        // The decoder is reused between calls. Stateless keeps an incomplete sequence at the end
        // of one text from leaking into the next.
        decoder = std::make_shared<QStringDecoder>(name, QStringConverter::Flag::Stateless);
        if (!decoder->isValid())
            decoder.reset();
    }
    m_decoders.insert(codePage, decoder);
    return decoder.get();
}

QString CodePage::decode(QByteArrayView bytes, int codePage)
{
    if (codePage != Windows1252) {
        if (QStringDecoder* decoder = decoderFor(codePage))
            return decoder->decode(bytes);
    }
    // One byte gives exactly one UTF-16 unit, so the size is known and the loop fills every
    // position.
    QString result(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        result[i] = QChar(windows1252(static_cast<unsigned char>(bytes[i])));
    return result;
}

std::optional<int> CodePage::forCharset(int charset)
{
    switch (charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    default: return std::nullopt;
    }
}

std::optional<unsigned char> CodePage::encodeWindows1252(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<unsigned char>(ch);
    // Here `ch` is at least 0x80, so the zero entries cannot match. U+20AC is found at index 0 and
    // gives 0x80.
    for (int i = 0; i < 32; ++i) {
        if (kWindows1252High[i] == ch)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

} // namespace Platform
