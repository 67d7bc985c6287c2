#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "CImNav.h"
#include "CImage.h"
#include "CLight.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

namespace
{
// The class-wide values go back to their defaults around every test.
class Light : public testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        CLight::SetAmbientColour(CPixel(0xFFFFFFFF));
        CLight::SetAmbientStrength(0.2f);
        CLight::SetPreviewColours(CPixel(0xFFB0B0B0), CPixel(0xFF909090), CPixel(0xFF000000));
        CLight::SetPreviewSizes(0.5f, 0.08f, 0.9f, 0.025f);
        CLight::m_nPreviewRenderFlags = -1;
    }
};

gCArray<CLight> Lights(long count)
{
    gCArray<CLight> lights;
    for (long i = 0; i < count; ++i)
        EXPECT_EQ(0, lights.Add(CLight()));
    return lights;
}

TEST_F(Light, NewLightHasTheDefaultFixedPointFields)
{
    const CLight light;
    EXPECT_FLOAT_EQ(light.m_ptDirection.x, -0.6154574f);
    EXPECT_FLOAT_EQ(light.m_ptDirection.y, 0.6154574f);
    EXPECT_FLOAT_EQ(light.m_ptDirection.z, 0.4923660f);
    EXPECT_EQ(light.m_ptHalf, C3Point(-23347, 23347, 56611));
    EXPECT_EQ(light.m_ptDiffuse, C3Point(-40335, 40335, 32268));
    EXPECT_EQ(light.m_nPhongStrength, 52429);
    EXPECT_EQ(light.m_nPhongExponent, 42);
    EXPECT_FLOAT_EQ(light.m_rPhongTightness, 0.39999998f);
    EXPECT_EQ(light.m_nR, 255u);
    EXPECT_EQ(light.m_nG, 255u);
    EXPECT_EQ(light.m_nB, 255u);
    EXPECT_EQ(light.m_pxColour.Value(), 0xFFFFFFFFu);
    EXPECT_EQ(light.m_fMetal, 1);
    EXPECT_EQ(light.m_fSubtract, 0);
    EXPECT_EQ(light.m_fActive, 1);
    EXPECT_EQ(light.m_rPhongWt, 0.5f);
    EXPECT_EQ(CLight::m_nAmbientR, 13056);
    EXPECT_EQ(CLight::m_nAmbientG, 13056);
    EXPECT_EQ(CLight::m_nAmbientB, 13056);
}

TEST_F(Light, SettersKeepTheFixedPointFieldsInStep)
{
    CLight light;
    light.SetColour(CPixel(0x80FF0000));
    EXPECT_EQ(light.m_nR, 128u);
    EXPECT_EQ(light.m_nG, 0u);
    EXPECT_EQ(light.m_nB, 0u);

    light.SetPhongSize(1.0f);
    EXPECT_EQ(light.m_rPhongTightness, 0.0f);
    EXPECT_EQ(light.m_nPhongExponent, 1);

    light.SetDiffuseStrength(0.5f);
    EXPECT_EQ(light.m_ptDiffuse, C3Point(-20167, 20167, 16134));

    // Straight at the viewer: the half vector is the view itself.
    light.SetDirection(C3RPoint(0, 0, 5));
    EXPECT_EQ(light.m_ptHalf, C3Point(0, 0, 65536));
    EXPECT_EQ(light.m_ptDiffuse, C3Point(0, 0, 32768));
    // A zero vector stays zero and divides by nothing.
    light.SetDirection(C3RPoint(0, 0, 0));
    EXPECT_EQ(light.m_ptDirection, C3RPoint(0, 0, 0));
    EXPECT_EQ(light.m_ptHalf, C3Point(0, 0, 65536));

    CLight::SetAmbientStrength(0.5f);
    CLight::SetAmbientColour(CPixel(0x7F102030));
    // channel × 128 × 0.5.
    EXPECT_EQ(CLight::m_nAmbientR, 16 * 64);
    EXPECT_EQ(CLight::m_nAmbientG, 32 * 64);
    EXPECT_EQ(CLight::m_nAmbientB, 48 * 64);

    // Assignment goes through the setters.
    CLight copy;
    light.m_fSubtract = 1;
    light.m_rPhongWt = 0.25f;
    copy = light;
    EXPECT_EQ(copy.m_ptDirection, light.m_ptDirection);
    EXPECT_EQ(copy.m_ptHalf, light.m_ptHalf);
    EXPECT_EQ(copy.m_ptDiffuse, light.m_ptDiffuse);
    EXPECT_EQ(copy.m_nR, 128u);
    EXPECT_EQ(copy.m_nPhongExponent, 1);
    EXPECT_EQ(copy.m_fSubtract, 1);
    EXPECT_EQ(copy.m_rPhongWt, 0.25f);
}

