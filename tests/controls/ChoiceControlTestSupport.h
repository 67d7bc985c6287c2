#pragma once
// What the tests of the choice controls and the font size control share:
// their widgets as the program ships them (their section of
// resources/system.grf.txt, with the skins, the push buttons' label and the
// text field's editor they use from elsewhere in the file), lists and
// pictures of the test's own, the synthetic fonts, a recording menu manager,
// and a target that keeps each reported value.
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CFakeMenuManager.h"
#include "CFontService.h"
#include "CHeadlessFontService.h"
#include "CQtImageCodecService.h"
#include "CQK2Control.h"
#include "CWidgetConstructor.h"
#include "ControlTestSupport.h"
#include "MessageIds.h"
#include "ResourceCompiler.h"
#include "gCStringTable.h"

namespace choicetest
{
// Lists and pictures of the test's own (version 2: each text with its id):
// choices whose ids name strings, for the name a picture cell shows; one
// with the ids out of order; and three pictures for picture cells, with a
// list of pictures that names a picture the file lacks.
constexpr int32_t kShapes = 7500;
constexpr int32_t kShapePictures = 7510;
constexpr int32_t kOddIDs = 7520;
constexpr int32_t kMissingPictures = 7530;
// Label strings, by the control id a test binds with.
constexpr int32_t kLabelPlain = 7601;
constexpr int32_t kLabelNone = 7602;
constexpr int32_t kLabelColon = 7603;

inline std::string Description()
{
    const std::string root = std::string(PIGMORA_TEST_DATA) + "/../../resources/";
    std::ifstream in(root + "system.grf.txt");
    std::string out = "vers 1\n";
    auto add = [&](const std::string& line)
    {
        const size_t at = line.find(" images/");
        out += at == std::string::npos ? line : line.substr(0, at) + " \"" + root + line.substr(at + 1) + "\"";
        out += "\n";
    };
    const char* blocks[] = {"imag 130001 ", "imag 130003 ", "imag 130503 ", "imag 130504 ",
                            "widget txwg 130301 ", "widget tewg 130502 "};
    bool section = false, block = false;
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("# --- Popup lists, type bars", 0) == 0)
            section = true;
        else if (section && line.rfind("# --- ", 0) == 0)
            section = false; // another helper's section follows
        if (line.rfind("widget ", 0) == 0 || line.rfind("imag ", 0) == 0 || line.rfind("#", 0) == 0 ||
            line.rfind("txlt ", 0) == 0 || line.rfind("vers ", 0) == 0)
        {
            block = false;
            for (const char* b : blocks)
                block = block || line.rfind(b, 0) == 0;
        }
        if (section || block)
            add(line);
    }
    const std::string images = root + "images/";
    out += "vers 2\n"
           "txlt 7500 Shapes 0 Round 7701 Flat 7702 Filbert 7703\n"
           "txlt 7520 \"Odd Ids\" 0 Low 40 High 7 Middle 12\n"
           "vers 1\n"
           "imag 7511 \"Shape Round\" \"" + images + "flake-round.png\"\n"
           "imag 7512 \"Shape Flat\" \"" + images + "flake-square.png\"\n"
           "imag 7513 \"Shape Filbert\" \"" + images + "flake-bead.png\"\n"
           "imlt 7510 \"Shape Pictures\" 0 \"Shape Round\" \"Shape Flat\" \"Shape Filbert\"\n";
    return out;
}

inline void FillStrings(gCStringTable& table)
{
    (void)table.AddEntry(uint32_t(kLabelPlain), gCString(u"Shape"), gCString());
    (void)table.AddEntry(uint32_t(kLabelNone), gCString(u"%%"), gCString());
    (void)table.AddEntry(uint32_t(kLabelColon), gCString(u"Shape:"), gCString());
    (void)table.AddEntry(7701, gCString(u"A round brush"), gCString());
    (void)table.AddEntry(7702, gCString(u"A flat brush"), gCString());
    (void)table.AddEntry(7703, gCString(u"%%"), gCString());
}

