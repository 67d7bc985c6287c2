// The image editor's gradient files: the older fixed layout (version 3) and
// the descriptor layout (version 5), read onto our gradients.
#include <cstring>
#include <string>

#include "CColourSpace.h"
#include "CGradientManager.h"
#include "GradientSupport.h"
#include "gCPsdIO.h"
#include "gCStream.h"

using CQKGradient = CGradientManager::CQKGradient;
using CQKGradientPoint = CGradientManager::CQKGradientPoint;
using CQKAlphaPoint = CGradientManager::CQKAlphaPoint;
using gradients::Unit;

namespace psgradients
{
// The parameter takes exactly four characters and the terminator, so shorter ids are padded with
// spaces, as in "Rd  "; an unpadded one does not compile. Being constexpr, the result can serve as
// a case label.
constexpr uint32_t F(const char (&code)[5])
{
    return gCPsdIO::FourCC(code);
}

// A count above this ends the work in one of two ways: SkipObject, SkipValue and ReadColour return
// 17, while ReadStops and ReadVersion5 end the reading with 0, so that the gradients read so far
// stay on the list.
constexpr uint32_t kMaxItems = 32000;
constexpr uint32_t kMaxClassName = 255;
constexpr uint32_t kMaxText = 2000;
// Objects and lists nest; a damaged or hostile file could nest them until
// the stack runs out.
constexpr int kMaxDepth = 32;

// Moves forward by n bytes, or returns 16 if n is negative or reaches past the end; landing
// exactly on the end is allowed. Comparing n with the bytes left, instead of testing at + n, keeps
// a huge n from overflowing the sum.
long Skip(gCStream& stream, int64_t n)
{
    const int64_t at = stream.GetFilePos();
    if (n < 0 || n > stream.Length() - at)
        return 16;
    return stream.SetFilePos(at + n);
}

// Reads an id for callers that compare just its four-character code; the key text that
// ReadDescriptorKey also fills in is dropped here.
long ReadKey(gCStream& stream, uint32_t& id)
{
    char key[256];
    return gCPsdIO::ReadDescriptorKey(stream, id, key);
}

long SkipKey(gCStream& stream)
{
    uint32_t id = 0;
    return ReadKey(stream, id);
}

long SkipText(gCStream& stream, uint32_t most)
{
    gCString text;
    return gCPsdIO::ReadUniString(stream, text, most);
}

// Declared ahead because SkipObject and SkipValue call each other: an object holds values, and a
// value may be an object.
long SkipValue(gCStream& stream, uint32_t type, int depth);

// An object from its class name on: the name, the class id, the count and
// the items.
long SkipObject(gCStream& stream, int depth)
{
    // SkipValue makes the same test, and both add one on the way down, so a nested object uses two
    // levels and a nested list one. Starting from depth 1, fifteen objects inside one another pass
    // and the sixteenth gives 17.
    if (depth >= kMaxDepth)
        return 17;
    if (long r = SkipText(stream, kMaxText))
        return r;
    if (long r = SkipKey(stream))
        return r;
    uint32_t count = 0;
    if (long r = stream.ReadUint32Flip(count))
        return r;
    if (count > kMaxItems)
        return 17;
    // Each item is a key, a type and a value. The items carry no overall length, so the end of the
    // object is found just by walking through them one by one.
    for (uint32_t k = 0; k < count; ++k)
    {
        uint32_t type = 0;
        if (long r = SkipKey(stream))
            return r;
        if (long r = stream.ReadUint32Flip(type))
            return r;
        if (long r = SkipValue(stream, type, depth + 1))
            return r;
    }
    return 0;
}

// The value of a key whose type has been read, passed over by its layout.
// 17 for a type the format does not define or nesting beyond the bound.
long SkipValue(gCStream& stream, uint32_t type, int depth)
{
    if (depth >= kMaxDepth)
        return 17;
    // The type alone fixes how many bytes follow. A type not listed here has no known length, so
    // the next key could not be found, and the reading has to end with 17 instead of going on.
    switch (type)
    {
    case F("Objc"):
    case F("GlbO"):
        return SkipObject(stream, depth + 1);
    case F("TEXT"):
        return SkipText(stream, kMaxText);
    case F("bool"):
        return Skip(stream, 1);
    case F("long"):
        return Skip(stream, 4);
    case F("doub"):
    case F("comp"):
        return Skip(stream, 8);
    // Four bytes of unit and eight of real, the same layout that ReadUnit reads.
    case F("UntF"):
        return Skip(stream, 12);
    case F("UnFl"):
    {
        uint32_t unit = 0, count = 0;
        if (long r = stream.ReadUint32Flip(unit))
            return r;
        if (long r = stream.ReadUint32Flip(count))
            return r;
        // One unit serves the whole run of eight-byte reals, so a count of 3 skips 24 bytes. The
        // count is widened before the multiplication, as 32 bits would wrap from 536870912 items
        // on.
        return Skip(stream, int64_t(count) * 8);
    }
    // Two keys, the enumeration's type id and then the value id, in the order ReadEnum takes them.
    case F("enum"):
        if (long r = SkipKey(stream))
            return r;
        return SkipKey(stream);
    case F("type"):
    case F("GlbC"):
        if (long r = SkipText(stream, kMaxText))
            return r;
        return SkipKey(stream);
    case F("alis"):
    case F("Pth "):
    case F("tdta"):
    {
        uint32_t length = 0;
        if (long r = stream.ReadUint32Flip(length))
            return r;
        // The length is unsigned and widens to int64_t, so a very large one stays positive and
        // Skip refuses it as reaching past the end.
        return Skip(stream, length);
    }
    // Each element carries its own type, so a list may mix kinds. Elements are passed one level
    // deeper, which bounds lists within lists as well as objects.
    case F("VlLs"):
    {
        uint32_t count = 0;
        if (long r = stream.ReadUint32Flip(count))
            return r;
        if (count > kMaxItems)
            return 17;
        for (uint32_t k = 0; k < count; ++k)
        {
            uint32_t element = 0;
            if (long r = stream.ReadUint32Flip(element))
                return r;
            if (long r = SkipValue(stream, element, depth + 1))
                return r;
        }
        return 0;
    }
    // A reference is a counted run of parts, each with its own four-character form and layout.
    // None of the parts holds a further value, so no depth is passed on.
    case F("obj "):
    {
        uint32_t count = 0;
        if (long r = stream.ReadUint32Flip(count))
            return r;
        if (count > kMaxItems)
            return 17;
        for (uint32_t k = 0; k < count; ++k)
        {
            uint32_t part = 0;
            if (long r = stream.ReadUint32Flip(part))
                return r;
            long r = 0;
            switch (part)
            {
            case F("Enmr"):
                r = SkipText(stream, kMaxText);
                // The class name is followed by three keys here and by two for 'prop'. The test of
                // r in the loop condition stops at the first failed read, so its code reaches the
                // check below the switch.
                for (int n = 0; n < 3 && !r; ++n)
                    r = SkipKey(stream);
                break;
            case F("prop"):
                r = SkipText(stream, kMaxText);
                for (int n = 0; n < 2 && !r; ++n)
                    r = SkipKey(stream);
                break;
            case F("Clss"):
                r = SkipText(stream, kMaxText);
                if (!r)
                    r = SkipKey(stream);
                break;
            case F("rele"):
                r = SkipText(stream, kMaxText);
                if (!r)
                    r = SkipKey(stream);
                if (!r)
                    r = Skip(stream, 4);
                break;
            case F("Idnt"):
            case F("indx"):
                r = Skip(stream, 4);
                break;
            case F("name"):
                r = SkipText(stream, kMaxText);
                if (!r)
                    r = SkipKey(stream);
                if (!r)
                    r = SkipText(stream, kMaxText);
                break;
            default:
                return 17;
            }
            if (r)
                return r;
        }
        return 0;
    }
    default:
        return 17;
    }
}

// The typed readers test the type before touching the stream. A key with an unexpected type gives
// 17 and is not skipped, since the callers need its value.
long ReadDouble(gCStream& stream, uint32_t type, double& value)
{
    if (type != F("doub"))
        return 17;
    return stream.ReadReal64Flip(value);
}

// A unit value: the unit and the real.
long ReadUnit(gCStream& stream, uint32_t type, uint32_t& unit, double& value)
{
    if (type != F("UntF"))
        return 17;
    if (long r = stream.ReadUint32Flip(unit))
        return r;
    return stream.ReadReal64Flip(value);
}

long ReadLong(gCStream& stream, uint32_t type, int32_t& value)
{
    if (type != F("long"))
        return 17;
    return stream.ReadInt32Flip(value);
}

// An enumerated value: its type id and the value id.
long ReadEnum(gCStream& stream, uint32_t type, uint32_t& value)
{
    if (type != F("enum"))
        return 17;
    if (long r = SkipKey(stream))
        return r;
    return ReadKey(stream, value);
}

// Stop locations run from 0 to 4096, so 2048 becomes 0.5 and 4096 becomes 1.0. Both layouts use
// this scale.
float Location(double location)
{
    return Unit(float(location * (1.0 / 4096.0)));
}

// The user flag wins over the foreground flag; with neither set, the stop takes the secondary
// colour. Any stop type the callers do not recognise therefore ends up as secondary.
int32_t Source(bool user, bool foreground)
{
    return user ? CQKGradientPoint::kOwnColour
                : (foreground ? CQKGradientPoint::kMainColour : CQKGradientPoint::kSecondaryColour);
}

C3RPoint Held(float r, float g, float b)
{
    return C3RPoint(Unit(r), Unit(g), Unit(b));
}

// A colour object after its 'Objc' type: class name, model, components.
long ReadColour(gCStream& stream, C3RPoint& colour)
{
    if (long r = SkipText(stream, kMaxText))
        return r;
    uint32_t model = 0, count = 0;
    if (long r = ReadKey(stream, model))
        return r;
    if (long r = stream.ReadUint32Flip(count))
        return r;
    if (count > kMaxItems)
        return 17;
    // The three slots are shared by all the models: red, green, blue; hue, saturation, brightness;
    // cyan, magenta, yellow; lightness, a, b; or grey in the first. Components are placed by key,
    // so their order in the file does not matter, and an absent one stays 0.
    double c[3] = {0.0, 0.0, 0.0};
    double black = 0.0;
    for (uint32_t k = 0; k < count; ++k)
    {
        uint32_t key = 0, type = 0;
        if (long r = ReadKey(stream, key))
            return r;
        if (long r = stream.ReadUint32Flip(type))
            return r;
        double v = 0.0;
        long r = 0;
        switch (key)
        {
        case F("Rd  "):
        case F("Grn "):
        case F("Bl  "):
            r = ReadDouble(stream, type, v);
            // Stored from 0 to 255, so 51 becomes 0.2. If the read failed, v is still whatever the
            // reader left, but r is tested below the switch before the slots are used.
            c[key == F("Rd  ") ? 0 : key == F("Grn ") ? 1 : 2] = v / 255.0;
            break;
        case F("H   "):
        {
            uint32_t unit = 0;
            r = ReadUnit(stream, type, unit, v);
            // The hue ends up as a fraction of a turn: an angle of 90 gives 0.25, and 25 percent
            // gives the same. With another unit the number is taken as it stands.
            c[0] = unit == F("#Ang") ? v / 360.0 : unit == F("#Prc") ? v / 100.0 : v;
            break;
        }
        case F("Strt"):
        case F("Brgh"):
            r = ReadDouble(stream, type, v);
            c[key == F("Strt") ? 1 : 2] = v / 100.0;
            break;
        case F("Cyn "):
        case F("Mgnt"):
        case F("Ylw "):
            r = ReadDouble(stream, type, v);
            c[key == F("Cyn ") ? 0 : key == F("Mgnt") ? 1 : 2] = v / 100.0;
            break;
        case F("Blck"):
            r = ReadDouble(stream, type, v);
            black = v / 100.0;
            break;
        case F("Gry "):
        case F("Lmnc"):
        case F("A   "):
        case F("B   "):
            r = ReadDouble(stream, type, v);
            // Kept unscaled, because grey and the lab components need different divisors; the
            // switch on the model applies them once the loop is done.
            c[key == F("Gry ") || key == F("Lmnc") ? 0 : key == F("A   ") ? 1 : 2] = v;
            break;
        case F("Bk  "):
        case F("Nm  "):
            r = type == F("TEXT") ? SkipText(stream, kMaxText) : 17;
            break;
        default:
            // Unknown components are passed over by their type, so a colour with extra keys still
            // reads. Nesting is counted afresh from 1 for each of them.
            r = SkipValue(stream, type, 1);
            break;
        }
        if (r)
            return r;
    }
    // Preset to the raw slots, which is already the answer for RGB since those were divided by
    // 255. A model with no case below keeps these values too.
    float red = float(c[0]), green = float(c[1]), blue = float(c[2]);
    switch (model)
    {
    case F("HSBC"):
        CColourSpace::HSVtoRGB(Unit(float(c[0])), Unit(float(c[1])), Unit(float(c[2])), red, green,
                               blue);
        break;
    case F("CMYC"):
        CColourSpace::CMYKtoRGB(float(c[0]), float(c[1]), float(c[2]), float(black), red, green,
                                blue);
        break;
    case F("Grsc"):
        // The grey is a percentage of ink: 0 white, 100 black.
        red = green = blue = float(1.0 - c[0] / 100.0);
        break;
    case F("LbCl"):
        CColourSpace::LABtoRGB(float(c[0] / 100.0), float(c[1] / 500.0), float(c[2] / 200.0), red,
                               green, blue);
        break;
    default:
        break;
    }
    colour = Held(red, green, blue);
    return 0;
}

// --- Version 5 ---

long ReadColourStop(gCStream& stream, CQKGradient* gradient)
{
    gCString name;
    char key[256];
    uint32_t count = 0;
    if (long r = gCPsdIO::ReadObjDescriptorHeader(stream, name, F("Clrt"), key, count))
        return r;
    CQKGradientPoint point;
    for (uint32_t k = 0; k < count; ++k)
    {
        uint32_t id = 0, type = 0;
        if (long r = ReadKey(stream, id))
            return r;
        if (long r = stream.ReadUint32Flip(type))
            return r;
        long r = 0;
        switch (id)
        {
        case F("Clr "):
        {
            C3RPoint colour;
            r = type == F("Objc") ? ReadColour(stream, colour) : 17;
            point.m_Colour = colour;
            break;
        }
        case F("Type"):
        {
            uint32_t value = 0;
            r = ReadEnum(stream, type, value);
            // UsrS is the stop's own colour and FrgC the main one; anything else becomes the
            // secondary colour.
            point.m_nColourSource = Source(value == F("UsrS"), value == F("FrgC"));
            break;
        }
        case F("Lctn"):
        {
            int32_t location = 0;
            r = ReadLong(stream, type, location);
            point.m_rPosition = Location(location);
            break;
        }
        case F("Mdpn"):
        {
            int32_t midpoint = 0;
            r = ReadLong(stream, type, midpoint);
            // Midpoints are percentages, so 50 becomes 0.5.
            point.m_rMidpoint = Unit(float(midpoint) / 100.0f);
            break;
        }
        default:
            r = SkipValue(stream, type, 1);
            break;
        }
        if (r)
            return r;
    }
    // Colour and opacity stops draw from one shared counter, so no two stops read here get the
    // same id until it wraps. It advances even when there is no gradient to add to.
    point.m_nID = CGradientManager::m_nUniqueIDSeed++;
    if (gradient)
        (void)gradient->AddColourPoint(point); // a point that cannot be held is left out
    return 0;
}

// The counterpart of ReadColourStop for opacity, with the same handling of key order, missing keys
// and a null gradient.
long ReadTransparencyStop(gCStream& stream, CQKGradient* gradient)
{
    gCString name;
    char key[256];
    uint32_t count = 0;
    if (long r = gCPsdIO::ReadObjDescriptorHeader(stream, name, F("TrnS"), key, count))
        return r;
    CQKAlphaPoint point;
    for (uint32_t k = 0; k < count; ++k)
    {
        uint32_t id = 0, type = 0;
        if (long r = ReadKey(stream, id))
            return r;
        if (long r = stream.ReadUint32Flip(type))
            return r;
        long r = 0;
        int32_t whole = 0;
        switch (id)
        {
        case F("Lctn"):
            r = ReadLong(stream, type, whole);
            point.m_rPosition = Location(whole);
            break;
        case F("Mdpn"):
            r = ReadLong(stream, type, whole);
            point.m_rMidpoint = Unit(float(whole) / 100.0f);
            break;
        case F("Opct"):
        {
            uint32_t unit = 0;
            double opacity = 0.0;
            r = ReadUnit(stream, type, unit, opacity);
            // A percentage is divided by 100, so 75 becomes 0.75; with any other unit the number
            // is used as a fraction already.
            point.m_rOpacity = Unit(float(unit == F("#Prc") ? opacity / 100.0 : opacity));
            break;
        }
        default:
            r = SkipValue(stream, type, 1);
            break;
        }
        if (r)
            return r;
    }
    point.m_nID = CGradientManager::m_nUniqueIDSeed++;
    if (gradient)
        (void)gradient->AddAlphaPoint(point); // a point that cannot be held is left out
    return 0;
}

// The stops of a list whose 'VlLs' type has been read. `stop` tells the
// caller that a count above the bound ended the reading.
template <class ReadStop>
long ReadStops(gCStream& stream, uint32_t type, CQKGradient* gradient, bool& stop, ReadStop&& read)
{
    if (type != F("VlLs"))
        return 17;
    uint32_t count = 0;
    if (long r = stream.ReadUint32Flip(count))
        return r;
    if (count > kMaxItems)
    {
        // Returning 0 with the flag set is how an oversized list ends the whole reading without an
        // error. ReadGradientObject leaves its loop on the flag and ReadVersion5 then returns 0,
        // because the stream now stands before stops that were not read.
        stop = true;
        return 0;
    }
    for (uint32_t k = 0; k < count; ++k)
        if (long r = read(stream, gradient))
            return r;
    return 0;
}

// One gradient's object, from its header on, onto the end of the list; a
// noise gradient is taken off it again.
long ReadGradientObject(gCStream& stream, gCArray<CQKGradient>& list, bool& stop)
{
    if (long r = list.Add(CQKGradient()))
        return r;
    const long index = list.GetSize() - 1;
    // Turns false once the gradient has been removed. From then on index points past the end of
    // the list, so access goes through the lambda below, which gives null in that case.
    bool kept = true;
    // The list does not move while the gradient's keys are read.
    const auto gradient = [&]() -> CQKGradient* { return kept ? list.GetData() + index : nullptr; };
    gCString name;
    char key[256];
    uint32_t count = 0;
    if (long r = gCPsdIO::ReadObjDescriptorHeader(stream, name, F("Grdn"), key, count))
        return r;
    // The remaining keys are read even after the gradient is removed, since the next gradient
    // begins where this one ends. A set stop flag ends the loop, as the position is then no longer
    // at a key.
    for (uint32_t k = 0; k < count && !stop; ++k)
    {
        uint32_t id = 0, type = 0;
        if (long r = ReadKey(stream, id))
            return r;
        if (long r = stream.ReadUint32Flip(type))
            return r;
        long r = 0;
        switch (id)
        {
        case F("Nm  "):
        {
            gCString text;
            r = type == F("TEXT") ? gCPsdIO::ReadUniString(stream, text, kMaxText) : 17;
            if (!r && gradient())
                gradient()->m_csName = text;
            break;
        }
        case F("GrdF"):
        {
            uint32_t form = 0;
            r = ReadEnum(stream, type, form);
            // Forms other than CstS take the gradient off the list, along with any name or stops
            // already read into it. Testing kept stops a repeated key from removing a second time.
            if (!r && form != F("CstS") && kept)
            {
                list.RemoveAt(index, 1);
                kept = false;
            }
            break;
        }
        case F("Intr"):
        {
            double smoothness = 0.0;
            r = ReadDouble(stream, type, smoothness);
            // Smoothness shares the 4096 scale of the locations: 4096 is 1.0 and 1024 is 0.25.
            if (!r && gradient())
                gradient()->m_rSmoothness = Unit(float(smoothness * (1.0 / 4096.0)));
            break;
        }
        case F("Clrs"):
            // The pointer is fetched at the moment of the call. It stays good for the whole list
            // of stops because they are added to the gradient and not to the list that holds it.
            r = ReadStops(stream, type, gradient(), stop, ReadColourStop);
            break;
        case F("Trns"):
            r = ReadStops(stream, type, gradient(), stop, ReadTransparencyStop);
            break;
        default:
            r = SkipValue(stream, type, 1);
            break;
        }
        if (r)
            return r;
    }
    return 0;
}

// Walks three levels: the top descriptor's keys, the items of each GrdL list, and the Grad keys of
// each item. Gradients are appended, so what the list already held stays.
long ReadVersion5(gCStream& stream, gCArray<CQKGradient>& list)
{
    // The version, class name and class id are read to move past them and are not consulted; the
    // count decides how many keys follow.
    uint32_t version = 0, classId = 0, count = 0;
    gCString className;
    if (long r = stream.ReadUint32Flip(version))
        return r;
    if (long r = gCPsdIO::ReadUniString(stream, className, kMaxClassName))
        return r;
    if (long r = ReadKey(stream, classId))
        return r;
    if (long r = stream.ReadUint32Flip(count))
        return r;
    if (count > kMaxItems)
        return 0;
    for (uint32_t k = 0; k < count; ++k)
    {
        uint32_t id = 0, type = 0;
        if (long r = ReadKey(stream, id))
            return r;
        if (long r = stream.ReadUint32Flip(type))
            return r;
        // Nothing but gradient lists is accepted at this level. Another key gives 17 instead of
        // being skipped.
        if (id != F("GrdL") || type != F("VlLs"))
            return 17;
        uint32_t items = 0;
        if (long r = stream.ReadUint32Flip(items))
            return r;
        if (items > kMaxItems)
            return 0;
        for (uint32_t i = 0; i < items; ++i)
        {
            gCString name;
            char key[256];
            uint32_t keys = 0;
            if (long r = gCPsdIO::ReadObjDescriptorHeader(stream, name, F("Grdn"), key, keys))
                return r;
            for (uint32_t g = 0; g < keys; ++g)
            {
                uint32_t gradKey = 0;
                if (long r = ReadKey(stream, gradKey))
                    return r;
                if (gradKey != F("Grad"))
                    return 17;
                bool stop = false;
                // No type is read after the Grad key, unlike other keys; ReadGradientObject starts
                // straight at the object's header.
                if (long r = ReadGradientObject(stream, list, stop))
                    return r;
                if (stop)
                    return 0;
            }
        }
    }
    return 0;
}

// --- Version 3 ---

C3RPoint Version3Colour(uint16_t model, const uint16_t (&c)[4])
{
    const auto unit = [&](int k) { return float(c[k]) / 65535.0f; };
    float red = unit(0), green = unit(1), blue = unit(2);
    switch (model)
    {
    case 1:
        // Hue, saturation, brightness, as the descriptor layout's "HSBC".
        CColourSpace::HSVtoRGB(unit(0), unit(1), unit(2), red, green, blue);
        break;
    case 2:
        // The inks are stored inverted: 65535 is no ink.
        CColourSpace::CMYKtoRGB(1.0f - unit(0), 1.0f - unit(1), 1.0f - unit(2), 1.0f - unit(3), red,
                                green, blue);
        break;
    case 7:
        CColourSpace::LABtoRGB(unit(0), unit(1), unit(2), red, green, blue);
        break;
    case 8:
        // The grey is ink in hundredths of a percent: 0 white, 10000 black.
        red = green = blue = 1.0f - float(c[0]) / 10000.0f;
        break;
    default:
        break;
    }
    return Held(red, green, blue);
}

// Reads a fixed sequence with no keys or types, so each field must be consumed in order, used or
// not. Unlike ReadVersion5, it replaces the contents of the list, and a failed read or add returns
// at once.
long ReadVersion3(gCStream& stream, gCArray<CQKGradient>& list)
{
    uint16_t count = 0;
    if (long r = stream.ReadUint16Flip(count))
        return r;
    // A file with no gradients leaves the list as it was, because this comes before the clearing.
    if (count == 0)
        return 0;
    list.RemoveAll();
    for (uint16_t n = 0; n < count; ++n)
    {
        if (long r = list.Add(CQKGradient()))
            return r;
        // The reference is taken after Add, which may move the storage, and nothing more is added
        // to the list while it is in use.
        CQKGradient& gradient = list.GetData()[list.GetSize() - 1];
        uint8_t length = 0;
        if (long r = stream.ReadUint8(length))
            return r;
        if (length)
        {
            // The length is one byte, so at most 255 characters arrive and the buffer holds them.
            // They come without a terminator, which is why the length goes along with the copy. An
            // empty name skips this and keeps the default.
            char bytes[256];
            if (long r = stream.ReadBlock(bytes, length))
                return r;
            if (long r = gradient.m_csName.CopyStringFromBuffer(bytes, length))
                return r;
        }
        uint16_t stops = 0;
        if (long r = stream.ReadUint16Flip(stops))
            return r;
        // A colour stop is 20 bytes: location, midpoint, model, four colour words and the type.
        // The four words are present whatever the model uses.
        for (uint16_t s = 0; s < stops; ++s)
        {
            int32_t location = 0, midpoint = 0;
            uint16_t model = 0, type = 0;
            uint16_t c[4] = {0, 0, 0, 0};
            if (long r = stream.ReadInt32Flip(location))
                return r;
            if (long r = stream.ReadInt32Flip(midpoint))
                return r;
            if (long r = stream.ReadUint16Flip(model))
                return r;
            for (uint16_t& v : c)
                if (long r = stream.ReadUint16Flip(v))
                    return r;
            if (long r = stream.ReadUint16Flip(type))
                return r;
            CQKGradientPoint point;
            point.m_rPosition = Location(location);
            point.m_rMidpoint = Unit(float(midpoint) / 100.0f);
            point.m_Colour = Version3Colour(model, c);
            // Type 0 is the stop's own colour, 1 the main colour and any other number the
            // secondary one.
            point.m_nColourSource = Source(type == 0, type == 1);
            point.m_nID = CGradientManager::m_nUniqueIDSeed++;
            // Here a point that cannot be added ends the reading with its error, whereas
            // ReadColourStop leaves such a point out and goes on.
            if (long r = gradient.AddColourPoint(point))
                return r;
        }
        // The same variable now takes the count of opacity stops, which follow the colour stops at
        // 10 bytes each.
        if (long r = stream.ReadUint16Flip(stops))
            return r;
        for (uint16_t s = 0; s < stops; ++s)
        {
            int32_t location = 0, midpoint = 0;
            uint16_t opacity = 0;
            if (long r = stream.ReadInt32Flip(location))
                return r;
            if (long r = stream.ReadInt32Flip(midpoint))
                return r;
            if (long r = stream.ReadUint16Flip(opacity))
                return r;
            CQKAlphaPoint point;
            point.m_rPosition = Location(location);
            point.m_rMidpoint = Unit(float(midpoint) / 100.0f);
            // Opacity is stored from 0 to 255, although in a 16-bit word, so 51 becomes 0.2.
            point.m_rOpacity = Unit(float(opacity) / 255.0f);
            point.m_nID = CGradientManager::m_nUniqueIDSeed++;
            if (long r = gradient.AddAlphaPoint(point))
                return r;
        }
        // Six closing bytes are read to reach the next gradient. Their results are ignored, so a
        // file that ends right after the last opacity stop still reads as complete.
        uint32_t trailer = 0;
        uint16_t tail = 0;
        (void)stream.ReadUint32Flip(trailer); // not consulted
        (void)stream.ReadUint16Flip(tail);
    }
    return 0;
}
} // namespace psgradients

// Expects the stream to stand at the signature and returns 0 on success. A wrong signature or a
// version other than 5 or 3 gives 17 before the list is touched. Version 5 appends to the list,
// while version 3 replaces its contents if the file holds any gradients.
long CGradientManager::ReadGradient(gCStream& stream, gCArray<CQKGradient>& list)
{
    uint32_t signature = 0;
    if (long r = stream.ReadUint32Flip(signature))
        return r;
    if (signature != psgradients::F("8BGR"))
        return 17;
    uint16_t version = 0;
    if (long r = stream.ReadUint16Flip(version))
        return r;
    if (version == 5)
        return psgradients::ReadVersion5(stream, list);
    if (version == 3)
        return psgradients::ReadVersion3(stream, list);
    return 17;
}
