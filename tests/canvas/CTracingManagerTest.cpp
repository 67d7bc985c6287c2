/*
 * Checks the tracing picture from its placement to its stored settings: the mapping from canvas to
 * picture, colour picking, the whitening sheet drawn over the painting, requests, the transform
 * overlay and the settings record. The fixtures install a backbone that passes tracing requests on
 * to the canvas and records them, so tests can count what was sent. Pictures with their column and
 * row written into the pixels show which pixel a mapping reached. The sheet tests set up the
 * painting, the picture and then the settings before rendering into a plain image. Expected
 * colours, a second blending path or a hash of the whole image then judge the result.
 */
#include <cstring>
#include <fstream>
#include <vector>

#include "CHeadlessImageCodecService.h"
#include "CImNav.h"
#include "CImage.h"
#include "CMemBlock.h"
#include "CTempFolder.h"
#include "CTracingManager.h"
#include "CanvasTestSupport.h"
#include "TracingSheet.h"
#include "gCFRef.h"
#include "gCMemFile.h"

namespace
{
// The request that sets the whole CTracingImageDef by address with flag 1 and gets it with flag 0.
constexpr uint32_t kTracingDef = 0xFF000033;

// The backbone as the real one routes the tracing requests: visibility and
// a new picture go to the canvas (the double would keep them itself).
class CTracingBackbone : public CFakeBackbone
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        // Just the setting form goes to the canvas. A get, or a request for which the test has
        // planted an answer, stays with the double.
        if ((id == msgTracingVisibility || id == msgCloneSourceChanged) && flag && !m_aAnswers.count(id))
        {
            // This branch bypasses the base's ProcessData, so it records the request itself;
            // otherwise CountOf and RequestsOf would miss it.
            Record(id, data, value, flag);
            return m_pForward->ProcessData(id, data, value, flag);
        }
        return CFakeBackbone::ProcessData(id, data, value, flag);
    }
};

// A picture whose every pixel tells where it lies: red the column, green
// the row, opaque.
CImage* Numbered(int32_t w, int32_t h)
{
    // The tests hand this bare pointer to CloneSourceChanged and do not delete it themselves.
    auto* image = new CImage(w, h);
    CImNav nav(image);
    // Column and row must stay below 256 to fit their channels; the largest picture here is 200
    // wide. CPixel takes alpha, red, green, blue, and the blue of 7 is the same throughout.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            nav.Row(y)[x] = CPixel(255, uint32_t(x), uint32_t(y), 7);
    return image;
}

class CTracingManagerTest : public CCanvasTest
{
protected:
    // The double needs the fixture's own canvas, renderer and undo. Forwarding to the canvas
    // closes the loop: manager to backbone to canvas and back to the manager.
    CTracingManagerTest()
    {
        tracingBackbone.m_pCanvas = &canvas;
        tracingBackbone.m_pRenderer = &renderer;
        tracingBackbone.m_pUndo = &undo;
        tracingBackbone.m_pForward = &canvas;
    }
    CTracingManager& Tracing() { return canvas.m_TracingManager; }
    CTracingImageDef& Def() { return canvas.m_TracingManager.m_TracingDef; }
    // A document of 400 × 400 with the numbered 200 × 100 picture.
    void Picture(int32_t mode)
    {
        // The document comes first, then the picture, then the mode. A failed assertion here
        // leaves just this helper, not the calling test.
        Project(400, 400);
        ASSERT_EQ(Tracing().CloneSourceChanged(Numbered(200, 100)), 0);
        Def().m_nFitMode = mode;
        // Cleared last, so that a test counts the requests it causes and not those of the setup.
        tracingBackbone.m_aRequests.clear();
    }
    // Declared before scopedTracing, so the backbone is built before it is installed and outlives
    // its removal.
    CTracingBackbone tracingBackbone;
    CScopedBackboneModule scopedTracing{&tracingBackbone};
};

// --- Placement ---

