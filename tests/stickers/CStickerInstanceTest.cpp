/*
 * Checks how a sticker instance holds, changes, stores and reloads its settings, and how it
 * answers hit tests, mostly without drawing anything. The storage tests assemble tagged items in
 * memory, pass them through LoadData and inspect m_Variation or the bytes that SaveData writes.
 * Loading finds the sheet by its 16 byte id through the manager, which the fixture attaches to the
 * backbone, so a sheet must be in the pool or the registry before an instance naming it is loaded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "CFakeBackbone.h"
#include "CFakeRenderer.h"
#include "CImNav.h"
#include "CPoolForTest.h"
#include "CQK3ProjectIOFace.h"
#include "CRecordingModule.h"
#include "CSticker.h"
#include "CStickerInstance.h"
#include "CStickerManager.h"
#include "CStickerSheet.h"
#include "StickerTestSupport.h"
#include "gCMaths.h"

using namespace stickertest;

namespace
{
// A sheet of `count` one-colour stickers of w x h, the largest side w.
std::unique_ptr<CStickerSheet> FlatSheet(long count, int32_t w, int32_t h, uint32_t colour,
                                         uint8_t idByte)
{
    auto sheet = std::make_unique<CStickerSheet>();
    std::memset(sheet->m_aID, 0x33, 16);
    // Ids differ in their first byte alone, so two sheets in one test need different values here
    // or they count as the same sheet.
    sheet->m_aID[0] = idByte;
    for (long k = 0; k < count; ++k)
        EXPECT_EQ(sheet->SetImage(k, 0, Colour(w, h, colour)), 0);
    sheet->m_nLargestWidth = w;
    sheet->m_nLargestHeight = h;
    sheet->m_ptSize = gCPoint(w * int32_t(count), h);
    sheet->m_fLoaded = 1;
    return sheet;
}

// Item bytes of one stored instance.
std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> out;
    for (float f : values)
        PutFloat(out, f);
    return out;
}

class StickerInstanceTest : public CStickerTestBase
{
protected:
    void SetUp() override
    {
        CStickerTestBase::SetUp();
        InitSinCosLut();
        m_Backbone.m_pStickerManager = &m_Manager;
        m_Backbone.m_pRenderer = &m_Renderer;
    }

    // Reads one instance block through LoadData.
    long Load(CStickerInstance& instance, const std::vector<uint8_t>& items)
    {
        gCMemFile file;
        Fill(file, items);
        const long r = instance.LoadData(file, int64_t(items.size()));
        // Checked whatever the result was: even a failed load must leave the stream at the end of
        // its block, so that a caller can carry on with what follows.
        EXPECT_EQ(file.GetFilePos(), int64_t(items.size()));
        return r;
    }
    // The pool owns the sheets in it.
    CStickerSheet* Pooled(std::unique_ptr<CStickerSheet> sheet)
    {
        // The raw pointer is added first and released afterwards, so the sheet has an owner
        // throughout. The returned pointer is only borrowed from the pool.
        EXPECT_EQ(m_Manager.AddStickerSheetToDocumentPool(sheet.get()), 0);
        return sheet.release();
    }
    std::vector<uint8_t> IdItem(const CStickerSheet& sheet)
    {
        std::vector<uint8_t> out;
        Item(out, CStickerInstance::kTagSheetID,
             std::vector<uint8_t>(sheet.m_aID, sheet.m_aID + 16));
        return out;
    }

    CRecordingModule m_UI;
    CScopedUIModule m_InstallUI{&m_UI};
    CFakeBackbone m_Backbone;
    CScopedBackboneModule m_InstallBackbone{&m_Backbone};
    CStickerManager m_Manager;
    CFakeRenderer m_Renderer;
};

TEST_F(StickerInstanceTest, TheRecordStartsAtItsDefaults)
{
    const CStickerInstance instance;
    const CStickerInstanceVariationParam& v = instance.m_Variation;
    EXPECT_EQ(v.m_pSheet, nullptr);
    EXPECT_EQ(v.m_rScale, 1.0f);
    EXPECT_EQ(v.m_rOpacity, 1.0f);
    EXPECT_EQ(v.m_rSize, 100.0f);
    EXPECT_EQ(v.m_pxShadowColour.Value(), 0xA0000000u);
    EXPECT_EQ(v.m_rShadowBlur, 3.0f);
    EXPECT_EQ(v.m_ptShadowOffset, gCPoint(2, 2));
    EXPECT_EQ(instance.m_imBuilt, nullptr);
    EXPECT_TRUE(instance.m_rcBounds.IsEmpty());
}

TEST_F(StickerInstanceTest, AnglesKeepTheirFractionOfATurnAndScalesStayInRange)
{
    const struct
    {
        // A turn is 1.0 and only the fraction counts, always from 0 up to but not including 1:
        // -0.25 becomes 0.75 and 3.0 becomes 0. These values are exact in binary, so plain
        // equality works.
        float given, angle;
    } angles[] = {{1.25f, 0.25f}, {-0.25f, 0.75f}, {3.0f, 0.0f}, {0.5f, 0.5f}};
    for (const auto& c : angles)
    {
        CStickerInstance instance;
        EXPECT_EQ(instance.SetAngle(c.given, 0), 0);
        EXPECT_EQ(instance.m_Variation.m_rAngle, c.angle) << c.given;
    }
    const struct
    {
        float given, scale;
    } scales[] = {{0.0f, 0.001f}, {5000.0f, 1000.0f}, {2.5f, 2.5f}};
    for (const auto& c : scales)
    {
        // There is no sheet here, so the setters must store the value and return 0 although
        // nothing can be built.
        CStickerInstance instance;
        EXPECT_EQ(instance.SetScale(c.given, 0), 0);
        EXPECT_EQ(instance.m_Variation.m_rScale, c.scale) << c.given;
    }
}

TEST_F(StickerInstanceTest, AHitNeedsAnAlphaAbove16InsideTheBoundsPlainOrCompressed)
{
    for (long compress : {0L, 1L})
    {
        CStickerInstance instance;
        // Wide enough to compress: a run of alpha 16 and a run of alpha 17.
        instance.m_imBuilt.reset(Colour(40, 12, 0x10FFFFFFu));
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 20; x < 40; ++x)
                SetPixel(instance.m_imBuilt.get(), x, y, 0x11000000u);
        if (compress)
        {
            ASSERT_EQ(instance.m_imBuilt->Compress(), 0);
            ASSERT_TRUE(instance.m_imBuilt->IsCompressed());
        }
        instance.m_rcBounds = gCRect(100, 50, 140, 62);
        const struct
        {
            gCPoint at;
            // Points are in document coordinates: (125, 55) is image pixel (25, 5), in the alpha
            // 17 half. Left and top belong to the bounds but right and bottom do not, so (139, 61)
            // hits while x 140 or y 62 misses.
            long hit;
        } cases[] = {{{105, 55}, 0}, {{125, 55}, 1}, {{139, 61}, 1}, {{140, 55}, 0},
                     {{125, 62}, 0}, {{99, 55}, 0},  {{125, 49}, 0}};
        for (const auto& c : cases)
            EXPECT_EQ(instance.Hit(c.at), c.hit)
                << c.at.x << "," << c.at.y << " compressed " << compress;
    }
}

TEST_F(StickerInstanceTest, AnInstanceWithoutASheetSavesNothing)
{
    CStickerInstance instance;
    gCMemFile file;
    // Having no sheet at all is not an error, but it writes no bytes. An instance whose stored
    // sheet could not be found is different: it writes its old items back.
    EXPECT_EQ(instance.SaveData(file), 0);
    EXPECT_EQ(file.GetSize(), 0);
}

TEST_F(StickerInstanceTest, StoredValuesAreClampedAndOldGridPlacesFindTheirSticker)
{
    auto made = FlatSheet(10, 4, 4, 0xFF00FF00u, 1);
    made->m_ptGrid = gCPoint(5, 2);
    CStickerSheet* sheet = Pooled(std::move(made));
    const auto id = IdItem(*sheet);
    const auto with = [&](std::vector<std::vector<uint8_t>> items)
    {
        std::vector<uint8_t> out = id;
        for (const auto& i : items)
            out.insert(out.end(), i.begin(), i.end());
        return out;
    };
    const auto item = [](uint32_t tag, std::vector<uint8_t> payload)
    {
        std::vector<uint8_t> out;
        Item(out, tag, payload);
        return out;
    };
    const auto row = item(CStickerInstance::kTagOldRow, Int32s({2}));
    const auto column = item(CStickerInstance::kTagOldColumn, Int32s({3}));
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t sticker;
    } cases[] = {
        {"old row and column", with({row, column}), 13},
        {"an index item wins",
         with({row, column, item(CStickerInstance::kTagSticker, Int32s({4}))}), 4},
        {"index past the sheet", with({item(CStickerInstance::kTagSticker, Int32s({80}))}), 9},
        {"negative index", with({item(CStickerInstance::kTagSticker, Int32s({-5}))}), 0},
        {"no index at all", with({}), 0},
    };
    for (const auto& c : cases)
    {
        CStickerInstance instance;
        EXPECT_EQ(Load(instance, c.bytes), 0) << c.what;
        EXPECT_EQ(instance.m_Variation.m_pSheet, sheet) << c.what;
        EXPECT_EQ(instance.m_Variation.m_nSticker, c.sticker) << c.what;
    }

    // The load scale is a static shared by the whole program, so it is put back after the loop.
    // The checks in between are EXPECT, which carry on after a failure; an ASSERT would return
    // early and leave 0.5 behind for later tests.
    const float savedScale = CQK3ProjectIOFace::m_rScriptLoadScale;
    for (float loadScale : {1.0f, 0.5f})
    {
        CQK3ProjectIOFace::m_rScriptLoadScale = loadScale;
        CStickerInstance instance;
        EXPECT_EQ(Load(instance, with({item(CStickerInstance::kTagSize, Floats({5000.0f})),
                                       item(CStickerInstance::kTagShadowOffset, Int32s({30, -30})),
                                       item(CStickerInstance::kTagOpacity, Floats({-1.0f})),
                                       item(CStickerInstance::kTagScale, Floats({1e9f})),
                                       item(CStickerInstance::kTagAngle, Floats({-1.25f})),
                                       item(CStickerInstance::kTagShadowBlur, Floats({NAN}))})),
                  0);
        // The size is clamped to 2000 first and scaled afterwards, giving 1000 at a load scale of
        // 0.5. Scaling first would give 2500 and then 2000. The shadow offset limit of 20 is not
        // scaled.
        EXPECT_EQ(instance.m_Variation.m_rSize, 2000.0f * loadScale);
        EXPECT_EQ(instance.m_Variation.m_ptShadowOffset, gCPoint(20, -20));
        EXPECT_EQ(instance.m_Variation.m_rOpacity, 0.0f);
        EXPECT_EQ(instance.m_Variation.m_rScale, 1000.0f);
        EXPECT_EQ(instance.m_Variation.m_rAngle, 0.75f);
        // Comparisons with NaN are false, so a plain clamp would let it through. It has to end up
        // at the lowest blur, 0.5.
        EXPECT_EQ(instance.m_Variation.m_rShadowBlur, 0.5f);
    }
    CQK3ProjectIOFace::m_rScriptLoadScale = savedScale;
}

TEST_F(StickerInstanceTest, AnInstanceSavedAndReadBackIsTheSame)
{
    CStickerSheet* sheet = Pooled(FlatSheet(3, 4, 4, 0xFF00FF00u, 2));
    CStickerInstance first;
    CStickerInstanceVariationParam& v = first.m_Variation;
    v.m_pSheet = sheet;
    v.m_nSticker = 2;
    v.m_ptOrigin = gCRPoint(12.5f, -3.25f);
    v.m_rScale = 1.5f;
    v.m_rAngle = 0.375f;
    v.m_rSize = 64.0f;
    v.m_rHueShift = -0.5f;
    v.m_rLightnessShift = 0.25f;
    v.m_rSaturationShift = 0.125f;
    v.m_rOpacity = 0.75f;
    v.m_fMirrorHoriz = 1;
    v.m_pxShadowColour = 0x40102030u;
    v.m_rShadowBlur = 7.0f;
    v.m_ptShadowOffset = gCPoint(-3, 4);
    gCMemFile file;
    ASSERT_EQ(first.SaveData(file), 0);
    const std::vector<uint8_t> bytes = Bytes(file);
    CStickerInstance second;
    ASSERT_EQ(Load(second, bytes), 0);
    // Comparing raw bytes covers the whole record, the sheet pointer included, which matches
    // because both instances resolve to the same pooled sheet. A new field that is given a value
    // above but is not saved will fail here.
    EXPECT_EQ(std::memcmp(&first.m_Variation, &second.m_Variation,
                          sizeof(CStickerInstanceVariationParam)),
              0);
    // The fifteen items, the sheet id first.
    EXPECT_EQ(bytes.size(), size_t(15 * 12 + 16 + 12 * 4 + 2 * 8));
}

TEST_F(StickerInstanceTest, ASheetOnlyInTheRegistryJoinsThePoolAndAnUnknownOneIsKeptAsStored)
{
    const std::string folder = ShippedFolder("Bugs");
    auto installed = FlatSheet(2, 4, 4, 0xFF0000FFu, 5);
    {
        gCMemFile file;
        ASSERT_EQ(installed->SaveData(file, 1), 0);
        WriteFile(folder + "/bugs.stk", Bytes(file));
    }
    // Scanning fills the registry only. The pool stays empty until an instance asks for the sheet,
    // which is what the counts before and after the load show.
    ASSERT_EQ(m_Manager.ScanForStickerSheets(), 0);
    ASSERT_EQ(m_Manager.StickerSheetCount(), 1);
    ASSERT_EQ(m_Manager.PoolCount(), 0);
    CStickerInstance found;
    ASSERT_EQ(Load(found, IdItem(*installed)), 0);
    // The instance must point at the registry's own sheet object, not at a second copy of it.
    EXPECT_EQ(found.m_Variation.m_pSheet, m_Manager.StickerSheet(0));
    EXPECT_EQ(m_Manager.PoolCount(), 1);

    // An id nobody knows: nothing to build, and the same bytes go back out.
    auto stranger = FlatSheet(1, 4, 4, 0xFF0000FFu, 77);
    std::vector<uint8_t> stored = IdItem(*stranger);
    Item(stored, CStickerInstance::kTagOrigin, Floats({3.0f, 4.0f}));
    // A tag the loader does not know, with an odd payload length. It must survive the round trip
    // too, so the stored block has to be kept as raw bytes and not rebuilt from the parsed fields.
    Item(stored, 0xFF003CFFu, {1, 2, 3});
    CStickerInstance lost;
    ASSERT_EQ(Load(lost, stored), 0);
    EXPECT_EQ(lost.m_Variation.m_pSheet, nullptr);
    EXPECT_EQ(lost.BuildSticker(1), 0);
    EXPECT_EQ(lost.m_imBuilt, nullptr);
    gCMemFile out;
    ASSERT_EQ(lost.SaveData(out), 0);
    EXPECT_EQ(Bytes(out), stored);
}

TEST_F(StickerInstanceTest, ItemsRunningPastTheStreamEndTheLoadAtTheBlockEnd)
{
    std::vector<uint8_t> bytes;
    Item(bytes, CStickerInstance::kTagOrigin, Floats({3.0f, 4.0f}));
    // The item claims 1000 bytes but only 4 follow. The load must return 16, yet the origin read
    // before it stays in the record.
    Item(bytes, CStickerInstance::kTagScale, Floats({2.0f}), 1000);
    CStickerInstance instance;
    EXPECT_EQ(Load(instance, bytes), 16);
    EXPECT_EQ(instance.m_Variation.m_ptOrigin.x, 3.0f);
    // A stated length beyond the stream is refused before anything is read.
    gCMemFile file;
    Fill(file, bytes);
    EXPECT_EQ(instance.LoadData(file, int64_t(bytes.size()) + 1), 16);
    EXPECT_EQ(instance.LoadData(file, -1), 16);
}

TEST_F(StickerInstanceTest, InstancesMoveTheirBuiltImageAndNeverShareIt)
{
    static_assert(!std::is_copy_constructible_v<CStickerInstance>);
    // A move that cannot throw lets a vector relocate its elements without risking a half-moved
    // list.
    static_assert(std::is_nothrow_move_constructible_v<CStickerInstance>);
    CStickerInstance first;
    first.m_imBuilt.reset(Colour(4, 4, 0xFF000000u));
    first.m_rcBounds = gCRect(0, 0, 4, 4);
    CImage* image = first.m_imBuilt.get();
    std::vector<CStickerInstance> list;
    list.push_back(std::move(first));
    // Growing the list can relocate the first element. The image pointer must still be the one
    // created above, which shows that ownership was handed on and no pixels were copied.
    list.emplace_back();
    list.emplace_back();
    EXPECT_EQ(list[0].m_imBuilt.get(), image);
    EXPECT_EQ(first.m_imBuilt, nullptr);
}
} // namespace
