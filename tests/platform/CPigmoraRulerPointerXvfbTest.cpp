// Rulers of the real program handled as a painter handles them: "Create
// Ruler" from the Canvas menu, an end grip dragged to lengthen it while the
// other end stays, a drag with the space bar held to move it, a click with
// the move tool that puts the transform frame round it and Tab that takes
// the frame to the other ruler, and a right-drag with Ctrl and Shift that
// removes it, which Ctrl+Z undoes. The drags are xdotool's; where the rulers
// lie is read from what the program tells its test log. New rulers land at
// random, some of them partly under the panes the program draws over the
// painting, where a press is the pane's: every press goes to a point of a
// bar that shows, clear of the other ruler.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QRect>

#include "PictureChecks.h"
#include "PigmoraSession.h"
#include "QtTestSupport.h"
#include "StencilSession.h"

// Named, so that its helpers never meet another test file's in a unity build.
namespace rulerpointerxvfb
{
using namespace stencilsession;

// The stencil the transform overlay went to last; none before any.
std::optional<unsigned> OverlayStencil(const CPigmoraSession& session)
{
    std::optional<unsigned> id;
    for (const std::string& line : TestLogLines(session.Log()))
    {
        std::istringstream words(line);
        std::string word;
        unsigned value = 0;
        if (words >> word && word == "overlay" && words >> value)
            id = value;
    }
    return id;
}

std::string Told(const std::vector<SStencil>& stencils)
{
    std::ostringstream text;
    for (const SStencil& s : stencils)
        text << "\n stencil " << s.id << " (" << s.a.x() << ", " << s.a.y() << ") (" << s.b.x()
             << ", " << s.b.y() << ")";
    return text.str();
}

// The end of the program's test log, to tell what it did last.
std::string LogTail(const CPigmoraSession& session)
{
    const std::vector<std::string> lines = TestLogLines(session.Log());
    std::string tail;
    for (size_t k = lines.size() > 15 ? lines.size() - 15 : 0; k < lines.size(); ++k)
        tail += "\n" + lines[k];
    return tail;
}

bool Near(QPointF p, QPointF q, double within)
{
    return std::hypot(p.x() - q.x(), p.y() - q.y()) <= within;
}

// How much bluer than red the picture is in a small square about a point of
// a ruler's bar (its ticks and numbers are dark and count for neither).
long BlueOverRed(const QImage& shot, QPointF p)
{
    long sum = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
        {
            const QPoint q(int(std::lround(p.x())) + dx, int(std::lround(p.y())) + dy);
            if (shot.rect().contains(q))
            {
                const QRgb c = shot.pixel(q);
                sum += long(qBlue(c)) - long(qRed(c));
            }
        }
    return sum;
}

// What BlueOverRed gives at most where a ruler is white, and how much more
// it gives where the ruler is blue (about 4600 for the 49 pixels).
constexpr long kBlue = 49 * 20;
constexpr long kBluer = 49 * 40;

std::string At(CPigmoraSession& session, xcb_window_t window, QPointF p)
{
    return session.MoveTo(window, int(std::lround(p.x())), int(std::lround(p.y())));
}

// A drag with the button from one point to another in small steps; the
// xdotool words before and after the drag (held keys) are given.
void Drag(CPigmoraSession& session, xcb_window_t window, QPointF from, QPointF to, int button,
          const std::string& before = "", const std::string& after = "")
{
    const std::string b = std::to_string(button);
    ASSERT_TRUE(session.Run("xdotool " + At(session, window, from) + " sleep 0.1 " + before +
                            " sleep 0.1 mousedown " + b + " sleep 0.1"));
    for (int step = 1; step <= 12; ++step)
        ASSERT_TRUE(session.Run("xdotool " + At(session, window, from + (to - from) * step / 12.0) +
                                " sleep 0.03"));
    ASSERT_TRUE(session.Run("xdotool sleep 0.1 mouseup " + b + " " + after));
}

void Rest(CPigmoraSession& session, xcb_window_t window)
{
    ASSERT_TRUE(session.Run("xdotool " + session.MoveTo(window, 3, 700)));
}

TEST(Pigmora, RulersAreLengthenedMovedFramedRemovedAndBroughtBackByHand)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const std::string id = std::to_string(window);
    Rest(session, window);
    // The painting without rulers, to tell where each shows.
    const QImage bare = session.Settled(window);

