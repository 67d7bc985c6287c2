#pragma once
// What the gradient tests share: a backbone that answers the user's two
// current colours, and gradients built from short lists of points.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "CColourHi.h"
#include "CGradientManager.h"
#include "MessageIds.h"
#include "gCCmdTarget.h"
#include "gCMemFile.h"

namespace gradienttest
{
using CQKGradient = CGradientManager::CQKGradient;
using CQKGradientPoint = CGradientManager::CQKGradientPoint;
using CQKAlphaPoint = CGradientManager::CQKAlphaPoint;
using SRGBA = CGradientManager::SRGBA;

template <class T> int64_t At(T* object)
{
    // Messages carry pointers as a 64-bit value, so the object must outlive the call that receives
    // it.
    return int64_t(reinterpret_cast<intptr_t>(object));
}

// The backbone's colour record, and what it was sent besides.
class CColoursBackbone : public gCCmdTarget
{
public:
    CColoursBackbone()
    {
        SetMain(1.0f, 0.0f, 0.0f);
        SetSecondary(0.0f, 0.0f, 1.0f);
    }
    void SetMain(float r, float g, float b) { m_State.m_colMain.SetRGB(r, g, b); }
    void SetSecondary(float r, float g, float b) { m_State.m_colSecondary.SetRGB(r, g, b); }

    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // Only a query with somewhere to write is answered; setting the colour state, or asking
        // with a null value, is logged instead.
        if (id == msgColourState && !flag && value)
            *reinterpret_cast<CColourHi*>(intptr_t(value)) = m_State;
        else
            m_aSent.push_back({id, data, value});
        return 0;
    }

    struct SSent
    {
        uint32_t m_nID;
        const void* m_pData;
        int64_t m_nValue;
    };
    std::vector<SSent> m_aSent;
    CColourHi m_State;
};

// Installs the colour backbone for a test.
class CGradientTest : public testing::Test
{
protected:
    CGradientTest() { gCCmdTarget::SetBackboneModule(&m_Backbone); }
    // Runs before m_Backbone is destroyed, so the global pointer is cleared while its object still
    // exists.
    ~CGradientTest() override { gCCmdTarget::SetBackboneModule(nullptr); }
    CColoursBackbone m_Backbone;
};

struct SColourStop
{
    float m_rPosition;
    float r, g, b;
    float m_rMidpoint = 0.5f;
    int32_t m_nSource = 0;
};
struct SAlphaStop
{
    float m_rPosition;
    float m_rOpacity;
    float m_rMidpoint = 0.5f;
};

inline CQKGradient Make(std::initializer_list<SColourStop> colours,
                        std::initializer_list<SAlphaStop> alphas = {}, float smoothness = 1.0f)
{
    CQKGradient gradient;
    gradient.m_rSmoothness = smoothness;
    for (const SColourStop& s : colours)
    {
        CQKGradientPoint p;
        p.m_rPosition = s.m_rPosition;
        p.m_rMidpoint = s.m_rMidpoint;
        p.m_nColourSource = s.m_nSource;
        p.m_Colour = C3RPoint(s.r, s.g, s.b);
        // A refused point fails the test but does not stop it, and the remaining points are still
        // added.
        EXPECT_EQ(gradient.AddColourPoint(p), 0);
    }
    for (const SAlphaStop& s : alphas)
    {
        CQKAlphaPoint p;
        p.m_rPosition = s.m_rPosition;
        p.m_rMidpoint = s.m_rMidpoint;
        p.m_rOpacity = s.m_rOpacity;
        EXPECT_EQ(gradient.AddAlphaPoint(p), 0);
    }
    return gradient;
}

using Bytes = std::vector<uint8_t>;

inline Bytes Contents(gCMemFile& file)
{
    // An empty file gives a null pointer and zero length, hence an empty vector, without touching
    // the block.
    const uint8_t* data = file.GetSize() ? file.GetBlock()->m_pData : nullptr;
    return Bytes(data, data + file.GetSize());
}

inline void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
inline void Put64(Bytes& b, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
inline void PutReal(Bytes& b, float v)
{
    uint32_t u;
    static_assert(sizeof u == sizeof v);
    // Copies the bit pattern: 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
    std::memcpy(&u, &v, 4);
    Put32(b, u);
}
// A record: tag, 64-bit size, payload.
inline Bytes Record(uint32_t tag, const Bytes& payload)
{
    Bytes b;
    Put32(b, tag);
    // The size leaves out the 12 bytes of tag and size: a U32 payload records 4 and makes 16
    // bytes.
    Put64(b, payload.size());
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}
inline Bytes Real(float v)
{
    Bytes b;
    PutReal(b, v);
    return b;
}
inline Bytes U32(uint32_t v)
{
    Bytes b;
    Put32(b, v);
    return b;
}
// Bytes is a std::vector, so code outside this namespace needs a using declaration to find this
// operator.
inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// UTF-16 units of ASCII text, with the line end and NUL of a memory file.
inline Bytes Text(const char* text, bool nul = true)
{
    Bytes b;
    std::string units(text);
    units += "\r\n";
    if (nul)
        units += '\0';
    // "A" becomes 41 00 0D 00 0A 00 00 00; without the NUL, the last two bytes are absent.
    for (char c : units)
    {
        b.push_back(uint8_t(c));
        b.push_back(0);
    }
    return b;
}

inline void Fill(gCMemFile& file, const Bytes& bytes)
{
    ASSERT_EQ(file.SetLength(0), 0);
    if (!bytes.empty())
    {
        ASSERT_EQ(file.WriteBlock(bytes.data(), int64_t(bytes.size())), 0);
    }
    // Readers start at the first byte, not where the write ended.
    ASSERT_EQ(file.Rewind(), 0);
}
} // namespace gradienttest
