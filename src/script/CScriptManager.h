#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "CCanvasInfo.h"
#include "CColourHi.h"
#include "CImage.h"
#include "CMemBlock.h"
#include "CScriptAnnotationManager.h"
#include "CScriptFileConsent.h"
#include "CScriptFuncList.h"
#include "CScriptVarList.h"
#include "CScriptManagerFace.h"
#include "CGradientScriptInfo.h"
#include "CFrisketWidgetFace.h"
#include "CRefImageInfo.h"
#include "CXFormOverlayManagerFace.h"
#include "CStrokeHeaderInfo.h"
#include "CTabletPoint.h"
#include "CTimer.h"
#include "gCArray.h"
#include "gCCmdTarget.h"
#include "gCDictionary.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCMemFile.h"
#include "gCFolderRef.h"
#include "gCRPoint.h"
#include "gCPoint.h"
#include "gCRect.h"
#include "gCRRect.h"
#include "C3Point.h"
#include "C3RPoint.h"
#include "gCProgress.h"
#include "gCStack.h"
#include "gCString.h"

class CQK3UIManager;
class CCanvas;
class CCanvasFace;
class CQK3ReferencePanelFace;
struct SLayerProp;

// The one script manager: a member of the backbone that records scripts,
// runs their language and plays them back. This class holds the state every
// side shares, the playback states with their announcement, the line
// reader of script files and the stepping that the backbone's heartbeat
// paces. Lifecycle and states in CScriptManager.cpp, the reader in
// CScriptManagerRead.cpp, stepping in CScriptManagerStep.cpp.
//
// Every change of the state is announced to the interface (SetUIData
// kMsgScriptState, this manager, the new state); 9 is announced, never
// stored, when a script has ended. Interface thread only.
class CScriptManager : public gCCmdTarget,
                       public CScriptManagerFace,
                       public CScriptVarDef::CScriptFunctionRunnerFace
{
public:
    enum EScriptState : int32_t
    {
        kStateIdle = 0,
        kStateRecording = 1,
        kStateRecordingPaused = 2,
        kStatePlaying = 3,
        kStatePlaybackPaused = 4,
        kStateLoaded = 5,
        kStateWaitingOnBox = 6,
        kStateWaitingForClick = 7,
        kStateWaitingForSample = 8,
        // Announced alone when a script has ended; never stored.
        kStateEnded = 9,
    };

    // To the interface, data this manager: the state changed, value the new
    // state (9: a script has ended); and a recorded delay long enough to
    // offer skipping lies ahead, value the address of a float of seconds.
    static constexpr uint32_t kMsgScriptState = 0xFF001162u;
    static constexpr uint32_t kMsgScriptLongWait = 0xFF001165u;

    // The ids of the block table, m_aScriptBlockID.
    enum : int32_t
    {
        kBlockNeutral = 0,
        kBlockHeader = 1,
        kBlockVersion = 2,
        kBlockStartupFeatures = 3,
        kBlockEvents = 4,
        kBlockBinaryData = 5,
        kBlockFunction = 6,
        kBlockPointsArray = 7,
        kBlockStrokeEvent = 8,
    };

    // One row of the block table: the tag's name, its id and the block it
    // is written in.
    struct SScriptBlockID
    {
        const char16_t* m_pszName;
        int32_t m_nID;
        int32_t m_nParentID;
    };
    // 18 blocks and the closing row with an empty name.
    static const SScriptBlockID m_aScriptBlockID[19];

    // The mapping of a recorded canvas point into the painting it plays on,
    // with the colour and metallic value a script paints with.
    class CTransformState
    {
    public:
        // The point, in place: scaled about the centre, turned by the angle,
        // moved by the offset, then scaled by the global scales. Every scale
        // is held to 0.01 .. 100 first.
        void Transform(gCRPoint& point) const;

        float m_rCentreX = 0.0f;
        float m_rCentreY = 0.0f;
        float m_rScaleX = 1.0f;
        float m_rScaleY = 1.0f;
        float m_rOffsetX = 0.0f;
        float m_rOffsetY = 0.0f;
        // Radians.
        float m_rRotation = 0.0f;
        CColourHi::CColourPoint m_cpColour;
        // 0 .. 1.
        float m_rMetal = 0.0f;

        // The scale a script plays at as a whole (a recorded painting size
        // mapped onto the current painting's); 1 at the start of every run.
        static inline float rGlobalScaleX = 1.0f;
        static inline float rGlobalScaleY = 1.0f;
    };

    // A script's header: what its Version and Header blocks say, and the
    // author block written when a recording is saved.
    struct CScriptHeaderInfo
    {
        // Every field back to its default; the preview image goes.
        void Reset() { *this = CScriptHeaderInfo(); }

        std::unique_ptr<CImage> m_imPreview;
        gCString m_csScriptName;
        gCString m_csAuthorName;
        gCString m_csComment;
        gCString m_csScriptType;
        gCString m_csPaintingName;
        int32_t m_nPaintingWidth = 1024;
        int32_t m_nPaintingHeight = 768;
        int32_t m_nMaskEdgeMapWidth = 1024;
        int32_t m_nMaskEdgeMapHeight = 768;
        float m_rPaintingDPI = 72.0f;
        // While recording: the startup-feature flags it was started with.
        uint32_t m_nFeatureFlags = 0;
        gCString m_csAppVersion;
        gCString m_csAppBuild;
        gCString m_csScriptVersion;
    };

    // One open block of a script: its id from the block table (-1 for one
    // whose lines are skipped), its name, the line it opened on, and where
    // reading goes on when a call made from it returns.
    // Copies share the variables: a block and its copy on a stack are the
    // same scope, and the variables go with the last of them.
    struct CBlockState
    {
        int32_t m_nBlockID = kBlockNeutral;
        gCString m_csName;
        int32_t m_nOpenLine = 0;
        int64_t m_nResumePos = 0;
        int32_t m_nResumeLine = 0;
        std::shared_ptr<CScriptVarList> m_pVars = std::make_shared<CScriptVarList>();
        // EBlockFlow; what the block's last statement leaves for the next.
        int32_t m_nFlow = -1;
    };

    // What a statement leaves in its block for the statement after it.
    enum EBlockFlow : int32_t
    {
        eFlowNone = -1,
        eFlowIfTaken = 0,
        eFlowIfNotTaken = 1,
        eFlowFor = 2,
        eFlowWhile = 3,
        eFlowBreak = 4,
        eFlowContinue = 5,
        eFlowCall = 6,
    };
    // Blocks open at one call level beyond this are refused.
    static constexpr size_t kMaxBlocks = 201;
    // Nested script files beyond this are refused.
    static constexpr size_t kMaxFiles = 11;

    // One level of script function calls: the current line's number, the
    // blocks opened at this level, the variable that takes the function's
    // value, the function's name and the innermost block.
    struct CCallState
    {
        int32_t m_nLineNumber = 0;
        std::vector<CBlockState> m_aBlocks;
        gCString m_csReturnVariable;
        gCString m_csFunctionName;
        CBlockState m_CurrentBlock;
        // Where a return stores the function's value; null when the call
        // wants none.
        std::unique_ptr<CScriptVarDef::CVariable>* m_ppReturnValue = nullptr;
        // The rest of the caller's line, taken up again after the call.
        gCString m_csCallerRest;

        // Opens a block named so inside the innermost one, inheriting its
        // id: 0; 6 after "Stack overflow" when kMaxBlocks are open.
        [[nodiscard]] long PushBlock(const gCString& name);
        // The innermost block and its variables go; the one below is
        // innermost again. Nothing when none is below.
        void PopBlock();
    };

    // The state of one script file being read: its calls, where its events
    // begin, the file itself.
    class CFileState
    {
    public:
        // Saved call states beyond this are refused as a stack overflow.
        static constexpr size_t kMaxSavedCalls = 201;
        // Consecutive blank lines beyond this stop reading as a bad file.
        static constexpr uint32_t kMaxBlankLines = 65;

        // Saves the current call state before a script function runs: 0; 6
        // after showing "Stack overflow" when kMaxSavedCalls are saved
        // (nothing changes then). The current level keeps its line, name and
        // innermost block and starts with no blocks of its own.
        [[nodiscard]] long PushCallState();
        // Back to the last saved call state; nothing when none is saved.
        void PopCallState();
        // Closes and forgets the file and its reference, then Rewind.
        void Reset();
        // Forgets the calls and where the events begin, and rewinds an open
        // file: 0 or the file's code.
        long Rewind();

        std::vector<CCallState> m_aCallStack;
        CCallState m_CallState;
        // Where the events begin after the startup snapshot; 0 until then.
        int64_t m_nEventsStartPos = 0;
        std::unique_ptr<gCFile> m_pScriptFile;
        std::unique_ptr<gCFRef> m_pScriptFileRef;
        // Blank lines read one after another.
        uint32_t m_nBlankLines = 0;
        // The script functions this file has defined so far.
        CScriptFuncList m_Functions;
    };

    // Something a replayed stroke holds until it ends (an erase guard, the
    // symmetry tool copies, a canvas link): its destructor gives back what
    // it holds.
    class CStrokeTemporary
    {
    public:
        virtual ~CStrokeTemporary() = default;
    };

    CScriptManager();
    ~CScriptManager() override;
    CScriptManager(const CScriptManager&) = delete;
    CScriptManager& operator=(const CScriptManager&) = delete;

    // --- Lifecycle and states (CScriptManager.cpp) ---
    // Makes the temporary folder (the application's private one): 0, or 5
    // when none can be had (the manager then works without one).
    [[nodiscard]] long Initialise() override;
    // Forgets everything recorded or loaded: the record file (closed, then
    // its file deleted), the script file, the header, the playback helpers;
    // state 0. Always 0.
    long Reset();
    // Releases what a replayed stroke holds and tells the backbone that the
    // stroke's canvas has finished (not while the application closes).
    void ResetStrokeTempVariables();
    void SetScriptState(EScriptState state);
    void SetScriptState(long state) override { SetScriptState(EScriptState(state)); }
    long State() const override { return m_nScriptState; }
    gCRPoint PlaybackScale() const override
    {
        return gCRPoint(CTransformState::rGlobalScaleX, CTransformState::rGlobalScaleY);
    }
    // The order of m_aRecordedToolIDs: 1 when a is the smaller id, -1 when
    // the larger, 0 when equal (unsigned 32-bit).
    static long ProcToolIDCompare(const uint32_t& a, const uint32_t& b, void* userData);
    // A wait for input ends: with proceed set the state before the wait
    // comes back; without, playback stops and 9 is announced.
    long ReturnFromInput(long proceed) override;

    // --- Reading script files (CScriptManagerRead.cpp) ---
    // The next line of the current script file into the working line: 0
    // (the line may be empty), 4 at the end of the script, 16 after too
    // many blank lines in a row, or the file's code.
    [[nodiscard]] long ReadLine();
    // Discards a block comment whose "/*" has been taken off the working
    // line: 0 with the text after "*/" as the working line, or the
    // reader's code (4 when the file ends first).
    [[nodiscard]] long SkipCommentBlock();
    // "<Name>" with opening set, "</Name>" without.
    static gCString BlockName(long blockID, long opening);
    // The error box for the current line: the file, the line's number and
    // text, then the message on its own line when there is one.
    void ReportScriptError(const gCString& message);
    // The box for a block still open at the end of a file.
    void ReportUnclosedBlock();
    // Reads a nested script file from here on: the current file is kept and
    // reading returns to the line after the current one at its end. 0, or
    // the code of opening the file.
    [[nodiscard]] long PushFile(const gCFRef& file);

    // --- Playback (CScriptManagerStep.cpp) ---
    // Starts the loaded script from its beginning, in real time when set:
    // 0, or the code of opening its file.
    [[nodiscard]] long Play(long realTime) override;
    // Pauses (non-zero) or resumes a recording or playback. Always 0.
    long Pause(long pause);
    // Ends playback (state 5) or a recording (saved first when a save is
    // pending): 0, or the save's code with the recording kept paused.
    long Stop() override;
    // Back to the start of the script, paused; only while playing or
    // paused. Always 0.
    long Rewind();
    void ResetPlaybackHelpers();
    // One playback step: reads and interprets lines until an event or a
    // delay has been played. 0; 4 after a script error or at the end; the
    // code of the file or the reader.
    [[nodiscard]] long AdvanceStep();
    // Plays the next step once its delay has passed: 0, or a code that
    // ends this tick of the application's heartbeat.
    [[nodiscard]] long Heartbeat() override;
    // Only playback is paced by the beat; a sound a script started is the
    // application's to wait for.
    uint64_t HeartbeatDue(uint64_t) override;
    void StopSound() override { m_AnnotationManager.StopSound(); }
    // The part of the events read, 0 .. 1.
    float PlaybackPosition() const;
    // Seconds until the next event is due in real-time playback; 0 when
    // none is pending.
    float SecondsToNextEvent() const;

    // --- The statement interpreter (CScriptManagerInterpret.cpp) ---
    // Closes the innermost block; back at a loop statement or a caller
    // when the block below says so. 0; 4 after "Unexpected block end. "
    // when none is open; a file-position code.
    [[nodiscard]] long PopBlock();
    // Reads on until the working line starts with text that is no blank or
    // comment: 0, or the reader's code.
    [[nodiscard]] long FindNextNonSpaceChar();
    // Drops the working line's first word and the blanks after it.
    void RemoveFirstWordFromCommandString();
    // 2; the hooks of the stroke blocks are the replay's.
    [[nodiscard]] long ProcessBlockStart();
    [[nodiscard]] long ProcessBlockEnd();
    // The file position of the working line's front: where the reader
    // finds the text still to be interpreted.
    int64_t FrontPos() const;

    // --- Control flow (CScriptManagerFlow.cpp) ---
    // Passes over a braced block: `opened` 1 when its "{" is gone, 0 when
    // the working line must start with it. 0 after the closing "}"; 6.
    [[nodiscard]] long SkipBlock(long opened);
    // Passes over one statement; in a for header (`inHeader` set) an
    // unmatched ")" ends it too, and stays. 0 or a code.
    [[nodiscard]] long SkipStatement(long inHeader);

    // --- Scopes, functions and nested files (CScriptManagerCall.cpp) ---
    // A declaration or function definition from the working line (its
    // type keyword gone), the parameter of a call when `initial` is given.
    [[nodiscard]] long AddVarDef(long type, CScriptVarDef::CVariable* initial);
    // Starts a call of the function: the caller's place saved, the
    // parameters bound, reading moved into the body. The arguments are
    // used up on every path. 0 or a code.
    [[nodiscard]] long PrepareFunctionCall(const CScriptVarDef::CFunction& function,
                                           std::vector<std::unique_ptr<CScriptVarDef::CVariable>>& arguments);
    [[nodiscard]] long
    EvaluateValueFunction(const CScriptVarDef::CFunction& function,
                          std::unique_ptr<CScriptVarDef::CVariable>& value,
                          std::vector<std::unique_ptr<CScriptVarDef::CVariable>>& arguments) override;
    // Runs the body of the called function to its end: 0 with a value, or
    // a code.
    [[nodiscard]] long ExecuteValueFunction(std::unique_ptr<CScriptVarDef::CVariable>& value);
    // Back in the file that ran the current nested one; 0.
    long PopFile();
    // The box of a script that cannot go on, naming the file, the line and
    // its text; the script goes idle. 0.
    long ReportCancel(const gCString& message, long line, const gCString& lineText);

    // The variables every call level and file share.
    CScriptVarList m_Globals{true};
    // The person's answer on file changes for the current run.
    CScriptFileConsent m_FileConsent;

    // The id of the innermost block of the current file.
    int32_t CurrentBlockID() const { return m_FileState.m_CallState.m_CurrentBlock.m_nBlockID; }
    void SetCurrentBlockID(int32_t id) { m_FileState.m_CallState.m_CurrentBlock.m_nBlockID = id; }

    // --- The recording (CScriptManagerRecord.cpp) ---
    // Startup-feature bits the recorder reads itself: no tool is described
    // at its first use; the fill texture is in the snapshot already.
    static constexpr uint32_t kNoToolDescriptions = 0x1;
    static constexpr uint32_t kFillTextureRecorded = 0x800;
    // Starts a new recording (its file, its header and, with flags, the
    // painting's snapshot written with those flags), or resumes a paused
    // one: 0 or the first failure's code, the state then unchanged.
    [[nodiscard]] long StartRecording(uint32_t flags);
    // Ends a recording, saved first when asked: 0, or the save's code with
    // the recording kept, paused.
    [[nodiscard]] long StopRecording(long save);
    // Makes the record file under a fresh name in the temporary folder: 0,
    // or a code (14 when no free name is found).
    [[nodiscard]] long InitTempRecordFile();
    // The record file's name for the counter: "QKmx_" and six letters.
    static gCString TempRecordName(uint32_t counter);
    // Names tried before InitTempRecordFile gives up.
    static constexpr int kTempNameAttempts = 100;

    // --- A recording inside a painting file (CScriptManagerPersist.cpp) ---
    // The record and its inner records.
    static constexpr uint32_t kTagRecording = 0xFF004280u;
    static constexpr uint32_t kTagRecordBytes = 0xFF004281u;
    static constexpr uint32_t kTagPaused = 0xFF004282u;
    static constexpr uint32_t kTagAuthorBlockPos = 0xFF004283u;
    static constexpr uint32_t kTagFeatureFlags = 0xFF004284u;
    static constexpr uint32_t kTagDescribedTools = 0xFF004286u;
    static constexpr uint32_t kTagFillTexture = 0xFF004287u;
    // While recording: the recording so far as a record of the painting
    // file. 0, or the first failing write's code.
    [[nodiscard]] long PersistScriptFile(gCStream& stream) override;
    // The recording record whose payload of `length` bytes the stream
    // stands at: the record file rebuilt from it. 0, or 16 for a record
    // that does not fit; a damaged inner record only leaves its part out.
    [[nodiscard]] long RestoreScriptFile(gCStream& stream, int64_t length) override;
    // One inner record of the payload, the stream at its payload: 0 or a
    // code (16 for a record its size cannot hold).
    [[nodiscard]] long ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size);
    // Before a painting is opened: a recording is offered for saving, then
    // everything is forgotten. The save's code (2 when cancelled) keeps the
    // recording, paused, and the painting unopened.
    [[nodiscard]] long PrepareForUnpersistency() override;
    // After a painting was opened: a recording it brought resumes, running
    // or paused as it was. 0.
    [[nodiscard]] long ApplyUnpersistency() override;

    // --- Writing the record file (CScriptManagerWrite.cpp) ---
    // Every writer writes whole lines, UTF-16 with CR LF. After the first
    // write that fails nothing more is written, and every writer answers
    // that code (m_nWriteError) until the recording is reset.
    // A delay as the events give it: "[minutes:]seconds.mmms".
    static gCString FormatTime(uint64_t milliseconds);
    // Backslash, quotation mark, tab, LF, CR and percent sign escaped with
    // a backslash, for texts written between quotation marks.
    static void RemoveEscapes(gCString& text);
    // "Wait: " and the time since the previous event; the event clock
    // restarts.
    gCString TimePreamble();
    // The time preamble, a tab, "EvType: Command".
    gCString CommandPreamble() override;
    // A command line: its name alone, or with its value's type and text.
    [[nodiscard]] long Script(const gCString& name) override;
    [[nodiscard]] long Script(const gCString& name, const gCString& type, const gCString& value) override;
    // A line its caller composed.
    [[nodiscard]] long RecordCommandEvent(const gCString& line) override;
    // Nothing to do while the pen is down: the command's lines wait for the
    // stroke's end (WriteLine). The sticky write error.
    [[nodiscard]] long EnsureStrokeBlockClosed();
    // A binary command: its opening line, lines of two tabs and a text
    // (an empty text writes none), the closing line after the last text.
    [[nodiscard]] long ScriptStartBinary(const gCString& name) override;
    [[nodiscard]] long ScriptContinueBinary(const gCString& text) override;
    [[nodiscard]] long ScriptEndBinary(const gCString& text) override;
    // Binary-data lines: four tabs and one unit U+2500 + byte per byte,
    // 200 bytes a line. The whole memory file or block; the whole stream
    // from its start, left at its position (a read's code when it fails).
    [[nodiscard]] long ScriptAddBinaryData(const gCMemFile& data);
    [[nodiscard]] long ScriptAddBinaryData(const CMemBlock& data);
    [[nodiscard]] long ScriptAddBinaryData(gCStream& data);
    // Binary-data lines of the bytes appended to the units, line ends
    // included.
    static void AppendBinaryLines(std::vector<char16_t>& lines, const unsigned char* bytes, uint64_t count);
    // A whole binary command; its block is closed whatever happened.
    [[nodiscard]] long ScriptBinaryCommand(const gCString& name, const CMemBlock& data);

    // --- Recorded tool, colour, document, selection, sticker and guide
    // commands (CScriptManagerWriteTool.cpp, CScriptManagerWriteLayer.cpp,
    // CScriptManagerWriteSelection.cpp, CScriptManagerWriteGuides.cpp) ---
    // Each writes whole command lines while recording; the callers test the
    // state, but for ProcessData. Quoted texts are escaped; a command with
    // data always gets its closing line, or none of it stays. 0, or the
    // code of what failed (the sticky write error among them).
    // The string ids of the selection modes (id + mode) and the stencil
    // modes; a stencil type or mode outside these tables, and an input
    // outside csInput, is named by a fixed word.
    static constexpr uint32_t kSelectionModeText = 0xB2D05E76u;
    static constexpr uint32_t kStencilModeText[3] = {0xB2D05F5Eu, 0xB2D05F5Du, 0xB2D05F5Fu};
    // The name an image imported from a stream is recorded under.
    static constexpr uint32_t kImportedLayerText = 0xB2D06012u;
    // A tool setting: a SetToolProperty command, or a ToolProp line inside
    // the stroke block that is open.
    [[nodiscard]] long ScriptToolProperty(uint32_t settingID, float value);
    [[nodiscard]] long ScriptGradient(const CGradientScriptInfo& gradient) override;
    [[nodiscard]] long ScriptToolSettingEffect(long input, long toolType, uint32_t settingID, float amount) override;
    // The last station of the backbone's chain: the colour, tool weight,
    // metallic value, auto-clean and tool-setting messages become command
    // lines while recording; outside a recording the colour and metallic
    // value others announce become the script's. Always 0.
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    [[nodiscard]] long ScriptLayerTransform(long index, const CDynamicTransformInfo& transform) override;
    void KeepXFormEndPos() override;
    [[nodiscard]] long ScriptLayerTransformDiscard() override;
    [[nodiscard]] long ScriptLayerName(long index, const gCString& name) override;
    [[nodiscard]] long ScriptCanvasPropChange(long index, const CCanvasInfo* info, long grain) override;
    [[nodiscard]] long ScriptCanvasXForm() override;
    [[nodiscard]] long ScriptTextLayer(long index, const gCRPoint& origin, float rotation, gCStream& rtf) override;
    [[nodiscard]] long ScriptTextLayerAutoAdd(long index) override;
    [[nodiscard]] long ScriptExportLayer(long index, const gCString& path, long channels) override;
    [[nodiscard]] long ScriptImportImageToLayer(long index, gCStream& image, const gCString& name) override;
    [[nodiscard]] long ScriptImportImageToLayer(long index, const gCString& path) override;
    [[nodiscard]] long ScriptDocumentResize(const SDocResize& resize) override;
    [[nodiscard]] long ScriptDocumentRotate90(long clockwise) override;
    [[nodiscard]] long ScriptSelectionRectangle(const gCRPoint* corners, long mode) override;
    [[nodiscard]] long ScriptSelectionEllipse(const gCRPoint& centre, float longRadius, float shortRadius,
                                              float rotation, long mode) override;
    [[nodiscard]] long ScriptSelectionPolygon(const gCArray<gCRPoint>& points, long mode) override;
    [[nodiscard]] long ScriptSelectionWand(const gCRPoint& seed, long mode) override;
    [[nodiscard]] long ScriptSelectionPan(const gCRPoint& offset) override;
    [[nodiscard]] long ScriptAddSticker(const CStickerDropInfo& drop, const uint8_t* sheetID) override;
    [[nodiscard]] long ScriptTransformSticker(long layer, long instance,
                                              const CXFormOverlayManagerFace::CXFormParams& params) override;
    [[nodiscard]] long ScriptDeleteSticker(long layer, long instance) override;
    [[nodiscard]] long ScriptLoadTracingImage(gCStream& image) override;
    [[nodiscard]] long ScriptTracingXForm(const gCPoint& offset, float scale) override;
    [[nodiscard]] long ScriptLoadRefImage(long index, gCStream* image) override;
    [[nodiscard]] long ScriptRemoveRefImage(long index) override;
    [[nodiscard]] long ScriptShowRefImage(long index, long visible) override;
    [[nodiscard]] long ScriptChangeRefImage(long index, const gCRPoint& location, const gCRPoint& size, float zoom,
                                            float rotation, const gCRPoint& offset) override;
    [[nodiscard]] long ScriptCloneSourceChange(const gCPoint& source, const gCPoint& destination,
                                               const void* object, long isReference) override;
    [[nodiscard]] long ScriptFrisketAdded(CFrisketWidgetFace* stencil, gCStream* image) override;
    [[nodiscard]] long ScriptShowFrisket(uint32_t id, long visible) override;
    [[nodiscard]] long ScriptRemoveFrisket(uint32_t id) override;
    [[nodiscard]] long ScriptFrisketXForm(CFrisketWidgetFace* stencil, const SFrisketPlacement& placement) override;
    // Where the last ImportLayer line began, and where the LayerXForm line
    // of the newly added layer it placed ended; 0 when unset.
    int64_t m_nImportStartPos = 0;
    int64_t m_nXFormEndPos = 0;
    // Marks where the ImportLayer line about to be written begins (0 while
    // a stroke holds lines back: that import cannot be taken back).
    void KeepImportStartPos();
    // The canvas the last view line was read from.
    CCanvas* m_pCanvas = nullptr;
    // The string table's text of the id ("%%String Table Error" when it
    // has none; empty without an application).
    static gCString TableText(uint32_t id);
    // "YES" or "NO"; a real point in brackets; a text between quotation
    // marks, escaped so that nothing in it ends the field or the line.
    static gCString YesNoText(long flag);
    static gCString PointText(const gCRPoint& point);
    static gCString QuotedText(const gCString& text);
    // A command whose opening line ends with "{": its data written by the
    // step, then the closing line. When the data cannot be written whole
    // the file is cut back to where the opening line began, so that no
    // open block is left: the step's code.
    // The stream's bytes from its position to its end, the position kept:
    // 0, or the stream's code with no bytes.
    [[nodiscard]] static long ReadRest(gCStream& stream, std::vector<unsigned char>& bytes);
    [[nodiscard]] long DataCommand(const gCString& opening, const char16_t* closing, const std::function<long()>& step);

    // --- Strokes, tool settings and the fill texture (CScriptManagerStroke.cpp,
    // CScriptManagerPreset.cpp) ---
    // Pen down: the stroke's settings and fill texture where due, then the
    // StrokeEvent block's header. Pen samples and pen up: one timed line
    // each (a sample equal to the last written is left out; the release is
    // always written), pen up closing the block. A command that comes while
    // the pen is down waits and is written after the block, so a stroke is
    // never cut short. 0, or the sticky write error.
    [[nodiscard]] long RecordStrokeEventStart(const CStrokeHeaderInfo& header, CToolBaseFace* tool) override;
    [[nodiscard]] long RecordStrokeEventMove(const CTabletPoint& point, int32_t breakFlag,
                                             CToolBaseFace* tool) override;
    [[nodiscard]] long RecordStrokeEventEnd(const CTabletPoint& point, int32_t breakFlag,
                                            CToolBaseFace* tool) override;
    // The fields of a sample: location, pressure, tilt, direction, wheel
    // and barrel, each after a tab.
    static void AppendTabletPointProperties(gCString& line, const CTabletPoint& point);
    // A stroke block still open is closed at once (its pen up will write
    // nothing), and the commands waiting on it follow.
    [[nodiscard]] long CloseStrokeBlock();
    // A tool's whole settings as a ToolPreset command; with bit 0 of the
    // startup flags the type joins the described tools first. Always 0.
    [[nodiscard]] long ScriptToolPresetChange(uint32_t toolType, const gCString& toolName, const gCMemFile& data) override;
    // The texture as a CurrentFillTexture command, with its image as PNG
    // when it has one: 0, or the encoder's code.
    [[nodiscard]] long ScriptFillTexture(const CTextureFillManager::CTexture& texture) override;
    // Writes the stroke's tool settings the first time its type paints in
    // this recording, and the fill texture before the first texture fill.
    void DescribeStrokeTool(CToolBaseFace* tool);

    // --- Script fields, data blocks and loading (CScriptManagerFields.cpp,
    // CScriptManagerBlocks.cpp, CScriptManagerLoad.cpp) ---
    // The value of a field whose keyword ends at `position` in the line,
    // evaluated as an expression with the variables visible here. Scalars
    // read the first word after the blanks, or the whole rest when it starts
    // with "(". 0 with the destination written; 6 for a value of another
    // kind; the evaluation's code. On failure the destination is untouched.
    [[nodiscard]] long ExtractReal(float& value, const gCString& line, long position);
    // Signed: a real is truncated toward zero. Unsigned: an integer's bits
    // as they are; a real truncated to 64 bits, of which the low 32 stay.
    [[nodiscard]] long ExtractInt(long& value, const gCString& line, long position);
    [[nodiscard]] long ExtractInt(uint32_t& value, const gCString& line, long position);
    // 1 for a true flag or a non-zero number, else 0.
    [[nodiscard]] long ExtractFlag(long& value, const gCString& line, long position);
    // The whole rest of the line through the language's string conversion.
    [[nodiscard]] long ExtractString(gCString& value, const gCString& line, long position);
    // "(" a, b[, c[, d]] ")" at the first "(" from the position: 16 when
    // the position lies outside the line or no "(" follows; 6 without a ","
    // or the ")"; the evaluation's code. Components read before a failure
    // keep their new values.
    [[nodiscard]] long ExtractPoint(gCRPoint& value, const gCString& line, long position);
    [[nodiscard]] long ExtractPoint(gCPoint& value, const gCString& line, long position);
    [[nodiscard]] long ExtractPoint3D(C3RPoint& value, const gCString& line, long position);
    [[nodiscard]] long ExtractPoint3D(C3Point& value, const gCString& line, long position);
    [[nodiscard]] long ExtractRect(gCRRect& value, const gCString& line, long position);
    [[nodiscard]] long ExtractRect(gCRect& value, const gCString& line, long position);
    // The readers the painting aids and the dialogs call, the text starting
    // just after the key: the ones above from position 0.
    [[nodiscard]] long ExtractInt(const gCString& text, long& value) override;
    [[nodiscard]] long ExtractFlag(const gCString& text, long& value) override;
    [[nodiscard]] long ExtractReal(const gCString& text, float& value) override;
    [[nodiscard]] long ExtractPoint(const gCString& text, gCRPoint& value) override;

    // A colour or alpha point of a gradient read from a point list, and the
    // gradient a point-list block fills with its announced counts.
    struct CScriptGradientPoint
    {
        float m_rPosition = 0.0f;
        float m_rMidpoint = 0.5f;
        uint32_t m_nID = 0;
        // 1 for an alpha point.
        uint32_t m_nKind = 0;
        uint32_t m_nType = 1;
        float m_rRed = 0.0f;
        float m_rGreen = 0.0f;
        float m_rBlue = 0.0f;
        float m_rOpacity = 1.0f;
    };
    struct CScriptGradient
    {
        std::vector<CScriptGradientPoint> m_aColourPoints;
        std::vector<CScriptGradientPoint> m_aAlphaPoints;
        int32_t m_nColourCount = 0;
        int32_t m_nAlphaCount = 0;
        void Reset() { *this = CScriptGradient(); }
    };
    // Where the points of a finished point list go: a polygon selection and
    // a gradient. A registered receiver takes both; without one a polygon
    // goes to the selection tool (ReplaySelectPolygon) and a gradient is
    // read and dropped.
    class CPointListReceiverFace
    {
    public:
        virtual ~CPointListReceiverFace() = default;
        [[nodiscard]] virtual long SelectPolygon(gCArray<gCRPoint>& points, long mode) = 0;
        [[nodiscard]] virtual long ApplyGradient(const CScriptGradient& gradient) = 0;
    };
    static inline CPointListReceiverFace* m_pPointListReceiver = nullptr;
    // The next id a gradient point takes.
    static inline uint32_t m_nGradientIDSeed = 1;

    // The bytes a binary block has decoded so far (m_mbBinaryData's size is
    // only its room), and the most it may yield: what the file held after
    // the block's start.
    uint64_t m_nBinaryBytes = 0;
    uint64_t m_nBinaryLimit = 0;
    std::unique_ptr<gCProgress> m_pBinaryProgress;
    // The polygon a point list was opened for: its mode and point count.
    int32_t m_nPolygonMode = 0;
    int32_t m_nPolygonCount = 0;
    CScriptGradient m_PendingGradient;
    // Opens a point-list block of the name (a polygon of `count` points, or
    // a gradient of `count` colour and `alphaCount` alpha points) inside an
    // unnamed block: 0, or 6 for a count below 0 or beyond kMaxListPoints.
    [[nodiscard]] long OpenPointsArray(const gCString& name, long count, long alphaCount);
    // The names of the data blocks that have receivers here.
    static constexpr const char16_t* kPolygonBlock = u"Selection Polygon";
    static constexpr const char16_t* kGradientBlock = u"Gradient";
    // Announced counts above this are refused before anything is reserved.
    static constexpr int32_t kMaxListPoints = 1 << 20;
    // The bytes and points of a data block go, and its progress indicator.
    void ResetDataBlocks();

    // Loads the script of the file, or of one the user picks when there is
    // none: 0; the dialog's code (2: cancelled) with the previous script
    // kept; 24; the header reader's code with the state 5.
    [[nodiscard]] long LoadScript(long playNow, long waitForClick, const gCFRef* file) override;
    // Non-zero for an existing file whose extension is the script
    // extension, in any case.
    long IsObjectValid(const gCFRef& file) override;
    // Reads the Version and Header blocks of the current script file into
    // m_Header: 0; 4 after a header error (shown) or at the end of the file
    // inside a block (not shown); the file's code.
    [[nodiscard]] long ReadScriptHeaderInfo();
    // One line inside the Version or Header block: 2, or a code.
    [[nodiscard]] long ProcessVersion();
    [[nodiscard]] virtual long ProcessHeader();
    // The open dialog of the script file kind: 0 with the file set, 2 when
    // cancelled, or a code.
    [[nodiscard]] virtual long ChooseScriptToLoad(gCFRef& file);
    // The loaded script's header, as the interface asks for it.
    uint32_t StartupFeatureFlags() const override { return m_Header.m_nFeatureFlags; }
    gCString ProgramVersionText() const override { return m_Header.m_csAppVersion; }
    gCString FormatVersionText() const override { return m_Header.m_csScriptVersion; }
    // The string of the script extension.
    static constexpr uint32_t kScriptExtensionText = 292;

    // --- Members, in their order ---
    EScriptState m_nScriptState = kStateIdle;
    // A recording has to be saved when it stops.
    int32_t m_fSavePending = 0;
    uint32_t m_nTempNameSeed = 0;
    std::unique_ptr<gCFile> m_pRecordFile;
    std::unique_ptr<gCFRef> m_pRecordFileRef;
    std::unique_ptr<gCFolderRef> m_pTempFolder;
    // Recording time gathered before pauses.
    uint64_t m_nRecordedTime = 0;
    CTimer m_timRecord;
    int32_t m_fRecordTimerRunning = 0;
    // Where the author block goes into the record file when it is saved.
    int64_t m_nAuthorBlockPos = 0;
    int32_t m_aLayerImportState[4] = {0, 0, 0, 0};
    // No stroke block waits for its closing tag.
    int32_t m_fStrokeBlockClosed = 1;
    int32_t m_nRestoreState = 0;
    // The tools whose settings a recording already holds.
    gCDictionary<uint32_t> m_aRecordedToolIDs;
    int32_t m_fRecorderStarted = 0;
    // Playback waits out the recorded delays.
    int32_t m_fRealTime = 0;
    int32_t m_fScaleToPainting = 0;
    // Marked at every playback step.
    CTimer m_timStep;
    // The resting pen's points given again since the step (FlowWhileResting).
    uint32_t m_nRestFlows = 0;
    // The recorded delay before the current event, in milliseconds.
    uint32_t m_nPendingWait = 0;
    // A recorded delay longer than this is announced as one to skip.
    float m_rLongWaitSeconds = 4.0f;
    // The working line, consumed from the front while it is interpreted.
    gCString m_csLine;
    CMemBlock m_mbBinaryData;
    gCString m_csBinaryCommand;
    gCArray<gCRPoint> m_aPointsArray;
    // Where the click that ends a click wait was; -1e20 for none yet.
    gCRPoint m_rptClickPos = gCRPoint(0.0f, 0.0f);
    int32_t m_fClickWait = 0;
    int32_t m_nPaperLayer = 0;
    int32_t m_fToolNoticePending = 0;
    // Where the current line began in its file, and where its text begins
    // (after a line end or byte-order mark the reader passes over).
    int64_t m_nLineStartPos = 0;
    int64_t m_nLineTextPos = 0;
    // The current delay has been offered for skipping already.
    bool m_fWaitAnnounced = false;
    // The current line as read, for error reports.
    gCString m_csRawLine;
    // The files that called a nested script file, the last the innermost.
    std::vector<CFileState> m_aFileStack;
    CFileState m_FileState;
    CTransformState m_Transform;
    gCStack<CTransformState> m_aTransformStack;
    // The canvas a replayed stroke paints on, and what it holds meanwhile.
    CCanvasFace* m_pStrokeCanvas = nullptr;
    std::unique_ptr<CStrokeTemporary> m_pTmpErase;
    std::unique_ptr<CStrokeTemporary> m_pSymmetryTools;
    std::unique_ptr<CStrokeTemporary> m_pCanvasLink;
    CScriptHeaderInfo m_Header;
    int32_t m_fFillTextureRecorded = 0;
    CScriptAnnotationManager m_AnnotationManager;
    int32_t m_nSkipDepth = 0;
    // The state to go back to after an input or click wait.
    EScriptState m_nSavedState = kStateIdle;

    // --- The stylus sample the system values read (CScriptSysFuncValues.cpp) ---
    // The last sample taken for the script, in painting coordinates, whether
    // it came from the eraser end, and its event (0 press, 1 drag, 2 release).
    CTabletPoint m_tpMouse;
    int32_t m_fMouseInverted = 0;
    int32_t m_nMouseEventType = 0;

    // --- Stroke replay (CScriptManagerStroke.cpp) ---
    using CStrokeRecord = CStrokeHeaderInfo::CStrokeRecord;
    // One tool setting changed in the middle of a stroke: its id and value.
    using SToolPropData = CToolBase::SPropertyValue;
    // The most smoothing points a stroke header may carry.
    static constexpr int32_t kMaxSmoothPoints = 20;
    // The point fields of the working line into the record; absent fields
    // keep their values. 0, or the first failing reader's code (the fields
    // before it keep their new values). The working line stays.
    [[nodiscard]] long ExtractStrokeRecord(CStrokeRecord& record);
    // The point fields and the "Dr:" and "Hd:" vectors into the segment.
    [[nodiscard]] long ExtractStrokeSeg(CToolBase::CSegInterp& seg);
    // The record as the current tool's press (phase 0), move (-1) or
    // release (1); a move or release with no stroke held presses. 0, or 4
    // when the point is refused (the notice says why), 5 when a cursor
    // fails, or the tool's code.
    [[nodiscard]] long ProcessStrokePoint(CStrokeRecord& record, long phase);
    // While a stroke waits for its next recorded point, the point it holds
    // is given again to a tool that keeps flowing on its own, unpaced (an
    // airbrush resting), once every sample interval of the wait, as the
    // hand's samples were taken live: true and the point's code in result
    // (0 while the next is not due); false when the current tool does not
    // flow so.
    [[nodiscard]] bool FlowWhileResting(long& result);
    // One tool setting, sizes scaled for the playback painting (in place).
    // Always 0.
    long ProcessToolPropChange(SToolPropData& data, long notify);
    // The application's colour and metallic value become the drawing
    // state's, unless (force 0) they are already. Always 0.
    long SetPigmoraColours(long force);
    // The replay's part of a stroke block's opening and closing tags: 2
    // when handled and reading goes on, or the press's or release's code.
    [[nodiscard]] long ProcessStrokeBlockStart();
    [[nodiscard]] long ProcessStrokeBlockEnd();
    // The header of the stroke being replayed; its press fields hold the
    // point the tool was last given.
    CStrokeHeaderInfo m_StrokeHeader;
    // The smoothing points the header's "Smooth" block declared, 0 .. 20.
    int32_t m_nSmoothCount = 0;
    // A stroke line's point goes to the tool when the next line comes: the
    // recorder writes the release as the block's last point, and given as a
    // move as well it would add a point to the stroke's end that the live
    // stroke never had, and taper it otherwise.
    CStrokeRecord m_PendingMove;
    bool m_fMovePending = false;
    // The point held back, as a move, if there is one: its code, or 0.
    [[nodiscard]] long PlayPendingMove();
    // The tool of a stroke that has been pressed and not yet released:
    // ResetStrokeTempVariables releases it, so that no canvas is left
    // protected when playback stops in the middle of a stroke.
    CToolBase* m_pStrokeTool = nullptr;
    // Releases the stroke still pressed, if any, with the last point given.
    void ReleaseOpenStroke();

    // --- Replay of layer transforms, tool presets and stickers
    // (CScriptManagerLayerXForm.cpp, CScriptManagerStickers.cpp); declared
    // with the other handlers of own commands below. Each answers the first
    // field's parse error before anything changes, else what the change
    // answers (0 done; 4 no canvas; 6 a bad or missing field, or no layer
    // of the kind needed).
    // ProcessLayerXForm: a layer, group or the whole painting transformed
    // as the transform overlay's Enter does, recorded for undo the same
    // way; the view is re-rendered whenever the fields parsed.
    // ProcessToolPreset: the tool the preset names made current; "Tool
    // Data:" opens the data block that gives it its settings (0).
    // ProcessStickerAdded: a new sticker layer above the active one with
    // the sticker placed on it; when the placement fails the layer is taken
    // out again, so that a failed command leaves the painting as it was.
    // ProcessStickerXForm: a sticker of the active sticker layer moved,
    // scaled, turned or mirrored: the layer's answer.
    // ProcessStickerDelete: a sticker deleted from the sticker layer named:
    // 0 whatever happened.

