// The type tool blocks of PSD text layers and the descriptors they hold.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "CColourSpace.h"
#include "CPixel.h"
#include "PsdBytes.h"
#include "gCMemFile.h"
#include "gCPsdIO.h"
#include "gCPsdIOTextParser.h"
#include "gCStream.h"

namespace
{
using P = gCPsdIO;
// A count above this ends ReadItemValue and ReadDescriptorBody quietly with kStop, while
// ReadObjDescriptorHeader reports it as error 17.
constexpr uint32_t kMaxItems = 32000;
constexpr uint32_t kMaxText = 32000;
// Descriptors and lists nest; a damaged or hostile file could nest them
// until the stack runs out.
constexpr int kMaxDepth = 64;

// Moves forward by n bytes, or returns 16 without moving when fewer are left. Callers pass 64-bit
// products such as int64_t(count) * 8, so a huge 32-bit count fails this test instead of wrapping
// round to a small step.
long Skip(gCStream& stream, int64_t n)
{
    if (n > PsdBytes::Remaining(stream))
        return 16;
    return stream.SetFilePos(stream.GetFilePos() + n);
}

// A Pascal string: a length byte and that many bytes.
long ReadPascal(gCStream& stream, std::string& text)
{
    uint8_t n = 0;
    if (long r = stream.ReadUint8(n))
        return r;
    text.assign(n, '\0');
    // A length of 0 is a valid empty string; no block read is made for it.
    return n ? stream.ReadBlock(text.data(), n) : 0;
}

// The string is read into a temporary and dropped, so the stream ends up exactly where a real read
// would leave it, and an error of ReadUniString still reaches the caller.
long SkipUniString(gCStream& stream, uint32_t most)
{
    gCString text;
    return gCPsdIO::ReadUniString(stream, text, most);
}

long SkipKey(gCStream& stream)
{
    uint32_t id = 0;
    // ReadDescriptorKey stores up to 255 characters and a closing zero here, so the buffer must
    // not be smaller than 256.
    char key[256];
    return gCPsdIO::ReadDescriptorKey(stream, id, key);
}

// Returned by the item reader when an item cannot be passed over: the
// descriptor ends there without an error.
constexpr long kStop = -1;

// Declared ahead because the two readers call each other: an item can hold a descriptor, whose
// items go through ReadItemValue again.
long ReadDescriptorBody(gCStream& stream, P::CLayerRecord& record, uint32_t context, int depth);

// The value of one item (or list element) of the type, read or skipped.
long ReadItemValue(gCStream& stream, P::CLayerRecord& record, uint32_t context, uint32_t type, int depth)
{
    switch (type)
    {
    case P::FourCC("Objc"):
    case P::FourCC("GlbO"):
        // The nested descriptor tests its own depth before it reads anything. The context is
        // handed down unchanged, so raw data deep inside a text descriptor is still taken as
        // engine data.
        return ReadDescriptorBody(stream, record, context, depth + 1);
    case P::FourCC("TEXT"):
        return SkipUniString(stream, kMaxText);
    case P::FourCC("bool"):
        return Skip(stream, 1);
    case P::FourCC("long"):
        return Skip(stream, 4);
    case P::FourCC("doub"):
    case P::FourCC("comp"):
        return Skip(stream, 8);
    case P::FourCC("UntF"):
        // Four bytes of unit and eight bytes of value, passed over in one step.
        return Skip(stream, 12);
    case P::FourCC("UnFl"):
    {
        uint32_t unit = 0, count = 0;
        if (long r = stream.ReadUint32Flip(unit))
            return r;
        if (long r = stream.ReadUint32Flip(count))
            return r;
        // One unit serves the whole array, so only the doubles are left: a count of 3 skips 24
        // bytes.
        return Skip(stream, int64_t(count) * 8);
    }
    case P::FourCC("enum"):
        // An enumerated value is two keys, its type and its value, and either one may be an id or
        // text. EnumItem writes the same pair.
        if (long r = SkipKey(stream))
            return r;
        return SkipKey(stream);
    case P::FourCC("type"):
    case P::FourCC("GlbC"):
        if (long r = SkipUniString(stream, 255))
            return r;
        return SkipKey(stream);
    case P::FourCC("alis"):
    case P::FourCC("Pth "):
    {
        uint32_t length = 0;
        if (long r = stream.ReadUint32Flip(length))
            return r;
        return Skip(stream, length);
    }
    case P::FourCC("tdta"):
    {
        // Raw data carries its length in every context, so it is passed over
        // by it wherever it stands. In a text descriptor it is the engine
        // data.
        uint32_t length = 0;
        if (long r = stream.ReadUint32Flip(length))
            return r;
        if (context != P::FourCC("TxLr"))
            return Skip(stream, length);
        // The lower bound also keeps a length of 0 away from ParseTextBlock, which takes a count
        // of 0 to mean everything left in the stream.
        if (length < 10)
            return 16;
        if (int64_t(length) > PsdBytes::Remaining(stream))
            return 16;
        const int64_t start = stream.GetFilePos();
        if (record.m_pTextData)
        {
            gCPsdIOTextParser parser;
            if (long r = parser.ParseTextBlock(stream, record.m_pTextData->m_Text, length))
                return r;
        }
        // The next item begins right after the stored length, wherever the parser has left the
        // stream.
        return stream.SetFilePos(start + int64_t(length));
    }
    case P::FourCC("VlLs"):
    {
        // A list is a level of its own, so lists within lists meet the limit too. A descriptor
        // standing in a list of the outermost descriptor is at depth 2: one step for the list's
        // elements, one for the descriptor.
        if (depth >= kMaxDepth)
            return kStop;
        uint32_t count = 0;
        if (long r = stream.ReadUint32Flip(count))
            return r;
        if (count > kMaxItems)
            return kStop;
        for (uint32_t k = 0; k < count; ++k)
        {
            // List elements have a type but no key, unlike the items of a descriptor.
            uint32_t element = 0;
            if (long r = stream.ReadUint32Flip(element))
                return r;
            if (long r = ReadItemValue(stream, record, context, element, depth + 1))
                return r;
        }
        return 0;
    }
    case P::FourCC("obj "):
    {
        uint32_t count = 0;
        if (long r = stream.ReadUint32Flip(count))
            return r;
        if (count > kMaxItems)
            return kStop;
        // A reference is a row of parts, each opening with its form. Every form has its own
        // sequence of strings, keys and numbers, and the tests of r keep the first failure from
        // being overwritten by a later read.
        for (uint32_t k = 0; k < count; ++k)
        {
            uint32_t part = 0;
            if (long r = stream.ReadUint32Flip(part))
                return r;
            long r = 0;
            switch (part)
            {
            case P::FourCC("Enmr"):
                r = SkipUniString(stream, 255);
                for (int n = 0; n < 3 && !r; ++n)
                    r = SkipKey(stream);
                break;
            case P::FourCC("prop"):
                r = SkipUniString(stream, 255);
                for (int n = 0; n < 2 && !r; ++n)
                    r = SkipKey(stream);
                break;
            case P::FourCC("Clss"):
                r = SkipUniString(stream, 255);
                if (!r)
                    r = SkipKey(stream);
                break;
            case P::FourCC("rele"):
                r = SkipUniString(stream, 255);
                if (!r)
                    r = SkipKey(stream);
                if (!r)
                    r = Skip(stream, 4);
                break;
            case P::FourCC("Idnt"):
            case P::FourCC("indx"):
                r = Skip(stream, 4);
                break;
            case P::FourCC("name"):
                r = SkipUniString(stream, 255);
                if (!r)
                    r = SkipKey(stream);
                if (!r)
                    r = SkipUniString(stream, kMaxText);
                break;
            default:
                // A part stores no length, so the bytes of an unknown form cannot be stepped over.
                return kStop;
            }
            if (r)
                return r;
        }
        return 0;
    }
    default:
        // Without a known type the size of the value is unknown and the next item cannot be found.
        // kStop is non-zero, so every level above returns it at once, up to ReadDescriptor.
        return kStop;
    }
}

// Reads the class name, the class id and the item count, then each item as key, type and value.
// The key is passed over unseen: the type alone decides how many bytes the value takes. The walk
// must consume each value exactly, because nothing in the data marks where the next item starts.
long ReadDescriptorBody(gCStream& stream, P::CLayerRecord& record, uint32_t context, int depth)
{
    if (depth >= kMaxDepth)
        return kStop;
    if (long r = SkipUniString(stream, 255))
        return r;
    if (long r = SkipKey(stream))
        return r;
    uint32_t count = 0;
    if (long r = stream.ReadUint32Flip(count))
        return r;
    if (count > kMaxItems)
        return kStop;
    for (uint32_t k = 0; k < count; ++k)
    {
        if (long r = SkipKey(stream))
            return r;
        uint32_t type = 0;
        if (long r = stream.ReadUint32Flip(type))
            return r;
        if (long r = ReadItemValue(stream, record, context, type, depth))
            return r;
    }
    return 0;
}

// The face flags a style name gives.
struct SFaceStyle
{
    uint8_t fBold = 0, fItalic = 0, fUnderline = 0;
};

// Matches parts of words in any letter case, so "SemiBold Italic" gives bold and italic. It also
// undoes the names WriteTextToPhotoshopV5 builds: "BoldObliqueUnderline" sets all three flags. The
// name comes by value because it is lowered in place.
SFaceStyle StyleFromName(std::string name)
{
    // tolower is undefined for negative values, which a plain char above 0x7F can be; hence the
    // unsigned char parameter.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    auto has = [&](const char* word) { return name.find(word) != std::string::npos; };
    SFaceStyle s;
    s.fBold = has("bold") || has("black") || has("heavy");
    s.fItalic = has("oblique") || has("italic");
    s.fUnderline = has("under");
    return s;
}

// Rounds to the nearest step and then clamps: 0.5 becomes 127.5 and so 128, and anything outside 0
// to 1 ends at 0 or 255.
uint32_t Round255(float v)
{
    const float scaled = v * 255.0f;
    return uint32_t(std::clamp(long(scaled < 0 ? scaled - 0.5f : scaled + 0.5f), 0L, 255L));
}

// Turns the four stored 16-bit values into a packed colour with red in bits 16 to 23. Some spaces
// give a full alpha byte and others none, so the caller has to set alpha itself.
uint32_t ColourOf(uint16_t space, const uint16_t c[4])
{
    float red = 0, green = 0, blue = 0;
    auto rgb = [&]() { return Round255(red) << 16 | Round255(green) << 8 | Round255(blue); };
    auto unit = [](uint16_t v) { return float(v) / 65535.0f; };
    auto cmy = [](uint16_t colour, uint16_t black) {
        // Colour and black are both taken off 255 by their high bytes: 0x4000 and 0x2000 leave 255
        // - 64 - 32 = 159. The sum can pass 255, so the signed result is held at 0.
        const long v = 255L - (colour >> 8) - (black >> 8);
        return uint32_t(v > 0 ? v : 0);
    };
    switch (space)
    {
    case 0:
        return uint32_t(c[0] >> 8) << 16 | uint32_t(c[1] >> 8) << 8 | uint32_t(c[2] >> 8);
    case 1:
        CColourSpace::HSVtoRGB(unit(c[0]), unit(c[1]), unit(c[2]), red, green, blue);
        return rgb();
    case 2:
        return 0xFF000000u | cmy(c[0], c[3]) << 16 | cmy(c[1], c[3]) << 8 | cmy(c[2], c[3]);
    case 3:
        CColourSpace::LABtoRGB(unit(c[0]), unit(c[1]), unit(c[2]), red, green, blue);
        return rgb();
    case 4:
        return 0xFF000000u + uint32_t(c[0] >> 8) * 0x010101u;
    case 5:
    {
        CPixel pixel(0);
        // The second and third stored values change places here to suit the argument order of
        // SetHLS.
        pixel.SetHLS(unit(c[0]), unit(c[2]), unit(c[1]));
        return pixel.Value();
    }
    case 6:
        CColourSpace::XYZtoRGB(C3RPoint(unit(c[0]), unit(c[1]), unit(c[2])), red, green, blue);
        return rgb();
    default:
        // An unknown space gives 0, which ReadVersion5 turns into opaque black.
        return 0;
    }
}

// The version-5 body after its font information version.
long ReadVersion5(gCStream& stream, CRichText& text)
{
    // The parts follow each other without offsets: faces, styles, lines with their characters,
    // then one colour for the whole text. Each field must therefore be read or skipped at its full
    // size. A record without faces or without styles is refused with 5.
    uint16_t faces = 0;
    if (long r = stream.ReadUint16Flip(faces))
        return r;
    if (faces == 0)
        return 5;
    // Kept in step with the font table: entry e here belongs to m_aFontTable[e], so each face must
    // add one entry to both.
    std::vector<SFaceStyle> faceStyles;
    for (uint16_t f = 0; f < faces; ++f)
    {
        uint16_t mark = 0, script = 0;
        uint32_t fontType = 0, axes = 0;
        std::string fontName, family, style;
        long r = stream.ReadUint16Flip(mark);
        if (!r)
            r = stream.ReadUint32Flip(fontType);
        if (!r)
            r = ReadPascal(stream, fontName);
        if (!r)
            r = ReadPascal(stream, family);
        if (!r)
            r = ReadPascal(stream, style);
        if (!r)
            r = stream.ReadUint16Flip(script);
        if (!r)
            r = stream.ReadUint32Flip(axes);
        if (!r)
            r = Skip(stream, int64_t(axes) * 4);
        if (r)
            return r;
        CRichText::CFontTableItem entry;
        entry.m_nNumber = mark;
        entry.m_csName = gCString(family.c_str());
        if (long r2 = text.AddFontTableEntry(entry))
            return r2;
        faceStyles.push_back(StyleFromName(style));
    }

    uint16_t styleCount = 0;
    if (long r = stream.ReadUint16Flip(styleCount))
        return r;
    if (styleCount == 0)
        return 5;
    struct SStyle
    {
        uint16_t nMark;
        CRichText::CCharProp run;
    };
    std::vector<SStyle> styles;
    for (uint16_t k = 0; k < styleCount; ++k)
    {
        uint16_t mark = 0, face = 0;
        uint32_t size = 0;
        long r = stream.ReadUint16Flip(mark);
        if (!r)
            r = stream.ReadUint16Flip(face);
        if (!r)
            r = stream.ReadUint32Flip(size);
        // Four 32-bit fields and two single bytes, as WriteTextToPhotoshopV5 lays them out, make
        // the 18 bytes passed over.
        if (!r)
            r = Skip(stream, 18);
        if (r)
            return r;
        CRichText::CCharProp run;
        run.m_nFont = face;
        // The size is 16.16 fixed point: 0x000C8000 is 819200, and divided by 65536 that gives
        // 12.5.
        run.m_rSize = float(size) / 65536.0f;
        run.m_pxColour = 0;
        // The style names its face by number, not by position, so the table is searched. If no
        // face has that number, the flags stay as CCharProp set them.
        for (long e = 0; e < text.m_aFontTable.GetSize(); ++e)
            if (text.m_aFontTable[e].m_nNumber == face)
            {
                run.m_fBold = faceStyles[size_t(e)].fBold;
                run.m_fItalic = faceStyles[size_t(e)].fItalic;
                run.m_fUnderline = faceStyles[size_t(e)].fUnderline;
                break;
            }
        styles.push_back({mark, run});
    }

    uint16_t textType = 0, lines = 0;
    if (long r = stream.ReadUint16Flip(textType))
        return r;
    // Six 32-bit fields stand between the text type and the line count.
    if (long r = Skip(stream, 24))
        return r;
    if (long r = stream.ReadUint16Flip(lines))
        return r;
    for (uint16_t line = 0; line < lines; ++line)
    {
        uint32_t chars = 0;
        uint16_t orientation = 0, alignment = 0;
        long r = stream.ReadUint32Flip(chars);
        if (!r)
            r = stream.ReadUint16Flip(orientation);
        if (!r)
            r = stream.ReadUint16Flip(alignment);
        if (r)
            return r;
        // Each character takes 4 bytes: a count the data cannot hold is damage.
        if (uint64_t(chars) * 4 > uint64_t(PsdBytes::Remaining(stream)))
            return 16;
        CRichText::CParagraphProp paragraph;
        // The paragraph begins at the current end of the text, so it has to be added before the
        // line's characters are appended.
        paragraph.m_nFirstChar = int32_t(text.m_csText.GetLength());
        paragraph.m_eAlignment = alignment == 1        ? CRichText::eAlignCentre
                                 : alignment == 0xFFFF ? CRichText::eAlignRight
                                                       : CRichText::eAlignLeft;
        if (long r2 = text.AddParagraphProperty(paragraph, 1))
            return r2;
        // No 16-bit mark equals -1. It is set afresh for each line, so the first character of a
        // line opens a run even when the style carries on from the line before.
        long lastMark = -1;
        for (uint32_t k = 0; k < chars; ++k)
        {
            uint16_t character = 0, mark = 0;
            if (long r2 = stream.ReadUint16Flip(character))
                return r2;
            if (long r2 = stream.ReadUint16Flip(mark))
                return r2;
            if (k == 0 || long(mark) != lastMark)
            {
                // A mark that is missing from the style table adds no run, and its characters stay
                // under the run before them.
                for (const SStyle& s : styles)
                    if (s.nMark == mark)
                    {
                        CRichText::CCharProp run = s.run;
                        run.m_nFirstChar = int32_t(text.m_csText.GetLength());
                        if (long r2 = text.AddCharacterProperty(run, 1))
                            return r2;
                        break;
                    }
            }
            lastMark = mark;
            // Nothing is put between lines. A line's count takes in its own return character, as
            // WriteTextToPhotoshopV5 counts it.
            text.m_csText += char16_t(character);
        }
    }

    uint16_t space = 0;
    uint16_t c[4] = {};
    if (long r = stream.ReadUint16Flip(space))
        return r;
    for (uint16_t& v : c)
        if (long r = stream.ReadUint16Flip(v))
            return r;
    // The record has no alpha: text is always drawn solid there. Most of the
    // colour spaces give no alpha byte, and a run of alpha 0 would draw
    // nothing at all.
    const uint32_t colour = ColourOf(space, c) | 0xFF000000u;
    // The colour comes after the characters in the record, so the runs already exist and are all
    // painted here.
    for (long k = 0; k < text.m_aCharProps.GetSize(); ++k)
        text.m_aCharProps.GetData()[k].m_pxColour = colour;
    uint8_t antiAlias = 0;
    if (long r = stream.ReadUint8(antiAlias))
        return r;
    return text.OptimizeStyleTables();
}

// The descriptor form after its text version; kStop for a version that
// does not match.
long ReadDescriptorForm(gCStream& stream, P::CLayerRecord& record, uint16_t textVersion)
{
    // Two descriptors follow each other, the text and its warp, each behind a version number.
    // ReadDescriptor fills record.m_pTextData from the first one.
    if (textVersion != 50)
        return kStop;
    uint32_t descriptorVersion = 0;
    if (long r = stream.ReadUint32Flip(descriptorVersion))
        return r;
    if (descriptorVersion != 16)
        return kStop;
    if (long r = gCPsdIO::ReadDescriptor(stream, record, P::FourCC("TxLr")))
        return r;
    uint16_t warpVersion = 0;
    if (long r = stream.ReadUint16Flip(warpVersion))
        return r;
    if (warpVersion != 1)
        return kStop;
    if (long r = stream.ReadUint32Flip(descriptorVersion))
        return r;
    if (descriptorVersion != 16)
        return kStop;
    // The context differs from "TxLr", so raw data in the warp descriptor is skipped and cannot
    // replace the text just read.
    return gCPsdIO::ReadDescriptor(stream, record, P::FourCC("warp"));
}
} // namespace