TEST(CTracingMapping, EachPlacementMapsTheCanvasOntoThePicture)
{
    struct Case
    {
        int32_t mode;
        // Mode 3 holds the scale within 0.1 to 10: asking for 20 gives a step of 65536 / 10,
        // rounded to 6554, and asking for 0.05 gives ten pixels, 655360.
        float scale;
        // An offset moves the picture, so the origin moves the other way. Tiled at scale 1,
        // picture column 0 sits at canvas 100; with an offset of 10 it sits at 110, and canvas 0
        // maps to -110 × 65536.
        gCPoint offset;
        // In units of 1/65536 picture pixel. A step is how far the picture position advances per
        // canvas pixel: 200 columns over 400 give 0.5, or 32768. The origin is the position at
        // canvas 0: fitted inside, 400 rows at 0.5 span 200 picture rows, so the 100 real ones
        // start at (100 - 200) / 2 = -50, or -3276800.
        int64_t stepX, stepY, originX, originY;
        bool wrap;
    };
    // A 200 × 100 picture on a 400 × 400 canvas.
    const Case cases[] = {
        {0, 0.5f, {0, 0}, 32768, 16384, 0, 0, false},
        {1, 0.5f, {0, 0}, 32768, 32768, 0, -3276800, false},
        // Covering: 800 × 400, the sides cut.
        {2, 0.5f, {0, 0}, 16384, 16384, 3276800, 0, false},
        // Half size centred: picture 0 at canvas 150 across and 175 down.
        {3, 0.5f, {0, 0}, 131072, 131072, -19660800, -22937600, false},
        {3, 20.0f, {0, 0}, 6554, 6554, (13107200 - 400 * 6554) / 2, (6553600 - 400 * 6554) / 2, false},
        {3, 0.05f, {0, 0}, 655360, 655360, (13107200 - 400 * 655360LL) / 2, (6553600 - 400 * 655360LL) / 2, false},
        {4, 1.0f, {10, -5}, 65536, 65536, -6553600 - 655360, -9830400 + 327680, true},
    };
    for (const Case& c : cases)
    {
        CTracingImageDef def;
        def.m_nFitMode = c.mode;
        def.m_rScale = c.scale;
        def.m_ptOffset = c.offset;
        const CTracingManager::SMapping m = CTracingManager::Mapping(def, 400, 400, 200, 100);
        // The scale is in the message because three cases share mode 3.
        EXPECT_EQ(m.m_nStepX, c.stepX) << c.mode << " " << c.scale;
        EXPECT_EQ(m.m_nStepY, c.stepY) << c.mode << " " << c.scale;
        EXPECT_EQ(m.m_nOriginX, c.originX) << c.mode << " " << c.scale;
        EXPECT_EQ(m.m_nOriginY, c.originY) << c.mode << " " << c.scale;
        EXPECT_EQ(m.m_fWrap, c.wrap) << c.mode;
    }
}

// 40000 × 65536 is 2621440000, beyond the signed 32-bit limit of 2147483647, so the product has to
// be formed in 64 bits.
TEST(CTracingMapping, APictureOfMoreThan32767PixelsDoesNotOverflow)
{
    CTracingImageDef def;
    def.m_nFitMode = 0;
    const CTracingManager::SMapping m = CTracingManager::Mapping(def, 400, 400, 40000, 100);
    EXPECT_EQ(m.m_nStepX, 40000LL * 65536 / 400);
    def.m_nFitMode = 1;
    const CTracingManager::SMapping inside = CTracingManager::Mapping(def, 400, 400, 40000, 100);
    EXPECT_EQ(inside.m_nStepX, 40000LL * 65536 / 400);
    // Fitted by its width, the picture moves 100 pixels per canvas pixel. 400 rows then span 40000
    // picture rows, and this product passes 32 bits as well, though the final origin, -19950
    // pixels, would fit.
    EXPECT_EQ(inside.m_nOriginY, (100LL * 65536 - 400 * inside.m_nStepY) / 2);
}

// --- Colours ---

TEST_F(CTracingManagerTest, PickingFindsThePicturesPixelUnderEachCanvasPoint)
{
    // Traced through the mappings: fitted inside, canvas (100, 296) gives column 50 and row 296 ×
    // 0.5 - 50 = 98, while canvas row 99 gives -0.5 and so nothing. Stretched, canvas column 398
    // gives 199, the last one. Tiled, canvas (-30, -70) gives (-130, -220), which wraps to (70,
    // 80) in the 200 × 100 picture.
    struct Case
    {
        int32_t mode;
        float x, y;
        uint32_t expected; // 0: nothing
    };
    const Case cases[] = {
        // Inside: rows land on canvas rows 100 .. 299.
        {1, 10.0f, 100.0f, CPixel(255, 5, 0, 7)},
        {1, 100.0f, 296.0f, CPixel(255, 50, 98, 7)},
        {1, 10.0f, 99.0f, 0},
        // Stretched: the last column and row of the picture give nothing.
        {0, 20.0f, 28.0f, CPixel(255, 10, 7, 7)},
        {0, 398.0f, 30.0f, 0},
        {0, 20.0f, 398.0f, 0},
        // Tiled at scale 1, picture 0 at canvas (100, 150): wrapped from
        // negative positions as from positive ones.
        {4, 0.0f, 0.0f, CPixel(255, 100, 50, 7)},
        {4, 350.0f, 260.0f, CPixel(255, 50, 10, 7)},
        {4, -30.0f, -70.0f, CPixel(255, 70, 80, 7)},
    };
    for (const Case& c : cases)
    {
        Picture(c.mode);
        // Needed by the tiled cases; the stretched and fitted modes take their scale from the two
        // sizes.
        Def().m_rScale = 1.0f;
        EXPECT_EQ(Tracing().CloneColourAtCanvasPoint(c.x, c.y).Value(), c.expected)
            << c.mode << " at " << c.x << ", " << c.y;
    }
}

