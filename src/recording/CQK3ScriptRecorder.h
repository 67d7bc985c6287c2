#pragma once
#include <cstdint>

#include "CQK3ControlPane.h"

// The dialog that starts a recording, shown by "Record Script": an
// explanation, one option (record the painting as it stands, with every
// startup feature) and OK, which shows the record control pane and starts
// recording. Destroyed once hidden.
class CQK3ScriptRecorder : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 129750;
    static constexpr int32_t kExplanationID = 129751;
    static constexpr int32_t kOptionID = 129752;
    static constexpr uint32_t kOKText = 0xB2D0605D;
    // The startup-feature flags with the option on and off.
    static constexpr uint32_t kAllFeatures = 0xFFFF;
    static constexpr uint32_t kSomeFeatures = 0x34;
    static constexpr long kMaxExplanationHeight = 500;

    CQK3ScriptRecorder();

    long SetupContents(int64_t creator) override;
    // OK starts the recording with the option's flags; then the dialog
    // hides (with 123031 after OK, else 0).
    long CloseModalPane(long result) override;
    long DoPostHideOperations(int64_t) override { return 0; }

    // The flags the option gives now.
    uint32_t ChosenFlags();
};