private:
    // The press's checks and preparation: 0; 2 nothing to paint; 4 refused
    // (the notice sent); another code.
    [[nodiscard]] long PressStroke(CCanvas& canvas, CToolBase& tool, CStrokeRecord& record);
    // The tool call of one point with the cursors open.
    [[nodiscard]] long PlayStrokePoint(CToolBase& tool, CStrokeRecord& record, long phase);
    // The header's segments, last points and smoothing window into the tool.
    void SeedStrokeState(CToolBase& tool);

public:

    // --- System statements and annotations (CScriptManagerSysStatements.cpp,
    // CScriptManagerAnnotations.cpp) ---
    // The sample a waiting script asked for, from the canvas; with resume
    // set the next replayed stroke starts where it was.
    void SetInputSample(const CTabletPoint& point, long inverted, long kind, long resume) override;
    // The box of a failed Assert: the file, the line and its text, asking
    // whether to go on. No leaves the script idle. 0.
    long DoAssertMessage();
    // Waits for a click on the canvas (state 7) before the script goes on,
    // the next stroke moved to the click.
    void PauseForMouseClick();
    // The saved transform state back: 0, or 6 when none is saved.
    [[nodiscard]] long PopTransformState();
    // Transform states saved beyond this are refused.
    static constexpr size_t kMaxTransformStates = 101;
    // The note editor's next lasting note id (taken, then counted up).
    int32_t m_nNoteCounter = 0;

    // Annotation lines: "Wait: ", the delay, a tab and the statement. 0, or
    // the sticky write error.
    [[nodiscard]] long ScriptNoteBox(const gCString& text, const gCPoint& size, const gCRPoint& point, long side,
                                     float position, long id);
    [[nodiscard]] long ScriptDismissNoteBox(long id);
    [[nodiscard]] long ScriptCanvasHighlight(const gCRPoint& centre, float radius, uint32_t colour) override;
    [[nodiscard]] long ScriptDismissHighlight() override;
    // An "Audio Annotation" binary block whose data the voice recording
    // fills in when it ends. 0, or the failure (told to the user), the
    // block then closed and empty and the recording going on.
    [[nodiscard]] long RecordVoiceAnnotationStart();