TEST_F(CTracingManagerTest, APickOverTransparencyOrWithAutoTraceOffSendsNothing)
{
    Window();
    Project(400, 400);
    // With the view at (0, 0), the points handed to the pick are canvas points as well.
    PlaceView(0, 0);
    CImage* picture = Numbered(200, 100);
    {
        CImNav nav(picture);
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 100; x < 200; ++x)
                nav.Row(y)[x] = CPixel(0);
    }
    ASSERT_EQ(Tracing().CloneSourceChanged(picture), 0);
    // Stretched over 400 × 400, the two points below fall on picture pixels (10, 7) and (150, 7),
    // one in each half.
    Def().m_nFitMode = 0;
    // (20, 30) is opaque; (300, 30) is transparent.
    ASSERT_EQ(Tracing().CheckForCloneColour(gCPoint(20, 30)), 0);
    const auto sent = tracingBackbone.RequestsOf(msgSetCurrentColour);
    ASSERT_EQ(sent.size(), 1u);
    // The request's data pointer names the manager as its sender.
    EXPECT_EQ(sent[0].m_pData, &Tracing());
    tracingBackbone.m_aRequests.clear();
    // Finding no colour is not an error: the call still answers 0.
    EXPECT_EQ(Tracing().CheckForCloneColour(gCPoint(300, 30)), 0);
    // The point used next is the opaque one again, so the switch alone can be what stops the
    // request.
    Def().m_fAutoTrace = 0;
    EXPECT_EQ(Tracing().CheckForCloneColour(gCPoint(20, 30)), 0);
    // The list was cleared after the first pick, so this covers both silent ones.
    EXPECT_EQ(tracingBackbone.CountOf(msgSetCurrentColour), 0);
}

TEST_F(CTracingManagerTest, ThePickedColourReachesTheBackboneAsThreeFractions)
{
    Window();
    Project(400, 400);
    PlaceView(0, 0);
    ASSERT_EQ(Tracing().CloneSourceChanged(Numbered(200, 100)), 0);
    Def().m_nFitMode = 0;
    // Read while the request is handled: the reals live on the sender's stack.
    struct CColourCatcher : public CTracingBackbone
    {
        long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
        {
            // The value is the address of three floats in the order red, green, blue.
            if (id == msgSetCurrentColour)
                std::memcpy(m_aRGB, reinterpret_cast<const float*>(value), sizeof m_aRGB);
            return CTracingBackbone::ProcessData(id, data, value, flag);
        }
        float m_aRGB[3] = {};
    } catcher;
    catcher.m_pForward = &canvas;
    // Takes the place of the fixture's backbone until the test ends. The catcher is declared first
    // and so outlives its installation.
    CScopedBackboneModule scoped{&catcher};
    ASSERT_EQ(Tracing().CheckForCloneColour(gCPoint(102, 60)), 0);
    // Canvas (102, 60) falls on picture column 51 and row 15, and these are its red and green;
    // blue is the fixed 7.
    EXPECT_FLOAT_EQ(catcher.m_aRGB[0], 51.0f / 255.0f);
    EXPECT_FLOAT_EQ(catcher.m_aRGB[1], 15.0f / 255.0f);
    EXPECT_FLOAT_EQ(catcher.m_aRGB[2], 7.0f / 255.0f);
}

// --- The sheet ---

class CTracingSheetTest : public CTracingManagerTest
{
protected:
    // A 200 × 100 painting unscaled at (100, 50) in the window; the picture
    // the same size, stretched, so that view pixels meet picture pixels.
    void Sheet(CImage* picture)
    {
        if (!m_pWindow) // a second sheet in one test keeps the window
            PaintingInWindow();
        ASSERT_EQ(Tracing().CloneSourceChanged(picture), 0);
        // Set on each call, so a case that hid the sheet or lowered its opacity does not affect
        // the next one.
        Def().m_nFitMode = 0;
        Def().m_fVisible = 1;
        Def().m_rOpacity = 1.0f;
        // A fresh opaque black image for each call: rendering blends into what is there, so
        // leftovers would change the colours.
        window.Create(640, 480);
        CImNav(&window).Fill(CPixel(0xFF000000u));
    }
    CPixel At(int32_t x, int32_t y) { return CImNav(&window).Row(y)[x]; }
    long Render(bool rotated)
    {
        // The same rectangle limits both the area to draw and the navigator's clip.
        const gCRect all(0, 0, 640, 480);
        CImNav target(&window, &all);
        return rotated ? Tracing().RenderWithRotation(all, target) : Tracing().RenderNoRotation(all, target);
    }
    // Two flat halves split at column 100, so the colour at a point tells which side of the
    // picture was shown.
    static CImage* Solid(uint32_t left, uint32_t right)
    {
        auto* image = new CImage(200, 100);
        CImNav nav(image);
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 200; ++x)
                nav.Row(y)[x] = CPixel(x < 100 ? left : right);
        return image;
    }
    CImage window;
};

TEST_F(CTracingSheetTest, TheSheetWhitensThePaintingAndShowsThePictureFaded)
{
    // Opaque red left, transparent right, over black.
    Sheet(Solid(0xFFFF0000u, 0));
    // The painting covers window columns 100 to 299 and rows 50 to 149. Window (150, 100) is
    // therefore picture (50, 50) in the red half, and (250, 100) is picture (150, 50) in the
    // transparent one.
    ASSERT_EQ(Render(false), 0);
    // Red on the sheet at 120/255, the sheet at 220/255: (255, 135, 135)
    // weighed into black.
    EXPECT_EQ(At(150, 100).Value(), 0xFFDC7575u);
    // A transparent area still whitens by the sheet's weight.
    EXPECT_EQ(At(250, 100).Value(), 0xFFDCDCDCu);
    // Beyond the painting nothing changes.
    EXPECT_EQ(At(50, 100).Value(), 0xFF000000u);
    // Row 200 lies below the painting, which ends at row 149.
    EXPECT_EQ(At(150, 200).Value(), 0xFF000000u);
}

