#include "CVTLSound.h"

#include "CQK3UIManagerFace.h"
#include "CSound.h"
#include "MessageIds.h"

CVTLSound::~CVTLSound()
{
    for (long k = 0; k < m_aSounds.GetSize(); ++k)
        delete m_aSounds[k];
    m_aSounds.RemoveAll();
}

long CVTLSound::SetupObject()
{
    for (long k = 0; k < m_aSounds.GetSize(); ++k)
        delete m_aSounds[k];
    m_aSounds.RemoveAll();
    for (long n = 0; n < kSoundCount; ++n)
    {
        CSound* sound = CSound::CreateFromRes(int32_t(kFirstResource + n));
        // The number keeps its place without a sound, so the others keep
        // theirs.
        if (m_aSounds.Add(sound))
            delete sound;
    }
    return 0;
}

CSound* CVTLSound::Sound(long n) const
{
    return n >= 0 && n < m_aSounds.GetSize() ? m_aSounds[n] : nullptr;
}

long CVTLSound::ProcessData(uint32_t id, const void*, int64_t value, long)
{
    if (id != msgPlaySound || value < 0 || value >= kSoundCount)
        return 0;
    const CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    if (ui && !ui->InterfaceSounds())
        return 0;
    if (CSound* sound = Sound(long(value)))
        (void)sound->Play(CMusic::ENote(0)); // a sound that cannot play is not worth telling anyone
    return 0;
}