protected:
    // The replay of recorded events. Stroke lines are replayed in
    // CScriptManagerStroke.cpp.
    // A command line, the working line starting at "CommandID:", taken
    // apart into name, type and value and dispatched
    // (CScriptManagerCommand.cpp): 16 for a line not so made, 6 for a
    // missing name, else what the dispatch answers. The line keeps what
    // followed the value's closing brace. The data blocks are read in CScriptManagerBlocks.cpp:
    // bytes 2 a line, 5 beyond what the file holds, 6 for other text; a
    // closing brace hands them to their receiver and closes the block (0).
    [[nodiscard]] virtual long ProccessEventCommand();
    [[nodiscard]] virtual long ProcessEventStroke();
    [[nodiscard]] virtual long PrepareBinaryCommand(const gCString& name);
    [[nodiscard]] virtual long ProcessBinaryCommandData();
    [[nodiscard]] virtual long ProcessBinaryCommand();
    [[nodiscard]] virtual long ProcessPointsArrayData();
    [[nodiscard]] virtual long ProcessPointsArrayCommand();
    // Whether Escape is down: the application's key state.
    [[nodiscard]] virtual bool EscapeHeld() const;

    // The evaluation context of the running code.
    class CRunContext;
    // A statement that starts with a control keyword; `previous` the flow
    // state the block had.
    [[nodiscard]] long ProcessKeyword(const gCString& keyword, long previous);
    // The Wait: line at the front of the working line.
    [[nodiscard]] long ProcessWait();
    // A block tag at the front.
    [[nodiscard]] long ProcessBlockTag();
    // What follows a tag and is not a statement: block data, event lines.
    [[nodiscard]] long ProcessBlockData(long previous);
    [[nodiscard]] long ProcessStatement(long previous);
    [[nodiscard]] long ProcessEventLine();
    // A declaration into the innermost block, or the globals for a
    // "global_" name.
    [[nodiscard]] long DeclareVariable(long type, gCString& declaration,
                                       CScriptVarDef::CVariable* initial);
    [[nodiscard]] long ProcessIf(long previous);
    [[nodiscard]] long ProcessElse(long previous);
    [[nodiscard]] long ProcessWhile(long previous, int64_t keywordPos);
    [[nodiscard]] long ProcessFor(long previous, int64_t keywordPos);
    [[nodiscard]] long ProcessBreak(long flow);
    // A loop's body after its head: entered, or skipped when the head is false.
    [[nodiscard]] long EnterLoopBody(bool braced, bool truth, long flow);
    // The single-statement body of a loop, in a block of its own; then
    // back to the loop statement.
    [[nodiscard]] long RunLoopStatement(long flow);
    [[nodiscard]] long ProcessReturn();
    // The condition in parentheses at the front: 0 and its truth, or a code.
    [[nodiscard]] long ReadCondition(bool& truth, bool requireClose);
    // Finds a body after a condition or else: 0 with `braced` set when it
    // was a "{" (removed), or 6.
    [[nodiscard]] long FindBody(bool& braced);
    // The caller is back: its line and place restored, the call's
    // parameter block closed.
    [[nodiscard]] long EndCall();

    // Interprets the working line: 0 a step is complete, 2 or 4 the line
    // was handled and reading goes on, another code an error.
    [[nodiscard]] virtual long ProcessLine();
    // Turns the finished recording into a script file at the target, or
    // one the user chooses: 0 or a code, the recording kept pending. The
    // script is written beside the target and put in its place only when
    // whole, so an old file there survives any failure.
    [[nodiscard]] virtual long SaveScript(gCFRef* target);
    // The save dialog of the script file kind, proposing the name: 0 with
    // the target set, 2 when cancelled, or a code.
    [[nodiscard]] virtual long ChooseScriptFile(gCFRef& target, const gCString& name);