TEST_F(CTracingSheetTest, NothingIsDrawnAtOpacityZeroOrWhileHidden)
{
    // One cause at a time: first a visible sheet at opacity 0, then a hidden one at full opacity.
    // Sheet() restores the setting that the other pass changed.
    for (int hidden = 0; hidden < 2; ++hidden)
    {
        Sheet(Solid(0xFFFF0000u, 0xFFFF0000u));
        if (hidden)
            Def().m_fVisible = 0;
        else
            Def().m_rOpacity = 0.0f;
        ASSERT_EQ(Render(false), 0);
        // Both drawing routines have to leave the window alone, and since they draw into the same
        // image one check afterwards covers them.
        ASSERT_EQ(Render(true), 0);
        EXPECT_EQ(At(150, 100).Value(), 0xFF000000u) << hidden;
    }
}

TEST_F(CTracingSheetTest, AMirroredOrHalfTurnedViewShowsThePictureTheOtherWayRound)
{
    const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;
    // The first pass mirrors the view and draws through the unturned routine; the second turns it
    // by half a turn and draws through the rotating one. The halves are the same in every row, so
    // the upside-down result of the half turn does not matter.
    for (int turned = 0; turned < 2; ++turned)
    {
        Sheet(Solid(red, blue));
        canvas.m_rRotation = turned ? 0.5f : 0.0f;
        canvas.m_fFlipHorizontal = turned ? 0 : 1;
        ASSERT_EQ(Render(turned != 0), 0);
        // The view's left part shows the picture's right half: blue.
        EXPECT_GT(At(120, 100).B(), At(120, 100).R()) << turned;
        // The sheet whitens and fades its colours, so the test compares which channel dominates
        // instead of exact values.
        EXPECT_GT(At(280, 100).R(), At(280, 100).B()) << turned;
        // Outside the painting the window is left alone.
        EXPECT_EQ(At(50, 100).Value(), 0xFF000000u) << turned;
    }
}

TEST_F(CTracingSheetTest, TheTurnedSheetMatchesTheUnturnedOneAtNoTurn)
{
    Sheet(Numbered(200, 100));
    ASSERT_EQ(Render(false), 0);
    const CPixel flat = At(180, 90);
    // The first sheet is already blended into the window. Without a fresh black ground the second
    // would be laid over it and come out lighter.
    CImNav(&window).Fill(CPixel(0xFF000000u));
    ASSERT_EQ(Render(true), 0);
    const CPixel turned = At(180, 90);
    // Window (180, 90) shows picture (80, 40). The two routines may round differently, hence the
    // tolerance. Blue is not compared, as it is 7 in every pixel and tells nothing about position.
    EXPECT_NEAR(int(flat.R()), int(turned.R()), 2);
    EXPECT_NEAR(int(flat.G()), int(turned.G()), 2);
}

