#pragma once
#include <cstdint>
#include <memory>

#include "CPixel.h"
#include "CQK3ControlPane.h"

class CImWidget;
class CImage;
class CQK4Slider;
struct gCRect;

// The picture stretched with smoothing into a part of the target image: 0,
// or 5 when either cannot be read or written. The tracing pod shares it.
long StretchInto(CImage& target, const gCRect& part, const CImage& picture);
// The widget's own picture, made at its size when it has none or one of
// another size: null when the widget has no size or no memory is left.
CImage* ThumbnailPicture(CImWidget& widget);

// The tracing panel: a thumbnail of the tracing image (a click loads
// another), a menu button, a visibility button, a transform button and an
// opacity slider. It keeps no settings of its own: it asks the backbone for
// the tracing state and changes it through the interface's commands.
class CQK3TracingPane : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 118601;
    static constexpr uint32_t kPersistencyTag = 0xFF003E8E;
    // Shared by the pane's contents.
    static constexpr int32_t kPaneImageID = 112116;
    // The widgets of the contents.
    static constexpr int32_t kThumbnailID = 118604;
    static constexpr int32_t kMenuButtonID = 118610;
    static constexpr int32_t kVisibilityButtonID = 118611;
    static constexpr int32_t kTransformButtonID = 118612;
    static constexpr int32_t kOpacitySliderID = 118615;
    // What the buttons are built from: the menu arrow, the two visibility
    // icons (shown, hidden), the transform icon.
    static constexpr int64_t kMenuButtonCreator = 130050;
    static constexpr int64_t kVisibilityIcons = 130053;
    static constexpr int64_t kTransformIcon = 111116;
    static constexpr uint32_t kVisibilityText = 0xB2D05F3E;
    static constexpr uint32_t kTransformText = 0xB2D05F3F;
    static constexpr uint32_t kOpacityText = 0xB2D05E65;
    static constexpr uint32_t kNotMadeText = 0xB2D05ED7;
    static constexpr int32_t kTracingMenu = 100008;
    // The thumbnail without a picture.
    static constexpr uint32_t kEmptyThumbnail = 0xFFE6E6E6u;

    CQK3TracingPane();
    ~CQK3TracingPane() override;

    long SetupContents(int64_t creator) override;
    long GetDefaultPositionForPane(CWidget::CPositioner* positioner, CXFormWidget::ERelativeScreen* screen) override;
    long PrepareForShow(long, long, int64_t) override;
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long UpdateLocalPanelStyle(CPixel colour) override;

    // Draws the picture (null: the backbone's) fitted into the thumbnail.
    long UpdateTraceThumbnail(const CImage* image, long redraw);
    // Sets the slider to the value (-1: the backbone's opacity); it is
    // enabled only while there is a picture.
    long UpdateOpacitySlider(float value, long redraw);
    long UpdateTraceVisibilityIcon(long redraw);
    // The transform button is enabled in the free and tiled placements
    // only (-1: the backbone's placement).
    long UpdateTransformButton(long mode, long redraw);

    CQK4Slider* OpacitySlider() const { return m_pSlider; }

private:
    CImage* BackboneImage();
    // One of the controls; null when it could not be set up.
    CQK4Slider* m_pSlider = nullptr;
};
