#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CGradientManager.h"
#include "CLifeToken.h"
#include "CPixel.h"
#include "CQK3ControlPane.h"

class CImWidget;
class CQK4GradientPoint;
class gCFRef;

// The gradient editor: a modal dialog over a private copy of a gradient,
// the working gradient. Under the preview lie two strips, the alpha points
// above and the colour points below, each point a handle with a centre
// handle for its midpoint; a click on a strip adds a point there. Below
// them the two interface colours, the controls of the selected handle and
// the pane's menu (discard, load a file, choose from the collection, save
// into the collection). OK makes the working gradient the gradient
// manager's current one; any other close discards it.
//
// The pane is made afresh for every showing and destroyed once hidden.
// Files: CQK4GradientPane.cpp set-up, showing and the working gradient,
// CQK4GradientPanePoints.cpp the editor points, selection, keys and
// sliders, CQK4GradientPaneColours.cpp the colour samples, menus, messages
// and files. Interface thread only.
class CQK4GradientPane : public CQK3ControlPane
{
public:
    using CQKGradient = CGradientManager::CQKGradient;
    using CQKGradientPoint = CGradientManager::CQKGradientPoint;
    using CQKAlphaPoint = CGradientManager::CQKAlphaPoint;
    using CQKGradientPointBase = CGradientManager::CQKGradientPointBase;
    using PointList = std::vector<std::unique_ptr<CQK4GradientPoint>>;

    static constexpr int32_t kPanelID = 150250;
    // The contents.
    static constexpr int32_t kShadeID = 150299;
    static constexpr int32_t kPreviewID = 150261;
    static constexpr int32_t kColourStripID = 150262;
    static constexpr int32_t kAlphaStripID = 150263;
    static constexpr int32_t kMenuButtonID = 150253;
    static constexpr int32_t kMainLabelID = 150256;
    static constexpr int32_t kMainSampleID = 150257;
    static constexpr int32_t kSecondaryLabelID = 150258;
    static constexpr int32_t kSecondarySampleID = 150259;
    // The control groups, one per kind of handle, and what they hold.
    static constexpr int32_t kColourGroupID = 150273;
    static constexpr int32_t kAlphaGroupID = 150272;
    static constexpr int32_t kHandleGroupID = 150274;
    static constexpr int32_t kGroupTitleID = 150283;
    static constexpr int32_t kColourSecondLabelID = 150284;
    static constexpr int32_t kColourLocationID = 150276;
    static constexpr int32_t kAlphaLocationID = 150275;
    static constexpr int32_t kOpacitySliderID = 150279;
    static constexpr int32_t kMidpointSliderID = 150281;
    static constexpr int32_t kColourDeleteID = 150278;
    static constexpr int32_t kAlphaDeleteID = 150277;
    static constexpr int32_t kColourSourceID = 150280;
    static constexpr int32_t kPointSampleID = 150282;
    // The menus.
    static constexpr int32_t kPaneMenuID = 150254;
    static constexpr int32_t kSourceMenuID = 150285;
    // What push buttons show: the menu arrow, the delete picture.
    static constexpr int64_t kMenuArrow = 130050;
    static constexpr int64_t kDeletePicture = 120100;
    // Texts.
    static constexpr uint32_t kTitleText = 0xB2D060A0;
    static constexpr uint32_t kColourGroupText = 0xB2D060A9;
    static constexpr uint32_t kAlphaGroupText = 0xB2D060AA;
    static constexpr uint32_t kHandleGroupText = 0xB2D060AB;
    static constexpr uint32_t kColourSecondText = 0xB2D05FF6;
    static constexpr uint32_t kLocationText = 0xB2D060A8;
    static constexpr uint32_t kOpacityText = 0xB2D05E65;
    static constexpr uint32_t kSaveFailedText = 0xB2D05EEA;
    static constexpr uint32_t kReadFailedText = 0xB2D05EF2;
    static constexpr uint32_t kSaveTitleText = 0xB2D060A7;
    static constexpr uint32_t kExtensionText = 150154;
    // The pane menu's items; the save item is also the save request's id.
    static constexpr uint32_t kItemDiscard = 0xB2D05E41;
    static constexpr uint32_t kItemLoad = 0xB2D0609E;
    static constexpr uint32_t kItemCollection = 0xB2D060A1;
    static constexpr uint32_t kItemSave = 0xB2D060A7;
    // The colour-source menu's items.
    static constexpr uint32_t kItemOwnColour = 0xB2D060A6;
    static constexpr uint32_t kItemSecondaryColour = 0xB2D060A5;
    static constexpr uint32_t kItemMainColour = 0xB2D060A4;
    // The commands the pane runs.
    static constexpr long kCmdFloatingColour = long(0xB2DFA1A4);
    static constexpr long kCmdPreciseColour = long(0xB2DFA197);
    static constexpr long kCmdShowCollection = long(0xB2DFA1BA);
    static constexpr long kCmdAddToCategory = long(0xB2DFA19F);
    // The gradient collection pane, whose choices the pane takes.
    static constexpr int32_t kCollectionPanel = 151010;
    // A sample held longer than this opens the floating picker.
    static constexpr uint64_t kHoldMilliseconds = 500;
    // The interface sound of a dialog opening.
    static constexpr int64_t kOpenSound = 2;
    // Left and right of a strip, where no click adds a point.
    static constexpr long kStripMargin = 10;
    static constexpr uint32_t kKeyDelete = 127;
    static constexpr uint32_t kKeyTab = 9;
    // The code of a file that is no gradient file of ours.
    static constexpr long kNotAGradientFile = 16;