// The bytes the sheet drew in a spread of scenes when its loops were plain
// per-pixel code: the faster loops must draw exactly these. The picture
// mixes opaque cells, cells whose alphas differ pixel by pixel, even
// translucency and transparency with colour left in it, at an odd size.
TEST_F(CTracingSheetTest, EveryPlacementAndViewDrawsTheBytesItAlwaysDrew)
{
    auto mixed = []
    {
        auto* image = new CImage(157, 93);
        CImNav nav(image);
        // A fixed seed: the stored hashes hold just for this exact picture.
        uint32_t seed = 12345;
        for (int32_t y = 0; y < 93; ++y)
            for (int32_t x = 0; x < 157; ++x)
            {
                // The unsigned arithmetic wraps at 32 bits by the language's rules, so the
                // sequence is the same on every platform.
                seed = seed * 1664525u + 1013904223u;
                // The low bits of such a generator repeat after short periods, so the colour is
                // taken from the upper 24.
                const uint32_t colour = seed >> 8;
                // Squares of 8 × 8 pixels in diagonal bands: pixel (16, 8) gives (2 + 1) % 4 = 3,
                // a transparent one. A row thus crosses from one kind to the next every 8 pixels.
                const uint32_t cell = uint32_t(x / 8 + y / 8) % 4;
                const uint32_t alpha = cell == 0 ? 255u : cell == 1 ? (seed >> 24) : cell == 2 ? 90u : 0u;
                // The colour stays even where alpha is 0, so a loop that let hidden colour through
                // would change the hash.
                nav.Row(y)[x] = CPixel(alpha << 24 | (colour & 0xFFFFFFu));
            }
        return image;
    };
    const struct
    {
        int32_t mode;
        float scale;
        gCPoint offset;
        // The turn is in whole turns, so 0.5 is upside down.
        float zoom, turn;
        // turned chooses the drawing routine, which is separate from the angle that the view is
        // given.
        bool flipX, flipY, turned;
        int32_t bandTop, bandBottom; // the window's rows drawn
        uint64_t bytes;              // FNV-1a of the window's pixels
    } cases[] = {
        {0, 0.5f, {0, 0}, 1.0f, 0.0f, false, false, false, 0, 480, 0xeba1f08788d0a876ull},
        {1, 0.5f, {0, 0}, 1.0f, 0.0f, false, false, false, 0, 480, 0x4fdb1530ecc07bd8ull},
        {2, 0.5f, {0, 0}, 1.7f, 0.0f, false, false, false, 0, 480, 0x6bc2feace1bbb03bull},
        {3, 0.8f, {7, -3}, 0.63f, 0.0f, true, false, false, 0, 480, 0xebff78ca22519878ull},
        {3, 1.9f, {-40, 11}, 2.2f, 0.0f, false, true, false, 61, 133, 0xe2a211841c106451ull},
        {4, 0.7f, {-13, 29}, 1.0f, 0.0f, true, true, false, 0, 480, 0x414c124f243ac6adull},
        {4, 1.3f, {5, 5}, 0.9f, 0.1f, false, false, true, 0, 480, 0xbcecee8bddaf1022ull},
        {0, 0.5f, {0, 0}, 1.0f, 0.5f, true, false, true, 0, 480, 0x33db92d1a634ef72ull},
        {3, 0.6f, {9, 17}, 1.45f, 0.37f, false, true, true, 0, 480, 0x08d5a093a0e5bae6ull},
        {2, 0.5f, {0, 0}, 0.8f, -0.2f, true, true, true, 97, 300, 0x816c6fa18218fd11ull},
        // Placed so far off that its positions pass 32 bits.
        {3, 0.8f, {70000, -70000}, 1.1f, 0.23f, false, false, true, 0, 480, 0x6d3e2b2f75ee9838ull},
    };
    for (const bool four : {false, true})
    {
#if defined(__x86_64__)
        // Both roads where the processor has the four-at-a-time one.
        const bool had = tracingsheet::g_fFourAtATime;
        // As found, the flag tells whether the wider loops can run here, so on a processor without
        // them the second pass is skipped.
        if (four && !had)
            continue;
        tracingsheet::g_fFourAtATime = four;
#else
        // Elsewhere there is just the plain path, and one pass covers it.
        if (four)
            continue;
#endif
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message()
                         << (four ? "four " : "") << "mode " << c.mode << " zoom " << c.zoom << " turn " << c.turn);
            Sheet(mixed());
            // These come after Sheet(), which sets mode 0 and opacity 1 itself.
            Def().m_nFitMode = c.mode;
            Def().m_rScale = c.scale;
            Def().m_ptOffset = c.offset;
            Def().m_rOpacity = 0.7f;
            canvas.m_rScale = c.zoom;
            canvas.m_rRotation = c.turn;
            canvas.m_fFlipHorizontal = c.flipX ? 1 : 0;
            canvas.m_fFlipVertical = c.flipY ? 1 : 0;
            // The view is placed once the zoom, turn and flips are in.
            PlaceView(100, 50);
            // A painting of every grey and opacity under the sheet.
            CImNav nav(&window);
            // Replaces the black ground of Sheet(). Alpha rises by 7 per column, red follows the
            // column, green the row and blue their sum, each wrapping at 256, so neighbouring
            // pixels differ in their channels.
            for (int32_t y = 0; y < 480; ++y)
                for (int32_t x = 0; x < 640; ++x)
                    nav.Row(y)[x] = CPixel(uint32_t(x * 7 + y) & 255u, uint32_t(x) & 255u, uint32_t(y) & 255u,
                                           uint32_t(x + y) & 255u);
            // Only the band is drawn, but the whole window is hashed below, so a write outside the
            // band shows up as well.
            const gCRect band(0, c.bandTop, 640, c.bandBottom);
            CImNav target(&window, &band);
            ASSERT_EQ(c.turned ? Tracing().RenderWithRotation(band, target) : Tracing().RenderNoRotation(band, target),
                      0);
            // The FNV-1a 64-bit starting value. Each byte is mixed in by exclusive or before the
            // multiplication; the other order would give a different hash.
            uint64_t hash = 14695981039346656037ull;
            for (int32_t y = 0; y < 480; ++y)
                for (int32_t x = 0; x < 640; ++x)
                    for (int shift = 0; shift < 32; shift += 8)
                        hash = (hash ^ ((nav.Row(y)[x].Value() >> shift) & 255u)) * 1099511628211ull;
            // Prints the computed hash in hexadecimal, in the form used in the table.
            EXPECT_EQ(hash, c.bytes) << std::hex << "0x" << hash;
        }
#if defined(__x86_64__)
        // The next pass reads the flag again to learn what the processor can do. If the first pass
        // left it false, the wider loops would be skipped without a word.
        tracingsheet::g_fFourAtATime = had;
#endif
    }
}

TEST(CTracingSheetPixel, TheDrawingLoopsBlendAsThePixelBlendsDo)
{
    // The loops' branch-free blend against CPixel::Blend255's, over paintings
    // and samples of every strength.
    for (uint32_t weight : {0u, 88u, 220u})
        for (uint32_t alpha = 0; alpha <= 255; alpha += 51)
            for (uint32_t c = 0; c <= 255; c += 17)
            {
                // The channels run against each other, so a blend that mixed up two of them would
                // give another value.
                const CPixel sample(alpha, c, 255 - c, c / 2);
                const CPixel painting(255, 255 - c, c / 3, c);
                CPixel sheet(0xFFFFFFFFu);
                // Scales alpha from 0 .. 255 down to 0 .. 120: 255 × 121 >> 8 is 120 and 51 gives
                // 24. The picture is thus at most faintly laid on the white sheet.
                sheet.Blend255((alpha * 121) >> 8, sample);
                // The order counts: the sample goes into the white sheet first, and the sheet then
                // goes over the painting at its own weight.
                CPixel expected = painting;
                expected.Blend255(weight, sheet);
                // Blend255 is given the plain weight, while SheetOver expects it already converted
                // by CPixel::Weight.
                EXPECT_EQ(tracingsheet::SheetOver(painting, sample, CPixel::Weight(weight)).Value(), expected.Value())
                    << weight << " " << alpha << " " << c;
            }
}

