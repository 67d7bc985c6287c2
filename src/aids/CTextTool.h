#pragma once
#include <cstdint>

#include "CToolBase.h"
#include "STextLayerSettings.h"

class CRichTextFontList;

// The text tool. It paints nothing: a click with it is the canvas's text
// work (a new text layer, or the editor of the text layer under the click).
// What it holds is the look new text takes and that a change in the
// settings pane gives the selected text, and it keeps that look in step
// with the selection the active text layer reports.
class CTextTool : public CToolBase
{
public:
    static constexpr uint32_t kSettingBold = 0xB2D05E51u;
    static constexpr uint32_t kSettingUnderline = 0xB2D05E52u;
    static constexpr uint32_t kSettingItalic = 0xB2D05E53u;
    static constexpr uint32_t kSettingFont = 0xB2D05E54u;
    static constexpr uint32_t kSettingSize = 0xB2D05E55u;
    static constexpr uint32_t kSettingAlignment = 0xB2D05E56u;

    static constexpr int32_t kFontListID = 50150;
    static constexpr int32_t kFontImagesID = 50155;
    static constexpr int32_t kAlignmentListID = 50160;
    static constexpr int32_t kAlignmentImagesID = 50165;
    // The font menu's item ids: this plus the font's index.
    static constexpr int32_t kFontItemBase = 0x17200000;

    static constexpr uint32_t tagBold = 0xFF003F01u;
    static constexpr uint32_t tagUnderline = 0xFF003F02u;
    static constexpr uint32_t tagItalic = 0xFF003F03u;
    static constexpr uint32_t tagSize = 0xFF003F04u;
    static constexpr uint32_t tagFontName = 0xFF003F05u;
    static constexpr uint32_t tagNamePadding = 0xFF003F06u;
    static constexpr uint32_t tagFontID = 0xFF003F07u;
    static constexpr uint32_t tagAlignment = 0xFF003F08u;

    static constexpr float kMinSize = 4.0f;
    static constexpr float kMaxSize = 1000.0f;
    static constexpr float kDefaultSize = 24.0f;
    // Older files kept the name in a fixed field of this many characters.
    static constexpr long kNameField = 260;
    static constexpr long kSavedNameLength = 255;

    CTextTool();
    ~CTextTool() override;

    void ResetTool() override;
    void SetupDerivedTool() override {}
    float ToolPixelSize(const CTabletPoint& point) override;
    float SizeLowLimit() override { return 2.5f; }
    float SizeHighLimit() override { return 75.0f; }
    float ToolAdvance(float pixelSize) override { return pixelSize * 0.125f + 1.6f; }
    [[nodiscard]] long PutToSurface(CPaintCell&, long, const gCRPoint&, float, uint32_t) override { return 0; }
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;

    // One record of the tool's data block; the stream stands at its payload.
    [[nodiscard]] virtual long ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size);
    // Rebuilds the font list and, when it no longer matches, the font menu.
    [[nodiscard]] virtual long RebuildFontList();

    // The font list the tool offers: the backbone's, or the tool's own when
    // there is no backbone.
    CRichTextFontList& Fonts();

    int32_t m_fSyncing = 0;
    STextLayerSettings m_Style;

private:
    void SetDefaultStyle();
    // Sends a value to the active text layer by address; the layer may
    // change it.
    template <class T> void Send(uint32_t id, T& value)
    {
        (void)SetBackboneData(id, this, int64_t(reinterpret_cast<intptr_t>(&value)));
    }
    template <class T> void Ask(uint32_t id, T& value)
    {
        (void)GetBackboneData(id, this, int64_t(reinterpret_cast<intptr_t>(&value)));
    }
    void TakeOverStyle(const STextLayerSettings& reported);
    void FillStyle(STextLayerSettings& record);
    // Holds a loaded style to what the font renderer can draw.
    void SanitiseStyle();

    std::unique_ptr<CRichTextFontList> m_pOwnFonts;
};
