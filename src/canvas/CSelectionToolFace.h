#pragma once
#include <cstdint>

class CCanvas;

// The selection tool as the canvas's pointer input calls it: its mode (2 and
// 3 the polygon modes, 5 painting the selection), the way its strokes
// combine with the selection (2 subtracts), and its own press and hover
// loops. The selection tool derives from this beside the tool base.
class CSelectionToolFace
{
public:
    static constexpr long kModePaint = 5;
    static constexpr long kCombineSubtract = 2;

    virtual ~CSelectionToolFace() = default;

    virtual long SelectionMode() const = 0;
    virtual long CombineMode() const = 0;
    virtual void SetCombineMode(long mode) = 0;
    // The press loop of every mode but painting: its code.
    [[nodiscard]] virtual long HandleCanvasDragLoop(CCanvas& canvas) = 0;
    // The hover: 2 when it handled the move, 0 to go on, else a failure.
    [[nodiscard]] virtual long HandleCanvasMoveLoop(CCanvas& canvas) = 0;
};
