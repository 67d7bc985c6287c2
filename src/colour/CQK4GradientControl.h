#pragma once
#include <cstdint>

#include "CGradientManager.h"
#include "CQK4GradientControlFace.h"

class CQK2Button;
class CQK3PushButton;
class gCFRef;

// The fill tool's gradient setting: the current gradient drawn in a small
// framed strip (the preview, 150241) with a menu button beside it (150242).
// A click on the strip opens the gradient editor on the current gradient;
// the menu loads a gradient file, opens the editor or the collection, or
// saves the current gradient into the collection. Whatever comes back
// becomes the gradient manager's current gradient at once. The control
// keeps no gradient: it shows what its owner last drew.
//
// Interface thread only.
class CQK4GradientControl : public CQK4GradientControlFace
{
public:
    using CQKGradient = CGradientManager::CQKGradient;

    static constexpr int32_t kRootResource = 150240;
    static constexpr int32_t kPreviewID = 150241;
    static constexpr int32_t kMenuButtonID = 150242;
    static constexpr int32_t kMenuID = 150243;
    static constexpr int64_t kMenuArrow = 130050;
    // The frames of the two preview heights.
    static constexpr int32_t kTallFrame = 130003;
    static constexpr int32_t kShortFrame = 130001;
    static constexpr long kTallHeight = 30;
    static constexpr long kShortHeight = 24;
    static constexpr uint32_t kInactiveOpacity = 128;
    // The menu's items; the save item is also the save request's id.
    static constexpr uint32_t kItemLoad = 0xB2D0609E;
    static constexpr uint32_t kItemEditor = 0xB2D060A0;
    static constexpr uint32_t kItemCollection = 0xB2D060A1;
    static constexpr uint32_t kItemSave = 0xB2D060A7;
    static constexpr uint32_t kSaveTitleText = 0xB2D060A7;
    static constexpr uint32_t kExtensionText = 150154;
    static constexpr uint32_t kSaveFailedText = 0xB2D05EEA;
    static constexpr uint32_t kReadFailedText = 0xB2D05EF2;
    static constexpr long kNotAGradientFile = 16;
    static constexpr long kCmdShowEditor = long(0xB2DFA19D);
    static constexpr long kCmdShowCollection = long(0xB2DFA1BA);
    static constexpr long kCmdAddToCategory = long(0xB2DFA19F);
    static constexpr int32_t kCollectionPanel = 151010;

    CQK4GradientControl();
    // The buttons, then the control base.
    ~CQK4GradientControl() override;

    long LocalSetup(int64_t creator) override;
    // Frames the preview for its height: 22 for another height or without
    // the frame picture (the preview keeps its picture).
    long RebuildContents(long redraw) override;
    long SetActive(long active, long lock, long redraw) override;
    long Active() override;
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;

    // Draws the gradient across the preview over the checkerboard, keeping
    // the frame's outline: 6 without a gradient, 24 without a picture.
    long RenderGradient(const CQKGradient* gradient, long reverse, long redraw);
    // The current gradient, reversed when the tool's setting is on.
    long RenderGradient(long reverse, long redraw) override;

    // The gradient manager whose collection the files go to; null without
    // a backbone.
    virtual CGradientManager* GradientManager() const;

    CQK2Button* PreviewButton() const { return m_pPreviewButton; }
    CQK3PushButton* MenuButton() const { return m_pMenuButton; }

private:
    long HandleMenu(uint32_t item);
    long SaveCurrent(const gCFRef* file);
    long LoadFile(const gCFRef* file);
    long MakeCurrent(const CQKGradient* gradient);

    CQK3PushButton* m_pMenuButton = nullptr;
    CQK2Button* m_pPreviewButton = nullptr;
};
