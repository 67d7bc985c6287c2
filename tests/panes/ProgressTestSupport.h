/*
 * Gives, as one piece of resource text, two separate widget trees: a root with a bar and a
 * percentage text, and a root with a margin and a row of three segments.
 */
#pragma once
// The widget resources of the progress bar and the busy light, as small as
// their panes accept.
#include <string>

namespace progresstestsupport
{
// A hier line names children by kind and quoted name, so renaming a widget means changing its
// parent's hier line too. The closing newline lets further descriptions be appended.
inline std::string PanesDescription()
{
    // Positions leave gaps: the bar spans 14 to 164 and the text starts at 172; segments 26 wide
    // start at 0, 30 and 60, 4 apart.
    return "widget wdgt 106500 \"Progress Pane\"\nint vsbl 1\nint opct 1\nreal xsiz 220\nreal ysiz 44\n"
           "hier imwg \"Bar\" txwg \"Percent\"\n"
           "widget imwg 106505 \"Bar\"\nint vsbl 1\nint actv 0\nvalues grdf 0 0.0 27 0 0.5 0.5 0 255 1\n"
           "real xpos 14\nreal ypos 15\nreal xsiz 150\nreal ysiz 14\n"
           "widget txwg 106502 \"Percent\"\nstring text \"0%\"\nint actv 0\nreal fpsz 12\nreal xpos 172\n"
           "real ypos 13\nint vsbl 1\n"
           "widget wdgt 106000 \"Busy Pane\"\nint vsbl 1\nint opct 1\nreal xsiz 220\nreal ysiz 40\n"
           "hier wdgt \"Margin\" wdgt \"Segments\"\n"
           "widget wdgt 106001 \"Margin\"\nint vsbl 1\nreal xsiz 30\nreal ysiz 10\n"
           "widget wdgt 106002 \"Segments\"\nint vsbl 1\nreal xpos 40\nreal ypos 15\nreal xsiz 150\nreal ysiz 10\n"
           "hier cowg \"S3\" cowg \"S2\" cowg \"S1\"\n"
           "widget cowg 106011 \"S1\"\ncolour colr 0xFFFFFFFF\nint vsbl 1\nreal xsiz 26\nreal ysiz 10\n"
           "widget cowg 106012 \"S2\"\ncolour colr 0xFFFFFFFF\nint vsbl 1\nreal xpos 30\nreal xsiz 26\nreal ysiz 10\n"
           "widget cowg 106013 \"S3\"\ncolour colr 0xFFFFFFFF\nint vsbl 1\nreal xpos 60\nreal xsiz 26\nreal ysiz 10\n";
}
} // namespace progresstestsupport
