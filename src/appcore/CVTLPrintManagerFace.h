#pragma once
#include "gCBaseObject.h"
#include "gCString.h"

class CImage;

// The print manager as the backbone calls it; the backbone's own is
// CVTLPrintManager. This base prints nothing: setting up, the page set-up
// and printing each answer 10.
class CVTLPrintManagerFace : public gCBaseObject
{
public:
    virtual ~CVTLPrintManagerFace() = default;

    [[nodiscard]] virtual long Initialise() { return 10; }
    // The page set-up dialog.
    [[nodiscard]] virtual long SetPrintSettings() { return 10; }
    // Prints the image under the name; the flag shows the print dialog.
    [[nodiscard]] virtual long Print(const gCString&, CImage*, long) { return 10; }

    // Dots per inch of the printed picture, 10 .. 3000.
    float m_rResolution = 72.0f;
};
