/*
 * Supplies a resource text to compile and a pane to run over it. Description() writes the text,
 * and the contents id given to it has to match the one given to CTestControlPane, since the pane
 * finds its contents by that number. A test sets the answer fields, drives the pane, then reads
 * what was recorded. Content data other than presses, and modal closing, continue into
 * CQK3ControlPane; the key, control lookup and resize hooks end in the test class.
 */
#pragma once
// What the control pane tests share: the frame's resources as the test's own
// small copy (a 22-pixel frame strip with a close box, a 2-pixel tint line,
// a 12-pixel grip and the two 36-pixel dialog bars), contents of 200 × 150,
// and a control pane that records its hooks and answers from the test's
// settings.
#include <string>
#include <vector>

#include "CQK2Control.h"
#include "CQK3ControlPane.h"
#include "MessageIds.h"

namespace controlpanetest
{
constexpr int32_t kContents = 7300;
constexpr long kContentsWidth = 200, kContentsHeight = 150;
// Description() spells these sizes out as literals, so a change here needs the same change in its
// text.
constexpr long kStripHeight = 22, kGripHeight = 12, kBarHeight = 36;

inline std::string Description(int32_t contents = kContents)
{
    // Buttons are 60 wide and placed at 10 and 80, which leaves 10 between them; 6 + 24 = 30 fits
    // the bar's height of 36.
    auto button = [](int id, const char* name, int x)
    {
        return "widget imwg " + std::to_string(id) + " \"" + name +
               "\"\nint vsbl 1\nint opct 1\nint lbdn 1\nreal xsiz 60\nreal ysiz 24\nint xpsd 1\nint xgrd 1\n"
               "real xpos " +
               std::to_string(x) + "\nreal ypos 6\n";
    };
    // The children are named by kind and quoted name, so each name must match one passed to
    // button.
    auto bar = [](int id, const char* name, const char* children)
    {
        return "widget cowg " + std::to_string(id) + " \"" + name +
               "\"\ncolour colr 0xFFEDEDED\nint vsbl 1\nint opct 1\nint xszr 1\nreal xsiz 1.0\nreal ysiz 36\n"
               "int ypsd 1\nint ygrd 1\nhier " +
               children + "\n";
    };
    // The tint line starts at 20 and is 2 high, so it ends on the frame's lower edge at 22.
    return "widget wdgt 123000 \"Control Pane Frame\"\nint vsbl 1\nreal xsiz 200\nreal ysiz 22\n"
           "hier cowg \"Control Pane Tint\" wdgt \"Control Pane Frame Strip\"\n"
           "widget wdgt 123010 \"Control Pane Frame Strip\"\nint vsbl 1\nint opct 1\nint lbdn 1\nint rbdn 1\n"
           "int xszr 1\nreal xsiz 1.0\nreal ysiz 22\nhier imwg \"Control Pane Close Box\"\n"
           "widget imwg 123014 \"Control Pane Close Box\"\nstring imag \"Pane Close Picture\"\nint stim 1\n"
           "int vsbl 1\nint opct 1\nint lbdn 1\nint xpsd 1\nint xgrd 1\nreal xpos 6\nreal ypos 4\n"
           "widget cowg 123021 \"Control Pane Tint\"\ncolour colr 0xFF000000\nint vsbl 1\nint xszr 1\n"
           "real xsiz 1.0\nreal ysiz 2\nreal ypos 20\n"
           "widget wdgt 123020 \"Control Pane Grip\"\nint vsbl 1\nint opct 1\nint lbdn 1\nint xszr 1\n"
           "real xsiz 1.0\nreal ysiz 12\nint ypsd 1\nint ygrd 1\n" +
           bar(123030, "Dialog Button Bar", "imwg \"Dialog Cancel\" imwg \"Dialog OK\"") +
           button(123031, "Dialog OK", 10) +
           button(123032, "Dialog Cancel", 80) +
           bar(123034, "Dialog Icon Bar", "imwg \"Dialog Icon Cancel\" imwg \"Dialog Icon OK\"") +
           button(123035, "Dialog Icon OK", 10) +
           button(123036, "Dialog Icon Cancel", 80) +
           "widget wdgt " +
           std::to_string(contents) + " \"Test Contents\"\nint vsbl 1\nint opct 1\nreal xsiz 200\nreal ysiz 150\n";
}

// A control pane over the test contents, counting what reaches its hooks.
class CTestControlPane : public CQK3ControlPane
{
public:
    explicit CTestControlPane(int32_t contents = kContents) { m_nContentsResource = contents; }

    // The code is recorded before the press is answered, so Count() includes presses although the
    // base class does not see them.
    long ProcessContentData(uint32_t code, const void* data, int64_t value, long flag) override
    {
        m_aCodes.push_back(code);
        if (code == msgControlPressed)
            return m_nPressAnswer;
        return CQK3ControlPane::ProcessContentData(code, data, value, flag);
    }
    long HandleLocalKey(void*, CWidget*, CWidget*&, uint32_t) override { return m_nKeyAnswer; }
    // Answers null until the test sets a control, which this class does not delete.
    CQK2Control* GetLocalControl(long id) override
    {
        m_aLocalAsked.push_back(id);
        return m_pLocalControl;
    }
    long ContentsResized() override
    {
        ++m_nResized;
        return 0;
    }
    long CloseModalPane(long buttonId) override
    {
        m_aClosedWith.push_back(buttonId);
        return CQK3ControlPane::CloseModalPane(buttonId);
    }
    // Each comparison adds 1 or 0. The list is not cleared here, so counts run over the pane's
    // whole life unless the test empties it.
    long Count(uint32_t code) const
    {
        long n = 0;
        for (uint32_t c : m_aCodes)
            n += c == code;
        return n;
    }

    long m_nPressAnswer = 0;
    long m_nKeyAnswer = 0;
    CQK2Control* m_pLocalControl = nullptr;
    std::vector<uint32_t> m_aCodes;
    std::vector<long> m_aLocalAsked;
    std::vector<long> m_aClosedWith;
    int m_nResized = 0;
};
} // namespace controlpanetest