TEST_F(Light, LightPixel)
{
    const C3Point up(0, 0, 16384);
    gCArray<CLight> none;
    for (const C3Point& n : {up, C3Point(16384, 0, 0), C3Point(-3000, 9000, -12000)})
        EXPECT_EQ(CLight::LightPixel(none, n, CPixel(0xFFB0B0B0)).Value(), 0xFF232323u);

    gCArray<CLight> one = Lights(1);
    EXPECT_EQ(CLight::LightPixel(one, up, CPixel(0xFFB0B0B0)).Value(), 0xFF8C8C8Cu);
    EXPECT_EQ(CLight::LightPixel(one, up, CPixel(0x00B0B0B0)).Value(), 0x00B0B0B0u);
    one.GetData()[0].m_fActive = 0;
    EXPECT_EQ(CLight::LightPixel(one, up, CPixel(0xFFB0B0B0)).Value(), 0xFF232323u);

    // Brighter sums spill each channel's excess into the other two: red,
    // then blue, then green; past three full channels the result is white.
    const struct
    {
        uint32_t surface;
        long lights;
        uint32_t expected;
    } cases[] = {
        {0xFFFF0000, 1, 0xFFCB0000}, {0xFFFF0000, 2, 0xFFFF3333}, {0xFFFF0000, 3, 0xFFFF8080},
        {0xFFFF8000, 2, 0xFFFFE533}, {0xFFFF8000, 3, 0xFFFFFFFE}, {0xFF00FF40, 2, 0xFF33FF8C},
        {0xFF00FF40, 3, 0xFF80FFFF}, {0xFF2040FF, 2, 0xFF5F8CFF}, {0xFF2040FF, 3, 0xFFBFFFFF},
        {0x80FFFFFF, 1, 0x80CBCBCB}, {0x80FFFFFF, 3, 0x80FFFFFF}, {0xFFB0B0B0, 10, 0xFFFFFFFF},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << "surface " << c.surface << std::dec << ", "
                                          << c.lights << " lights");
        gCArray<CLight> lights = Lights(c.lights);
        EXPECT_EQ(CLight::LightPixel(lights, up, CPixel(c.surface)).Value(), c.expected)
            << std::hex << c.surface << " under " << c.lights;
    }

    // A light that is not metal adds its own colour to the highlight; a
    // coloured light at half alpha shades by its scaled channels.
    gCArray<CLight> plain = Lights(1);
    plain.GetData()[0].m_fMetal = 0;
    EXPECT_EQ(CLight::LightPixel(plain, up, CPixel(0xFF204080)).Value(), 0xFF314773u);
    gCArray<CLight> coloured = Lights(1);
    coloured.GetData()[0].SetColour(CPixel(0x80FF8000));
    EXPECT_EQ(CLight::LightPixel(coloured, up, CPixel(0xFFB0B0B0)).Value(), 0xFF422D23u);
}

