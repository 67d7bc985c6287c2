#pragma once
#include <cstdint>

#include "CStickerDropInfo.h"
#include "CTextureFillManager.h"
#include "CXFormOverlayManagerFace.h"
#include "gCArray.h"
#include "gCRPoint.h"
#include "gCPoint.h"
#include "gCString.h"

class CCanvasInfo;
struct CGradientScriptInfo;
struct SDocResize;
class CDynamicTransformInfo;
class CTabletPoint;
class gCFRef;
class CToolBaseFace;
class CFrisketWidgetFace;
struct SFrisketPlacement;
class gCStream;
class gCMemFile;
struct CStrokeHeaderInfo;

// The script manager as the canvas, the tools and the painting file call it:
// its state, the recording of a view change, of a changed stylus input
// effect and of the strokes painted (their press, every sample taken and
// their release), and the recorded script a painting file carries. The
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
        kRecordingPaused = 2,
        kPlaying = 3,
        kPlaybackPaused = 4,
        kLoaded = 5,
        kWaitingOnBox = 6,
        kWaitingForClick = 7,
        kWaitingForSample = 8,
    };

    virtual ~CScriptManagerFace() = default;

    virtual long State() const = 0;
    // The global scale a script plays back at, in x and y (1 when it plays
    // at its recorded size).
    virtual gCRPoint PlaybackScale() const { return gCRPoint(1.0f, 1.0f); }
    // What the backbone calls: Initialise once (the manager makes its
    // temporary folder), the heartbeat (playback pacing); 0 or a result
    // code.
    [[nodiscard]] virtual long Initialise() { return 0; }
    [[nodiscard]] virtual long Heartbeat() { return 0; }
    // When Heartbeat is next needed (CIdleBeat's answers): a manager that
    // cannot tell needs every beat.
    virtual uint64_t HeartbeatDue(uint64_t) { return 0; }
    // Stops a voice note playing or being recorded (Escape in the window).
    virtual void StopSound() {}
    // Records the view's scale, rotation and position into the script being
    // recorded: 0 or the write's failure.
    [[nodiscard]] virtual long ScriptCanvasXForm() = 0;
    // Records that a tool of that type took a whole settings block (a tool
    // preset was activated): 0 or the write's failure.
    [[nodiscard]] virtual long ScriptToolPresetChange(uint32_t, const gCString&, const gCMemFile&) { return 0; }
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

    // --- Input a waiting script asks for ---
    // The kinds of input sample.
    enum : long
    {
        kInputPress = 0,
        kInputDrag = 1,
        kInputRelease = 2,
    };
    // Stores the sample (document coordinates) with the stylus's eraser flag
    // as the input of that kind; with resume set it is also the point the
    // script resumes from.
    virtual void SetInputSample(const CTabletPoint& point, long inverted, long kind, long resume) = 0;
    // The input the script waited for has come: 0 or a code.
    virtual long ReturnFromInput(long proceed) = 0;
    // The clone brush's source changed: the source point, the destination
    // point it maps onto, the source object (a canvas, or a reference panel
    // when isReference is set). 0 or the write's failure.
    [[nodiscard]] virtual long ScriptCloneSourceChange(const gCPoint&, const gCPoint&, const void*, long)
    {
        return 0;
    }
    // A text layer was added at the index by a press of the text tool.
    [[nodiscard]] virtual long ScriptTextLayerAutoAdd(long index) = 0;
    // The text layer at the index now holds the RTF (the stream's bytes from
    // its position) placed at the origin and turned by the rotation (turns).
    [[nodiscard]] virtual long ScriptTextLayer(long, const gCRPoint&, float, gCStream&) { return 0; }
    // --- Layer commands ---
    // A layer was renamed: its index and new name. 0 or the write's failure.
    [[nodiscard]] virtual long ScriptLayerName(long, const gCString&) { return 0; }
    // A live transform was applied to the layer at the index (-1 the whole
    // document). 0 or the write's failure.
    [[nodiscard]] virtual long ScriptLayerTransform(long, const CDynamicTransformInfo&) { return 0; }
    // Keeps the record's position after the transform line just written, so
    // that a later discard of the same placement can take the lines back.
    virtual void KeepXFormEndPos() {}
    // The placement of a pasted layer was discarded: the lines recorded for
    // it since go again.
    [[nodiscard]] virtual long ScriptLayerTransformDiscard() { return 0; }
    // The paper settings of the layer at the index (-1 the document) change
    // to the canvas info's, its grain image too when grainChanged is set.
    [[nodiscard]] virtual long ScriptCanvasPropChange(long, const CCanvasInfo*, long) { return 0; }
    // The fill texture became the current one: its name and its image as
    // PNG. 0 or the write's failure.
    [[nodiscard]] virtual long ScriptFillTexture(const CTextureFillManager::CTexture&) { return 0; }
    // The gradient became the current one: its name, smoothness and points.
    // 0 or the write's failure.
    [[nodiscard]] virtual long ScriptGradient(const CGradientScriptInfo&) { return 0; }
    // A tracing image loaded from the stream, and a stencil or ruler made
    // (the widget, possibly null; the stream its image came from, or none).
    [[nodiscard]] virtual long ScriptLoadTracingImage(gCStream&) { return 0; }
    [[nodiscard]] virtual long ScriptFrisketAdded(CFrisketWidgetFace*, gCStream*) { return 0; }
    // The tracing image was placed with the transform overlay: its offset
    // from the canvas centre and its scale. 0 or the write's failure.
    [[nodiscard]] virtual long ScriptTracingXForm(const gCPoint&, float) { return 0; }
    // A stencil's placement changed (the stencil and its placement), and a
    // stencil was shown or hidden (its unique id, the new visibility). 0 or
    // the write's failure.
    [[nodiscard]] virtual long ScriptFrisketXForm(CFrisketWidgetFace*, const SFrisketPlacement&) { return 0; }
    [[nodiscard]] virtual long ScriptShowFrisket(uint32_t, long) { return 0; }
    // The reference panels: a panel's place (fractions of the main
    // backdrop), its picture area's size, zoom, rotation (radians) and
    // content offset after a change; a panel read from the stream at the
    // position; the panel at the position removed, or shown or hidden (-1
    // for every panel). 0 or the write's failure.
    [[nodiscard]] virtual long ScriptChangeRefImage(long, const gCRPoint&, const gCRPoint&, float, float,
                                                    const gCRPoint&)
    {
        return 0;
    }
    [[nodiscard]] virtual long ScriptLoadRefImage(long, gCStream*) { return 0; }
    [[nodiscard]] virtual long ScriptRemoveRefImage(long) { return 0; }
    [[nodiscard]] virtual long ScriptShowRefImage(long, long) { return 0; }
    // A highlight over the canvas view (document position and radius, its
    // colour), and its dismissal: 0 or the write's failure.
    [[nodiscard]] virtual long ScriptCanvasHighlight(const gCRPoint& position, float radius, uint32_t colour) = 0;
    [[nodiscard]] virtual long ScriptDismissHighlight() = 0;
    // A sticker placed (what was dropped, its location the place it was put
    // at, also when the drop asked for a random one, so that playback puts
    // it where it was seen; and its sheet's 16-byte id), one deleted from a
    // sticker layer, one transformed through the overlay (the overlay's
    // record): 0 or the write's failure. A manager that writes no sticker
    // lines has nothing to fail.
    [[nodiscard]] virtual long ScriptAddSticker(const CStickerDropInfo&, const uint8_t* /*sheetID*/) { return 0; }
    [[nodiscard]] virtual long ScriptDeleteSticker(long /*layer*/, long /*instance*/) { return 0; }
    [[nodiscard]] virtual long ScriptTransformSticker(long /*layer*/, long /*instance*/,
                                                      const CXFormOverlayManagerFace::CXFormParams&)
    {
        return 0;
    }
    // The selection was moved by an offset in view pixels: 0 or the write's
    // failure.
    [[nodiscard]] virtual long ScriptSelectionPan(const gCRPoint&) { return 0; }

    // --- Selections ---
    // A selection shape combined in the mode (0 replace .. 4 intersect):
    // a quad by its four corners (screen top left, top right, bottom left,
    // bottom right in document coordinates), an ellipse by its centre, long
    // and short radii and angle (radians), a closed polygon by its points,
    // the magic wand by its seed. Called only while recording. 0 or the
    // write's failure.
    [[nodiscard]] virtual long ScriptSelectionRectangle(const gCRPoint*, long) { return 0; }
    [[nodiscard]] virtual long ScriptSelectionEllipse(const gCRPoint&, float, float, float, long) { return 0; }
    [[nodiscard]] virtual long ScriptSelectionPolygon(const gCArray<gCRPoint>&, long) { return 0; }
    [[nodiscard]] virtual long ScriptSelectionWand(const gCRPoint&, long) { return 0; }

    // --- Commands the interface runs ---
    // One command event: the command's name alone, or with the name of its
    // value's type (its ParamType) and the value as text. 0 or the write's
    // failure.
    [[nodiscard]] virtual long Script(const gCString&) { return 0; }
    [[nodiscard]] virtual long Script(const gCString&, const gCString&, const gCString&) { return 0; }
    // A command carrying bytes: opened with its name, continued chunk by
    // chunk (one unit a byte), closed with the last chunk, which may be
    // empty. 0 or the write's failure.
    [[nodiscard]] virtual long ScriptStartBinary(const gCString&) { return 0; }
    [[nodiscard]] virtual long ScriptContinueBinary(const gCString&) { return 0; }
    [[nodiscard]] virtual long ScriptEndBinary(const gCString&) { return 0; }

    // --- Command lines ---
    // The start of a command line as the recorder writes it (its time
    // stamp and the like); the fields follow, each after a TAB.
    virtual gCString CommandPreamble() { return gCString(); }
    // Records a finished command line: 0 or the write's failure.
    [[nodiscard]] virtual long RecordCommandEvent(const gCString&) { return 0; }
    // The readers of the value that follows a key in a replayed line: the
    // text given starts just after the key; the value is its first word
    // after any blanks, or a whole parenthesised expression. 0, or 6 when
    // the text holds no value of that kind (the value is then unchanged).
    // A flag is YES or NO (any case) or a whole number; a point is "(x, y)".
    [[nodiscard]] virtual long ExtractInt(const gCString& text, long& value);
    [[nodiscard]] virtual long ExtractFlag(const gCString& text, long& value);
    [[nodiscard]] virtual long ExtractReal(const gCString& text, float& value);
    [[nodiscard]] virtual long ExtractPoint(const gCString& text, gCRPoint& value);

    // --- Files and playback the interface asks for ---
    // Whether the file holds a script this manager can load: non-zero when
    // it does. A manager that loads none answers 0.
    virtual long IsObjectValid(const gCFRef&) { return 0; }
    // An image imported into a new layer above the layer of the index, read
    // from the stream's bytes at its position, under the name given; and a
    // layer exported to the file named by its full reference text, as its
    // channels when the flag is set. 0 or the write's failure.
    [[nodiscard]] virtual long ScriptImportImageToLayer(long, gCStream&, const gCString&) { return 0; }
    [[nodiscard]] virtual long ScriptExportLayer(long, const gCString&, long) { return 0; }
    // --- Recorded document and guide commands ---
    // An image file imported into a new layer above the layer of the index,
    // named by its path; the document resized (the record as applied, its
    // resolution held to what the document takes); the document turned a
    // quarter turn (clockwise when set); a stencil deleted (its unique id).
    // 0 or the write's failure.
    [[nodiscard]] virtual long ScriptImportImageToLayer(long, const gCString&) { return 0; }
    [[nodiscard]] virtual long ScriptDocumentResize(const SDocResize&) { return 0; }
    [[nodiscard]] virtual long ScriptDocumentRotate90(long) { return 0; }
    [[nodiscard]] virtual long ScriptRemoveFrisket(uint32_t) { return 0; }

    // --- Playback the interface starts ---
    // Loads a script from the file, or from one the user chooses when there
    // is none: 0, 2 when the user cancelled, else a code. A manager that
    // plays nothing loads nothing and answers 2.
    [[nodiscard]] virtual long LoadScript(long, long, const gCFRef*) { return 2; }
    // Starts playing the loaded script (1: from its start): 0 or a code.
    [[nodiscard]] virtual long Play(long) { return 0; }
    // Ends playback, or a recording (saved first when a save is pending).
    virtual long Stop() { return 0; }
    // Puts the manager into one of the states above.
    virtual void SetScriptState(long) {}
    // The loaded script's header: the flags of the features it wants chosen
    // before it starts (0: none), the version of the program that wrote it
    // and the version of its format, both as written ("4.10", "1.0").
    virtual uint32_t StartupFeatureFlags() const { return 0; }
    virtual gCString ProgramVersionText() const { return gCString(); }
    virtual gCString FormatVersionText() const { return gCString(); }

    // --- The painting file ---
    // Appends the script being recorded to a painting (its block and
    // sub-records): 0 or the write's failure.
    [[nodiscard]] virtual long PersistScriptFile(gCStream& stream) = 0;
    // Reads a recorded script's block of `length` bytes at the stream's
    // position: 0 or a code.
    [[nodiscard]] virtual long RestoreScriptFile(gCStream& stream, int64_t length) = 0;
    // Around the opening of a painting: 0 or a code.
    [[nodiscard]] virtual long PrepareForUnpersistency() = 0;
    [[nodiscard]] virtual long ApplyUnpersistency() = 0;
};