private:
    // An address as a request's value.
    static int64_t AsValue(const void* address) { return int64_t(reinterpret_cast<intptr_t>(address)); }
    // Makes the current script file's object and opens it for reading when
    // it is not open: 0, 24 when there is no reference, or the opening's
    // code.
    [[nodiscard]] long OpenScriptFile();
    // Closes the current script file, if open.
    void CloseScriptFile();
    // What Stop releases of a playback: the file closed, the block and
    // delay cleared, the helpers reset.
    void ReleasePlayback();
    // The end of the current file reached while reading.
    [[nodiscard]] long EndOfFile();
    // Milliseconds since the last step, modulo 2^32.
    uint32_t SinceStep() const;
    // Set when the current step's failure has been shown.
    bool m_fStepErrorShown = false;
    bool m_fHeartbeatLogged = false;

    static int64_t TextStart(gCFile& file, int64_t start);
    // One line and its line end: 0, or the sticky write error.
    [[nodiscard]] long WriteLine(const gCString& line);
    // The binary-data lines of the bytes.
    [[nodiscard]] long WriteBinaryLines(const unsigned char* bytes, uint64_t count);
    // The banner, Version and Header blocks of a new record file.
    [[nodiscard]] long WriteHeaderLines();
    // The startup snapshot of the painting, written with the flags.
    [[nodiscard]] long WriteStartupFeatures(uint32_t flags);
    // The script of the record file, the author block inserted, written to
    // the target in place of what was there: 0 or a code.
    [[nodiscard]] long WriteScriptFile(gCFRef& target);
    // Writes and empties the line buffer.
    [[nodiscard]] long FlushLines();
    std::vector<char16_t> m_aLineBuffer;

    // Stroke lines: one line built in place and handed to the file, no
    // allocation per sample once the buffer has grown.
    void BeginStrokeLine();
    void AppendStrokeText(const char* text);
    void AppendStrokeReal(float value);
    void AppendStrokePoint(const CTabletPoint& point);
    void AppendStrokeTime();
    [[nodiscard]] long EndStrokeLine();
    // A line straight to the file, whatever block is open.
    [[nodiscard]] long WriteFileLine(const gCString& line);
    // Lines written while a stroke block is open wait here until it closes.
    [[nodiscard]] long FlushDeferredLines();
    std::vector<char16_t> m_aStrokeLine;
    std::vector<char16_t> m_aDeferredLines;
    // The last sample written and the eraser flag that went with it.
    CTabletPoint m_ptLastStroke;
    int32_t m_fLastBreak = 0;
    int32_t m_fLastInverted = 0;

