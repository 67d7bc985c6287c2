#pragma once
#include <cstdint>

#include "CApp.h"
#include "gCArray.h"
#include "gCFile.h"
#include "gCFolderRef.h"
#include "gCResourceIndex.h"
#include "gCPoint.h"
#include "gCRect.h"
#include "gCString.h"

class CBackdrop;
class CPaletteWindow;
class CTxWidget;
class CVTLBackbone;
class CStartupUIManager;
class CTextList;
class gCFRef;

// The application object: it loads the application's strings and base
// font, makes the UI manager, the main window's backdrop and the backbone in
// that order, opens the main window, opens the documents of the launch, and
// afterwards passes the heartbeat, the stylus and dropped files on to the
// backbone and the interface. It turns result codes into error messages for
// the whole program, and keeps a private temporary folder for the run and
// the numbered files of saved interface state.
//
// main makes the one object after the Qt application; the framework's
// start-up (MacMain) runs InitResFile, InitServices and Initialize.
// Main thread only.
class CVTLApp : public CApp
{
public:
    // The type code "QKAP" and the resource folder "Resources".
    CVTLApp();
    // The UI manager, its registration, the backbone, the language folders,
    // then the temporary folder with everything in it.
    ~CVTLApp() override;

    // --- Start-up ---
    // The immutable strings (their absence is reported with 16 and answers
    // 24), the language (its failure answers 24), the framework's resources
    // with the language's string file, then the base font named by string
    // 202 when its file is there, the language folder's first.
    long InitResFile() override;
    // The temporary folder, the UI manager, the backdrop from the "Pigmora"
    // widget resource, the backbone, the window, the launch's documents.
    // A failing step unwinds what was made and answers its code.
    long Initialize(gCString paths) override;
    // --- The splash (CVTLAppSplash.cpp); each answers 0 ---
    // Opens the splash: the image of widget 128700 with the version line,
    // the credit line, the provider's logo when "Resources:provider.grf"
    // has one, and the status text. Whatever is missing is left out.
    virtual long DoSplash();
    // The status shows string id (-1 clears it); pending events run once.
    virtual long SetSplashString(long id);
    // Closes the splash and brings the main window to the front.
    virtual long EndSplash();
    // The version line of string 100: " version build", " version" or "".
    gCString SplashVersionLine() const;
    // Whether the splash is still open; forgets it once quitting closed it.
    bool SplashAlive();

    // --- The main window (CVTLAppWindow.cpp) ---
    // What the settings store holds of the window and the start, as read.
    struct SWindowSettings
    {
        gCPoint m_ptSize = gCPoint(-1, -1);
        long m_fFullScreen = 0;
        gCPoint m_ptPosition = gCPoint(-1, -1);
        bool m_fPositionFound = false;
    };
    // The window the settings give on the screens: its rectangle, whether
    // its position counts (else it is centred), the size the UI manager
    // keeps, the first painting's size and the window's style flags.
    struct SWindowPlan
    {
        gCRect m_rcWindow;
        bool m_fUsePosition = false;
        gCPoint m_ptRememberedSize;
        gCPoint m_ptPainting;
        long m_nFlags = 0;
    };
    // The plan for the settings (null: no settings store) on the screens of
    // the screen service.
    static SWindowPlan PlanAppWindow(const SWindowSettings* settings);
    // Opens the main window around the backdrop at the remembered or
    // computed geometry, gives the backbone the first painting and the
    // start settings, and lets the window take dropped files. 0; 24
    // without a backdrop; the window's failure (shown unless it is 4, the
    // UI manager then gone).
    virtual long CreateAppWindow(CBackdrop* backdrop);
    // The main window takes dropped image data and file names. 0.
    static long RegisterDropTargetTypes();