TEST_F(Light, StreamRoundTrip)
{
    CLight light;
    light.SetDirection(C3RPoint(1, 2, -2));
    light.SetColour(CPixel(0xC0804020));
    light.SetDiffuseStrength(0.75f);
    light.SetPhongStrength(0.25f);
    light.SetPhongSize(0.5f);
    light.m_rPhongWt = 0.125f;
    light.m_fMetal = 0;
    light.m_fActive = 0;
    CLight::SetAmbientColour(CPixel(0xFF102030));
    CLight::SetAmbientStrength(0.4f);

    gCMemFile file;
    ASSERT_EQ(light.Write(&file), 0);
    // Tag, size of the rest, ten records: 'drct' with 12 bytes, nine of 4.
    EXPECT_EQ(file.GetFilePos(), 4 + 8 + 24 + 9 * 16);
    ASSERT_EQ(file.SetFilePos(0), 0);
    uint32_t tag = 0;
    int64_t size = 0;
    ASSERT_EQ(file.ReadUint32(tag), 0);
    ASSERT_EQ(file.ReadInt64(size), 0);
    EXPECT_EQ(tag, 0x6C676874u);
    EXPECT_EQ(size, 24 + 9 * 16);
    int32_t first = 0;
    ASSERT_EQ(file.ReadInt32(first), 0);
    EXPECT_EQ(uint32_t(first), 0x64726374u);

    Reset();
    CLight read;
    ASSERT_EQ(file.SetFilePos(0), 0);
    ASSERT_EQ(read.Read(&file), 0);
    // The stored direction is normalised once more on the way in.
    CLight same;
    same.SetDirection(light.m_ptDirection);
    same.SetDiffuseStrength(0.75f);
    EXPECT_EQ(read.m_ptDirection, same.m_ptDirection);
    EXPECT_EQ(read.m_ptHalf, same.m_ptHalf);
    EXPECT_EQ(read.m_ptDiffuse, same.m_ptDiffuse);
    EXPECT_NEAR(read.m_ptDirection.z, -2.0f / 3.0f, 1e-6f);
    EXPECT_EQ(read.m_pxColour.Value(), 0xC0804020u);
    EXPECT_EQ(read.m_nR, light.m_nR);
    EXPECT_EQ(read.m_rDiffuseStrength, 0.75f);
    EXPECT_EQ(read.m_nPhongStrength, light.m_nPhongStrength);
    EXPECT_EQ(read.m_rPhongTightness, light.m_rPhongTightness);
    EXPECT_EQ(read.m_nPhongExponent, light.m_nPhongExponent);
    EXPECT_EQ(read.m_rPhongWt, 0.125f);
    EXPECT_EQ(read.m_fMetal, 0);
    EXPECT_EQ(read.m_fActive, 0);
    // The ambient values are class-wide: reading sets them for all.
    EXPECT_EQ(CLight::m_pxAmbientColour.Value(), 0xFF102030u);
    EXPECT_EQ(CLight::m_rAmbientStrength, 0.4f);
    EXPECT_EQ(CLight::m_nAmbientR, int32_t(std::lround(16 * 256 * 0.4f)));
    EXPECT_EQ(file.GetFilePos(), file.Length());
}

TEST_F(Light, ReadRefusesOtherBlocksAndStepsOverUnknownRecords)
{
    // Another tag: 6, nothing changed.
    gCMemFile wrong;
    ASSERT_EQ(wrong.WriteUint32(0x67726164), 0);
    ASSERT_EQ(wrong.WriteInt64(0), 0);
    ASSERT_EQ(wrong.SetFilePos(0), 0);
    CLight light;
    light.SetColour(CPixel(0xFF112233));
    EXPECT_EQ(light.Read(&wrong), 6);
    EXPECT_EQ(light.m_pxColour.Value(), 0xFF112233u);

    // An unknown record between known ones is stepped over by its size; a
    // known record too short for its value is stepped over too.
    gCMemFile file;
    ASSERT_EQ(file.WriteUint32(CLight::kTagLight), 0);
    ASSERT_EQ(file.WriteInt64(0), 0);
    const int64_t start = file.GetFilePos();
    ASSERT_EQ(gCPersistencyUtils::WritePersistencyData(&file, int32_t(CLight::kTagColour),
                                                       uint32_t(0xFF00FF00)),
              0);
    const uint32_t junk[3] = {1, 2, 3};
    ASSERT_EQ(gCPersistencyUtils::WritePersistencyBlock(&file, 0x78797A21, junk, 12), 0);
    ASSERT_EQ(
        gCPersistencyUtils::WritePersistencyBlock(&file, int32_t(CLight::kTagDirection), junk, 4),
        0);
    ASSERT_EQ(
        gCPersistencyUtils::WritePersistencyData(&file, int32_t(CLight::kTagActive), int32_t(0)),
        0);
    const int64_t end = file.GetFilePos();
    ASSERT_EQ(file.SetFilePos(4), 0);
    ASSERT_EQ(file.WriteInt64(end - start), 0);
    // Something after the block stays unread.
    ASSERT_EQ(file.SetFilePos(end), 0);
    ASSERT_EQ(file.WriteUint32(0xDEADBEEF), 0);
    ASSERT_EQ(file.SetFilePos(0), 0);
    CLight read;
    const C3RPoint direction = read.m_ptDirection;
    ASSERT_EQ(read.Read(&file), 0);
    EXPECT_EQ(read.m_pxColour.Value(), 0xFF00FF00u);
    EXPECT_EQ(read.m_fActive, 0);
    EXPECT_EQ(read.m_ptDirection, direction);
    EXPECT_EQ(file.GetFilePos(), end);

    // A block whose size runs past the data is refused.
    ASSERT_EQ(file.SetFilePos(4), 0);
    ASSERT_EQ(file.WriteInt64(1 << 20), 0);
    ASSERT_EQ(file.SetFilePos(0), 0);
    EXPECT_EQ(read.Read(&file), 16);
    EXPECT_EQ(read.Read(nullptr), 6);
    EXPECT_EQ(read.Write(nullptr), 6);
}

