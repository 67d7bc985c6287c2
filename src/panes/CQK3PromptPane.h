#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "CQK3Pane.h"
#include "CQK3StringPromptSetup.h"
#include "gCArray.h"
#include "gCString.h"

class CQK3PushButton;

// What the one-line and the multi-line prompts share: the OK and Cancel
// push buttons of the root, the custom data of the asker's record, and the
// title a record asks for. Both answer msgPromptAccepted with this base's
// address as the data, so that a receiver that asked both kinds tells them
// apart by a dynamic_cast from here.
class CQK3PromptPane : public CQK3Pane
{
public:
    static constexpr int32_t kOKID = 101001;
    static constexpr int32_t kCancelID = 101002;
    // The buttons' labels.
    static constexpr uint32_t kOKText = 0xB2D05E0F;
    static constexpr uint32_t kCancelText = 0xB2D05E0E;

    // The buttons go before the widgets they are bound to.
    ~CQK3PromptPane() override;

    long UpdatePanelStyle(CPixel colour, long redraw) override;
    // The entry of the record's custom data under the key, or null.
    const CQK3StringPromptCustomData* GetCustomData(long key) const;
    long ResetAnimations();

    gCArray<CQK3StringPromptCustomData> m_aCustomData;

protected:
    // Binds a push button to each of OK and Cancel the root holds.
    void MakeButtons();
    // The record's title, else the text of its string id; none for "%…".
    static gCString TitleFor(const CQK3StringPromptSetup& setup);
    // The text of the record's caption id; none for -1 or "%…".
    static gCString CaptionFor(const CQK3StringPromptSetup& setup);

    std::vector<std::unique_ptr<CQK3PushButton>> m_aControls;
};