public:
    // The first write to the record file that failed (0: none).
    long m_nWriteError = 0;

    // --- Painting resize and turn, gradient, fill texture and stylus effect
    // replay (CScriptManagerPainting.cpp) ---
    // Each takes the command with its fields; a field's reader failing ends
    // the command with its code before anything is sent.
    // Resize: every field but "Off:" is required (6 without one, so that no
    // half-made request is sent); the size and the offset follow the replay
    // scale unless the picture is stretched. The backbone's failure is the
    // result (it has told the user), so the script stops there.
    [[nodiscard]] virtual long ProcessPaintingResize(const gCString& command);
    // A quarter turn, clockwise unless "Clockwise:" says otherwise; the
    // backbone's failure is the result.
    [[nodiscard]] virtual long ProcessPaintingRotate90(const gCString& command);
    // Starts reading the gradient's point list ("Points:" and its "{");
    // without "Points:" nothing changes. 0, or 6 without the "{".
    [[nodiscard]] virtual long ProcessGradient(const gCString& command);
    // A texture of the recorded name: its image read from the "Image:"
    // block when there is one, else made current at once without an image.
    [[nodiscard]] virtual long ProcessFillTexture(const gCString& command);
    // How strongly a stylus input drives one setting of one tool; a tool or
    // setting id of 0 sends nothing.
    [[nodiscard]] virtual long ProcessToolSettingEffect(const gCString& command);
    // The gradient read from the point list made current (the manager
    // copies it); the pending name and smoothness start over. 0.
    long HandOverPendingGradient();
    // A texture with the pending name, its image from the stream (none:
    // without image), made current. 0, or the image's failure, or with an
    // image the manager's.
    [[nodiscard]] long HandOverFillTexture(gCStream* image);
    // What a CurrentGradient line set beside its point list.
    gCString m_csPendingGradientName;
    float m_rPendingGradientSmoothness = 1.0f;
    // The name of the texture whose image block is being read.
    gCString m_csPendingTextureName;
    static constexpr const char16_t* kFillTextureBlock = u"FillTexture Image";

    // --- Command events (CScriptManagerCommand.cpp) ---
    // One parsed command line: the value commands handled here, the own
    // commands to their handlers by keyword, every other name run through
    // the command table by tier with the value converted by its type. The
    // type and the value are empty when the line had none. 0 played, 2
    // handled (a data block follows), or the failure.
    [[nodiscard]] virtual long ProcessEventCommand(const gCString& name, const gCString& type, const gCString& value);
    // Opens a data block of the name inside an unnamed block, as a field
    // ending in "{" does: 0, or the block stack's code.
    [[nodiscard]] long OpenBinaryBlock(const gCString& name);
    // The replay scale: the mean of the transform's two scales times the
    // mean of the global scales, held to 0.001 .. 1000.
    float ReplayScale() const;
    // The handlers of the own commands, each given the command with its
    // fields: 0 played, 2 handled, or the failure.
    [[nodiscard]] virtual long ProcessLayerXForm(const gCString& command);
    [[nodiscard]] virtual long ProcessLayerName(const gCString& command);
    [[nodiscard]] virtual long ProcessPaperChange(const gCString& command);
    [[nodiscard]] virtual long ProcessCanvasXForm(const gCString& command);
    [[nodiscard]] virtual long ProcessToolPreset(const gCString& command);
    [[nodiscard]] virtual long ProcessStickerAdded(const gCString& command);
    [[nodiscard]] virtual long ProcessStickerXForm(const gCString& command);
    [[nodiscard]] virtual long ProcessStickerDelete(const gCString& command);
    // The main window redraws at once, after a command that changed what
    // it shows.
    virtual void RedrawMainWindow();

    // --- Layer name, paper and view replay (CScriptManagerPaper.cpp) ---
    // The paper a PaperChange line is building, for m_nPaperLayer (-1 the
    // painting's own): kept until its grain image block has been read.
    CCanvasInfo m_PaperInfo;
    // The grain image block of a PaperChange: the image read from the
    // stream is applied with the paper and then let go. 0, or the
    // reader's or the layer manager's code.
    [[nodiscard]] long ApplyGrainImage(gCStream& stream);

