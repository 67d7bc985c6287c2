// The real program's ruler, made as a painter makes it: Canvas ▸ Stencils ▸
// Create Ruler puts a bar on the canvas whose scales show dark tick marks
// at even spacing and numbers beside them.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QImage>
#include <QRect>

#include "PictureChecks.h"
#include "PigmoraSession.h"
#include "QtTestSupport.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace rulersxvfb
{
using picturechecks::Channel;

bool Dark(QRgb c)
{
    return Channel(c, 16) < 128 && Channel(c, 8) < 128 && Channel(c, 0) < 128;
}

// The pixels dark now that were not before, and the box holding them.
struct SDarkMarks
{
    QRect box;
    // For each row of the shot, the columns of new dark pixels.
    std::vector<std::vector<int>> rows;
};

SDarkMarks NewDark(const QImage& shot, const QImage& blank)
{
    SDarkMarks marks;
    marks.rows.resize(size_t(shot.height()));
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (Dark(shot.pixel(x, y)) && !Dark(blank.pixel(x, y)))
            {
                marks.rows[size_t(y)].push_back(x);
                marks.box |= QRect(x, y, 1, 1);
            }
    return marks;
}

// Runs of adjacent columns in a row: the tick marks a row crosses.
std::vector<int> Runs(const std::vector<int>& columns)
{
    std::vector<int> starts;
    for (size_t k = 0; k < columns.size(); ++k)
        if (k == 0 || columns[k] != columns[k - 1] + 1)
            starts.push_back(columns[k]);
    return starts;
}

// How many of the gaps between the runs are the usual one (the median, at
// least 8 pixels: ticks stand 10 apart) to within a pixel. Digits give
// runs too, but not at one spacing.
int RegularGaps(const std::vector<int>& starts)
{
    std::vector<int> gaps;
    for (size_t k = 1; k < starts.size(); ++k)
        gaps.push_back(starts[k] - starts[k - 1]);
    if (gaps.empty())
        return 0;
    std::vector<int> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    const int usual = sorted[sorted.size() / 2];
    if (usual < 8)
        return 0;
    return int(std::count_if(gaps.begin(), gaps.end(), [usual](int gap) { return std::abs(gap - usual) <= 1; }));
}

// The row crossing the most evenly spaced marks, and their starts.
std::vector<int> TickRow(const SDarkMarks& marks, int& row)
{
    std::vector<int> best;
    int most = 0;
    row = -1;
    for (size_t y = 0; y < marks.rows.size(); ++y)
    {
        std::vector<int> runs = Runs(marks.rows[y]);
        if (const int regular = RegularGaps(runs); regular > most)
        {
            most = regular;
            best = runs;
            row = int(y);
        }
    }
    return best;
}

TEST(Pigmora, CreateRulerShowsARulerWithTicksAndNumbers)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
    const QImage blank = session.Settled(window);

    // A new ruler lands at a random place on the right, where the colour
    // picker may hide most of it: another one is made until one shows a
    // long row of marks.
    QImage shot = blank;
    SDarkMarks marks;
    std::vector<int> starts;
    int row = -1;
    for (int attempt = 0; attempt < 4 && RegularGaps(starts) < 15; ++attempt)
    {
        ASSERT_TRUE(session.ClickBarItem(window, "Canvas") && session.ClickMenuItem("Stencils") &&
                    session.ClickMenuItem("Create Ruler"))
            << "the Canvas menu's stencils";
        ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
        const QImage before = shot;
        shot = session.Settled(window, [&](const QImage& now) { return now != before; });
        marks = NewDark(shot, before); // the newest ruler alone
        starts = TickRow(marks, row);
    }
    ASSERT_GE(RegularGaps(starts), 15) << "a row of evenly spaced tick marks shows";

    // At the zoom a new painting shows: every 10 pixels on the pixel scale
    // (steps of 20 and their halves), every 18.75 on the inch scale (half
    // inches at 75 pixels an inch and their halves).
    std::vector<int> gaps;
    for (size_t k = 1; k < starts.size(); ++k)
        gaps.push_back(starts[k] - starts[k - 1]);
    std::sort(gaps.begin(), gaps.end());
    const int usual = gaps[gaps.size() / 2];
    EXPECT_TRUE(std::abs(usual - 10) <= 1 || std::abs(usual - 19) <= 1) << usual;

    // Numbers lie beyond the marks, inside the bar: dark rows further in
    // than the longest mark (7 pixels) reaches from the edge.
    int below = 0;
    for (int y = row + 8; y < row + 26 && y < int(marks.rows.size()); ++y)
        if (marks.rows[size_t(y)].size() >= 2)
            ++below;
    int above = 0;
    for (int y = row - 8; y > row - 26 && y >= 0; --y)
        if (marks.rows[size_t(y)].size() >= 2)
            ++above;
    EXPECT_GE(std::max(below, above), 4) << "numbers show beside the marks";
    EXPECT_TRUE(session.AnswerClose(window, "n"));
}
} // namespace rulersxvfb