    // --- Menus (CVTLAppMenus.cpp) ---
    // Ids of the menu entries.
    static constexpr int32_t kFirstRecentFileID = 268;
    static constexpr int32_t kSeparatorID = int32_t(0xB2D05E19);
    static constexpr int32_t kSeparatorTextID = int32_t(0xB2DFA1CE);
    static constexpr int32_t kClearRecentFilesID = int32_t(0xB2DFA04A);
    static constexpr int32_t kRedoLastFilterID = int32_t(0xB2DFA122);
    static constexpr uint32_t kFilterListFirstID = 0x17000000;
    // The recent files, a separator and "Clear Recent File list": the
    // number of recent files (0 for null).
    long PopulateMRUList(CTextList* list);
    // The index of the recent file a menu id stands for, for every id the
    // list hands out (268 + index); -1 for any other id.
    static long RecentFileIndexOfID(int32_t id, long count);
    // The filter categories as sub-menus, a separator and "Redo Last
    // Filter": the number of categories (0 for null or without a filter
    // host).
    long PopulatePluginList(CTextList* list);
    // Name order without regard to case, nulls first (the file's name
    // without extension; the folder's name).
    static long FileAlphaSortProc(const gCFRef* const* a, const gCFRef* const* b, uint64_t);
    static long FolderAlphaSortProc(const gCFolderRef* const* a, const gCFolderRef* const* b, uint64_t);
    // Reads the settings of the launch when there is a settings store. 0.
    long HandlePostLaunchEvents();

    // --- Ending (CVTLAppQuit.cpp) ---
    // The interface's quit (the window closed, Close Application, the save
    // prompt's answer): asked during a stroke, it waits for the stroke's end
    // (QuitAfterStroke, from the heartbeat); unsaved changes first open the save prompt, whose
    // answer quits again; a prompt that cannot open is told and the
    // painting kept as the restart painting. Then the preferences are
    // written once (a failure told, the quit going on), the panes go and
    // the framework ends the application.
    void DoSystemQuit() override;
    // The session's request to end: 0 at once when the application is
    // already ending (its own quit asks the session last); without unsaved
    // changes the quit above, 0; else an alert asks, and its save or don't-save answer goes
    // to the interface as the save prompt's would (0), its cancel answers
    // 4 and the application goes on.
    long DoOSShutDown() override;
    // 2 without unsaved changes; else 0 when the save prompt opened, 2
    // (told) when it could not.
    long ExitApp() override;
    // A stroke is being painted (its loop lets events through).
    virtual bool StrokeInProgress();
    // The quit asked during a stroke (the emergency end before an
    // orderly one), once the stroke has ended.
    void QuitAfterStroke();
    static constexpr long kQuitWaits = 1;
    static constexpr long kForcedQuitWaits = 2;
    long m_fQuitAfterStroke = 0;
    // Runs "CID_ShowSavePrompt" with the pending action: true when the
    // prompt is showing.
    bool ShowSavePrompt(long action);
    static constexpr long kQuitAction = 0;
    static constexpr uint32_t kShowSavePromptCommand = 0xB2DFA18F;
    static constexpr long kSavePromptPanel = 1000;
    static constexpr uint32_t kSavePromptFailedText = 3000000244u;
    static constexpr uint32_t kPreferencesFailedText = 3000000246u;
    static constexpr uint32_t kSaveQuestionText = 3000000430u;
    static constexpr uint32_t kSaveTitleText = 3000000431u;
    static constexpr uint32_t kSaveButtonText = 1010;
    // The emergency end (a termination or hang-up signal, or the
    // framework's crash handler, which nothing installs: a process that
    // crashed is in no state to write a painting), after the stroke being
    // painted when there is one: the stylus
    // services go, a modified painting is written as the restart
    // painting the next start offers, and the application ends without
    // asking, writing no preferences. 0.
    long ForceShutdown(long) override;
    // "QKRestart.ptg" in the application's data folder, written under a
    // working name first and renamed over the older one only once whole,
    // so a failed write leaves the older one as it was: 0, 24 without the
    // folder, or the save's or the rename's failure.
    [[nodiscard]] long WriteRestartPainting();
    // The main window is about to be minimised: the tooltip goes. 0.
    long AppWindowWillHide() override;
    // 1 when the backbone says the painting has unsaved changes; 0 when not
    // or when it cannot say.
    long PaintingModified();
    // The launch's documents from the joined text: split at every '%',
    // trimmed of tabs, blanks, line feeds and returns, empty ones dropped.
    static gCArray<gCString> SplitLaunchPaths(const gCString& paths);