#if defined(__SSE2__)
TEST(CTracingSheetPixel, PairedStepsRoundAsSingleStepsDoForEveryValueAndWeight)
{
    // Every from, to and weight, eight lanes at a time.
    long wrong = 0;
    // Weights run to 256 inclusive. With 256 × 256 pairs of values that makes almost 17 million
    // comparisons, so mismatches are counted and checked once at the end.
    for (uint32_t w = 0; w <= 256; ++w)
        for (uint32_t from = 0; from < 256; ++from)
            for (uint32_t to = 0; to < 256; to += 8)
            {
                // _mm_store_si128 needs an address aligned to 16 bytes, which a plain int16_t
                // array does not promise.
                alignas(16) int16_t lanes[8];
                // The setr form puts its first argument in the lowest lane, so lane k holds to +
                // k, as the comparison below relies on.
                const __m128i toward =
                    _mm_setr_epi16(int16_t(to), int16_t(to + 1), int16_t(to + 2), int16_t(to + 3), int16_t(to + 4),
                                   int16_t(to + 5), int16_t(to + 6), int16_t(to + 7));
                _mm_store_si128(
                    reinterpret_cast<__m128i*>(lanes),
                    tracingsheet::pair::StepTo(_mm_set1_epi16(int16_t(from)), toward, _mm_set1_epi16(int16_t(w))));
                // A negative lane turns into a huge unsigned number and so counts as wrong.
                for (uint32_t k = 0; k < 8; ++k)
                    wrong += uint32_t(lanes[k]) != tracingsheet::StepTo(from, to + k, w) ? 1 : 0;
            }
    EXPECT_EQ(wrong, 0);
}
#endif

// --- Requests ---

TEST_F(CTracingManagerTest, ToggleTwiceReturnsToTheFirstStateAndGetAnswersIt)
{
    Picture(1);
    // Both starting states are tried, since a request that merely set a fixed state would pass
    // from one of them.
    for (int32_t first : {0, 1})
    {
        Def().m_fVisible = first;
        // With flag 1 a value of 2 toggles; with flag 0 the value is an address that receives the
        // state.
        ASSERT_EQ(canvas.ProcessData(msgTracingVisibility, nullptr, 2, 1), 0);
        // -1 is neither state, so a get that writes nothing fails the check.
        int32_t shown = -1;
        ASSERT_EQ(canvas.ProcessData(msgTracingVisibility, nullptr, Addr(&shown), 0), 0);
        EXPECT_EQ(shown, 1 - first);
        ASSERT_EQ(canvas.ProcessData(msgTracingVisibility, nullptr, 2, 1), 0);
        EXPECT_EQ(Def().m_fVisible, first);
    }
}

TEST_F(CTracingManagerTest, SettingsAreSetAndGotByAddressAndMarkThePaintingChanged)
{
    Picture(1);
    float opacity = 0.7f, scale = 2.0f;
    gCPoint offset(3, -4);
    int32_t mode = 4;
    ASSERT_EQ(canvas.ProcessData(msgTracingOpacity, nullptr, Addr(&opacity), 1), 0);
    ASSERT_EQ(canvas.ProcessData(msgTracingScale, nullptr, Addr(&scale), 1), 0);
    ASSERT_EQ(canvas.ProcessData(msgTracingOffset, nullptr, Addr(&offset), 1), 0);
    ASSERT_EQ(canvas.ProcessData(msgTracingTransformMode, nullptr, Addr(&mode), 1), 0);
    // One report for each of the four settings. Picture() cleared the list beforehand, so its own
    // requests are not in the count.
    EXPECT_EQ(tracingBackbone.CountOf(msgDocumentModified), 4);
    CTracingImageDef got;
    ASSERT_EQ(canvas.ProcessData(kTracingDef, nullptr, Addr(&got), 0), 0);
    // Exact comparison is fine for a float that is copied and not computed with.
    EXPECT_EQ(got.m_rOpacity, 0.7f);
    EXPECT_EQ(got.m_rScale, 2.0f);
    EXPECT_EQ(got.m_ptOffset, gCPoint(3, -4));
    EXPECT_EQ(got.m_nFitMode, 4);
    CImage* image = nullptr;
    ASSERT_EQ(canvas.ProcessData(msgTracingImage, nullptr, Addr(&image), 0), 0);
    // The get hands out the manager's own picture, not a copy.
    EXPECT_EQ(image, Tracing().Image());
    // Removing the picture keeps its path.
    Def().m_csPath = gCString(u"/x/y.png");
    ASSERT_EQ(canvas.ProcessData(msgClearTracingImage, nullptr, 0, 1), 0);
    EXPECT_EQ(Tracing().HasImage(), 0);
    EXPECT_EQ(Def().m_csPath, gCString(u"/x/y.png"));
}

