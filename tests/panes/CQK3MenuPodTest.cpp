// The menu pod sets its two inner widgets side by side in its middle,
// widening itself when they need more room than it has.
#include <gtest/gtest.h>

#include <memory>

#include "CQK3MenuPod.h"
#include "CWidget.h"

namespace
{
// Counts the re-layouts the pod asks for instead of building a skin.
class CCountingMenuPod : public CQK3MenuPod
{
public:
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
    child->SetResourceID(id);
    (void)child->SetSize(width, 20, 0);
    EXPECT_EQ(parent.AddChild(child, 0), 0);
    return child;
}
} // namespace

TEST(CQK3MenuPodTest, TheTwoWidgetsSitCentredFivePixelsApart)
{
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
        pod.m_pRoot = nullptr;
    }
}

TEST(CQK3MenuPodTest, WithoutItsWidgetsThePodIsLeftAsItIs)
{
    CWidget root;
    (void)root.SetSize(50, 30, 0);
    CCountingMenuPod pod;
    EXPECT_EQ(pod.LocalPodSetup(0), 22) << "no root";
    pod.m_pRoot = &root;
    EXPECT_EQ(pod.LocalPodSetup(0), 22) << "no right-hand widget";
    CWidget* right = Child(root, CQK3MenuPod::kRightWidget, 40);
    (void)right->SetXPos(3, 0);
    EXPECT_EQ(pod.LocalPodSetup(0), 0) << "no left-hand widget";
    EXPECT_EQ(root.Width(), 50);
    EXPECT_EQ(right->ClientRect().left, 3);
    pod.m_pRoot = nullptr;
}