    // --- Interface languages ---
    // The language-menu index that stands for the system's language.
    static constexpr long kAutoDetectLanguage = 0xB2D05F0B;
    // Lists the language folders and chooses the language: the preference
    // file's code, else the system's, else "EN", else the first folder; a
    // code no folder has gives "EN" or the first folder's name in upper
    // case. The main string file becomes that folder's string file (string
    // 203) when it is there. 6 without string 203; a root that cannot be
    // made or listed is reported and answered; no folder at all is reported
    // with 24 and answers 0, the defaults staying.
    [[nodiscard]] long SetupLanguageCode();
    // "Resources:Languages", made when missing: 0; 6 for null; 24 when it
    // cannot be made.
    long GetPigmoraLanguageResourceFolder(gCFolderRef* folder);
    // The selected language's folder: 0 when it exists, 24 when not; 6 for
    // null or no language code (the reference untouched). Codes name their
    // folders without regard to case.
    long GetCurrentPigmoraLanguageFolder(gCFolderRef* folder);
    // The language menu: the automatic choice (when the UI manager names
    // that command), a separator, then each language's own name with its
    // folder's position as id; folders whose string file lacks the name are
    // left out. 0; 6 for null or without string 203.
    [[nodiscard]] long GetFormattedLanguageList(CTextList* list);
    // Chooses the language of the folder at the index, or the system's for
    // kAutoDetectLanguage, writes the preference and shows the restart
    // notice. 0; 0xB2D05ED1 (nothing changed) for an index without a
    // folder; 0xB2D05ED2 when the preference cannot be written.
    [[nodiscard]] long SetSelectedLanguage(long index);
    // The same by code ("??": the system's); the code is kept as given.
    [[nodiscard]] long SetSelectedLanguage(gCString code);
    // Replaces the preference file (string 201 in the application-data
    // folder) with the language code: 0 or 16.
    [[nodiscard]] long UpdateLanguagePreferenceFile();
    // The folder code of an id of GetOSLanguageID; empty outside 0..15.
    static gCString LanguageCodeOfOSID(long id);
    // The language folders found at the start, in listing order.
    const gCArray<gCFolderRef*>& LanguageFolders() const { return m_aLanguageFolders; }

    // --- The provider's links ---
    // Puts the provider's web link, support site and update page of
    // "provider.gsf" (the language folder's, else the language root's) in
    // place of the application's. A text that is not an http: or https:
    // address leaves its entry as loaded. 0.
    long SetupOEMRequirements();
    // Whether the text is an http: or https: address: the only kind of text
    // a provider's link may be, and the kind that is opened as a web page.
    static bool IsWebAddress(const gCString& text);
    // The whole entry (empty subset) or every occurrence of the subset in
    // it becomes the replacement; nothing when the entry or the
    // replacement is missing. 0.
    long ReplaceStringSubset(long id, const gCString& subset, const gCString& replacement);

    // --- Messages ---
    // The text under the title of string 1010000 + code, in a modal alert
    // with the system cursor and the heartbeat stopped; nothing when that
    // string is missing. 0.
    long ShowErrorMessage(long code, gCString message) override;

    // --- Forwarding; nothing without a backbone ---
    long Heartbeat() override;
    // While the interface has a step waiting or a quit waits for a stroke's
    // end, every beat; else the backbone's answer.
    uint64_t HeartbeatDue(uint64_t now) override;
    void KeepAlive() override;
    void StylusIDChanged(uint64_t id) override;
    void StylusFingerWheelChanged(float wheel) override;
    // To the UI manager's drop handling. 0.
    long OSFilesDropped(const gCArray<gCString>& paths) override;

    // --- Saved interface state (numbers 0 to 99; others are clamped) ---
    // The result of the UI manager's writing.
    long SaveState(long number);
    // The UI manager's reading, then the remembered tool is selected again
    // and the tool displays refreshed; the first failure is answered.
    long RestoreState(long number);
    // Non-zero when the state file is there; 0 for a number outside 0..99.
    long HasSavedState(long number);
    // Deletes the state file, or every one for a negative number.
    void WipeState(long number);
    // "Pigmora", the number in three digits, the suffix of string 206.
    gCString StateFileName(long number) const;

