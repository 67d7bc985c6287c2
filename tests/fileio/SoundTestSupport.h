#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "CAlertService.h"
#include "CAudioService.h"
#include "CHeadlessAlertService.h"
#include "CHeadlessAudioService.h"
#include "CPlatformAudioManager.h"
#include "CScopedService.h"
#include "ResourceTestSupport.h"

// The application object as far as sounds go: its audio manager is the one
// sounds play through.
class CSoundTestApp : public CResourceTestApp
{
public:
    CPlatformAudioManager& Audio() { return *PlatformAudioManager(); }
};

// Headless sound and alerts for the test's life.
class CAudioGuard
{
public:
    CHeadlessAudioService m_Audio;
    CHeadlessAlertService m_Alerts;

private:
    CScopedService<CAudioService> m_InstallAudio{&m_Audio};
    CScopedService<CAlertService> m_InstallAlerts{&m_Alerts};
};

// WAV data field by field, little-endian.
class CWavWriter
{
public:
    CWavWriter& Tag(const char* tag)
    {
        for (int k = 0; k < 4; ++k)
            m_aBytes.push_back(uint8_t(tag[k]));
        return *this;
    }
    CWavWriter& U32(uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            m_aBytes.push_back(uint8_t(v >> (8 * k)));
        return *this;
    }
    CWavWriter& U16(uint32_t v)
    {
        m_aBytes.push_back(uint8_t(v));
        m_aBytes.push_back(uint8_t(v >> 8));
        return *this;
    }
    CWavWriter& Raw(const Bytes& bytes)
    {
        for (uint8_t b : bytes)
            m_aBytes.push_back(b);
        return *this;
    }
    // A format chunk of `size` bytes (16 or more; the rest zero).
    CWavWriter& Format(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t align, uint32_t bits,
                       uint32_t size = 16)
    {
        Tag("fmt ").U32(size).U16(tag).U16(channels).U32(rate).U32(rate * align).U16(align).U16(bits);
        for (uint32_t k = 16; k < size; ++k)
            m_aBytes.push_back(0);
        return *this;
    }
    // Puts "RIFF", the size of what follows and "WAVE" before the body.
    Bytes File() const
    {
        CWavWriter head;
        head.Tag("RIFF").U32(uint32_t(m_aBytes.size() + 4)).Tag("WAVE");
        Bytes all = head.m_aBytes;
        all.insert(all.end(), m_aBytes.begin(), m_aBytes.end());
        return all;
    }

    Bytes m_aBytes;
};
