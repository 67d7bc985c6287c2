#pragma once
#include <cstdint>
#include <memory>

#include "CQK3PreferenceEntry.h"
#include "gCFolderRef.h"

// The advanced page: the scratch folder (a folder of the user's instead of
// the default location for scratch files), multithreading, the quality of
// lossy image export, the number of stored generations kept in painting
// files and the whole-pixel option of the transform overlay.
//
// The chosen folder shows as its path, at 14 points when it fits, smaller
// down to 10 points, and shortened to the first and the last folder when
// even that is too wide. A folder that cannot be written is refused when it
// is chosen, the old choice kept. Two references are one folder when their
// canonical paths are equal.
class CQK4PrefAdvancedEntry : public CQK3PreferenceEntry
{
public:
    static constexpr int32_t kWidgetID = 150000;
    static constexpr int32_t kScratchGroup = 150001;
    static constexpr int32_t kTopText = 150002;
    static constexpr int32_t kPathText = 150003;
    static constexpr int32_t kChooseButton = 150004;
    static constexpr int32_t kDefaultButton = 150005;
    static constexpr int32_t kGroupTop = 150006;
    static constexpr int32_t kThreadGroup = 150010;
    static constexpr int32_t kThreadText = 150011;
    static constexpr int32_t kThreadToggle = 150012;
    static constexpr int32_t kQualityGroup = 150015;
    static constexpr int32_t kQualitySlider = 150016;
    static constexpr int32_t kWholePixelToggle = 150020;
    static constexpr int32_t kGenerationsGroup = 150021;
    static constexpr int32_t kGenerationsSlider = 150022;
    static constexpr uint32_t kChooseLabel = 0xB2D06088;
    static constexpr uint32_t kDefaultLabel = 0xB2D05E41;
    static constexpr uint32_t kDefaultText = 0xB2D06089;
    static constexpr long kGenerationSteps = 26;
    static constexpr float kLargestPoints = 14.0f;
    static constexpr float kSmallestPoints = 10.0f;

    CQK4PrefAdvancedEntry() : CQK3PreferenceEntry(kWidgetID) {}

    long LocalSetup() override;
    long PrepareForShow() override;
    long ApplyChanges() override;
    long HandleLocalButton(CQK2Control* control, int64_t value) override;

    // Takes the folder as the chosen one and shows it: 0, 6 for a null
    // folder, 24 when no folder object can be made.
    long SetStoredFolder(gCFolderRef* folder, long redraw);
    // Fits the text into the path widget (see above).
    void SetFolderText(const gCString& text, long redraw);
    // The shortened form of a path: the first folder, "/…/" and the last
    // folder's name; the path itself when it has no folder in between.
    static gCString ShortenedPath(const gCString& path);

    // Null: the default location.
    std::unique_ptr<gCFolderRef> m_pStoredFolder;
};
