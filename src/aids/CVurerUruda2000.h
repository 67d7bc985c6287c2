#pragma once
#include <cstdint>
#include <memory>

#include "CPixel.h"
#include "CVurerUruda2000Face.h"
#include "gCCmdTarget.h"
#include "gCFRef.h"
#include "gCPoint.h"
#include "gCRect.h"
#include "gCString.h"

class CAutoPainterBase;
class CBackdrop;
class CCanvas;
class CImage;
class CShinyWidget;
class CWidget;

// A widget id written as its four characters.
constexpr uint32_t WidgetTag(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

// The auto-painter's controller: it owns the painter, hands it the
// backbone's heartbeat, and carries the parts of the painter's dialog (a
// software-drawn panel of sliders, two-part switches, tabs and shiny
// buttons). Nothing in the program builds that dialog or starts a run; a
// builder that sets m_pDialog and places the parts would.
class CVurerUruda2000 : public gCCmdTarget, public CVurerUruda2000Face
{
public:
    static constexpr int32_t kSliderUnit = 0x1FFFFF;
    static constexpr uint32_t kTrackID = WidgetTag("chan");
    static constexpr uint32_t kKnobID = WidgetTag("knob");
    static constexpr uint32_t kValueTextID = WidgetTag("txvl");
    static constexpr uint32_t kYesID = WidgetTag(" yes");
    static constexpr uint32_t kNoID = WidgetTag("  no");
    static constexpr uint32_t kTabsID = WidgetTag("TABS");
    static constexpr uint32_t kFirstTabID = WidgetTag("tab0");
    static constexpr uint32_t kTabTextID = WidgetTag("text");
    static constexpr uint32_t kTabDividerID = WidgetTag("divd");
    static constexpr uint32_t kBasicPageID = WidgetTag("BASC");
    static constexpr uint32_t kVariationPageID = WidgetTag("VAR ");
    static constexpr uint32_t kColourPageID = WidgetTag("COLR");
    static constexpr uint32_t kFirstVariationID = WidgetTag("var0");
    static constexpr uint32_t kStartID = WidgetTag("siOK");
    static constexpr uint32_t kCancelID = WidgetTag("siNO");
    static constexpr uint32_t kShinyTypeID = WidgetTag("sywg");

    CVurerUruda2000();
    ~CVurerUruda2000() override;

    [[nodiscard]] long Heartbeat() override;
    // Only a painter at work beats.
    uint64_t HeartbeatDue(uint64_t) override;
    [[nodiscard]] long AutoPaint(CCanvas* canvas, CImage* source);
    // Builds nothing: no dialog is defined.
    [[nodiscard]] long CreateTestUI(CBackdrop*) { return 0; }
    [[nodiscard]] long PaintImage(CImage* image);

    [[nodiscard]] long SetupSlider(CWidget* parent, const gCRect& track, const gCString& label, uint32_t id,
                                   float value, long bipolar);
    [[nodiscard]] long SetSliderVal(uint32_t id, float value);
    float GetSliderVal(uint32_t id);
    static long SliderProc(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);

    [[nodiscard]] long SetupCheckbox(CWidget* parent, const gCRect& rect, const gCString& label, uint32_t id,
                                     long value);
    [[nodiscard]] long SetCheckboxVal(uint32_t id, long value);
    long GetCheckboxVal(uint32_t id);
    static long CheckboxButtonDown(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);

    [[nodiscard]] long SetupShiny(CShinyWidget* shiny, const gCRect& rect, float radius, float shadow, uint32_t id,
                                  const gCString& label, long labelHeight, CPixel colour);
    [[nodiscard]] static long MakeShineImage(CImage& image, float radius, CPixel colour, CPixel sheen,
                                             uint32_t corners, gCPoint noiseOrigin);
    static long ShinyButtonDown(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);

    [[nodiscard]] long SelectTab(long tab);
    static long TabClickProc(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);
    static long DragProc(void* context, CWidget* widget, CWidget*& handled, gCPoint& point);

    std::unique_ptr<CAutoPainterBase> m_pPainter;
    gCFRef m_frSource;
    // Not owned; null unless a builder sets it.
    CWidget* m_pDialog = nullptr;
    std::unique_ptr<CImage> m_pSourceImage;
    long m_nSelectedTab = 0;

private:
    [[nodiscard]] long MakePainter();
    // The start button: a source image picked in the open dialog of the
    // image files, then the run. 0 when the user cancels.
    [[nodiscard]] long PickSourceAndPaint();
    CWidget* Find(uint32_t id) const;
    // Shows a switch's halves for the value without storing it.
    long ShowSwitch(CWidget* group, long value);
};
