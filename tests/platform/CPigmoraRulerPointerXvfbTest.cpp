// Rulers of the real program handled as a painter handles them: "Create
// Ruler" from the Canvas menu, an end grip dragged to lengthen it while the
// other end stays, a drag with the space bar held to move it, a click with
// the move tool that puts the transform frame round it and Tab that takes
// the frame to the other ruler, and a right-drag with Ctrl and Shift that
// removes it, which Ctrl+Z undoes. The drags are xdotool's; where the rulers
// lie is read from what the program tells its test log.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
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

// Named, so that its helpers never meet another test file's in a unity build.
namespace rulerpointerxvfb
{
// A stencil as the log tells it: its id and the two ends of its bar, in the
// content's pixels.
struct SStencil
{
    unsigned id = 0;
    long type = -1;
    QPointF a, b;
    QPointF Along(double fromA) const
    {
        const QPointF d = b - a;
        const double length = std::hypot(d.x(), d.y());
        return a + d * (fromA / length);
    }
    double Length() const { return std::hypot(b.x() - a.x(), b.y() - a.y()); }
    double DistanceTo(const QPointF& p) const
    {
        const QPointF d = b - a;
        const double squared = d.x() * d.x() + d.y() * d.y();
        const double t = squared > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / squared, 0.0, 1.0) : 0.0;
        const QPointF nearest = a + d * t;
        return std::hypot(p.x() - nearest.x(), p.y() - nearest.y());
    }
    // The point of the bar, away from its grips, farthest from another
    // ruler: new rulers land at random and may lie across this one.
    QPointF ClearOf(const SStencil& other) const
    {
        QPointF best = Along(Length() * 0.25);
        double farthest = -1;
        for (double f = 0.15; f <= 0.85; f += 0.05)
            if (const QPointF p = Along(Length() * f); other.DistanceTo(p) > farthest)
            {
                farthest = other.DistanceTo(p);
                best = p;
            }
        return best;
    }
};

// The stencils as the program last listed them; none before its first list.
std::optional<std::vector<SStencil>> LastStencils(const CPigmoraSession& session)
{
    std::optional<std::vector<SStencil>> last;
    for (const std::string& line : TestLogLines(session.Log()))
    {
        std::istringstream words(line);
        std::string word;
        if (!(words >> word))
            continue;
        long n = 0;
        if (word == "stencils" && words >> n)
            last = std::vector<SStencil>();
        else if (word == "stencil" && last)
        {
            SStencil s;
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            if (words >> s.id >> s.type >> x0 >> y0 >> x1 >> y1)
            {
                s.a = QPointF(x0, y0);
                s.b = QPointF(x1, y1);
                last->push_back(s);
            }
        }
    }
    return last;
}

// The list once it has that many stencils and passes the check; the last
// one told when that does not come in time.
std::vector<SStencil> Stencils(const CPigmoraSession& session, size_t count,
                               const std::function<bool(const std::vector<SStencil>&)>& check = {})
{
    std::vector<SStencil> found;
    (void)WaitUntil(
        [&]
        {
            found = LastStencils(session).value_or(std::vector<SStencil>());
            return found.size() == count && (!check || check(found));
        },
        kXvfbPatienceMs, 50);
    return found;
}