TEST_F(Light, HitTestAndMoving)
{
    const gCRect rect(10, 20, 110, 120);
    gCArray<CLight> none;
    // r0 = 50: sphere 25, ring 45.
    EXPECT_EQ(CLight::GetHitObject(gCPoint(60, 70), none, rect), CLight::kHitSphere);
    EXPECT_EQ(CLight::GetHitObject(gCPoint(60 + 35, 70), none, rect), CLight::kHitRing);
    EXPECT_EQ(CLight::GetHitObject(gCPoint(109, 119), none, rect), CLight::kHitOutside);

    // The default light sits at (50 - 0.615 × 45, 50 - 0.615 × 45) = (22.3, 22.3).
    gCArray<CLight> lights = Lights(2);
    EXPECT_EQ(CLight::GetHitObject(gCPoint(10 + 22, 20 + 22), lights, rect), 1);
    lights.GetData()[1].SetDirection(C3RPoint(0, 0, -1));
    // Behind the sphere's centre: the sphere comes first.
    EXPECT_EQ(CLight::GetHitObject(gCPoint(60, 70), lights, rect), CLight::kHitSphere);
    EXPECT_EQ(CLight::GetHitObject(gCPoint(10 + 22, 20 + 22), lights, rect), 0);

    // Inside the ring the point gives x and y over the ring's radius.
    CLight::MoveLight(0, gCPoint(60 + 27, 70), lights, rect);
    EXPECT_NEAR(lights[0].m_ptDirection.x, 0.6f, 1e-5f);
    EXPECT_NEAR(lights[0].m_ptDirection.y, 0.0f, 1e-6f);
    EXPECT_NEAR(lights[0].m_ptDirection.z, 0.8f, 1e-5f);
    // Outside the ring it is pulled onto the ring on its own side, z being
    // ±sqrt(0.001) before normalising.
    const float z = std::sqrt(0.001f) / std::sqrt(45.0f * 45.0f + 0.001f);
    CLight::MoveLight(0, gCPoint(60, 70 - 200), lights, rect);
    EXPECT_NEAR(lights[0].m_ptDirection.y, 1.0f, 1e-5f);
    EXPECT_NEAR(lights[0].m_ptDirection.z, z, 1e-6f);
    CLight::MoveLight(1, gCPoint(60 + 300, 70), lights, rect);
    EXPECT_NEAR(lights[1].m_ptDirection.x, 1.0f, 1e-5f);
    EXPECT_NEAR(lights[1].m_ptDirection.z, -z, 1e-6f);
    // An index outside the list changes nothing.
    CLight::MoveLight(2, gCPoint(0, 0), lights, rect);
    CLight::MoveLight(-1, gCPoint(0, 0), lights, rect);
    EXPECT_NEAR(lights[1].m_ptDirection.x, 1.0f, 1e-5f);
}