TEST_F(CTracingManagerTest, ASettingsRecordForAMissingOrUnreadableFileIsRefused)
{
    Project(40, 40);
    CTempFolder folder;
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    std::ofstream(folder.Native("notes.txt")) << "not a picture";
    CTracingImageDef def;
    def.m_rOpacity = 0.9f;
    def.m_csPath = folder.Path("gone.png");
    // A missing file answers 9; one that exists but holds no picture answers 6.
    EXPECT_EQ(canvas.ProcessData(kTracingDef, nullptr, Addr(&def), 1), 9);
    def.m_csPath = folder.Path("notes.txt");
    EXPECT_EQ(canvas.ProcessData(kTracingDef, nullptr, Addr(&def), 1), 6);
    // The opacity of 0.9 came in the refused record. Still finding 0.4 shows that a refusal takes
    // nothing over, not even the settings that were valid.
    EXPECT_EQ(Def().m_rOpacity, 0.4f);
}

TEST_F(CTracingManagerTest, AFailedLoadKeepsTheOldPictureAndItsPath)
{
    Project(40, 40);
    CTempFolder folder;
    // The content does not matter for the good load: the codec double answers with the picture set
    // below.
    std::ofstream(folder.Native("a.png")) << "picture bytes";
    CHeadlessImageCodecService codecs;
    // Install returns the service it replaces. It is put back at the end, because both doubles are
    // locals of this test.
    CImageCodecService* previous = CImageCodecService::Install(&codecs);
    codecs.SetPicture(2, 2, std::vector<uint32_t>(4, 0xFF102030u));
    gCFRef good(folder.Path("a.png"));
    EXPECT_EQ(Tracing().LoadCloneSource(good), 0);
    ASSERT_TRUE(Tracing().HasImage());
    // Kept to compare identity later: after the failed loads the very same image must be in place.
    const CImage* loaded = Tracing().Image();
    EXPECT_EQ(loaded->GetWidth(), 2);
    EXPECT_EQ(Def().m_csPath, folder.Path("a.png"));
    // A missing file, then bytes the codec cannot read.
    gCFRef missing(folder.Path("b.png"));
    // Both failures through a file answer 16, unlike a null stream, which answers 6.
    EXPECT_EQ(Tracing().LoadCloneSource(missing), 16);
    CHeadlessImageCodecService none;
    // This double has no picture set, so it fails to read a file that does exist.
    CImageCodecService::Install(&none);
    std::ofstream(folder.Native("c.png")) << "junk";
    gCFRef junk(folder.Path("c.png"));
    EXPECT_EQ(Tracing().LoadCloneSource(junk), 16);
    EXPECT_EQ(Tracing().Image(), loaded);
    EXPECT_EQ(Def().m_csPath, folder.Path("a.png"));
    // The cast chooses the stream overload; a bare nullptr would not say which kind of source is
    // meant.
    EXPECT_EQ(Tracing().LoadCloneSource(static_cast<gCStream*>(nullptr)), 6);
    CImageCodecService::Install(previous);
}

// --- The transform overlay ---

