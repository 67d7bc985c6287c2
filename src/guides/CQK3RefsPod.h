#pragma once
#include <cstdint>

#include "CQK3RefsPodFace.h"

// The references pod at the window's right edge: its label tells how many
// reference panels the painting has ("3 references"), or only the plural
// noun while there are none. The pod manager makes it and asks it to count
// again whenever a panel is added or removed.
class CQK3RefsPod : public CQK3RefsPodFace
{
public:
    static constexpr int32_t kPodID = 109035;
    // The noun, singular and plural, as two fields.
    static constexpr uint32_t kNounText = 109035;

    // Counts the panels, without redraw. 0.
    long LocalPodSetup(int64_t) override;
    // The label shows the count (-1: the reference manager's). 0.
    long UpdateRefCount(long count, long redraw) override;

    // The label's text for a count of panels; the noun texts as the
    // string table gives them (a text beginning "%%" is none).
    static gCString CountText(long count, const gCString& singular, const gCString& plural);
};