TEST_F(Light, RotateLights)
{
    gCArray<CLight> lights = Lights(1);
    lights.GetData()[0].SetDirection(C3RPoint(0, 0, 1));
    CLight::RotateLights(gCPoint(0, 0), lights);
    EXPECT_EQ(lights[0].m_ptDirection, C3RPoint(0, 0, 1));
    // 30 pixels down turn one radian about the x axis.
    CLight::RotateLights(gCPoint(0, 30), lights);
    EXPECT_NEAR(lights[0].m_ptDirection.y, -std::sin(1.0f), 1e-6f);
    EXPECT_NEAR(lights[0].m_ptDirection.z, std::cos(1.0f), 1e-6f);
    // Then sideways about the y axis.
    lights.GetData()[0].SetDirection(C3RPoint(0, 0, 1));
    CLight::RotateLights(gCPoint(15, 0), lights);
    EXPECT_NEAR(lights[0].m_ptDirection.x, std::sin(0.5f), 1e-6f);
    EXPECT_NEAR(lights[0].m_ptDirection.z, std::cos(0.5f), 1e-6f);
}

TEST_F(Light, Preview)
{
    CImage empty;
    gCArray<CLight> lights = Lights(1);
    EXPECT_EQ(CLight::RenderPreview(&empty, lights, 0, -1), 5);
    EXPECT_EQ(CLight::RenderPreview(nullptr, lights, 0, -1), 5);

    CImage image(64, 64);
    CImNav(&image).Fill(CPixel(0xFF000000));
    ASSERT_EQ(CLight::RenderPreview(&image, lights, -1, -1), 0);
    CImNav nav(&image);
    // The sphere's centre faces the viewer; the corners are background.
    EXPECT_EQ(nav.Row(32)[32].Value(), 0xFF8C8C8Cu);
    EXPECT_EQ(nav.Row(0)[0].Value(), 0xFF909090u);
    EXPECT_EQ(nav.Row(63)[63].Value(), 0xFF909090u);
    // The ring (28.8 ± 1) darkens the background toward black.
    EXPECT_EQ(nav.Row(32)[4].Value(), 0xFF737373u);
    EXPECT_EQ(nav.Row(32 + 29)[32].Value(), 0xFF1D1D1Du);
    // The light's globe (at 14.3, 14.3) in its colour, its wire black.
    EXPECT_EQ(nav.Row(14)[14].Value(), 0xFFFFFFFFu);
    EXPECT_LT(nav.Row(19)[19].R(), 0x48u);

    // Selected, the globe glows: the background around it brightens.
    CImage glowing(64, 64);
    CImNav(&glowing).Fill(CPixel(0xFF000000));
    ASSERT_EQ(CLight::RenderPreview(&glowing, lights, 0, -1), 0);
    CImNav glow(&glowing);
    EXPECT_EQ(glow.Row(14)[14].Value(), 0xFFFFFFFFu);
    EXPECT_GT(glow.Row(10)[14].R(), nav.Row(10)[14].R());

    // Only the background layer: colours replaced, alpha kept.
    CLight::m_nPreviewRenderFlags = 1;
    CImage back(8, 8);
    CImNav(&back).Fill(CPixel(0x40123456));
    ASSERT_EQ(CLight::RenderPreview(&back, lights, 0, 0), 0);
    CImNav b(&back);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(b.Row(y)[x].Value(), 0x40909090u);

    // Sizes and colours round-trip through their accessors.
    CLight::SetPreviewSizes(0.4f, 0.1f, 0.7f, 0.05f);
    float s, g, r, t;
    CLight::PreviewSizes(s, g, r, t);
    EXPECT_EQ(std::vector<float>({s, g, r, t}), std::vector<float>({0.4f, 0.1f, 0.7f, 0.05f}));
    CLight::SetPreviewColours(CPixel(1), CPixel(2), CPixel(3));
    CPixel a1, a2, a3;
    CLight::PreviewColours(a1, a2, a3);
    EXPECT_EQ(std::vector<uint32_t>({a1, a2, a3}), std::vector<uint32_t>({1, 2, 3}));

    // A ring far outside the picture and a tiny picture draw nothing beyond
    // it (the sanitizer build checks).
    CLight::m_nPreviewRenderFlags = -1;
    CLight::SetPreviewSizes(0.5f, 3.0f, 4.0f, 0.5f);
    CImage small(9, 7);
    EXPECT_EQ(CLight::RenderPreview(&small, lights, 0, 0), 0);
    CImage tiny(1, 1);
    EXPECT_EQ(CLight::RenderPreview(&tiny, lights, 0, 0), 0);
}
} // namespace