// A target that keeps each reported value (the value lives for the call
// only) beside the record of every request.
class CValueTarget : public CRecordingModule
{
public:
    long ProcessData(uint32_t code, const void* data, int64_t value, long flag) override
    {
        if (code == msgControlValueChanged && value)
            m_aValues.push_back(*reinterpret_cast<const float*>(intptr_t(value)));
        return CRecordingModule::ProcessData(code, data, value, flag);
    }
    std::vector<float> m_aValues;
};

// The shipped widgets compiled with the test's lists, the synthetic fonts,
// and the recording menu manager as the UI manager's. Controls are bound to
// roots placed at (20, 30) of the fixture's backdrop.
class CChoiceFixture : public CControlFixture
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(restest::Compile(Description(), Path())) << Description(); }
    static std::string Path() { return restest::TempPath("choices.grf"); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(CControlFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(UseResourceFile(Path()));
        FillStrings(strings);
        app.SetStringTable(&strings);
        ui.m_pMenuManager = &menus;
    }
    void TearDown() override
    {
        controls.clear();
        ui.m_pMenuManager = nullptr;
        app.SetStringTable(nullptr);
        CControlFixture::TearDown();
        CloseResourceFile();
    }

    // The root of the resource at (20, 30), bound to a new control of the
    // class with the creator and id (-1: the root's own).
    template <class TControl> TControl* Bind(int32_t rootID, uint32_t type, int64_t creator, long id = -1,
                                             long expected = 0)
    {
        CWidget* made = CWidgetConstructor::Construct(rootID, type, nullptr, &m_File);
        EXPECT_NE(made, nullptr);
        if (!made)
            return nullptr;
        (void)made->SetPosition(20, 30, 0);
        EXPECT_EQ(backdrop->AddChild(made, 0), 0);
        auto control = std::make_unique<TControl>();
        EXPECT_EQ(control->SetupRoot(made, &values, creator, id), expected);
        controls.push_back(std::move(control));
        return static_cast<TControl*>(controls.back().get());
    }
    // A point of the widget, in desktop coordinates.
    gCPoint DesktopPoint(CWidget* widget, int32_t x, int32_t y) const
    {
        gCPoint at(x, y);
        widget->LocalToBackdrop(at);
        return gCPoint(at.x + 100, at.y + 50);
    }
    // A left (or right) press on the widget at the local point, released at
    // the desktop point given.
    void Press(CWidget* widget, gCPoint releaseAt, bool right = false)
    {
        gCPoint at(widget->Width() / 2, widget->Height() / 2);
        PointAt(DesktopPoint(widget, at.x, at.y));
        widget->LocalToBackdrop(at);
        app.m_aPointerScript = {{releaseAt, right ? 0 : 1, right ? 1 : 0}, {releaseAt, 0, 0}};
        if (right)
            app.m_fRButtonDown = 1;
        else
            app.m_fLButtonDown = 1;
        CWidget* handled = nullptr;
        if (right)
            (void)backdrop->PassButtonDownR(handled, at);
        else
            (void)backdrop->PassButtonDownL(handled, at);
        app.m_fLButtonDown = app.m_fRButtonDown = 0;
        (void)backdrop->PassRolloverTest();
    }
    // The reported values, and forgets them.
    std::vector<float> TakeValues()
    {
        std::vector<float> v = values.m_aValues;
        values.m_aValues.clear();
        return v;
    }

    // The skins and pictures are PNG files.
    CQtImageCodecService m_Codecs;
    CScopedService<CImageCodecService> m_InstallCodecs{&m_Codecs};
    CHeadlessFontService fonts;
    CScopedService<CFontService> m_InstallFonts{&fonts};
    gCStringTable strings;
    CFakeMenuManager menus;
    CValueTarget values;
    std::vector<std::unique_ptr<CQK2Control>> controls;
};
} // namespace choicetest