// A length of 0 announces a four-byte id; any other length is that many bytes of text. Either id
// or key is filled and the other stays empty, so "EngineData" comes back as id 0 with its text in
// key. The key buffer must hold 256 bytes.
long gCPsdIO::ReadDescriptorKey(gCStream& stream, uint32_t& id, char* key)
{
    id = 0;
    key[0] = 0;
    uint32_t length = 0;
    if (long r = stream.ReadUint32Flip(length))
        return r;
    if (length == 0)
        return stream.ReadUint32Flip(id);
    // Too long for the buffer: the bytes are passed over, and the caller gets id 0 and an empty
    // key without an error.
    if (length > 255)
        return Skip(stream, length);
    if (long r = stream.ReadBlock(key, length))
        return r;
    key[length] = 0;
    return 0;
}

// Reads an object's head and leaves the stream at its first item. Unlike the quiet stop of
// ReadDescriptor, anything unexpected is error 17 here.
long gCPsdIO::ReadObjDescriptorHeader(gCStream& stream, gCString& name, uint32_t expectedId, char* key,
                                      uint32_t& count)
{
    uint32_t type = 0;
    if (long r = stream.ReadUint32Flip(type))
        return r;
    if (type != FourCC("Objc"))
        return 17;
    if (long r = ReadUniString(stream, name, 255))
        return r;
    uint32_t id = 0;
    if (long r = ReadDescriptorKey(stream, id, key))
        return r;
    // An expected id of 0 accepts any class. A class stored as text has id 0, so it fails against
    // any other expected id.
    if (expectedId && id != expectedId)
        return 17;
    if (long r = stream.ReadUint32Flip(count))
        return r;
    return count > kMaxItems ? 17 : 0;
}