    ASSERT_TRUE(CreateRuler(session, window));
    std::vector<SStencil> now = Stencils(session, 1);
    ASSERT_EQ(now.size(), 1u) << "the ruler is made";
    SStencil first = now[0];
    EXPECT_EQ(first.type, 1);
    ASSERT_GT(first.Length(), 90.0);
    Rest(session, window);
    // A new ruler is told where it lands and again where it is moved to
    // keep it in the window, and a busy program can show it a while after
    // it told.
    const QImage made = session.Settled(window,
                                        [&](const QImage& shot)
                                        {
                                            now = Stencils(session, 1);
                                            if (now.size() == 1)
                                                first = now[0];
                                            return Shows(bare, shot, first.Along(12.0));
                                        });
    ASSERT_TRUE(Shows(bare, made, first.Along(12.0)))
        << "no pane hides the grip" << Told({first});

    // The end grip at a (new rulers lie right of the middle, a nearer it),
    // pressed 6 pixels in from the end, dragged 60 pixels outward along the
    // ruler: a moves, b stays.
    const QPointF grip = first.Along(6.0);
    const QPointF outward = first.Along(-54.0);
    ASSERT_NO_FATAL_FAILURE(Drag(session, window, grip, outward, 1));
    now = Stencils(session, 1,
                   [&](const std::vector<SStencil>& s)
                   { return s[0].Length() > first.Length() + 30; });
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NEAR(now[0].Length(), first.Length() + 60.0, 4.0)
        << "the ruler is longer" << Told({first}) << Told(now);
    EXPECT_TRUE(Near(now[0].b, first.b, 1.5)) << "the other end stays" << Told(now);
    const SStencil longer = now[0];

    // Space held, the body dragged up and to the left: both ends move by
    // the drag. The ruler goes where no pane lies and no new ruler lands
    // (they keep to the lower right), so that every later press finds it.
    Rest(session, window);
    const std::optional<QPointF> body = Reachable(longer, bare, session.Settled(window));
    ASSERT_TRUE(body) << "no pane hides the whole ruler" << Told({longer});
    const QSize size = session.Size(window);
    const QPointF middle = (longer.a + longer.b) / 2;
    const QPointF by(std::round(size.width() * 0.45 - middle.x()),
                     std::round(size.height() * 0.3 - middle.y()));
    ASSERT_NO_FATAL_FAILURE(
        Drag(session, window, *body, *body + by, 1, "keydown space", "sleep 0.1 keyup space"));
    now = Stencils(session, 1,
                   [&](const std::vector<SStencil>& s) { return !Near(s[0].a, longer.a, 10); });
    ASSERT_EQ(now.size(), 1u);
    EXPECT_TRUE(Near(now[0].a, longer.a + by, 2.0))
        << "moved with the space bar" << Told({longer}) << Told(now);
    EXPECT_TRUE(Near(now[0].b, longer.b + by, 2.0));
    const SStencil moved = now[0];

