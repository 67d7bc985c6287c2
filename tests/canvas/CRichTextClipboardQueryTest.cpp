#include <gtest/gtest.h>

#include "CHeadlessClipboardService.h"
#include "CPasteboard.h"
#include "CRichTextClipboardQuery.h"
#include "CRichTextFace.h"
#include "CTextLayer.h"

namespace
{
// Start-up installs the rich text's answer with the text layer, and the
// answer is the rich text's: text in any of its flavours, and only when it
// has bytes.
TEST(CRichTextClipboardQuery, TheTextLayerInstallsTheRichTextsAnswer)
{
    CRichTextFace* previous = CRichTextFace::m_pInstalled;
    CRichTextFace::m_pInstalled = nullptr;
    RegisterTextLayerMaker();
    CRichTextFace* query = CRichTextFace::m_pInstalled;
    ASSERT_NE(query, nullptr);

    CHeadlessClipboardService clipboard;
    CClipboardService* before = CClipboardService::Install(&clipboard);
    struct Case
    {
        const char* type;
        const char* bytes;
        long expected;
    } cases[] = {
        {CPasteboard::kUTF8Type, "words", 1},
        {CPasteboard::kUTF16Type, "w", 1},
        {"image/png", "x", 0},
        {CPasteboard::kUTF8Type, "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        clipboard.Clear();
        clipboard.Offer(c.type, c.bytes);
        EXPECT_EQ(query->CanPaste(), c.expected);
    }
    CClipboardService::Install(before);
    CRichTextFace::m_pInstalled = previous;
}
} // namespace
