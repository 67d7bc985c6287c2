/*
 * Moves text and pictures between the program and the current clipboard service as lists of typed
 * byte flavours. Copied text goes out as UTF-16 and UTF-8; pasted text comes from the first listed
 * type that TextEncodingOf recognises and that yields bytes, which DecodeText turns into a string.
 * A copied picture is encoded as PNG by the image service, while a pasted one is sought as a PDF
 * page first and then as a bitmap, its pixels landing in memory the caller's target provides. The
 * clipboard is written only once the flavours are complete.
 */
#include "CPasteboard.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "CClipboardService.h"
#include "gCString.h"
#include "gCTrySizing.h"

namespace
{
std::string Lower(std::string text)
{
    // The cast matters: tolower is undefined for a negative char, which a byte from 0x80 up may
    // be.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Writes one code point in one to four bytes, the lead byte telling the length: U+20AC becomes E2
// 82 AC. Surrogates are not checked here, so ToUTF8 replaces them beforehand.
void AppendUTF8(std::vector<uint8_t>& out, uint32_t c)
{
    if (c < 0x80)
        out.push_back(uint8_t(c));
    else if (c < 0x800)
    {
        out.push_back(uint8_t(0xC0 | (c >> 6)));
        out.push_back(uint8_t(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(uint8_t(0xE0 | (c >> 12)));
        out.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(uint8_t(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(uint8_t(0xF0 | (c >> 18)));
        out.push_back(uint8_t(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(uint8_t(0x80 | (c & 0x3F)));
    }
}

// A lone surrogate, which UTF-8 cannot carry, becomes U+FFFD.
std::vector<uint8_t> ToUTF8(const char16_t* units, long n)
{
    std::vector<uint8_t> out;
    out.reserve(size_t(n));
    for (long k = 0; k < n; ++k)
    {
        uint32_t c = units[k];
        if (c >= 0xD800 && c <= 0xDBFF && k + 1 < n && units[k + 1] >= 0xDC00 &&
            units[k + 1] <= 0xDFFF)
        {
            // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600. The extra step of k then skips the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(units[k + 1]) - 0xDC00);
            ++k;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        AppendUTF8(out, c);
    }
    return out;
}

// Malformed and overlong sequences, surrogates and values past U+10FFFF
// become U+FFFD, one for each byte that starts no valid sequence.
std::u16string FromUTF8(const uint8_t* p, size_t n)
{
    std::u16string out;
    out.reserve(n);
    size_t k = 0;
    while (k < n)
    {
        const uint32_t lead = p[k];
        const int extra = lead < 0x80         ? 0
                          : (lead >> 5) == 6  ? 1
                          : (lead >> 4) == 14 ? 2
                          : (lead >> 3) == 30 ? 3
                                              : -1;
        // A sequence cut off by the end of the bytes fails here, before the loop below could read
        // past them.
        bool ok = extra >= 0 && k + size_t(extra) < n;
        uint32_t c = extra == 0   ? lead
                     : extra == 1 ? lead & 0x1F
                     : extra == 2 ? lead & 0x0F
                                  : lead & 0x07;
        for (int i = 1; ok && i <= extra; ++i)
        {
            if ((p[k + size_t(i)] & 0xC0) != 0x80)
                ok = false;
            c = (c << 6) | (p[k + size_t(i)] & 0x3F);
        }
        static const uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // The test of ok must come first, as extra is -1 for a bad lead byte and would index
        // outside the table. C0 80 is refused here: it decodes to 0, below the 0x80 that two bytes
        // must reach.
        if (ok && (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            ok = false;
        if (!ok)
        {
            out += char16_t(0xFFFD);
            // Only one byte is skipped, so a valid character right after a broken lead byte is
            // still found. A final E2 82 gives two U+FFFD.
            ++k;
            continue;
        }
        k += size_t(extra) + 1;
        if (c >= 0x10000)
        {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        }
        else
            out += char16_t(c);
    }
    return out;
}

} // namespace

long CPasteboard::DecodeText(ETextEncoding encoding, const std::vector<uint8_t>& bytes, gCString& text)
{
    std::u16string units;
    if (encoding == CPasteboard::kUTF16)
    {
        // Up to the last whole unit and the first 0 unit.
        if (long r = gCTrySizing([&] {
                for (size_t k = 0; k + 1 < bytes.size(); k += 2)
                {
                    // Units are read low byte first whatever the machine's own order, matching
                    // what TextFlavours writes.
                    const char16_t unit = char16_t(bytes[k] | (bytes[k + 1] << 8));
                    if (!unit)
                        break;
                    units += unit;
                }
            }))
            return r;
        text = units.c_str();
        return 0;
    }
    // 8-bit text ends at its first 0 byte and is set as the system's text
    // is, in composed normal form.
    const size_t n = size_t(std::find(bytes.begin(), bytes.end(), uint8_t(0)) - bytes.begin());
    // A failure returns before the text is set, so the caller's string keeps its value.
    if (long r = gCTrySizing([&] {
            if (encoding == CPasteboard::kUTF8)
                units = FromUTF8(bytes.data(), n);
            else
                units.assign(bytes.begin(), bytes.begin() + long(n));
        }))
        return r;
    // Latin-1 bytes needed only widening, since their values are their code points: E9 is U+00E9.
    text.CopySystemString(units.data(), long(units.size()));
    return 0;
}

namespace
{
// Gathers the encoder's pieces in order into one vector, which CopyImage then moves into a
// flavour.
class CByteVectorSink : public CImageCodecService::CByteSink
{
public:
    bool Put(const void* bytes, uint64_t count) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        m_aBytes.insert(m_aBytes.end(), p, p + count);
        return true;
    }
    std::vector<uint8_t> m_aBytes;
};

// Passes the page's size on to the caller's target and keeps the pixels it
// gives, so that they can be made straight after drawing.
class CPageTarget : public CImageCodecService::CDecodeTarget
{
public:
    explicit CPageTarget(CImageCodecService::CDecodeTarget& target) : m_Target(target) {}
    bool Prepare(int32_t width, int32_t height, CImageCodecService::SPixels& pixels) override
    {
        if (!m_Target.Prepare(width, height, pixels))
            return false;
        // PasteImage later walks the rows as 32-bit words over this width and height, so other
        // layouts are refused. The product is taken in 64 bits so that a huge width cannot
        // overflow it.
        if (!pixels.pPixels || pixels.nBitsPerPixel != 32 || pixels.nWidth != width ||
            pixels.nHeight != height || pixels.nRowBytes < int64_t(width) * 4)
            return false;
        // Kept only after the checks, so a null pPixels tells PasteImage that no page memory was
        // accepted.
        m_Pixels = pixels;
        return true;
    }
    CImageCodecService::CDecodeTarget& m_Target;
    CImageCodecService::SPixels m_Pixels;
};

bool Offers(const std::vector<std::string>& types, const char* type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}
} // namespace

CPasteboard::ETextEncoding CPasteboard::TextEncodingOf(const std::string& type)
{
    // X11 target names, as a program on the display may list them.
    if (type == "UTF8_STRING")
        return kUTF8;
    if (type == "STRING")
        return kLatin1;

    const std::string lower = Lower(type);
    const size_t semicolon = lower.find(';');
    // Without a semicolon the position is npos and substr takes the whole type; the parameter loop
    // below is then skipped and the charset stays UTF-8.
    if (Trimmed(lower.substr(0, semicolon)) != "text/plain")
        return kNotText;
    std::string charset = "utf-8";
    size_t at = semicolon;
    while (at != std::string::npos)
    {
        const size_t next = lower.find(';', at + 1);
        const std::string parameter = Trimmed(
            lower.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        const size_t equals = parameter.find('=');
        if (equals != std::string::npos && Trimmed(parameter.substr(0, equals)) == "charset")
        {
            // Quotes around the value are dropped, so text/plain; charset="ISO-8859-1" ends as
            // kLatin1. If charset is given twice, the last one counts.
            charset = Trimmed(parameter.substr(equals + 1));
            if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
                charset = charset.substr(1, charset.size() - 2);
        }
        at = next;
    }
    if (charset == "utf-16" || charset == "utf-16le")
        return kUTF16;
    // ASCII needs no decoder of its own, being a subset of UTF-8.
    if (charset == "utf-8" || charset == "utf8" || charset == "us-ascii")
        return kUTF8;
    if (charset == "iso-8859-1" || charset == "latin1")
        return kLatin1;
    return kNotText;
}

long CPasteboard::CopyText(const gCString& text)
{
    return CClipboardService::Current()->Put(TextFlavours(text)) ? 2 : 0;
}

std::vector<CClipboardService::SFlavour> CPasteboard::TextFlavours(const gCString& text)
{
    const char16_t* units = text.c_str();
    const long n = text.GetLength();
    std::vector<CClipboardService::SFlavour> flavours(2);
    flavours[0].sType = kUTF16Type;
    flavours[0].aBytes.resize(size_t(n) * 2);
    for (long k = 0; k < n; ++k)
    {
        flavours[0].aBytes[size_t(k) * 2] = uint8_t(units[k] & 0xFF);
        flavours[0].aBytes[size_t(k) * 2 + 1] = uint8_t(units[k] >> 8);
    }
    flavours[1].sType = kUTF8Type;
    flavours[1].aBytes = ToUTF8(units, n);
    return flavours;
}

// Tries the types in the order the clipboard lists them. A type that cannot be read or is empty
// gives way to the next, but an answer of 5 ends the search at once, and the first bytes obtained
// are final even if decoding them fails.
long CPasteboard::PasteText(gCString& text)
{
    CClipboardService* clipboard = CClipboardService::Current();
    std::vector<std::string> types;
    if (clipboard->Types(types))
        return 2;
    std::vector<uint8_t> bytes;
    for (const std::string& type : types)
    {
        const ETextEncoding encoding = TextEncodingOf(type);
        if (encoding == kNotText)
            continue;
        const long got = clipboard->Data(type, bytes);
        if (got == 5)
            return got;
        if (got || bytes.empty())
            continue;
        return DecodeText(encoding, bytes, text);
    }
    // Nothing exchanged: the caller must not take its string for pasted text.
    return 2;
}

long CPasteboard::CopyImage(const CImageCodecService::SPixels& pixels)
{
    // Checked before encoding, so a picture that is empty or not 32 bits deep never reaches the
    // encoder and the clipboard keeps its contents.
    if (!pixels.pPixels || pixels.nBitsPerPixel != 32 || pixels.nWidth <= 0 ||
        pixels.nHeight <= 0 || pixels.nRowBytes < int64_t(pixels.nWidth) * 4)
        return 2;
    CByteVectorSink sink;
    CImageCodecService::SResolution resolution;
    resolution.rHorizontal = 72;
    resolution.rVertical = 72;
    if (CImageCodecService::Current()->Encode(pixels, kPNGType, kPNGQuality, resolution, sink))
        return 2;
    std::vector<CClipboardService::SFlavour> flavours(1);
    flavours[0].sType = kPNGType;
    flavours[0].aBytes = std::move(sink.m_aBytes);
    return CClipboardService::Current()->Put(flavours) ? 2 : 0;
}

// Prefers a PDF page over bitmaps, then TIFF, PNG and JPEG in that order, whatever order the
// clipboard lists. A page that cannot be read or rendered falls through to the bitmaps.
long CPasteboard::PasteImage(CImageCodecService::CDecodeTarget& target)
{
    CClipboardService* clipboard = CClipboardService::Current();
    std::vector<std::string> types;
    if (clipboard->Types(types))
        return 2;
    std::vector<uint8_t> bytes;
    if (Offers(types, kPDFType) && !clipboard->Data(kPDFType, bytes))
    {
        CPageTarget page(target);
        if (!clipboard->RenderPDFPage(bytes.data(), bytes.size(), page) && page.m_Pixels.pPixels)
        {
            const CImageCodecService::SPixels& p = page.m_Pixels;
            // The page arrives with colours multiplied by alpha, while SPixels holds them
            // straight, so the target's memory is converted in place. Rows are found through
            // nRowBytes because they may be padded.
            for (int32_t y = 0; y < p.nHeight; ++y)
            {
                uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(p.pPixels) +
                                                            int64_t(y) * p.nRowBytes);
                for (int32_t x = 0; x < p.nWidth; ++x)
                    row[x] = Unpremultiply(row[x]);
            }
            return 0;
        }
    }
    static const char* const kBitmapTypes[] = {"image/tiff", kPNGType, "image/jpeg"};
    for (const char* type : kBitmapTypes)
    {
        if (!Offers(types, type) || clipboard->Data(type, bytes))
            continue;
        // The first bitmap that can be read decides the result; a decoding failure is returned
        // without trying the next type.
        return CImageCodecService::Current()->Decode(bytes.data(), bytes.size(), target, nullptr,
                                                     nullptr);
    }
    return 2;
}

// Divides each colour by alpha and leaves alpha itself alone: 0x80400000 has alpha 128 and red 64,
// and 64 * 255 / 128 rounds down to 127, giving 0x807F0000.
uint32_t CPasteboard::Unpremultiply(uint32_t pixel)
{
    const uint32_t a = pixel >> 24;
    // Alpha 0 would divide by zero, and at 255 the colours are already straight.
    if (a == 0 || a == 255)
        return pixel;
    uint32_t result = pixel & 0xFF000000u;
    for (int shift = 16; shift >= 0; shift -= 8)
    {
        // A colour above its alpha is no premultiplied colour; it is held to
        // 255 rather than spill into the next channel.
        const uint32_t c = std::min<uint32_t>((((pixel >> shift) & 0xFF) * 255) / a, 255);
        result |= c << shift;
    }
    return result;
}