    // --- Temporary files ---
    // Reserves a new file base + "_" + six letters + ".tmp" in the temporary
    // folder by creating it, empty: 0; 18 after 100 names that were taken;
    // 8 without a temporary folder; 14 when the file cannot be made.
    long CreateTempFileRef(gCFRef& ref, const gCString& base);
    // Deletes the file when it lies in the temporary folder.
    void DeleteTempFileReference(gCFRef& ref);
    // The six letters of a seed.
    static gCString TempNameLetters(uint32_t seed);

    // The UI manager the application makes: the command system's, which
    // the program's main installs; without one, the start-up manager.
    using UIManagerMaker = CStartupUIManager* (*)();
    static inline UIManagerMaker m_pfnUIManagerMaker = nullptr;

    // The UI manager when it is the start-up one or derives from it; null
    // otherwise.
    CStartupUIManager* UIManager() const;
    // The system cursor a palette widget asked for, through the cursor
    // manager.
    void DoCustomCursor() override;
    CVTLBackbone* Backbone() const { return m_pBackbone; }
    const gCFolderRef& TempFolder() const { return m_frTempFolder; }

    gCString m_csLanguageCode;
    // Set by the backdrop once its interface is set up.
    long m_fInterfaceReady = 0;
    // The preferences of this run have been written.
    long m_fPreferencesWritten = 0;
    // Open menus, alerts and dialogs of the operating system.
    long m_nSystemModalDepth = 0;
    // Modal panes fully shown: a pane raises it when it has shown and lowers
    // it (never below 0) when it hides; the cursor keeps the plain arrow
    // while it is above 0.
    long m_nModalDisplays = 0;
    void RaiseModalDisplays();
    void LowerModalDisplays();
    // The quality of exports to compressing formats, 0 to 1.
    float m_rExportQuality = 0.85f;

protected:
    // The three objects of the running system; null when none can be made.
    virtual CStartupUIManager* NewUIManager();
    virtual CBackdrop* NewBackdrop();
    virtual CVTLBackbone* NewBackbone();
    // Deletes what Initialize made, the last made first, each once: the
    // backbone, the backdrop unless the main window holds it, the UI
    // manager; their registrations go with them. Answers the code.
    long UnwindStart(long code);
    // The base font of the file string 202 names, when the file is there,
    // into the font pool: 0, or the code of the opening or the loading.
    long LoadBaseFont();
    // The pooled base font's platform font made, when there is one.
    void JoinBaseFont();
    // Makes the private folder of the run under $TMPDIR: 0, or 16.
    long MakeTempFolder();
    // Where the temporary names go on from; the first request seeds it
    // from the clock otherwise.
    static void SetTempNameSeed(uint32_t seed)
    {
        m_nFilePrefixSeed = seed;
        m_fSeeded = true;
    }
    // The application's string of the id.
    gCString AppString(uint32_t id) const;
    // A text that begins with "%%" stands for one that is missing.
    static bool IsMissingText(const gCString& text)
    {
        return text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%';
    }

    CVTLBackbone* m_pBackbone = nullptr;
    // The backdrop until the main window takes it.
    CBackdrop* m_pBackdrop = nullptr;
    gCFolderRef m_frTempFolder;
    // The splash while it shows; its status text (a widget of it).
    CPaletteWindow* m_pSplashWindow = nullptr;
    CTxWidget* m_pSplashStatus = nullptr;
    gCFile m_fileBaseFont;
    gCResourceIndex m_BaseFontIndex;

private:
    // The state files' folder: 0, or non-zero when it is not there.
    long StateFolder(gCFolderRef& folder);
    // The language root's sub-folder that the code names, compared without
    // regard to case: 0, or 24 when there is none.
    long FindLanguageFolder(const gCString& code, gCFolderRef& folder);
    // The code of the preference file; empty when there is none to read.
    gCString ReadLanguagePreference();
    // Keeps the chosen code, writes the preference and shows the notice of
    // the folder's string file (the automatic choice's without a folder).
    long ApplyLanguageChoice(const gCString& code, gCFolderRef* folder);
    void DeleteLanguageFolders();

    // Owned.
    gCArray<gCFolderRef*> m_aLanguageFolders;
    static inline uint32_t m_nFilePrefixSeed = 0;
    static inline bool m_fSeeded = false;
};
