#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CBackdrop.h"
#include "CQK3PodMenuBar.h"
#include "CTxEdWidget.h"
#include "PodPaneTestSupport.h"

namespace
{
using podpanetest::CBuiltPaneFixture;

class CQK3PodMenuBarZoomTest : public CBuiltPaneFixture
{
protected:
    CQK3PodMenuBar* Bar()
    {
        if (!m_pBar)
            m_pBar = MakePane<CQK3PodMenuBar>();
        return m_pBar;
    }
    // Opens the entry, types the text over what it shows and ends it with
    // the key.
    void TypeZoom(const char* text, uint32_t key)
    {
        ASSERT_EQ(Bar()->ShowZoomEdit(), 0);
        CTxEdWidget* entry = Bar()->ZoomEntry();
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(Bar()->ZoomEditOpen());
        (void)entry->SetText(gCString(text), 0, 0);
        CWidget* handled = nullptr;
        (void)CQK3PodMenuBar::TextEditKey(Bar(), entry, handled, key);
        EXPECT_EQ(handled, entry) << "the entry's own key";
        EXPECT_FALSE(Bar()->ZoomEditOpen());
    }
    CQK3PodMenuBar* m_pBar = nullptr;
};

TEST_F(CQK3PodMenuBarZoomTest, ATypedPercentSetsTheZoomWithinItsLimitsOnlyWhenAccepted)
{
    struct
    {
        const char* text;
        uint32_t key;
        std::optional<float> zoom; // none: the view is left alone
    } cases[] = {
        {"250", CQK3PodMenuBar::kKeyReturn, 2.5f},
        {"250", CQK3PodMenuBar::kKeyTab, 2.5f},
        {"12.5", CQK3PodMenuBar::kKeyReturn, 0.125f}, // a point, whatever the locale
        {"1000", CQK3PodMenuBar::kKeyReturn, 8.0f},
        {"800", CQK3PodMenuBar::kKeyReturn, 8.0f},
        {"5", CQK3PodMenuBar::kKeyReturn, 0.05f},
        {"2", CQK3PodMenuBar::kKeyReturn, 0.05f},
        {"250", CQK3PodMenuBar::kKeyEscape, std::nullopt},
        {"abc", CQK3PodMenuBar::kKeyReturn, std::nullopt},
        {"", CQK3PodMenuBar::kKeyTab, std::nullopt},
    };
    ASSERT_NE(Bar(), nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " key " + std::to_string(c.key));
        tools.m_rZoom = 1.0f;
        tools.m_aZooms.clear();
        backbone.m_aRequests.clear();
        ASSERT_NO_FATAL_FAILURE(TypeZoom(c.text, c.key));
        const auto brackets = backbone.RequestsOf(msgViewChange);
        if (!c.zoom)
        {
            // Escape sets nothing; the number field takes no letters, so
            // what it showed, the zoom as it is, is all it can give back.
            EXPECT_FLOAT_EQ(tools.m_rZoom, 1.0f);
            if (c.key == CQK3PodMenuBar::kKeyEscape)
            {
                EXPECT_TRUE(tools.m_aZooms.empty());
                EXPECT_TRUE(brackets.empty());
            }
            continue;
        }
        ASSERT_EQ(tools.m_aZooms.size(), 1u);
        EXPECT_FLOAT_EQ(tools.m_aZooms[0], *c.zoom);
        // The zoom is set inside the view-change bracket: 0 before, 1 after.
        ASSERT_EQ(brackets.size(), 2u);
        EXPECT_EQ(brackets[0].m_nValue, 0);
        EXPECT_EQ(brackets[1].m_nValue, 1);
        size_t open = 0, set = 0, close = 0;
        for (size_t k = 0; k < backbone.m_aRequests.size(); ++k)
        {
            const auto& r = backbone.m_aRequests[k];
            if (r.m_nId == msgViewChange)
                (r.m_nValue == 0 ? open : close) = k + 1;
            else if (r.m_nId == msgSetViewScale && r.m_nFlag)
                set = k + 1;
        }
        EXPECT_LT(open, set);
        EXPECT_LT(set, close);
    }
}

TEST_F(CQK3PodMenuBarZoomTest, TheEntryCountsAsOneOpenTextEntryWhileItIsOpen)
{
    ASSERT_NE(Bar(), nullptr);
    CTxEdWidget* entry = Bar()->ZoomEntry();
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->Backdrop(), nullptr);
    const int32_t before = entry->Backdrop()->m_nOpenTextEntries;
    for (uint32_t key : {CQK3PodMenuBar::kKeyReturn, CQK3PodMenuBar::kKeyEscape, CQK3PodMenuBar::kKeyTab})
    {
        SCOPED_TRACE(key);
        ASSERT_EQ(Bar()->ShowZoomEdit(), 0);
        EXPECT_EQ(entry->Backdrop()->m_nOpenTextEntries, before + 1);
        (void)Bar()->ShowZoomEdit(); // already open: not counted twice
        EXPECT_EQ(entry->Backdrop()->m_nOpenTextEntries, before + 1);
        CWidget* handled = nullptr;
        (void)CQK3PodMenuBar::TextEditKey(Bar(), entry, handled, key);
        EXPECT_EQ(entry->Backdrop()->m_nOpenTextEntries, before);
        (void)Bar()->HideZoomEdit(1); // already closed: not lowered twice
        EXPECT_EQ(entry->Backdrop()->m_nOpenTextEntries, before);
    }
}
} // namespace