private:
    // The five value commands, given the type and the value.
    [[nodiscard]] long ReplayForeColour(const gCString& type, const gCString& value);
    [[nodiscard]] long ReplayAutoClean(const gCString& type, const gCString& value);
    [[nodiscard]] long ReplayClampedReal(uint32_t message, const gCString& type, const gCString& value);
    [[nodiscard]] long ReplayToolProperty(const gCString& type, const gCString& value);
    // "layer, second" into the pair: the second an integer, or with `real`
    // a real. 0, 6 without the comma right after the layer, or the
    // evaluation's code.
    [[nodiscard]] long ReadLayerPair(const gCString& value, SLayerProp& pair, bool real);
    // A name of the command table by its tier.
    [[nodiscard]] long ReplayTableCommand(const gCString& name, const gCString& type, const gCString& value);
    // A tier command's result as the interpreter is to read it.
    [[nodiscard]] long TierResult(long result);
    // A number or flag of the script run as the tier 2 command of the id:
    // 6 for a command that reads a record.
    [[nodiscard]] long ReplayTier2Number(CQK3UIManager* ui, uint32_t id, int64_t number);

public:
    // --- Replay of guides, selections and layer commands
    // (CScriptManagerGuides.cpp, CScriptManagerSelection.cpp,
    // CScriptManagerLayers.cpp, CScriptManagerTargets.cpp) ---
    // Each takes the command text and answers 0 or a code: a field that
    // fails to read ends it with the reader's code before anything is sent;
    // a missing required field answers 0 and does nothing.
    [[nodiscard]] virtual long ProcessTracingImageLoaded(const gCString& text);
    [[nodiscard]] virtual long ProcessTracingImageXForm(const gCString& text);
    [[nodiscard]] virtual long ProcessRefImageLoad(const gCString& text);
    [[nodiscard]] virtual long ProcessRefImageDelete(const gCString& text);
    [[nodiscard]] virtual long ProcessRefImageVisible(const gCString& text);
    [[nodiscard]] virtual long ProcessRefImageXForm(const gCString& text);
    [[nodiscard]] virtual long ProcessFrisketLoaded(const gCString& text);
    [[nodiscard]] virtual long ProcessFrisketVisible(const gCString& text);
    [[nodiscard]] virtual long ProcessFrisketDelete(const gCString& text);
    [[nodiscard]] virtual long ProcessFrisketXForm(const gCString& text);
    [[nodiscard]] virtual long ProcessSelectionQuad(const gCString& text);
    [[nodiscard]] virtual long ProcessSelectionEllipse(const gCString& text);
    [[nodiscard]] virtual long ProcessSelectionPolygon(const gCString& text);
    [[nodiscard]] virtual long ProcessSelectionWand(const gCString& text);
    [[nodiscard]] virtual long ProcessSelectionPan(const gCString& text);
    [[nodiscard]] virtual long ProcessCloneSourceChange(const gCString& text);
    [[nodiscard]] virtual long ProcessLayerAdjustment(const gCString& text);
    [[nodiscard]] virtual long ProcessTextLayerAutoAdded(const gCString& text);
    [[nodiscard]] virtual long ProcessTextLayer(const gCString& text);
    [[nodiscard]] virtual long ProcessLayerExport(const gCString& text);
    [[nodiscard]] virtual long ProcessLayerImport(const gCString& text);

    // The values of a FrisketLoaded command kept until its image is read.
    struct SPendingFrisket
    {
        uint32_t m_nUniqueID = 0;
        gCRPoint m_ptOrigin = gCRPoint(0.0f, 0.0f);
        gCRPoint m_ptPin = gCRPoint(0.0f, 0.0f);
        float m_rRotation = 0.0f;
        float m_rScale = 1.0f;
        int32_t m_nType = 0;
        int32_t m_nMode = 0;
    };
    // The reference image request and the stencil whose data block is being
    // read, and the name an image read from an ImportLayer block takes (its
    // layer index is m_nPaperLayer).
    CRefImageInfo m_PendingRefImage;
    SPendingFrisket m_PendingFrisket;
    gCString m_csImportName;
    // Replayed images larger than a painting may be on a side are refused.
    static constexpr int32_t kMaxReplayImageSide = 32000;
    // The string ids of the import's progress caption and its default name.
    static constexpr uint32_t kImportingImageText = 0xB2D05ECBu;
    // Tool types the replay asks for.
    static constexpr int32_t kSelectionToolType = 4922;
    static constexpr int32_t kCloneBrushType = 4923;

    // The position just after the first occurrence of the keyword in the
    // text, or -1 without it.
    static long ReplayField(const gCString& text, const char16_t* keyword);
    // A recorded real held in the range; a NaN counts as 0 first.
    static float ClampReplayReal(float value, float low, float high);
    // Whether the field's value begins with "{" after tabs, spaces and
    // line ends.
    static bool ReplayBlockOpens(const gCString& text, long position);
    // A data-block field's value begins with "{" after tabs, spaces and
    // line ends: then an unnamed block is pushed and the binary block of the
    // name opened (0); else 6.
    [[nodiscard]] long OpenReplayDataBlock(const gCString& text, long position, const gCString& name);
    // The size an inline image declares is checked before it is decoded: 0,
    // 17 for a side beyond kMaxReplayImageSide, or the header reader's
    // refusal. A format whose size only decoding tells passes.
    [[nodiscard]] static long CheckReplayImageSize(gCStream& stream);
    // Stencil modes 1 and 2 follow edges: the backdrop's edge map is sized
    // from the script header's, at the global scales, plus one.
    [[nodiscard]] long SizeReplayEdgeMap();
    // What the closing of the replay's own data blocks does: 0 or a code.
    [[nodiscard]] long FinishReferenceImage(gCStream& stream);
    [[nodiscard]] long FinishFrisketImage(gCStream& stream);
    [[nodiscard]] long FinishLayerImport(gCStream& stream);
    // The text block of a TextLayer command read from the following lines
    // to the unescaped "}" that brings the depth below 0, the rest of that
    // line left as the working line: 0 or the reader's code.
    [[nodiscard]] long ReadReplayTextBlock(gCString& rtf);
    // The folder an ImportLayer's bare file name is looked for in: the
    // running script file's own; empty without one.
    gCString ReplayScriptFolder() const;

