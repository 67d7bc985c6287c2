#pragma once
#include "gCCmdTarget.h"
#include "gCString.h"

class CImage;

// Sending a picture by mail: there is no mail service to hand it to, so it
// is never available and sends nothing.
class CVTLMAPIManager : public gCCmdTarget
{
public:
    long Initialise() { return 0; }
    long MAPIAvailable() const { return m_fAvailable; }
    // Nothing is sent: 0.
    long SendPicture(const gCString&, CImage*) { return 0; }

private:
    long m_fAvailable = 0;
};
