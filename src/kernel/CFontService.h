#pragma once
#include <cstdint>
#include <memory>

#include "CTextFont.h"
#include "gCArray.h"
#include "gCString.h"

// The platform's fonts and text engine: the installed fonts, and fonts made
// by family, from the bytes of a font file or by name, which lay text out
// and draw it (CTextFont). Current() never answers null: until a platform
// service is installed it is a built-in headless one (CHeadlessFontService)
// that lists no fonts and makes synthetic ones. The installed service must
// outlive its use and the fonts it made; Install(nullptr) goes back to the
// built-in one. Main thread only.
class CFontService
{
public:
    // The size of a font made without one, in points (one point a pixel).
    static constexpr double kDefaultSize = 12.0;

    virtual ~CFontService();

    // Appends the full name of every installed font face (the name the
    // platform identifies the face by), in the platform's order; a name may
    // come more than once. 0; 24 when the platform's font list cannot be
    // read; 5 when the array cannot grow (the names appended until then
    // stay).
    virtual long FontNames(gCArray<gCString>& names) = 0;
    // Appends the name of every installed family that is not private to the
    // system, in the platform's order; a name may come more than once. The
    // codes are those of FontNames.
    virtual long FamilyNames(gCArray<gCString>& names) = 0;

    // A font of the family at the size, bold and italic when asked. A family
    // that is not installed is served by the platform's substitute for it;
    // null only when no font at all can be made.
    virtual std::unique_ptr<CTextFont> MakeFont(const gCString& family, long bold, long italic,
                                                double size) = 0;
    // A font from the bytes of a font file (TrueType, OpenType), which the
    // caller keeps for the font's life; null when they are no font the
    // platform reads.
    virtual std::unique_ptr<CTextFont> MakeFontFromData(const uint8_t* data, uint64_t count,
                                                        double size) = 0;
    // The system's font of that name (a family or a full name), through the
    // platform's substitution; null when none can be made.
    virtual std::unique_ptr<CTextFont> MakeSystemFont(const gCString& name, double size) = 0;

    // The installed family that the platform draws for a family name when
    // it knows the name: the family itself, whatever its case and spaces, or
    // the substitute its font settings name for it ("Times New Roman" may be
    // drawn as "Nimbus Roman"). 0 and the family; 1, the family untouched,
    // when the platform would only fall back on its default font for the
    // name; 24 when the platform's fonts cannot be read.
    virtual long SubstituteFamily(const gCString& name, gCString& family) = 0;

    static CFontService* Current();
    // Answers the service that was installed before.
    static CFontService* Install(CFontService* service);
};