protected:
    // Where replayed guide and selection commands land, each the
    // application's own object reached through the interface; tests stand
    // in for them. The stencil is made (6 without a stencil manager), shown,
    // placed; the backdrop's edge map sized; the selection tool (4922)
    // asked for a shape (0 and nothing selected without one); the selection
    // moved; a reference panel placed; an image made a new painting.
    [[nodiscard]] virtual long ReplayLoadFrisket(const SPendingFrisket& frisket, gCStream* stream);
    virtual void ReplayShowFrisket(CFrisketWidgetFace* stencil, long show);
    virtual void ReplayFrisketXForm(CFrisketWidgetFace* stencil, const SFrisketPlacement& placement);
    [[nodiscard]] virtual long ReplayEdgeMapSize(long width, long height);
    // The edge map back to the window's size, whatever a script made it.
    virtual void RestoreEdgeMapSize();
    [[nodiscard]] virtual long ReplaySelectRectangle(gCRPoint* corners, long mode);
    [[nodiscard]] virtual long ReplaySelectEllipse(const gCRPoint& centre, float longRadius, float shortRadius,
                                                   float rotation, long mode);
    [[nodiscard]] virtual long ReplaySelectPolygon(gCArray<gCRPoint>& points, long mode);
    [[nodiscard]] virtual long ReplaySelectWand(const gCRPoint& seed, long mode);
    virtual void ReplayPanSelection(CCanvasFace* canvas, const gCRPoint& offset);
    [[nodiscard]] virtual long ReplayReferenceXForm(CQK3ReferencePanelFace* panel, const gCRPoint& location,
                                                    const gCRPoint& size, float zoom, float rotation,
                                                    const gCRPoint& offset);
    [[nodiscard]] virtual long ReplayImportPainting(CImage& image, const gCString& name, float dpi,
                                                    gCProgress& progress);
    // The stencil with the unique id, the reference panel at the index: null
    // when there is none or no manager holds them.
    CFrisketWidgetFace* ReplayFrisketByID(uint32_t id);
    CQK3ReferencePanelFace* ReplayReferenceAt(long index);
};