// The stencil the transform overlay went to last; 0 before any.
unsigned OverlayStencil(const CPigmoraSession& session)
{
    unsigned id = 0;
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

bool CreateRuler(CPigmoraSession& session, xcb_window_t window)
{
    return session.ClickBarItem(window, "Canvas") && session.ClickMenuItem("Stencils") &&
           session.ClickMenuItem("Create Ruler");
}

TEST(Pigmora, RulersAreLengthenedMovedFramedRemovedAndBroughtBackByHand)
{
    CPigmoraSession session;
    ASSERT_TRUE(session.Start({})) << "Xvfb and xdotool are part of the machine's packages";
    const xcb_window_t window = session.FindWindow("Untitled");
    ASSERT_NE(window, XCB_WINDOW_NONE);
    const std::string id = std::to_string(window);
    Rest(session, window);

    ASSERT_TRUE(CreateRuler(session, window));
    std::vector<SStencil> now = Stencils(session, 1);
    ASSERT_EQ(now.size(), 1u) << "the ruler is made";
    const SStencil first = now[0];
    EXPECT_EQ(first.type, 1);
    ASSERT_GT(first.Length(), 90.0);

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

    // Space held, the body dragged by (30, 40): both ends move by it.
    const QPointF body = longer.Along(longer.Length() * 0.25);
    ASSERT_NO_FATAL_FAILURE(Drag(session, window, body, body + QPointF(30, 40), 1, "keydown space",
                                 "sleep 0.1 keyup space"));
    now = Stencils(session, 1,
                   [&](const std::vector<SStencil>& s) { return !Near(s[0].a, longer.a, 10); });
    ASSERT_EQ(now.size(), 1u);
    EXPECT_TRUE(Near(now[0].a, longer.a + QPointF(30, 40), 2.0)) << "moved with the space bar";
    EXPECT_TRUE(Near(now[0].b, longer.b + QPointF(30, 40), 2.0));
    const SStencil moved = now[0];

    // A second ruler; with the move tool a click frames the first, and Tab
    // takes the frame to the second.
    Rest(session, window);
    ASSERT_TRUE(CreateRuler(session, window));
    now = Stencils(session, 2);
    ASSERT_EQ(now.size(), 2u) << "the second ruler is made";
    const SStencil second = now[1];
    Rest(session, window);
    const QImage unframed = session.Settled(window);
    ASSERT_TRUE(session.ClickBarItem(window, "Tools") && session.ClickMenuItem("Move"));
    const QPointF click = moved.ClearOf(second);
    ASSERT_TRUE(session.Run("xdotool " + At(session, window, click) + " sleep 0.1 click 1"));
    ASSERT_TRUE(WaitUntil([&] { return OverlayStencil(session) == moved.id; }))
        << "the frame goes round the ruler";
    Rest(session, window);
    const QImage framed = session.Settled(window);
    EXPECT_GT(picturechecks::Changed(unframed, framed, QRect(QPoint(0, 0), framed.size())), 200)
        << "the frame shows";
    // The keys go to the frame while the pointer is over the painting.
    ASSERT_TRUE(session.Run("xdotool " + At(session, window, click)));
    ASSERT_TRUE(session.Run("xdotool key --window " + id + " Tab"));
    EXPECT_TRUE(WaitUntil([&] { return OverlayStencil(session) == second.id; }))
        << "Tab takes it to the other" << LogTail(session);
    ASSERT_TRUE(session.Run("xdotool key --window " + id + " Return"));

    // Ctrl+Shift and a right-drag remove the first ruler; Ctrl+Z brings it
    // back where it was.
    ASSERT_TRUE(session.ClickBarItem(window, "Tools") && session.ClickMenuItem("Pencil"));
    const QPointF press = moved.ClearOf(second);
    ASSERT_NO_FATAL_FAILURE(Drag(session, window, press, press + QPointF(25, 0), 3,
                                 "keydown ctrl+shift", "sleep 0.1 keyup ctrl+shift"));
    now = Stencils(session, 1);
    ASSERT_EQ(now.size(), 1u) << "the ruler is removed";
    EXPECT_EQ(now[0].id, second.id);
    Rest(session, window);
    ASSERT_TRUE(session.Run("xdotool key --window " + id + " ctrl+z"));
    now = Stencils(session, 2);
    ASSERT_EQ(now.size(), 2u) << "Ctrl+Z brings it back";
    // (The history brings it back under an id of its own.)
    bool back = false;
    for (const SStencil& s : now)
        back = back || (Near(s.a, moved.a, 2.0) && Near(s.b, moved.b, 2.0));
    EXPECT_TRUE(back) << "where it was" << Told({moved}) << Told(now);

    // A right click on the other ruler opens its menu; "Guide only" turns it
    // from red to blue.
    const auto other = std::find_if(now.begin(), now.end(), [&](const SStencil& s) { return s.id == second.id; });
    ASSERT_NE(other, now.end());
    const auto rest = std::find_if(now.begin(), now.end(), [&](const SStencil& s) { return s.id != second.id; });
    const QPointF spot = rest != now.end() ? other->ClearOf(*rest) : other->Along(other->Length() * 0.5);
    Rest(session, window);
    EXPECT_LT(BlueOverRed(session.Settled(window), spot), 0) << "a new ruler is red";
    ASSERT_TRUE(session.Run("xdotool " + At(session, window, spot) + " sleep 0.1 click 3"));
    ASSERT_TRUE(session.ClickMenuItem("Guide only"));
    const QImage guide = session.Settled(window, [&](const QImage& shot) { return BlueOverRed(shot, spot) > 0; });
    EXPECT_GT(BlueOverRed(guide, spot), 0) << "a guide-only ruler is blue";
    EXPECT_TRUE(session.AnswerClose(window, "n"));
}
} // namespace rulerpointerxvfb
