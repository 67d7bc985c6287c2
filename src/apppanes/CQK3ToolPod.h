#pragma once
#include <cstdint>

#include "CQK3ToolPodFace.h"

class CTxWidget;

// The tool pod at the window's edge: the picture of the current tool and,
// for tools that have a size, the size in percent. The pod manager updates
// it when the tool, its size or its preset changes.
class CQK3ToolPod : public CQK3ToolPodFace
{
public:
    static constexpr int32_t kPodID = 109025;
    // The size text, shown with its holder only for tools with a size, and
    // the picture.
    static constexpr int32_t kSizeTextID = 109028;
    static constexpr int32_t kPictureID = 109029;
    // The first tool command; the pictures are indexed from it.
    static constexpr uint32_t kFirstToolCommand = 0xB2DFA06E;

    CQK3ToolPod();

    // Finds the size text and shows the current tool. UpdateToolImage's
    // answer.
    long LocalPodSetup(int64_t) override;
    // -1 stands for the current tool. 0, also when the picture cannot be
    // loaded (the old one stays); 6 for a command that has no picture (the
    // old one stays too).
    long UpdateToolImage(long toolCommand, long redraw) override;
    // -1.0 asks the backbone for the size. 0 or the error of that question.
    long UpdateToolSize(float size, long redraw) override;

    // The picture of a tool command; 0 for none.
    static int32_t ImageForCommand(long toolCommand);
    // "46%" for 0.456: whole percent, at least 1.
    static gCString SizeText(float size);

    CTxWidget* m_pSizeText = nullptr;
};
