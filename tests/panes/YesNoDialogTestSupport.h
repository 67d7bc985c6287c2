#pragma once
// What the yes/no dialog's tests share: the dialog's resource as the shipped
// one lays it out (380 wide, the message 348 wide at (16, 34), three
// 110-pixel push buttons 10 above the bottom), the 24-pixel button skin and
// the button label, and two roots that lack the title or the message.
#include <cstdint>
#include <string>

namespace yesnodialogtest
{
constexpr long kWidth = 380;
constexpr long kMessageTop = 34;
constexpr long kButtonWidth = 110;
constexpr int32_t kNoTitleRoot = 7810;
constexpr int32_t kNoMessageRoot = 7811;

inline std::string DialogDescription()
{
    const std::string images = std::string(PIGMORA_TEST_DATA) + "/../../resources/images/";
    auto button = [](int id, const char* name, int x)
    {
        return "widget imwg " + std::to_string(id) + " \"" + name +
               "\"\nint vsbl 1\nint opct 1\nint lbdn 1\nvalues grdf 0 0.0 27 0 0.5 0.5 0 255 1\n"
               "real xsiz 110\nreal ysiz 24\nreal xpos " +
               std::to_string(x) + "\nint ypsd 1\nint ygrd 1\nreal ypos 10\nhier txwg \"Push Button Label\"\n";
    };
    return "imag 130001 \"Push Button Skin 24\" \"" + images +
           "push-button-24.png\"\n"
           "widget txwg 130301 \"Push Button Label\"\ncolour colr 0xFF202020\nint actv 0\nreal fpsz 12\n"
           "int xcnt 1\nreal ypos 5\nint vsbl 1\n"
           "widget wdgt 124800 \"Yes No Dialog\"\nint vsbl 1\nint opct 1\nreal xsiz 380\nreal ysiz 120\n"
           "hier txwg \"Title\" txwg \"Message\" imwg \"Third\" imwg \"Second\" imwg \"First\"\n"
           "widget txwg 124805 \"Title\"\nint actv 0\nreal fpsz 13\nreal xpos 14\nreal ypos 5\nint vsbl 1\n"
           "widget txwg 124804 \"Message\"\nint actv 0\nint txsz 0\nint txwr 1\nreal fpsz 12\nreal xpos 16\n"
           "real ypos 34\nreal xsiz 348\nreal ysiz 16\nint vsbl 1\n" +
           button(124801, "First", 10) + button(124802, "Second", 130) + button(124803, "Third", 250) +
           "widget wdgt 7810 \"No Title Root\"\nint vsbl 1\nreal xsiz 380\nreal ysiz 120\n"
           "hier txwg \"Message\"\n"
           "widget wdgt 7811 \"No Message Root\"\nint vsbl 1\nreal xsiz 380\nreal ysiz 120\n"
           "hier txwg \"Title\"\n";
}
} // namespace yesnodialogtest
