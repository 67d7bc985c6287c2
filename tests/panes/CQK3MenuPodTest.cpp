// The menu pod sets its two inner widgets side by side in its middle,
// widening itself when they need more room than it has.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "CQK3MenuPod.h"
#include "CImWidget.h"
#include "CText.h"
#include "CTxWidget.h"
#include "CWidget.h"
#include "PodPaneTestSupport.h"

namespace
{
// Counts the re-layouts the pod asks for instead of building a skin.
class CCountingMenuPod : public CQK3MenuPod
{
public:
    // Overriding the re-layout keeps the test free of skin resources, and the 0 returned reports
    // success, so that LocalPodSetup() carries on as it would after a real one.
    long UpdateForSizeChange(long) override
    {
        ++m_nRelayouts;
        return 0;
    }
    int m_nRelayouts = 0;
};

CWidget* Child(CWidget& parent, int32_t id, long width)
{
    auto* child = new CWidget;
    // The id has to be set for the pod to find the child. The height is the same 20 for both
    // children, as the cases differ in their widths alone.
    child->SetResourceID(id);
    (void)child->SetSize(width, 20, 0);
    EXPECT_EQ(parent.AddChild(child, 0), 0);
    return child;
}
} // namespace

TEST(CQK3MenuPodTest, TheTwoWidgetsSitCentredFivePixelsApart)
{
    // Widgets of 30 and 40 with a gap of 5 take 75 pixels. A root of 100 leaves 25 over: 12 go to
    // either side and the odd pixel falls between the widgets, so the right one starts at 48, not
    // 47. With 5 pixels kept at both ends the least width is 85, which is what a root of 60 grows
    // to, with one re-layout.
    const struct
    {
        const char* what;
        long rootWidth;
        long leftWidth, rightWidth;
        long widthAfter, leftX, rightX;
        int relayouts;
    } rows[] = {
        {"room to spare", 100, 30, 40, 100, 12, 48, 0},
        {"just enough room", 85, 30, 40, 85, 5, 40, 0},
        {"too narrow", 60, 30, 40, 85, 5, 40, 1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        CWidget root;
        (void)root.SetSize(row.rootWidth, 30, 0);
        CWidget* left = Child(root, CQK3MenuPod::kLeftWidget, row.leftWidth);
        CWidget* right = Child(root, CQK3MenuPod::kRightWidget, row.rightWidth);
        CCountingMenuPod pod;
        pod.m_pRoot = &root;
        EXPECT_EQ(pod.LocalPodSetup(0), 0);
        EXPECT_EQ(pod.m_pRightWidget, right);
        EXPECT_EQ(root.Width(), row.widthAfter);
        EXPECT_EQ(left->ClientRect().left, row.leftX);
        EXPECT_EQ(right->ClientRect().left, row.rightX);
        EXPECT_EQ(pod.m_nRelayouts, row.relayouts);
        // The root belongs to this pass of the loop, so the pod lets go of it before either of
        // them is destroyed.
        pod.m_pRoot = nullptr;
    }
}

TEST(CQK3MenuPodTest, WithoutItsWidgetsThePodIsLeftAsItIs)
{
    CWidget root;
    (void)root.SetSize(50, 30, 0);
    CCountingMenuPod pod;
    // A missing root and a missing right-hand widget are both answered with 22, while a missing
    // left-hand widget is no error and leaves the layout alone.
    EXPECT_EQ(pod.LocalPodSetup(0), 22) << "no root";
    pod.m_pRoot = &root;
    EXPECT_EQ(pod.LocalPodSetup(0), 22) << "no right-hand widget";
    // Centring the 40 pixels in a root of 50 would put the widget at 5. It starts at 3, so a pod
    // that moved it would show.
    CWidget* right = Child(root, CQK3MenuPod::kRightWidget, 40);
    (void)right->SetXPos(3, 0);
    EXPECT_EQ(pod.LocalPodSetup(0), 0) << "no left-hand widget";
    EXPECT_EQ(root.Width(), 50);
    EXPECT_EQ(right->ClientRect().left, 3);
    pod.m_pRoot = nullptr;
}

namespace
{
using podpanetest::CBuiltPaneFixture;
class CQK3MenuPodBuiltTest : public CBuiltPaneFixture
{
};
} // namespace

// The shipped pod: its label and its arrow are there, sit in its middle side
// by side, and the label reads as the pod's name.
TEST_F(CQK3MenuPodBuiltTest, TheShippedPodHoldsItsLabelAndArrowSideBySide)
{
    std::unique_ptr<CImWidget> root(CImWidget::CreateFromRes(109040, nullptr, nullptr));
    ASSERT_TRUE(root);
    CQK3MenuPod pod;
    ASSERT_EQ(pod.SetupRoot(root.get(), &target, 0, -1), 0);
    CWidget* left = root->FindByID(uint32_t(CQK3MenuPod::kLeftWidget));
    CWidget* right = root->FindByID(uint32_t(CQK3MenuPod::kRightWidget));
    ASSERT_TRUE(left && right);
    EXPECT_EQ(pod.m_pRightWidget, right);
    // SetupRoot() has already filled m_pRightWidget by now, so this call also shows that laying
    // out a second time succeeds.
    EXPECT_EQ(pod.LocalPodSetup(0), 0);
    EXPECT_GT(left->Width(), 0);
    EXPECT_GT(right->Width(), 0);
    // The free room on the left and on the right may differ by one pixel, because an odd remainder
    // cannot be halved.
    const long before = left->ClientRect().left;
    const long after = long(root->Width()) - right->ClientRect().right;
    EXPECT_EQ(right->ClientRect().left - left->ClientRect().right, CQK3MenuPod::kGap);
    EXPECT_LE(std::abs(before - after), 1) << before << " " << after;
    auto* label = dynamic_cast<CTxWidget*>(left->FindByID(uint32_t(CQK3Pod::kLabelID)));
    ASSERT_TRUE(label && label->Text());
    EXPECT_EQ(std::string(label->Text()->m_csText.Ascii()), "Menu");
}