TEST_F(CTracingManagerTest, TheOverlayAttachesOnlyToAVisibleFreeOrTiledPicture)
{
    Window();
    Project(401, 300);
    ASSERT_EQ(Tracing().CloneSourceChanged(Numbered(200, 100)), 0);
    // The last three rows each miss one condition: the mode, the visibility or an opacity above 0.
    struct Case
    {
        int32_t mode;
        int32_t visible;
        float opacity;
        bool attaches;
    };
    const Case cases[] = {
        {3, 1, 0.4f, true}, {4, 1, 0.4f, true}, {1, 1, 0.4f, false}, {3, 0, 0.4f, false}, {3, 1, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, or an attachment from an earlier one would pass for a new one.
        tracingBackbone.m_XFormOverlay.m_pAttached = nullptr;
        Def().m_nFitMode = c.mode;
        Def().m_fVisible = c.visible;
        Def().m_rOpacity = c.opacity;
        // The request on which the canvas offers the picture to the overlay under its present
        // settings.
        ASSERT_EQ(canvas.ProcessData(msgTracingChanged, nullptr, 0, 1), 0);
        EXPECT_EQ(tracingBackbone.m_XFormOverlay.m_pAttached == &Tracing(), c.attaches) << c.mode;
    }
}

TEST_F(CTracingManagerTest, ReleasingTheOverlayWithoutAMoveOnAnOddCanvasKeepsTheOffset)
{
    Window();
    // Half of 401 × 301 is (200.5, 150.5). Rounding that half when the offset is sent out or taken
    // back could move the picture by a pixel without a drag.
    Project(401, 301);
    ASSERT_EQ(Tracing().CloneSourceChanged(Numbered(200, 100)), 0);
    Def().m_nFitMode = 3;
    Def().m_fVisible = 1;
    Def().m_ptOffset = gCPoint(-7, 5);
    Def().m_rScale = 0.75f;
    ASSERT_EQ(canvas.ProcessData(msgTracingChanged, nullptr, 0, 1), 0);
    CXFormOverlayManagerFace::CXFormParams params = tracingBackbone.m_XFormOverlay.m_Params;
    EXPECT_EQ(params.m_nFlags, 133u);
    // The bounds lie about the picture's own centre and are unscaled: 200 × 100 gives -100 to 100
    // and -50 to 50. The scale of 0.75 travels separately.
    EXPECT_EQ(params.m_rcBounds.left, -100.0f);
    EXPECT_EQ(params.m_rcBounds.bottom, 50.0f);
    EXPECT_EQ(params.m_rScaleX, 0.75f);
    // The parameters go back just as they were sent, so the offset has to survive the round trip
    // exactly.
    ASSERT_EQ(CTracingManager::XFormCallbackProc(&Tracing(), 0, params, 4), 0);
    EXPECT_EQ(Def().m_ptOffset, gCPoint(-7, 5));
    // A move of (10.4, -3.6) and a new scale are taken.
    params.m_ptOffset = gCRPoint(params.m_ptOffset.x + 10.4f, params.m_ptOffset.y - 3.6f);
    params.m_rScaleX = 2.0f;
    ASSERT_EQ(CTracingManager::XFormCallbackProc(&Tracing(), 0, params, 3), 0);
    // -7 + 10.4 is 3.4 and 5 - 3.6 is 1.4, which become the whole pixels 3 and 1.
    EXPECT_EQ(Def().m_ptOffset, gCPoint(3, 1));
    EXPECT_EQ(Def().m_rScale, 2.0f);
}

// --- The stored settings ---

TEST(CTracingImageDefTest, TheSettingsRoundTripWithThePathTrimmed)
{
    CTracingImageDef def;
    def.m_fVisible = 1;
    def.m_fAutoTrace = 0;
    def.m_nFitMode = 4;
    def.m_rOpacity = 0.25f;
    def.m_rExtra = 3.5f;
    def.m_rScale = 1.5f;
    def.m_ptOffset = gCPoint(-12, 34);
    // Blanks, a tab and a line end surround the path; the one read back below must have none of
    // them.
    def.m_csPath = gCString(u" \t/pictures/tree.png\r\n ");
    gCMemFile file;
    ASSERT_EQ(def.PersistTracingDef(&file), 0);
    // An unknown record after them is stepped over.
    ASSERT_EQ(file.WriteInt32(99), 0);
    // A record is a 32-bit id, a 64-bit size and then that many bytes. Here id 99 announces 4
    // bytes, the 7 that follows, and the reader can pass over them by the size alone.
    ASSERT_EQ(file.WriteInt64(4), 0);
    ASSERT_EQ(file.WriteInt32(7), 0);
    // Writing and reading share one position, so the file is rewound before it is read.
    ASSERT_EQ(file.SetFilePos(0), 0);
    CTracingImageDef back;
    ASSERT_EQ(back.InitialiseFromStream(&file), 0);
    EXPECT_EQ(back.m_fVisible, 1);
    EXPECT_EQ(back.m_fAutoTrace, 0);
    EXPECT_EQ(back.m_nFitMode, 4);
    EXPECT_EQ(back.m_rOpacity, 0.25f);
    EXPECT_EQ(back.m_rExtra, 3.5f);
    EXPECT_EQ(back.m_rScale, 1.5f);
    EXPECT_EQ(back.m_ptOffset, gCPoint(-12, 34));
    EXPECT_EQ(back.m_csPath, gCString(u"/pictures/tree.png"));
    // Without a stream to write to, the answer is 6.
    EXPECT_EQ(def.PersistTracingDef(nullptr), 6);
}

TEST(CTracingImageDefTest, ACutOrOverlongRecordIsRefusedWith2)
{
    CTracingImageDef def;
    gCMemFile written;
    ASSERT_EQ(def.PersistTracingDef(&written), 0);
    // The position after writing is the length of the whole record, from which the cuts below are
    // measured.
    const int64_t length = written.GetFilePos();
    std::vector<unsigned char> bytes(static_cast<size_t>(length));
    ASSERT_EQ(written.SetFilePos(0), 0);
    ASSERT_EQ(written.ReadBlock(bytes.data(), length), 0);
    struct Case
    {
        const char* what;
        int64_t keep; // bytes kept of the record
        int64_t size; // a size written over the first record's, or 0
    };
    // A header takes 12 bytes, 4 for the id and 8 for the size, so keeping 6 stops inside the
    // size. Dropping the last 3 bytes stops inside the path.
    const Case cases[] = {
        {"cut in a header", 6, 0},
        {"cut in the path", length - 3, 0},
        {"negative size", length, -1},
        {"size past the end", length, 1000},
    };
    for (const Case& c : cases)
    {
        CMemBlock block;
        // Resize answers 1 on success, where most calls in these tests answer 0.
        ASSERT_EQ(block.Resize((unsigned long)c.keep, 0), 1);
        std::memcpy(block.m_pData, bytes.data(), size_t(c.keep));
        // 0 leaves the written size alone. Otherwise the new one goes in at byte 4, just past the
        // first id, and is copied bytewise because that place need not be aligned for 64 bits.
        if (c.size)
            std::memcpy(block.m_pData + 4, &c.size, 8);
        gCMemFile file(&block);
        CTracingImageDef back;
        // Each kind of damage gives the same 2, whether the bytes run out or the size itself is
        // impossible.
        EXPECT_EQ(back.InitialiseFromStream(&file), 2) << c.what;
    }
}
} // namespace