// Hides kStop from callers: 0 means either that the whole descriptor was read or that the walk
// stopped inside it. After a stop the stream stands at the point where the walk ended, not at the
// descriptor's end.
long gCPsdIO::ReadDescriptor(gCStream& stream, CLayerRecord& record, uint32_t context)
{
    const long r = ReadDescriptorBody(stream, record, context, 0);
    return r == kStop ? 0 : r;
}

// Reads a type tool block: version, six doubles of transform, text version and then the text in
// the form the key calls for. The transform is split up: its scale goes into the text sizes, its
// turn and its position into the layer data.
long gCPsdIO::ReadTextLayerInfo(gCMemFile& copy, CLayerRecord& record, uint32_t key)
{
    uint16_t version = 0;
    if (long r = copy.ReadUint16Flip(version))
        return r;
    if (version != 1)
        return 0;
    double t[6] = {};
    for (double& v : t)
        if (long r = copy.ReadReal64Flip(v))
            return r;
    double& xx = t[0];
    double& xy = t[1];
    double& yx = t[2];
    double& yy = t[3];
    // The length of the matrix's first column. For xx = 2 and yx = 0 it is 2; the terms are then
    // divided by 2 and RescaleText gets the 2 at the end.
    const double scale = std::sqrt(xx * xx + yx * yx);
    const bool scaled = scale > 0 && scale != 1;
    if (scaled)
        // Normalised terms of a turned text are cosines and sines: negative
        // ones must survive, or a text turned past a quarter turn comes back
        // at the wrong angle.
        for (double* v : {&xx, &xy, &yx, &yy})
            *v = std::clamp(*v / scale, -1.0, 1.0);
    uint16_t textVersion = 0;
    if (long r = copy.ReadUint16Flip(textVersion))
        return r;
    // ReadDescriptorForm reaches the text only through the record, so the data must exist before
    // it is called. Data from an earlier block is used again after a reset.
    if (!record.m_pTextData)
    {
        record.m_pTextData.reset(new CTextLayerData);
        if (!record.m_pTextData)
            return 5;
    }
    CTextLayerData& data = *record.m_pTextData;
    data.m_Text.Reset();

    long r = 0;
    if (key == FourCC("tySh"))
        r = textVersion == 6 ? ReadVersion5(copy, data.m_Text) : kStop;
    else
        r = ReadDescriptorForm(copy, record, textVersion);
    // A form that is not understood is no error for the file. The function leaves before the
    // position and rotation are stored.
    if (r == kStop)
        return 0;
    if (r)
        return r;
    data.m_rX = float(t[4]);
    data.m_rY = float(t[5]);
    // acos covers only half a turn, so the sign of xy picks the side. WriteTextBlockHead writes
    // -sin there: a rotation of 0.75 gives xx = 0 and xy = 1, acos yields 0.25, and 1 - 0.25
    // restores 0.75.
    float rotation = std::acos(float(std::clamp(xx, -1.0, 1.0))) / 6.2831855f;
    if (xy > 0)
        rotation = 1.0f - rotation;
    data.m_rRotation = rotation;
    // This comes last because the character sizes must have been read before they can be scaled.
    if (scaled)
        return data.m_Text.RescaleText(float(scale));
    return 0;
}

