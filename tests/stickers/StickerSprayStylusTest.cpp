// The whole program, started offscreen in this process with its shipped
// sticker sheets: sprayed with a synthesised pen through the main window's
// content view, the pen's pressure sets the stickers' scale; quit and
// started again, the spray keeps its settings.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "../appcore/CVTLAppTestSupport.h"
#include "CCanvas.h"
#include "CQtContentView.h"
#include "CQtEventQueue.h"
#include "CQtWindow.h"
#include "CQtWindowController.h"
#include "CStickerGun.h"
#include "CStickerLayer.h"
#include "CTabletServices.h"
#include "StickersLibrary.h"

namespace
{
class StickerSprayStylusTest : public appcoretest::CVTLAppTest
{
protected:
    // A stroke along a row of the view at one pressure: each sample first
    // as the tablet event, then as the mouse event Qt makes of it, sent from
    // timers while the stroke's own loop waits for the release.
    void Stroke(CQtContentView* view, int y, float pressure, int from, int to)
    {
        int sent = 0, samples = 0;
        for (int x = from; x <= to; x += 10, ++samples)
            QTimer::singleShot(5 * samples, view,
                               [=, this, &sent]
                               {
                                   const QPointF at(x, y);
                                   const bool first = x == from, last = x == to;
                                   const Qt::MouseButton button = first || last ? Qt::LeftButton : Qt::NoButton;
                                   const Qt::MouseButtons held = last ? Qt::NoButton : Qt::LeftButton;
                                   QTabletEvent sample(first ? QEvent::TabletPress
                                                       : last ? QEvent::TabletRelease
                                                              : QEvent::TabletMove,
                                                       &m_Pen, at, view->mapToGlobal(at), last ? 0.0 : pressure, 0,
                                                       0, 0, 0, 0, Qt::NoModifier, button, held);
                                   QCoreApplication::sendEvent(view, &sample);
                                   QMouseEvent mouse(first ? QEvent::MouseButtonPress
                                                     : last ? QEvent::MouseButtonRelease
                                                            : QEvent::MouseMove,
                                                     at, view->mapToGlobal(at), button, held, Qt::NoModifier, &m_Pen);
                                   ++sent;
                                   QCoreApplication::sendEvent(view, &mouse);
                               });
        QElapsedTimer clock;
        clock.start();
        // The release may still wait in the framework's queue after the
        // button is up: a stroke sent before it is taken would join this one.
        CQtEventQueue& queue = CQtEventQueue::Instance();
        while ((sent < samples || CAppBase::m_pApp->LButtonStillDown() || queue.Count() > 0 || queue.IsBusy()) &&
               clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        clock.restart();
        while (clock.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }

    // The canvas's sticker layers, in order.
    static std::vector<CStickerLayer*> StickerLayers(CCanvas* canvas)
    {
        std::vector<CStickerLayer*> layers;
        for (long k = 0; k < canvas->m_LayerManager.m_aLayers.GetSize(); ++k)
            if (auto* layer = dynamic_cast<CStickerLayer*>(canvas->m_LayerManager.m_aLayers[k]))
                layers.push_back(layer);
        return layers;
    }

    static float Median(std::vector<float> values)
    {
        if (values.empty())
            return 0.0f;
        std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
        return values[values.size() / 2];
    }

    QPointingDevice m_Pen{QStringLiteral("pen"),
                          7,
                          QInputDevice::DeviceType::Stylus,
                          QPointingDevice::PointerType::Pen,
                          QInputDevice::Capability::Position | QInputDevice::Capability::Pressure,
                          1,
                          2,
                          QString(),
                          QPointingDeviceUniqueId::fromNumericId(78)};
};
} // namespace

TEST_F(StickerSprayStylusTest, ALighterPenStrokeLaysSmallerStickersThanAFirmOne)
{
    // The pressure curve's weight as the program starts with it, so that the
    // pen's pressure reaches the spray unshaped.
    struct SGlobalWeight
    {
        float saved = CTabletServices::m_rGlobalWeight;
        SGlobalWeight() { CTabletServices::m_rGlobalWeight = 0.5f; }
        ~SGlobalWeight() { CTabletServices::m_rGlobalWeight = saved; }
    } weight;
    RegisterStickersLibrary();
    CVTLApp app;
    ASSERT_EQ(app.MacMain(List({})), 0);
    auto* window = dynamic_cast<CQtWindow*>(CAppBase::m_pMainWnd);
    ASSERT_TRUE(window && window->m_pController && window->m_pController->View());
    CQtContentView* view = window->m_pController->View();
    auto* canvas = dynamic_cast<CCanvas*>(app.Backbone()->CurrentCanvas());
    ASSERT_NE(canvas, nullptr);
    ASSERT_GT(canvas->DocumentWidth(), 420);
    ASSERT_GT(canvas->DocumentHeight(), 340);
    ASSERT_EQ(app.Backbone()->ProcessData(msgSelectTool, nullptr, CToolBase::kStickerSpray, 1), 0);
    ASSERT_NE(app.Backbone()->CurrentTool(), nullptr);
    ASSERT_EQ(app.Backbone()->CurrentTool()->Type(), CToolBase::kStickerSpray);
    ASSERT_TRUE(StickerLayers(canvas).empty());
    // Stickers large enough to measure at a tenth of their scale.
    app.Backbone()->CurrentTool()->SetToolSize(3.0f);

    constexpr int kFrom = 60, kTo = 400;
    Stroke(view, 100, 1.0f, kFrom, kTo);
    // What the firm stroke laid: the stickers each layer holds now. The
    // light stroke's are those it adds, on these layers or on a new one.
    std::map<const CStickerLayer*, size_t> firmCount;
    for (CStickerLayer* layer : StickerLayers(canvas))
        firmCount[layer] = layer->m_aInstances.size();
    Stroke(view, 300, 0.2f, kFrom, kTo);

    std::vector<float> firmScale, lightScale, firmSize, lightSize;
    for (CStickerLayer* layer : StickerLayers(canvas))
    {
        const size_t firmOnes = firmCount.count(layer) ? firmCount[layer] : 0;
        for (size_t k = 0; k < layer->m_aInstances.size(); ++k)
        {
            const CStickerInstance& sticker = layer->m_aInstances[k];
            const gCRect& box = sticker.m_rcBounds;
            // The sticker itself, without the margin its shadow's blur adds
            // on every side.
            const float margin =
                sticker.m_Variation.m_pxShadowColour.A() != 0 ? std::round(sticker.m_Variation.m_rShadowBlur * 2.5f) : 0.0f;
            const float size = float(std::max(box.right - box.left, box.bottom - box.top)) - 2.0f * margin;
            const bool firm = k < firmOnes;
            (firm ? firmScale : lightScale).push_back(sticker.m_Variation.m_rScale);
            (firm ? firmSize : lightSize).push_back(size);
        }
    }
    (void)CAppBase::m_pMainWnd->DestroyWindow();
    CAppBase::m_pMainWnd = nullptr;

    ASSERT_GE(firmScale.size(), 4u) << "the firm stroke laid stickers along its path";
    ASSERT_GE(lightScale.size(), 4u) << "the light stroke laid stickers along its path";
    // The spray's scale follows the pressure by half: 0.5 at full pressure,
    // 0.1 at a fifth of it.
    EXPECT_NEAR(Median(firmScale), 0.5f, 0.05f);
    EXPECT_NEAR(Median(lightScale), 0.1f, 0.05f);
    EXPECT_LT(*std::max_element(lightScale.begin(), lightScale.end()),
              *std::min_element(firmScale.begin(), firmScale.end()));
    // And the stickers laid are smaller on the canvas.
    EXPECT_GT(Median(lightSize), 0.0f) << "the light stroke's stickers cover pixels";
    EXPECT_LT(Median(lightSize) * 3.0f, Median(firmSize))
        << "firm " << Median(firmSize) << " px, light " << Median(lightSize) << " px";
}

TEST_F(StickerSprayStylusTest, TheSpraysSettingsAndGridSurviveAQuitAndANewStart)
{
    RegisterStickersLibrary();
    using G = CStickerGun;
    float grid[G::kParameters][G::kInputs] = {};
    uint8_t sheet[16] = {};
    {
        CVTLApp app;
        ASSERT_EQ(app.MacMain(List({})), 0);
        ASSERT_EQ(app.m_fInterfaceReady, 1);
        ASSERT_EQ(app.Backbone()->ProcessData(msgSelectTool, nullptr, CToolBase::kStickerSpray, 1), 0);
        auto* gun = dynamic_cast<G*>(app.Backbone()->CurrentTool());
        ASSERT_NE(gun, nullptr);
        // Every setting away from what a new spray has.
        ASSERT_NE(gun->m_rSpacing, 0.8f);
        ASSERT_EQ(gun->m_fTimedSprayOff, 0);
        ASSERT_EQ(gun->m_fShadowOn, 1);
        gun->m_rSpacing = 0.8f;
        gun->m_fTimedSprayOff = 1;
        gun->m_fShadowOn = 0;
        gun->m_rShadowBlur = 9.5f;
        gun->m_arGrid[G::kRowScale][G::kInPressure] = 0.75f;
        gun->m_arGrid[G::kRowHue][G::kInHue] = 0.0f;
        gun->m_arGrid[G::kRowScatter][G::kInputs - 1] = -0.3f;
        gun->m_arGrid[G::kRowOffset][G::kInRandom] = 0.125f;
        std::memcpy(grid, gun->m_arGrid, sizeof grid);
        std::memcpy(sheet, gun->CurrentID(), sizeof sheet);
        static constexpr uint8_t kNone[16] = {};
        ASSERT_NE(std::memcmp(sheet, kNone, sizeof sheet), 0) << "the spray starts on a shipped sheet";
        app.DoSystemQuit();
        ASSERT_EQ(app.IsAppClosing(), 1);
        CAppBase::m_pMainWnd = nullptr;
    }
    CVTLApp again;
    ASSERT_EQ(again.MacMain(List({})), 0);
    ASSERT_NE(again.Backbone()->CurrentTool(), nullptr);
    EXPECT_EQ(again.Backbone()->CurrentTool()->Type(), CToolBase::kStickerSpray) << "the spray is still the tool";
    auto* gun = dynamic_cast<G*>(again.Backbone()->GetTool(CToolBase::kStickerSpray, 0));
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->m_rSpacing, 0.8f);
    EXPECT_EQ(gun->m_fTimedSprayOff, 1);
    EXPECT_EQ(gun->m_fShadowOn, 0);
    EXPECT_EQ(gun->m_rShadowBlur, 9.5f);
    for (int row = 0; row < G::kParameters; ++row)
        for (int input = 0; input < G::kInputs; ++input)
            EXPECT_EQ(gun->m_arGrid[row][input], grid[row][input]) << "row " << row << ", input " << input;
    EXPECT_EQ(std::memcmp(gun->CurrentID(), sheet, sizeof sheet), 0) << "the same sheet";
    if (CAppBase::m_pMainWnd)
    {
        (void)CAppBase::m_pMainWnd->DestroyWindow();
        CAppBase::m_pMainWnd = nullptr;
    }
}
