#pragma once

#include "CFontService.h"

// The installed fonts as Qt's font database (fontconfig) lists them, and
// fonts of Qt's text engine (CQtTextFont). Fonts Qt cannot draw soundly
// (Type 1 files) are kept out of its database (CQtFontFilter, installed
// when the service is made, if it was not before). The list has, for every
// family that is not private to the system, one name per style, the
// family's name alone for its regular style ("Regular", "Normal", "Book",
// "Roman") and the family followed by the style's name for the others
// ("DejaVu Sans Bold"); a family that several foundries make is named once,
// plainly. A family that is not installed ("Helvetica") is served by
// fontconfig's substitute; a face that turns out undrawable all the same,
// by DejaVu Sans, the interface font the application ships. Font-file bytes
// join the application's fonts once per distinct content. Needs a Qt GUI
// application: without one the list cannot be read and no font can be
// made.
class CQtFontService : public CFontService
{
public:
    CQtFontService();

    long FontNames(gCArray<gCString>& names) override;
    long FamilyNames(gCArray<gCString>& names) override;
    std::unique_ptr<CTextFont> MakeFont(const gCString& family, long bold, long italic,
                                        double size) override;
    std::unique_ptr<CTextFont> MakeFontFromData(const uint8_t* data, uint64_t count,
                                                double size) override;
    std::unique_ptr<CTextFont> MakeSystemFont(const gCString& name, double size) override;
    long SubstituteFamily(const gCString& name, gCString& family) override;
};
