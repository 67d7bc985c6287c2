#pragma once
#include <cstdint>

#include "CQK4PointInputFace.h"
#include "gCPoint.h"

class CQK4XYMeasure;

// The small modal pane in which a command asks for a size or a point, with
// resolution and units: one measure control, rebuilt from the setup record
// at each showing, and OK and Cancel. OK tells the opener msgPointInput
// with the pane (as its face) and the pixel value's address; the opener
// then reads the resolution, the units and the keyed values it passed from
// the pane.
class CQK4PointInputPane : public CQK4PointInputFace
{
public:
    static constexpr int32_t kPanelID = 150800;
    static constexpr int32_t kMeasureID = 150700;
    static constexpr long kMeasureTop = 30;

    CQK4PointInputPane();
    ~CQK4PointInputPane() override;

    // The setup record's address: 0; 6 without one; 2 while shown (nothing
    // changes); 24 when the measure cannot be made.
    long PrepareForShow(long, long, int64_t setup) override;
    long DoPostShowOperations() override;
    long DoPostHideOperations(int64_t code) override;
    long SetupContents(int64_t) override { return 0; }
    long ProcessContentData(uint32_t, const void*, int64_t, long) override { return 0; }
    long CloseModalPane(long button) override { return Hide(0, 1, button); }

    float DPI() const override;
    gCPoint Point() const;
    long SizeUnits() const override;
    CQK4XYMeasure* Measure() const;

private:
    void DropMeasure();
};
