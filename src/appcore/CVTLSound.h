#pragma once
#include <cstdint>

#include "gCArray.h"
#include "gCCmdTarget.h"

class CSound;

// The interface's sound effects: seven short sounds from the resources
// 90000 to 90006, played by number on msgPlaySound while the UI manager's
// interface sounds are on. The UI manager owns it and hands it the message.
class CVTLSound : public gCCmdTarget
{
public:
    static constexpr int32_t kFirstResource = 90000;
    static constexpr long kSoundCount = 7;

    CVTLSound() = default;
    ~CVTLSound() override;
    CVTLSound(const CVTLSound&) = delete;
    CVTLSound& operator=(const CVTLSound&) = delete;

    // Loads the sounds; one that does not load leaves its number silent. 0.
    long SetupObject();
    // msgPlaySound with a number that has a sound plays it, while interface
    // sounds are on; everything else does nothing. Always 0.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;

    // The sound of the number, null when it has none.
    CSound* Sound(long n) const;

private:
    gCArray<CSound*> m_aSounds;
};