    CQK4GradientPane();
    ~CQK4GradientPane() override;

    // --- The pane framework's hooks ---
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long PrepareForHide(long animate, long redraw, int64_t value) override;
    long SetupContents(int64_t creator) override;
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key) override;
    long HandleLocalButtonDown(CQK2Control* control, int64_t value) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long UpdateLocalPanelStyle(CPixel colour) override;
    long HandlePopupSelection(long menu, long item) override;
    long CloseModalPane(long result) override { return Hide(0, 1, result); }

    // --- The working gradient ---
    // Puts a copy of the gradient (of the current one for null) into the
    // editor, completing lists of fewer than two points.
    long SetGradientFromCurrent(const CQKGradient* gradient, long redraw);
    long RenderGradient(long redraw);

    // --- The editor points ---
    long SetupGradientPoints(long redraw);
    CQK4GradientPoint* AddGradientPoint(const CQKGradientPointBase* record, long redraw);
    void ClearGradientPoints(long removeWidgets);
    long DeleteGradientPoint(CQK4GradientPoint* point, long redraw);
    long SelectPoint(CQK4GradientPoint* point, long redraw);
    CQK4GradientPoint* GetPointForUID(uint32_t id) const;
    long ShowGradientControlsForPoint(CQK4GradientPoint* point, long redraw);
    CWidget* GetControlsForPointType(long kind);
    // Adds a point where a click at x fell in the strip: 2.
    long AddPointAt(long kind, long x);

    // --- The colours ---
    long UpdateMainColourSample(int64_t colour, long redraw);
    long UpdateSecondaryColourSample(int64_t colour, long redraw);

    // --- What the editor points and tests reach ---
    CQKGradient* Gradient() const { return m_pGradient.get(); }
    CQK4GradientPoint* Selected() const { return m_pSelected; }
    const PointList& ColourPoints() const { return m_aColourPoints; }
    const PointList& AlphaPoints() const { return m_aAlphaPoints; }
    const PointList& ColourHandles() const { return m_aColourHandles; }
    const PointList& AlphaHandles() const { return m_aAlphaHandles; }
    CWidget* ColourStrip() const { return m_pColourStrip; }
    CWidget* AlphaStrip() const { return m_pAlphaStrip; }
    CImWidget* Preview() const { return m_pPreview; }
    long SampleID() const { return m_nSampleID; }
    // Whether the editor point is one of the four lists'.
    bool Holds(const CQK4GradientPoint* point) const;
    // Whether the pane is still there (a heartbeat may close it).
    CLifeToken::CCheck Alive() const { return LiveCheck(); }
    // The gradient manager whose collection the files go to; null without
    // a backbone.
    virtual CGradientManager* GradientManager() const;

private:
    PointList& PointsOf(long kind);
    PointList& HandlesOf(long kind);
    CWidget* StripOf(long kind) const;
    // Completes a list of fewer than two points.
    void CompleteColours();
    void CompleteAlphas();
    long HandleTab(long backwards);
    long HandleSliderValue(const CQK2Control* control, float value);
    // The sample press: 2 once the floating picker opened from a hold.
    long HoldSample(CQK2Control* control);
    CPixel SampleColour(long id) const;
    void ShowSample(long id, CPixel colour, long redraw);
    long TakePickedColour(const void* at);
    long TakeInterfaceColours(const void* at);
    long ShowSourceMenu();
    long ChooseSource(uint32_t item);
    long PopupMenu(int32_t menu, CWidget* anchor, std::vector<uint32_t> ticked);
    long SaveToCollection();
    long SaveToFile(const gCFRef* file);
    long LoadFile(const gCFRef* file);
    // Refreshes the selected colour point's swatch and sample 150282.
    void ShowSelectedColour(long redraw);

    std::unique_ptr<CQKGradient> m_pGradient;
    PointList m_aColourPoints;
    PointList m_aAlphaPoints;
    PointList m_aColourHandles;
    PointList m_aAlphaHandles;
    CQK4GradientPoint* m_pSelected = nullptr;
    CImWidget* m_pPreview = nullptr;
    CWidget* m_pColourStrip = nullptr;
    CWidget* m_pAlphaStrip = nullptr;
    long m_nSampleID = -1;
    // The groups made so far (their widgets belong to the contents).
    std::vector<CWidget*> m_aGroups;
};