namespace
{
// Copies the bits into an integer and writes the high half first, so 1.0 goes out as 0x3FF00000
// followed by 0.
long WriteDouble(gCStream& stream, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    return PsdBytes::WriteFields(stream, {PsdBytes::U32(uint32_t(bits >> 32)), PsdBytes::U32(uint32_t(bits))});
}

// '8BIM', the key, a length to be patched at `at`, version 1 and the
// transform of the text's rotation and position.
long WriteTextBlockHead(gCStream& stream, uint32_t key, const P::CTextLayerData& data, int64_t& at)
{
    if (long r = PsdBytes::WriteFields(stream, {PsdBytes::U32(P::FourCC("8BIM")), PsdBytes::U32(key)}))
        return r;
    // The caller needs the position of the length field itself, so it is taken before the
    // placeholder is written.
    at = stream.GetFilePos();
    if (long r = PsdBytes::WriteFields(stream, {PsdBytes::U32(0), PsdBytes::U16(1)}))
        return r;
    // The rotation is a fraction of a full turn. The order of the six values below is the one
    // ReadTextLayerInfo takes them in: xx, xy, yx, yy, then the position.
    const double turn = double(data.m_rRotation * 6.2831855f);
    const double c = std::cos(turn), s = std::sin(turn);
    for (double v : {c, -s, s, c, double(data.m_rX), double(data.m_rY)})
        if (long r = WriteDouble(stream, v))
            return r;
    return 0;
}

// The array type admits only literals of four characters and their closing zero, so an id of the
// wrong length does not compile.
long Id(gCStream& stream, const char (&id)[5])
{
    return gCPsdIO::WriteDescriptorKey(stream, P::FourCC(id), 0, nullptr);
}

// A key of four characters is written as an id, a longer one as its text.
long AnyKey(gCStream& stream, const char* key)
{
    const size_t n = std::strlen(key);
    if (n != 4)
        return gCPsdIO::WriteDescriptorKey(stream, 0, uint32_t(n), key);
    // The casts to uint8_t keep a character above 0x7F from being sign-extended over the bytes
    // beside it.
    const uint32_t id = uint32_t(uint8_t(key[0])) << 24 | uint32_t(uint8_t(key[1])) << 16 |
                        uint32_t(uint8_t(key[2])) << 8 | uint32_t(uint8_t(key[3]));
    return gCPsdIO::WriteDescriptorKey(stream, id, 0, nullptr);
}

// An item: its key (four characters as an id, longer as text) and type.
long Item(gCStream& stream, const char* key, const char (&type)[5])
{
    if (long r = AnyKey(stream, key))
        return r;
    return PsdBytes::Write32(stream, P::FourCC(type));
}

long EnumItem(gCStream& stream, const char* key, const char* type, const char* value)
{
    if (long r = Item(stream, key, "enum"))
        return r;
    if (long r = AnyKey(stream, type))
        return r;
    return AnyKey(stream, value);
}

// The value follows its type directly; ReadItemValue passes over the same eight bytes.
long DoubleItem(gCStream& stream, const char* key, double v)
{
    if (long r = Item(stream, key, "doub"))
        return r;
    return WriteDouble(stream, v);
}

// An empty class name, the class id and the item count.
long DescriptorHead(gCStream& stream, const char (&id)[5], uint32_t count)
{
    // The count must equal the number of items the caller goes on to write, since a reader trusts
    // it to find the end.
    if (long r = gCPsdIO::WriteUniString(stream, gCString()))
        return r;
    if (long r = Id(stream, id))
        return r;
    return PsdBytes::Write32(stream, count);
}
} // namespace

