#pragma once
#include <cstdint>

class CTabletPoint;
class CToolBaseFace;
struct CStrokeHeaderInfo;

// The script manager as the canvas and the tools call it: its state, and the
// recording of a view change, of a changed stylus input effect and of the
// strokes painted (their press, every sample taken and their release). The
// script recorder's CScriptManager derives from it and is reached through the
// backbone (CVTLBackboneFace::ScriptManager).
class CScriptManagerFace
{
public:
    // The states the canvas tells apart.
    enum : long
    {
        kIdle = 0,
        kRecording = 1,
        kPlaying = 3,
        kWaitingForClick = 7,
        kWaitingForSample = 8,
    };

    virtual ~CScriptManagerFace() = default;

    virtual long State() const = 0;
    // What the backbone calls: Initialise once (the manager makes its
    // temporary folder), the heartbeat (playback pacing); 0 or a result
    // code.
    [[nodiscard]] virtual long Initialise() { return 0; }
    [[nodiscard]] virtual long Heartbeat() { return 0; }
    // Records the view's scale, rotation and position into the script being
    // recorded: 0 or the write's failure.
    [[nodiscard]] virtual long ScriptCanvasXForm() = 0;
    // Records that an input (0 pressure, 1 wheel, 2 rotation, 3 tilt) of
    // the tool of that type now drives the setting by the amount: 0 or the
    // write's failure.
    [[nodiscard]] virtual long ScriptToolSettingEffect(long inputType, long toolType, uint32_t settingID,
                                                       float amount) = 0;

    // A stroke begins: the header holds the press and the tool's stroke state
    // as it stands. 0 or the write's failure.
    [[nodiscard]] virtual long RecordStrokeEventStart(const CStrokeHeaderInfo& header, CToolBaseFace* tool) = 0;
    // A sample the tool took into its stroke, with its break flag; and the
    // release sample. 0 or the write's failure.
    [[nodiscard]] virtual long RecordStrokeEventMove(const CTabletPoint& point, int32_t breakFlag,
                                                     CToolBaseFace* tool) = 0;
    [[nodiscard]] virtual long RecordStrokeEventEnd(const CTabletPoint& point, int32_t breakFlag,
                                                    CToolBaseFace* tool) = 0;
};
