#pragma once
#include <cstdint>

#include "gCPoint.h"

// The note editor's geometry over the bubble's rectangle (W wide, H high,
// container coordinates): where the tail's grip may go, which tail image
// shows and where, where the button bar keeps out of the tail's way, the
// tail's place along its side and the sizes the grips and the text allow.
// Pure functions, so that the editor's drags only feed them pointer
// positions.
namespace bubblegeometry
{
// Sides of the bubble the tail leaves from.
enum ESide : int32_t
{
    kTop = 0,
    kLeft = 1,
    kBottom = 2,
    kRight = 3,
};
// Corners of the button bar (its user data 0).
enum ECorner : int32_t
{
    kTopLeft = 2,
    kTopRight = 3,
    kBottomLeft = 6,
    kBottomRight = 7,
};
// The bubble's widths the grips allow, and the text's largest height.
constexpr long kMinWidth = 210;
constexpr long kMaxWidth = 700;
constexpr long kMaxTextHeight = 500;
// The text editor is this much narrower than the bubble.
constexpr long kTextInset = 120;
// Below this height the tail may not leave a left or right side.
constexpr long kMinSideHeight = 130;
// Narrower than this, a bar in the tail's way goes to the other edge.
constexpr long kMinSwapWidth = 330;

// The side a point (container coordinates) targets, the point clamped
// onto it: 0 with `point` and `side` set; 2, nothing changed, for no valid
// target (a corner region, or a left or right side under 130 high).
long GetPOITargetCoordinate(gCPoint& point, long width, long height, int32_t& side);
// The tail's image for the grip's centre: top 2/3, left 1/0, bottom 6/7,
// right 5/4 (the second when the centre lies past the middle).
int32_t TailImageIndex(int32_t side, long centreX, long centreY, long width, long height);
// The tail image's top-left corner for the index, the grip's rectangle
// (left, top), its centre and the bubble's width.
gCPoint TailOrigin(int32_t index, long left, long top, long centreX, long centreY, long width);
// The bar's corner once the tail (side, image index) is placed.
int32_t ButtonCorner(int32_t side, int32_t tailIndex, int32_t corner, long width);
// The bar's top-left corner in a corner of the bubble.
gCPoint CornerPosition(int32_t corner, long width, long height, long barWidth, long barHeight);
// The tail's place along its side, 0 .. 1, from the grip's centre: 50
// pixels from the side's start is 0, 50 from its end 1. 0.75 for no side.
float TailPosition(int32_t side, long centreX, long centreY, long width, long height);
// A width grip dragged `dx` pixels right (the left grip counts a move to
// the left): the width at the press plus twice the move, held to 210 .. 700.
long GripWidth(long pressWidth, long dx, bool leftGrip);
// The text's height for its rows (at least one row, at most 500) and the
// bubble's height around it.
long TextHeight(long rowHeight, long rows);
long BubbleHeight(long textHeight, bool holdsPlayback);
} // namespace bubblegeometry