long gCPsdIO::WriteTextLayerInfoV5(gCStream& stream, CLayerRecord& record)
{
    if (!record.m_pTextData)
        return 0;
    const CTextLayerData& data = *record.m_pTextData;
    gCMemFile body;
    // The body is built in memory first. If it cannot be made, for instance because the text is
    // too long for 16-bit counts, nothing has reached the stream and the layer is saved without
    // this block.
    if (gCPsdIOTextParser::WriteTextToPhotoshopV5(body, data.m_Text) != 0 || body.GetSize() == 0)
        return 0;
    int64_t at = 0;
    if (long r = WriteTextBlockHead(stream, FourCC("tySh"), data, at))
        return r;
    if (long r = stream.WriteBlock(body.GetBlock()->m_pData, int64_t(body.GetSize())))
        return r;
    // The length counts what follows the length field, hence the 4 taken off for the field itself.
    return PsdBytes::Patch32(stream, at, uint32_t(stream.GetFilePos() - at - 4));
}

// Writes the descriptor form that ReadDescriptorForm reads. Once the head is out, each step runs
// only while r is 0, so the first failure is the one returned and nothing more is written after
// it.
long gCPsdIO::WriteTextLayerInfo(gCStream& stream, CLayerRecord& record)
{
    if (!record.m_pTextData)
        return 0;
    const CTextLayerData& data = *record.m_pTextData;
    gCMemFile engine;
    // The engine data is made first because its length has to stand in front of it. Unlike in
    // WriteTextLayerInfoV5, a failure here is passed on.
    if (long r = gCPsdIOTextParser::WriteTextToPhotoshopEngineDataBlock(engine, data.m_Text))
        return r;
    if (engine.GetSize() == 0)
        return 0;
    int64_t at = 0;
    long r = WriteTextBlockHead(stream, FourCC("TySh"), data, at);
    if (!r)
        r = PsdBytes::WriteFields(stream, {PsdBytes::U16(50), PsdBytes::U32(16)});
    // The six items are Txt, TxtC, textGridding, Ornt, AntA and EngineData. Adding or removing one
    // means changing this count.
    if (!r)
        r = DescriptorHead(stream, "TxLr", 6);
    // ReadItemValue skips this plain copy of the text; on reading, the characters come from
    // EngineData.
    if (!r)
        r = Item(stream, "Txt ", "TEXT");
    if (!r)
        r = WriteUniString(stream, data.m_Text.m_csText);
    if (!r)
        r = Item(stream, "TxtC", "Objc");
    if (!r)
        r = DescriptorHead(stream, "null", 2);
    if (!r)
        r = DoubleItem(stream, "Hrzn", 0.0);
    if (!r)
        r = DoubleItem(stream, "Vrtc", 0.0);
    if (!r)
        r = EnumItem(stream, "textGridding", "textGridding", "None");
    if (!r)
        r = EnumItem(stream, "Ornt", "Ornt", "Hrzn");
    if (!r)
        r = EnumItem(stream, "AntA", "Annt", "AnCr");
    if (!r)
        r = Item(stream, "EngineData", "tdta");
    if (!r)
        r = PsdBytes::Write32(stream, uint32_t(engine.GetSize()));
    if (!r)
        r = stream.WriteBlock(engine.GetBlock()->m_pData, int64_t(engine.GetSize()));
    if (!r)
        r = PsdBytes::WriteFields(stream, {PsdBytes::U16(1), PsdBytes::U32(16)});
    // Five items follow: the style, three values of 0 and the rotation, which together describe
    // unwarped text.
    if (!r)
        r = DescriptorHead(stream, "warp", 5);
    if (!r)
        r = EnumItem(stream, "warpStyle", "warpNone", "warpNone");
    if (!r)
        r = DoubleItem(stream, "warpValue", 0.0);
    if (!r)
        r = DoubleItem(stream, "warpPerspective", 0.0);
    if (!r)
        r = DoubleItem(stream, "warpPerspectiveOther", 0.0);
    if (!r)
        r = EnumItem(stream, "warpRotate", "Ornt", "Hrzn");
    if (r)
        return r;
    return PsdBytes::Patch32(stream, at, uint32_t(stream.GetFilePos() - at - 4));
}