    // A second ruler; with the move tool a click frames the first, and Tab
    // takes the frame to the second.
    Rest(session, window);
    const QImage one = session.Settled(window);
    ASSERT_TRUE(CreateRuler(session, window));
    now = Stencils(session, 2);
    ASSERT_EQ(now.size(), 2u) << "the second ruler is made";
    const SStencil second = now[1];
    Rest(session, window);
    const QImage two = session.Settled(window);
    const std::optional<QPointF> click = Reachable(moved, bare, one, {second});
    ASSERT_TRUE(click) << "the ruler shows clear of the other" << Told(now);
    ASSERT_TRUE(Choose(session, window, "Tools", {"Move"}));
    Rest(session, window);
    const QImage unframed = session.Settled(window);
    ASSERT_TRUE(session.Run("xdotool " + At(session, window, *click) + " sleep 0.1 click 1"));
    ASSERT_TRUE(WaitUntil([&] { return OverlayStencil(session) == moved.id; }))
        << "the frame goes round the ruler" << LogTail(session);
    Rest(session, window);
    const QImage framed = session.Settled(window);
    EXPECT_GT(picturechecks::Changed(unframed, framed, QRect(QPoint(0, 0), framed.size())), 200)
        << "the frame shows";
    // The keys go to the frame while the pointer is over the painting.
    ASSERT_TRUE(session.Run("xdotool " + At(session, window, *click)));
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key Tab"));
    EXPECT_TRUE(WaitUntil([&] { return OverlayStencil(session) == second.id; }))
        << "Tab takes it to the other" << LogTail(session);
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key Return"));

    // Ctrl+Shift and a right-drag remove the first ruler; Ctrl+Z brings it
    // back where it was.
    ASSERT_TRUE(Choose(session, window, "Tools", {"Pencil"}));
    ASSERT_NO_FATAL_FAILURE(Drag(session, window, *click, *click + QPointF(25, 0), 3,
                                 "keydown ctrl+shift", "sleep 0.1 keyup ctrl+shift"));
    now = Stencils(session, 1);
    ASSERT_EQ(now.size(), 1u) << "the ruler is removed";
    EXPECT_EQ(now[0].id, second.id);
    Rest(session, window);
    ASSERT_TRUE(session.Run("xdotool windowfocus --sync " + id + " key ctrl+z"));
    // The history brings it back under its own id.
    now = Stencils(session, 2,
                   [&](const std::vector<SStencil>& s)
                   { return std::any_of(s.begin(), s.end(), [&](const SStencil& e) { return e.id == moved.id; }); });
    ASSERT_EQ(now.size(), 2u) << "Ctrl+Z brings it back" << Told(now);
    bool back = false;
    for (const SStencil& s : now)
        back = back || (s.id == moved.id && Near(s.a, moved.a, 2.0) && Near(s.b, moved.b, 2.0));
    EXPECT_TRUE(back) << "where it was" << Told({moved}) << Told(now);

    // A right click on the other ruler opens its menu; "Guide only" turns it
    // blue (a new ruler masks and guides, and is white).
    const auto other =
        std::find_if(now.begin(), now.end(), [&](const SStencil& s) { return s.id == second.id; });
    ASSERT_NE(other, now.end());
    std::vector<SStencil> rest;
    std::copy_if(now.begin(), now.end(), std::back_inserter(rest),
                 [&](const SStencil& s) { return s.id != second.id; });
    const std::optional<QPointF> spot = Reachable(*other, one, two, rest);
    ASSERT_TRUE(spot) << "no pane hides the whole ruler" << Told(now);
    Rest(session, window);
    const long white = BlueOverRed(session.Settled(window), *spot);
    EXPECT_LT(white, kBlue) << "a new ruler is not blue";
    ASSERT_TRUE(session.Run("xdotool " + At(session, window, *spot) + " sleep 0.1 click 3"));
    ASSERT_TRUE(Choose(session, window, "", {"Guide only"}));
    const QImage guide = session.Settled(window, [&](const QImage& shot)
                                         { return BlueOverRed(shot, *spot) > white + kBluer; });
    EXPECT_GT(BlueOverRed(guide, *spot), white + kBluer)
        << "a guide-only ruler is blue" << Told({*other});
    EXPECT_TRUE(session.AnswerClose(window, "n"));
}
} // namespace rulerpointerxvfb
