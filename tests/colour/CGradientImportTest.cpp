// The image editor's gradient files, versions 3 and 5, from files made by a
// script beside them: every colour model and colour type, locations,
// midpoints and opacities held to their ranges, noise gradients dropped,
// unknown keys passed over by their type, limits, and damaged files that
// end with a code instead of a crash.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "CColourSpace.h"
#include "GradientTestSupport.h"
#include "gCFRef.h"

namespace gradienttest
{
namespace
{
Bytes Fixture(const char* name)
{
    std::ifstream in(std::string(PIGMORA_TEST_DATA "/colour/") + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

long Read(const Bytes& bytes, gCArray<CQKGradient>& list)
{
    gCMemFile file;
    Fill(file, bytes);
    return CGradientManager::ReadGradient(file, list);
}

struct SStop
{
    float position, midpoint;
    int32_t source;
    float r, g, b;
};

void ExpectStops(const CQKGradient& g, const std::vector<SStop>& stops)
{
    ASSERT_EQ(g.m_aColourPoints.GetSize(), long(stops.size()));
    for (size_t i = 0; i < stops.size(); ++i)
    {
        SCOPED_TRACE(i);
        const CQKGradientPoint& p = g.m_aColourPoints[long(i)];
        EXPECT_FLOAT_EQ(p.m_rPosition, stops[i].position);
        EXPECT_FLOAT_EQ(p.m_rMidpoint, stops[i].midpoint);
        EXPECT_EQ(p.m_nColourSource, stops[i].source);
        EXPECT_NEAR(p.m_Colour.x, stops[i].r, 2e-3f);
        EXPECT_NEAR(p.m_Colour.y, stops[i].g, 2e-3f);
        EXPECT_NEAR(p.m_Colour.z, stops[i].b, 2e-3f);
    }
}

std::vector<float> Opacities(const CQKGradient& g)
{
    std::vector<float> v;
    for (long i = 0; i < g.m_aAlphaPoints.GetSize(); ++i)
        v.push_back(g.m_aAlphaPoints[i].m_rOpacity);
    return v;
}

// Big-endian pieces of a version 5 file.
void Be32(Bytes& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back(uint8_t(v >> (8 * i)));
}
Bytes Key(const char* id)
{
    Bytes b;
    Be32(b, 0);
    b.insert(b.end(), id, id + 4);
    return b;
}
Bytes Four(const char* id)
{
    return Bytes(id, id + 4);
}
// A version 5 head: class name of `nameLength` characters, class id, and
// one top-level key.
Bytes Head5(uint32_t nameLength = 0, uint32_t keys = 1)
{
    Bytes b = Four("8BGR");
    b.push_back(0);
    b.push_back(5);
    Be32(b, 16);
    Be32(b, nameLength);
    for (uint32_t i = 0; i < nameLength; ++i)
        b.push_back(0), b.push_back('a');
    b = b + Key("null");
    Be32(b, keys);
    return b;
}
} // namespace

TEST_F(CGradientTest, Version3FilesGiveEveryModelAndColourType)
{
    const uint32_t seed = CGradientManager::m_nUniqueIDSeed;
    gCArray<CQKGradient> list;
    ASSERT_EQ(Read(Fixture("editor-v3.grd"), list), 0);
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_TRUE(list[0].m_csName == gCString(u"Sol\u00e9"));
    // Location 4096 is the end, above it is held there, below 0 is the
    // start; midpoint 50 is the centre, 150 is held to 1; CMYK with no ink
    // is white; foreground and background follow the current colours.
    ExpectStops(list[0], {{0.0f, 1.0f, 2, 0, 0, 0},
                          {0.0f, 0.5f, 0, 1, 0, 0},
                          {1.0f, 0.5f, 0, 1, 1, 1},
                          {1.0f, 0.25f, 1, 0, 0, 0}});
    EXPECT_EQ(Opacities(list[0]), (std::vector<float>{1.0f, 0.0f}));
    // Hue, saturation, brightness; Lab; grey 10000 black and 0 white; RGB.
    ExpectStops(list[1], {{0.0f, 0.5f, 0, 1, 0, 0},
                          {0.25f, 0.5f, 0, 1, 1, 1},
                          {0.5f, 0.5f, 0, 0, 0, 0},
                          {0.75f, 0.5f, 0, 1, 1, 1},
                          {1.0f, 0.5f, 0, 0, 0.5f, 1}});
    EXPECT_EQ(list[1].m_aAlphaPoints.GetSize(), 0);
    EXPECT_EQ(CGradientManager::m_nUniqueIDSeed, seed + 11);

    // A count of 0 leaves the list as it was.
    ASSERT_EQ(Read(Fixture("editor-v3-empty.grd"), list), 0);
    EXPECT_EQ(list.GetSize(), 2);
}

TEST_F(CGradientTest, Version5FilesGiveEveryClassDropNoiseAndPassOverUnknownKeys)
{
    gCArray<CQKGradient> list;
    ASSERT_EQ(Read(Fixture("editor-v5.grd"), list), 0);
    ASSERT_EQ(list.GetSize(), 2); // the noise gradient is dropped
    const CQKGradient& custom = list[0];
    EXPECT_TRUE(custom.m_csName == gCString(u"Custom"));
    EXPECT_FLOAT_EQ(custom.m_rSmoothness, 0.5f);
    // "H" 180 degrees is hue 0.5: cyan; a stop without a type follows the
    // main colour; grey 100 is black; Lab 50/40/-30 scaled as the
    // conversion takes it; CMYK; a book colour's name and book passed over.
    float r = 0, g = 0, b = 0;
    CColourSpace::LABtoRGB(0.5f, 40.0f / 500.0f, -30.0f / 200.0f, r, g, b);
    ASSERT_GT(r, g); // a pinkish violet, not a grey
    ExpectStops(custom, {{0.0f, 0.5f, 1, 0, 1, 1},
                         {0.125f, 0.5f, 1, 1, 0, 0},
                         {0.25f, 0.25f, 0, r, g, b},
                         {0.5f, 0.5f, 2, 0, 0, 0},
                         {0.75f, 1.0f, 0, 1, 0, 0},
                         {1.0f, 0.5f, 0, 1, 0, 0},
                         {1.0f, 1.0f, 0, 0, 1, 0}});
    EXPECT_EQ(Opacities(custom), (std::vector<float>{1.0f, 0.25f, 0.5f}));
    // Unknown keys in the gradient, in a stop and in a transparency stop.
    const CQKGradient& after = list[1];
    EXPECT_TRUE(after.m_csName == gCString(u"After"));
    ExpectStops(after, {{0.5f, 0.5f, 0, 1, 0, 0}});
    EXPECT_EQ(Opacities(after), (std::vector<float>{1.0f}));
}

TEST_F(CGradientTest, EditorFilesKeepToTheirLimits)
{
    Bytes deep = Four("Objc");
    for (int i = 0; i < 200; ++i)
    {
        Bytes inner;
        Be32(inner, 0);
        inner = inner + Key("Xtra");
        Be32(inner, 1);
        inner = inner + Key("Deep") + Four("Objc");
        deep = deep + inner;
    }
    Bytes countOver = Head5();
    countOver = countOver + Key("GrdL") + Four("VlLs");
    Be32(countOver, 32001);
    Bytes topOver = Head5(0, 32001);
    struct
    {
        const char* what;
        Bytes file;
        long result;
    } const cases[] = {
        {"another signature", Four("8BPS") + Bytes{0, 5}, 17},
        {"another version", Four("8BGR") + Bytes{0, 4}, 17},
        {"a class name of 256 characters", Head5(256), 16},
        {"a class name of 255 characters", Head5(255, 0), 0},
        {"more than 32000 top-level keys", topOver, 0},
        {"more than 32000 gradients", countOver, 0},
        {"another top-level key", Head5() + Key("GrdX") + Four("VlLs"), 17},
        {"a top-level key of another type", Head5() + Key("GrdL") + Four("Objc"), 17},
        {"objects nested without end",
         Head5() + Key("GrdL") + Four("VlLs") + Bytes{0, 0, 0, 1} + Four("Objc") + Bytes(4, 0) +
             Key("Grdn") + Bytes{0, 0, 0, 1} + Key("Grad") + Four("Objc") + Bytes(4, 0) +
             Key("Grdn") + Bytes{0, 0, 0, 1} + Key("Unkn") + deep,
         17},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        gCArray<CQKGradient> list;
        EXPECT_EQ(Read(c.file, list), c.result);
    }
}

// Every cut of a file, and every byte of one changed, ends with a code and
// leaves only values within their ranges.
TEST_F(CGradientTest, DamagedEditorFilesNeverDerail)
{
    for (const char* name : {"editor-v3.grd", "editor-v5.grd"})
    {
        const Bytes whole = Fixture(name);
        ASSERT_FALSE(whole.empty());
        std::vector<Bytes> damaged;
        for (size_t n = 0; n < whole.size(); ++n)
            damaged.emplace_back(whole.begin(), whole.begin() + long(n));
        for (size_t at = 0; at < whole.size(); ++at)
            for (uint8_t flip : {uint8_t(0xFF), uint8_t(0x80), uint8_t(0x01)})
            {
                Bytes b = whole;
                b[at] ^= flip;
                damaged.push_back(b);
            }
        for (const Bytes& b : damaged)
        {
            gCArray<CQKGradient> list;
            const long r = Read(b, list);
            ASSERT_TRUE(r == 0 || r == 5 || r == 16 || r == 17) << name << ": " << r;
            for (long i = 0; i < list.GetSize(); ++i)
            {
                const SRGBA c = list[i].PointAt(0.3f, 0);
                for (float v : {c.m_rRed, c.m_rGreen, c.m_rBlue, c.m_rAlpha, list[i].m_rSmoothness})
                    ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << name;
            }
        }
    }
}
} // namespace gradienttest
