#pragma once

#include "CFontService.h"

// The installed fonts as Qt's font database (fontconfig) lists them: for
// every family that is not private to the system, one name per style, the
// family's name alone for its regular style ("Regular", "Normal", "Book",
// "Roman") and the family followed by the style's name for the others
// ("DejaVu Sans Bold"). Needs a Qt GUI application: without one the list
// cannot be read.
class CQtFontService : public CFontService
{
public:
    long FontNames(gCArray<gCString>& names) override;
};
