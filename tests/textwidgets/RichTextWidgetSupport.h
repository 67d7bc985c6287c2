#pragma once
// What the rich-text editor's tests share: the editor in the text widgets'
// backdrop fixture, with the synthetic font, at (10, 10), 100 × 80, its
// shadow off and the focus on it; keys through the backdrop; its rows as
// values; a target that notes its notifications.
#include <initializer_list>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

#include "CImNav.h"
#include "CImage.h"
#include "CRichTextWidget.h"
#include "TextWidgetTestSupport.h"
#include "gCCmdTarget.h"

namespace richtexttest
{
// One row's top, height and first character.
struct SRow
{
    int32_t top;
    int32_t height;
    int32_t first;
    bool operator==(const SRow&) const = default;
};

inline void PrintTo(const SRow& row, std::ostream* out)
{
    *out << "{" << row.top << ", " << row.height << ", " << row.first << "}";
}

// The ids of the notifications an editor sends, in order.
class CNoteTarget : public gCCmdTarget
{
public:
    long Message(uint32_t id, void*, uint64_t) override
    {
        m_aSeen.push_back(id);
        return 0;
    }
    std::vector<uint32_t> m_aSeen;
};

// An image of that size in one colour: 0, or the failure.
inline long Filled(CImage& image, int32_t width, int32_t height, uint32_t colour)
{
    if (long r = image.SetSize(width, height))
        return r;
    CImNav nav(&image);
    if (!nav.IsLocked())
        return 5;
    nav.Fill(CPixel(colour));
    return 0;
}

class CRichTextWidgetFixture : public CTextWidgetFixture
{
protected:
    using SRow = richtexttest::SRow;
    using CNoteTarget = richtexttest::CNoteTarget;

    static constexpr uint32_t kShift = 129;
    static constexpr uint32_t kCommand = 133;

    void SetUp() override
    {
        CTextWidgetFixture::SetUp();
        CAppBase::m_pMainWnd = window;
        ASSERT_EQ(backdrop->EnableEvent(0x3FF, 0), 0);
        editor = new CRichTextWidget;
        ASSERT_EQ(backdrop->AddChild(editor, 0), 0);
        ASSERT_EQ(editor->SetVisibility(1, 0), 0);
        ASSERT_EQ(editor->SetPosition(10, 10, 0), 0);
        ASSERT_EQ(editor->SetSize(100, 80, 0), 0);
        ASSERT_EQ(editor->SetUseShadow(0, 0), 0);
        ASSERT_EQ(editor->SetFocus(1), 0);
        // Clicks long after the editor was made.
        clock.AdvanceMilliSeconds(1000);
    }
    void Text(const char16_t* text) { ASSERT_EQ(editor->SetText(gCString(text), 0), 0); }
    std::u16string Shown() const
    {
        const char16_t* text = editor->Text();
        return text ? std::u16string(text, size_t(editor->RichText().m_csText.GetLength())) : std::u16string();
    }
    std::vector<SRow> Rows() const
    {
        std::vector<SRow> rows;
        for (long r = 0; r < editor->RowCount(); ++r)
        {
            const CRichTextWidget::CRowData* row = editor->Row(r);
            rows.push_back({row->m_nTop, row->m_nHeight, row->m_nFirstChar});
        }
        return rows;
    }
    // A key through the window's tree with those keys held; whether the
    // editor claimed it.
    bool Key(uint32_t key, std::initializer_list<uint32_t> held = {})
    {
        app.m_aKeysDown = held;
        CWidget* handled = nullptr;
        EXPECT_EQ(backdrop->PassKeyDown(handled, key), 0);
        app.m_aKeysDown.clear();
        return handled == editor;
    }
    void Type(const std::u16string& text)
    {
        for (char16_t c : text)
            EXPECT_TRUE(Key(c));
    }
    // The selection as (caret index, anchor index).
    std::pair<long, long> Selection() const
    {
        return {editor->CharIndexFromRowPos(editor->m_ptCaret), editor->CharIndexFromRowPos(editor->m_ptSelEnd)};
    }

    CRichTextWidget* editor = nullptr;
};
} // namespace richtexttest
