#pragma once
// What the toggles' tests share: a resource file with both toggles' trees
// (their skin, the button's cancel picture and the marks are the shipped
// pictures), a target that notes the value each report carried, and a
// fixture that builds a toggle's root at (20, 30) of the backdrop and
// presses on it with a scripted pointer.
#include <memory>
#include <string>
#include <vector>

#include "CAlertService.h"
#include "CHeadlessAlertService.h"
#include "CNativePath.h"
#include "CQtImageCodecService.h"
#include "CWidgetConstructor.h"
#include "ControlTestSupport.h"
#include "MessageIds.h"
#include "ResourceCompiler.h"
#include "TextWidgetKinds.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace toggletest
{
// The toggle (7500): 200 × 34, its 12-point label "Toggle" at (10, 4), the
// button 24 × 24 six pixels from the right edge, five from the top, with a
// shadow of offset (2, 2) and radius 3 under it, its highlight over it and
// the icon. 7501 is a toggle with neither label nor button. The older
// toggle (7600): 200 × 24, its label at (10, 4), the off and on indicators
// 16 × 16 at x 150 and 174, y 4, and its highlight over it; 7601 has no
// indicators, and 7602 is the older toggle built without its skin.
constexpr int32_t kToggleRoot = 7500;
constexpr int32_t kBareToggleRoot = 7501;
constexpr int32_t kOldToggleRoot = 7600;
constexpr int32_t kOldToggleWithoutIndicators = 7601;
constexpr int32_t kLabelTop = 4;

inline std::string Description(bool withSkin)
{
    const std::string images = std::string(PIGMORA_TEST_DATA) + "/../../resources/images/";
    std::string d = "vers 1\n";
    if (withSkin)
        d += "imag 130001 \"Skin 24\" \"" + images + "push-button-24.png\"\n";
    d += "imag 130070 \"Cancel Icon\" \"" + images + "icon-cancel.png\"\n"
         "imag 150306 \"Off Mark\" \"" + images + "toggle-off.png\"\n"
         "imag 150307 \"On Mark\" \"" + images + "toggle-on.png\"\n"
         "iml8 150305 \"Marks\" 0 \"Off Mark\" \"On Mark\"\n"
         "widget wdgt 7500 \"Test Toggle\"\n"
         "int vsbl 1\nint opct 1\nint lbdn 1\n"
         "real xpos 20\nreal ypos 30\nreal xsiz 200\nreal ysiz 34\n"
         "hier txwg \"Toggle Label\" imwg \"Toggle Button\"\n"
         "widget txwg 150301 \"Toggle Label\"\n"
         "int vsbl 1\nint actv 0\nreal fpsz 12\nstring text \"Toggle\"\nreal xpos 10\nreal ypos 4\n"
         "widget imwg 150302 \"Toggle Button\"\n"
         "int vsbl 1\nint opct 1\nint lbdn 1\n"
         "values shad 0 0xFF000000 3.0 2 2 120 0 0\n"
         "values grdf 0 0.0 27 0 0.5 0.5 0 255 1\n"
         "real xsiz 24\nreal ysiz 24\nint xpsd 1\nint xgrd 1\nreal xpos 6\nreal ypos 5\n"
         "hier mkwg \"Push Button Icon\"\n"
         "widget mkwg 130303 \"Push Button Icon\"\n"
         "int vsbl 1\nint actv 0\nreal xsiz 16\nreal ysiz 16\nint xcnt 1\nint ycnt 1\n"
         "widget wdgt 7501 \"Bare Toggle\"\n"
         "int vsbl 1\nint opct 1\nint lbdn 1\n"
         "real xpos 20\nreal ypos 30\nreal xsiz 200\nreal ysiz 34\n"
         "widget imwg 7600 \"Test Old Toggle\"\n"
         "int vsbl 1\nint opct 1\nint lbdn 1\n"
         "values grdf 0 0.0 27 0 0.5 0.5 0 255 1\n"
         "real xpos 20\nreal ypos 30\nreal xsiz 200\nreal ysiz 24\n"
         "hier txwg \"Old Label\" mkwg \"Old Off\" mkwg \"Old On\"\n"
         "widget txwg 130201 \"Old Label\"\n"
         "int vsbl 1\nint actv 0\nreal fpsz 12\nstring text \"Old\"\nreal xpos 10\nreal ypos 4\n"
         "widget mkwg 130204 \"Old Off\"\n"
         "string imag \"Off Mark\"\nint stim 1\nint vsbl 1\nint actv 0\nreal xpos 150\nreal ypos 4\n"
         "widget mkwg 130205 \"Old On\"\n"
         "string imag \"On Mark\"\nint stim 1\nint vsbl 1\nint actv 0\nreal xpos 174\nreal ypos 4\n"
         "widget imwg 7601 \"Old Toggle Without Indicators\"\n"
         "int vsbl 1\nint opct 1\nint lbdn 1\n"
         "values grdf 0 0.0 27 0 0.5 0.5 0 255 1\n"
         "real xpos 20\nreal ypos 30\nreal xsiz 200\nreal ysiz 24\n"
         "hier txwg \"Old Label\"\n";
    return d;
}

// A target that notes each report and, for the value reports, the value at
// the address (valid only during the call).
class CValueTarget : public CNotificationLog
{
public:
    long ProcessData(uint32_t code, const void* data, int64_t value, long flag) override
    {
        if (code == msgControlValueChanged)
            m_aValues.push_back(value ? *reinterpret_cast<const float*>(intptr_t(value)) : -1.0f);
        return CNotificationLog::ProcessData(code, data, value, flag);
    }
    std::vector<float> m_aValues;
};

class CToggleFixture : public CControlFixture
{
protected:
    // The older toggle's skin missing: set by the fixture that wants it.
    virtual bool WithSkin() const { return true; }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CControlFixture::SetUp());
        // The toggles take the fixture's place.
        const std::string grf = restest::TempPath(WithSkin() ? "toggles.grf" : "toggles-bare.grf");
        ASSERT_TRUE(restest::Compile(Description(WithSkin()), grf));
        ASSERT_NO_FATAL_FAILURE(UseResourceFile(grf));
        app.SetStringTable(&strings);
    }
    void TearDown() override
    {
        // Controls go before the widgets they drive.
        m_aControls.clear();
        app.SetStringTable(nullptr);
        CControlFixture::TearDown();
        CloseResourceFile();
    }

    // The tree of the resource, in the backdrop.
    CWidget* Tree(int32_t id, uint32_t type)
    {
        CWidget* made = CWidgetConstructor::Construct(id, type, nullptr, &m_File);
        EXPECT_NE(made, nullptr);
        if (made)
        {
            EXPECT_EQ(backdrop->AddChild(made, 0), 0);
        }
        return made;
    }
    // A control of the class bound to the tree (with the id; -1 the
    // tree's), kept until the test ends.
    template <class TToggle> TToggle* BindTo(CWidget* tree, long id = -1)
    {
        if (!tree)
            return nullptr;
        auto control = std::make_unique<TToggle>();
        EXPECT_EQ(control->SetupRoot(tree, &reports, 0, id), 0);
        TToggle* kept = control.get();
        m_aControls.push_back(std::move(control));
        return kept;
    }
    template <class TToggle> TToggle* Bind(int32_t treeID, uint32_t type, long id = -1)
    {
        return BindTo<TToggle>(Tree(treeID, type), id);
    }
    // Report codes the target heard.
    std::vector<uint32_t> Heard() const
    {
        std::vector<uint32_t> codes;
        for (const auto& r : reports.m_aRequests)
            codes.push_back(r.m_nId);
        return codes;
    }
    // Presses at the point of the backdrop with the pointer there, then
    // releases it at the desktop point.
    void Press(gCPoint inBackdrop, gCPoint releaseAt)
    {
        PointAt(gCPoint(100 + inBackdrop.x, 50 + inBackdrop.y));
        app.m_aPointerScript.assign({{releaseAt, 1}, {releaseAt, 0}});
        app.m_fLButtonDown = 1;
        CWidget* handled = nullptr;
        (void)backdrop->PassButtonDownL(handled, inBackdrop);
        app.m_fLButtonDown = 0;
        PointAt(releaseAt);
    }
    // The value a toggle reads back through the control value request.
    static float ValueOf(CQK2Control* control)
    {
        float v = -1.0f;
        EXPECT_EQ(control->ProcessData(msgControlValue, nullptr, int64_t(reinterpret_cast<intptr_t>(&v)), 0), 0);
        return v;
    }
    static long SetValue(CQK2Control* control, float v)
    {
        return control->ProcessData(msgControlValue, nullptr, int64_t(reinterpret_cast<intptr_t>(&v)), 1);
    }

    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    gCStringTable strings;
    CValueTarget reports;
    CHeadlessAlertService alerts;
    CScopedService<CAlertService> m_InstallAlerts{&alerts};
    std::vector<std::unique_ptr<CQK2Control>> m_aControls;
};
} // namespace toggletest
