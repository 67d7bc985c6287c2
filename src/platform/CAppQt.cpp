#include "CAppQt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

#include "CAppWindow.h"
#include "CBackdrop.h"
#include "CBackdropFace.h"
#include "CIdleBeat.h"
#include "CImage.h"
#include "CPasteboard.h"
#include "CQtApplicationGlue.h"
#include "CQtEventQueue.h"
#include "CQtPointerTracker.h"
#include "CQtWindowController.h"
#include "CScreenService.h"
#include "CShortcutManagerBase.h"
#include "CTextRenderer.h"
#include "CTimer.h"
#include "CX11KeyState.h"
#include "gCErrors.h"
#include "gCFTypeList.h"
#include "gCFileIO.h"
#include "gCFont.h"

namespace
{
CBackdropFace* MainBackdrop()
{
    CWindowBase* window = CWindowBase::AppWindow();
    return window ? window->GetBackdrop() : nullptr;
}

CQtWindow* MainQtWindow()
{
    return dynamic_cast<CQtWindow*>(CWindowBase::AppWindow());
}

// Sizes the image to the pasted picture and lets the decoder write straight
// into its pixels.
class CImagePasteTarget : public CImageCodecService::CDecodeTarget
{
public:
    explicit CImagePasteTarget(CImage* image) : m_pImage(image) {}
    ~CImagePasteTarget() override
    {
        if (m_fLocked)
            m_pImage->Unlock();
    }

    bool Prepare(int32_t width, int32_t height, CImageCodecService::SPixels& pixels) override
    {
        if (m_fLocked || m_pImage->SetSize(width, height) != 0)
            return false;
        void* p = nullptr;
        if (m_pImage->Lock(p) != 0 || !p)
        {
            m_pImage->Unlock();
            return false;
        }
        m_fLocked = true;
        pixels.pPixels = p;
        pixels.nWidth = width;
        pixels.nHeight = height;
        pixels.nRowBytes = m_pImage->GetLockedRowBytes();
        pixels.nBitsPerPixel = 32;
        return true;
    }

private:
    CImage* m_pImage;
    bool m_fLocked = false;
};
} // namespace

CAppQt::CAppQt()
{
    m_pfileResource = &m_fileResource;
    m_pResourceIndex = &m_ResourceIndex;
    m_pfileFont = &m_fileFont;
    m_pFontIndex = &m_FontIndex;
    m_pStringTable = &m_StringTable;
    // The font manager and the text gamma tables serve every renderer made
    // from here on.
    (void)gCFont::InitializeManager(); // always 0
    CTextRenderer::BuildGammaLUT(1.3f);
    // Following the pointer starts with the application, so that the
    // crossings into the first window are seen.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        m_pPointer = std::make_unique<CQtPointerTracker>();
}

CAppQt::~CAppQt()
{
    gCFont::ShutDownManager();
    // Emptying never fails, and the resource files were only read.
    (void)m_StringTable.ClearContents();
    m_ResourceIndex.ClearContents();
    m_FontIndex.ClearContents();
    (void)m_fileResource.Close();
    (void)m_fileFont.Close();
    m_pfileResource = nullptr;
    m_pResourceIndex = nullptr;
    m_pfileFont = nullptr;
    m_pFontIndex = nullptr;
    m_pStringTable = nullptr;
    gCFTypeList::ClearOSImageTypeList();
}

namespace
{
// Ends every window, the last made first; a window may end others as it
// goes, so the list is looked at afresh each time.
void DestroyAllWindows()
{
    for (long k = CAppBase::m_awndWindows.GetSize() - 1; k >= 0; --k)
    {
        if (k >= CAppBase::m_awndWindows.GetSize())
            continue;
        if (CWindowBase* window = CAppBase::m_awndWindows[k])
            window->DestroyWindow();
    }
}
} // namespace

void CAppQt::DoSystemQuit()
{
    const long wasClosing = m_fClosing;
    m_fClosing = 1;
    DestroyAllWindows();
    m_fEventTimerInstalled = 0;
    if (wasClosing || !QCoreApplication::instance())
        return;
    if (CQtApplicationGlue* glue = CQtApplicationGlue::Current())
        glue->Terminate(0);
    else
        QCoreApplication::quit();
}

// ---------------------------------------------------------------------------
// Start-up

gCString CAppQt::JoinPaths(const gCArray<gCString>& paths)
{
    gCString joined;
    for (long k = 0; k < paths.GetSize(); ++k)
    {
        if (k > 0)
            joined += u'%';
        joined += paths[k];
    }
    return joined;
}

long CAppQt::InitResFile()
{
    // Made afresh for this application when first asked for, not at launch.
    gCFTypeList::ClearOSImageTypeList();
    gCString name = m_csResourceFolder;
    name += u":";
    name += m_csResourceFileName;
    if (gCFileIO::InitLoadFile(m_fileResource, name, 1, 0) != 0 || !m_fileResource.IsOpen())
    {
        // Without its resources the program has no texts, images or
        // interface to show: it does not start.
        m_csStartFailure = m_csApplicationRoot;
        m_csStartFailure += m_csResourceFolder;
        m_csStartFailure += u"/";
        m_csStartFailure += m_csResourceFileName;
        return 9;
    }
    if (long r = m_ResourceIndex.SetupIndex(&m_fileResource))
        return r;

    name = m_csResourceFolder;
    name += u":";
    name += m_csStringFileName;
    if (gCFileIO::VerifyRelativeName(name, 0))
        if (long r = m_StringTable.AppendFromRes(name, 1))
            return r;

    if (m_csFontFileName.IsEmpty())
        m_csFontFileName = m_csResourceFileName;
    name = m_csResourceFolder;
    name += u":";
    name += m_csFontFileName;
    // The font file may be missing: its index then stays empty.
    (void)gCFileIO::InitLoadFile(m_fileFont, name, 1, 0);
    // The font file is the resource file unless an installation names
    // another: its index is then the one just built, not a second reading
    // of the whole file on the way to the first window.
    const bool shared = m_csFontFileName == m_csResourceFileName;
    m_pFontIndex = shared ? &m_ResourceIndex : &m_FontIndex;
    return m_fileFont.IsOpen() && !shared ? m_FontIndex.SetupIndex(&m_fileFont) : 0;
}

long CAppQt::MacMain(const gCArray<gCString>& paths)
{
    m_csStartFailure = gCString();
    long r = m_aLaunchPaths.Copy(paths);
    if (!r)
        r = InitResFile();
    if (!r)
        r = InitServices();
    if (r)
    {
        ReportError(r, m_csStartFailure);
        m_fEventTimerInstalled = 0;
        EndFailedStart();
        return r;
    }

    m_nStartupState = 1;
    const long failure = Initialize(JoinPaths(paths));
    if (!failure)
    {
        m_nStartupState = 2;
        if (m_fQuitAfterStart)
        {
            m_fQuitAfterStart = 0;
            AppClosing();
            DoSystemQuit();
        }
        return 0;
    }
    ReportError(failure);
    m_fEventTimerInstalled = 0;
    if (m_pMainWnd)
    {
        m_pMainWnd->DestroyWindow();
        m_pMainWnd = nullptr;
    }
    if (long exit = ExitInstance())
        ReportError(exit);
    // A half-built application is no use to anyone: it ends.
    EndFailedStart();
    return failure;
}

void CAppQt::EndFailedStart()
{
    m_fClosing = 1;
    DestroyAllWindows();
    m_fEventTimerInstalled = 0;
    if (CQtApplicationGlue* glue = CQtApplicationGlue::Current())
        glue->WillTerminate();
    if (QCoreApplication::instance())
        QCoreApplication::exit(1);
}

long CAppQt::Message(uint32_t id, void* data, uint64_t value)
{
    if (id == kMsgOpenFiles && data == this && value)
    {
        OSFilesDropped(*reinterpret_cast<const gCArray<gCString>*>(uintptr_t(value)));
        return 1;
    }
    return CAppBase::Message(id, data, value);
}

// ---------------------------------------------------------------------------
// The idle timer and the event queue

uint64_t CAppQt::IdleTick(bool askDue)
{
    CQtEventQueue& queue = CQtEventQueue::Instance();
    if (!m_fEventTimerInstalled || m_fInIdle || queue.IsPumping())
        return CIdleBeat::kNow;
    m_fInIdle = 1;
    OnIdle(0);
    // Asked within the step, so the pointer is the one the step saw.
    const uint64_t due = askDue ? IdleDue(CTimer::MilliSeconds()) : CIdleBeat::kNow;
    m_fInIdle = 0;
    queue.Drain();
    return due;
}

uint64_t CAppQt::IdleDue(uint64_t now)
{
    const gCPoint pointer = CursorLoc();
    const bool moved = !m_fDuePointerSeen || pointer != m_ptDuePointer;
    m_ptDuePointer = pointer;
    m_fDuePointerSeen = true;
    if (moved || m_nButtonState != 0 || PointerInputHeld() || m_nMenuTrackingCount > 0)
        return CIdleBeat::kNow;
    const CQtEventQueue& queue = CQtEventQueue::Instance();
    if (queue.Count() > 0 || queue.DispatchingPointer())
        return CIdleBeat::kNow;
    for (uint8_t down : m_aKeysDown)
        if (down)
            return CIdleBeat::kNow;
    return CAppBase::IdleDue(now);
}

long CAppQt::PumpMessage()
{
    LetGoKeyModifiers();
    if (QCoreApplication::instance())
    {
        CQtEventQueue::CPumping pumping;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    m_fLastPumpDispatched = !PointerInputHeld() && CQtEventQueue::Instance().DispatchMouseUpOrDrag() ? 1 : 0;
    return 0;
}

long CAppQt::PumpWindowEvents()
{
    LetGoKeyModifiers();
    if (QCoreApplication::instance())
    {
        CQtEventQueue::CPumping pumping;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return 0;
}

namespace
{
// Serves Qt until an event arrives or 10 ms have passed; no input is
// dispatched meanwhile.
void WaitForEvents()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    CQtEventQueue::CPumping pumping;
    // One wake-up timer, restarted on each wait: a wait that an event ended
    // early must not leave its timer behind to cut a later wait short, or a
    // long press loop gathers timers and turns ever faster.
    static QPointer<QTimer> wake;
    if (!wake || wake->parent() != application)
    {
        wake = new QTimer(application);
        wake->setSingleShot(true);
        wake->setTimerType(Qt::PreciseTimer);
    }
    wake->start(10);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
} // namespace

long CAppQt::WaitForEvent()
{
    WaitForEvents();
    return 0;
}

long CAppQt::AppHeartbeat()
{
    if (long r = PumpMessage())
        return r;
    // Held input waiting is input enough: the step that holds it is to go
    // on, not to wait for more.
    if (!m_fLastPumpDispatched && !(PointerInputHeld() && PointerMovesQueued()))
        WaitForEvents();
    return CAppBase::AppHeartbeat();
}

long CAppQt::Run()
{
    while (!m_fClosing)
    {
        if (long r = PumpMessage())
        {
            m_fEventTimerInstalled = 0;
            return r;
        }
        if (!m_fLastPumpDispatched)
            WaitForEvents();
    }
    AppClosing();
    m_fEventTimerInstalled = 0;
    return 0;
}

namespace
{
// Lets Qt deliver what is pending into the framework's queue.
void TakePendingEvents()
{
    if (!QCoreApplication::instance())
        return;
    CQtEventQueue::CPumping pumping;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
} // namespace

void CAppQt::FlushKeyboard()
{
    TakePendingEvents();
    CQtEventQueue::Instance().DropKeys(200);
}

bool CAppQt::PeekQueuedKeyDown(std::u16string& keys) const
{
    for (const SQtInputEvent& event : CQtEventQueue::Instance().Events())
    {
        if (event.kind == SQtInputEvent::kKeyUp)
            continue;
        if (event.kind != SQtInputEvent::kKeyDown)
            return false;
        keys = event.keys;
        return true;
    }
    return false;
}

bool CAppQt::DropQueuedKeyDown()
{
    return CQtEventQueue::Instance().DropFirstKeyDown();
}

bool CAppQt::KeyDownQueued(uint32_t first, uint32_t second) const
{
    for (const SQtInputEvent& event : CQtEventQueue::Instance().Events())
        if (event.kind == SQtInputEvent::kKeyDown && !event.keys.empty())
        {
            const uint32_t key = CShortcutManagerBase::OSKeyToFenwixKey(event.keys[0]);
            if (key == first || key == second)
                return true;
        }
    return false;
}

void CAppQt::FlushMouseEvents()
{
    TakePendingEvents();
    // Presses made since, with what follows them, are the hand's next
    // doing, not what this press left behind.
    CQtEventQueue::Instance().DropMouseBeforeNextPress();
}

// ---------------------------------------------------------------------------
// Input state

void CAppQt::SetKeyState(uint32_t code, long down)
{
    if (code >= 'a' && code <= 'z')
        code -= 'a' - 'A';
    if (code == 137)
        code = 136;
    if (code < sizeof m_aKeysDown)
        m_aKeysDown[code] = down ? 1 : 0;
}

void CAppQt::ReleaseAllKeys()
{
    for (uint8_t& key : m_aKeysDown)
        key = 0;
}

void CAppQt::ReleaseAllButtons()
{
    m_nButtonState = 0;
    CQtEventQueue::Instance().ReleaseButtons();
}

bool CAppQt::PointerMovesQueued() const
{
    return CQtEventQueue::Instance().MouseUpOrDragQueued();
}

void CAppQt::TakePointerEvent(const SQtInputEvent& event)
{
    m_nButtonState = event.buttons;
    if (event.placed)
    {
        m_fPointerTaken = 1;
        m_ptTakenPointer = event.desktop;
        m_nTakenModifiers = event.modifiers;
    }
    const uint64_t time = event.time;
    if (time == 0)
        return;
    m_nInputInterval = m_nEventTime != 0 && time >= m_nEventTime ? time - m_nEventTime : UINT64_MAX;
    m_nEventTime = time;
    m_nEventTakenAt = CTimer::MilliSeconds();
}

void CAppQt::ModifierKeysChanged(uint32_t modifiers)
{
    m_nModifierState = modifiers;
    if (!CQtEventQueue::Instance().MouseUpOrDragQueued())
        m_nTakenModifiers = modifiers;
}

void CAppQt::HoldKeyModifiers(uint32_t modifiers)
{
    m_fKeyModifiersHeld = 1;
    m_nKeyModifiers = modifiers;
}

bool CAppQt::PressInHand() const
{
    return m_fPointerTaken && (m_nButtonState != 0 || CQtEventQueue::Instance().DispatchingPointer());
}

uint32_t CAppQt::HeldModifiers() const
{
    uint32_t held = m_nModifierState;
    if (m_fKeyModifiersHeld)
        held = m_nKeyModifiers;
    else if (PressInHand())
        held = m_nTakenModifiers;
    // Caps Lock is a state, not a key held with the event.
    return (held & ~uint32_t(kModCapsLock)) | (m_nModifierState & kModCapsLock);
}

uint64_t CAppQt::InputTime() const
{
    const uint64_t now = CTimer::MilliSeconds();
    if (m_nEventTime == 0 || m_nEventTime >= now)
        return now;
    // The hand stayed where the event left it until its next event, and
    // is there still when none waits.
    uint64_t time = std::min(now, m_nEventTime + (now - std::min(now, m_nEventTakenAt)));
    if (const uint64_t next = CQtEventQueue::Instance().NextPointerTime())
        time = std::min(time, std::max(next, m_nEventTime));
    return time;
}

long CAppQt::LButtonStillDown() const
{
    return (m_nButtonState & kButtonPrimary) && !IsMenuKeyDown() ? 1 : 0;
}

long CAppQt::RButtonStillDown() const
{
    return (m_nButtonState & kButtonSecondary) || ((m_nButtonState & kButtonPrimary) && IsMenuKeyDown()) ? 1 : 0;
}

long CAppQt::MButtonStillDown() const
{
    return (m_nButtonState & kButtonMiddle) ? 1 : 0;
}

long CAppQt::IsKeyDown(uint32_t code) const
{
    const uint32_t modifiers = HeldModifiers();
    switch (code)
    {
    case 129:
        return (modifiers & kModShift) ? 1 : 0;
    case 130:
        return (modifiers & kModControl) ? 1 : 0;
    case 131:
    case 132:
        return (modifiers & kModOption) ? 1 : 0;
    case 133:
        return (modifiers & kModCommand) ? 1 : 0;
    case 134:
        return (modifiers & kModCapsLock) ? 1 : 0;
    default:
        break;
    }
    // Escape is asked of the X server too: a running script asks while no
    // key event is delivered to fill the table.
    if (code == 27 && CX11KeyState::EscapeDown() == 1)
        return 1;
    if (code >= 'a' && code <= 'z')
        code -= 'a' - 'A';
    if (code == 137)
        code = 136;
    const bool known = code == 9 || code == 13 || code == 27 || (code >= '0' && code <= '9') ||
                       (code >= 'A' && code <= 'Z') || code == 136 || (code >= 140 && code <= 164);
    return known && m_aKeysDown[code] ? 1 : 0;
}

CQtPointerTracker* CAppQt::PointerTracker() const
{
    if (!m_pPointer || !m_pPointer->Watching())
    {
        m_pPointer.reset();
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            m_pPointer = std::make_unique<CQtPointerTracker>();
    }
    return m_pPointer.get();
}

gCPoint CAppQt::CursorLoc() const
{
    if (PressInHand())
        return m_ptTakenPointer;
    CQtPointerTracker* pointer = PointerTracker();
    const QPoint where = pointer ? pointer->Position(m_fInIdle != 0) : QCursor::pos();
    return gCPoint(where.x(), where.y());
}

long CAppQt::PointerQuestions() const
{
    return m_pPointer ? m_pPointer->Asked() : 0;
}

long CAppQt::SetCursorLoc(gCPoint point)
{
    m_ptTakenPointer = point;
    QCursor::setPos(point.x, point.y);
    if (m_pPointer)
        m_pPointer->Warped();
    return 0;
}

uint32_t CAppQt::GetScreenPixelAtPoint(long x, long y)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0;
    const gCPoint at{int32_t(x), int32_t(y)};
    if (x != long(at.x) || y != long(at.y) || !CScreenService::Current()->OnScreen(at))
        return 0;
    // Our own windows answer from the picture they composited: exact, and
    // readable on every platform.
    const QPoint where{at.x, at.y};
    auto* controller = dynamic_cast<CQtWindowController*>(QApplication::topLevelAt(where));
    CBackdrop* backdrop =
        controller && controller->Window() ? dynamic_cast<CBackdrop*>(controller->Window()->GetBackdrop()) : nullptr;
    if (backdrop)
    {
        gCPoint origin;
        backdrop->LocalToDesktop(origin);
        const CPixel shown = backdrop->GetColourAtPoint(gCPoint(at.x - origin.x, at.y - origin.y));
        if (shown.A() != 0)
            return 0xFF000000u | shown.Colour();
    }
    else if (controller && controller->Window())
    {
        // A window whose backdrop keeps no picture: what its view draws.
        const QImage drawn = controller->grab(QRect(controller->mapFromGlobal(where), QSize(1, 1))).toImage();
        const QColor colour = drawn.isNull() ? QColor(0, 0, 0, 0) : drawn.pixelColor(0, 0);
        if (colour.alpha() != 0)
            return 0xFF000000u | uint32_t(colour.red()) << 16 | uint32_t(colour.green()) << 8 | uint32_t(colour.blue());
    }
    return CAppBase::GetScreenPixelAtPoint(x, y);
}

long CAppQt::IsFrontProcess()
{
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return gui && QGuiApplication::applicationState() == Qt::ApplicationActive ? 1 : 0;
}

long CAppQt::GetOSLanguageID() const
{
    if (!QCoreApplication::instance())
        return -1;
    const QStringList languages = QLocale::system().uiLanguages();
    if (languages.isEmpty())
        return -1;
    const QString first = languages.first();
    gCString identifier;
    identifier.CopySystemString(reinterpret_cast<const char16_t*>(first.utf16()), long(first.size()));
    return LanguageIDOf(identifier);
}

long CAppQt::LanguageIDOf(const gCString& identifier)
{
    // The language, and its script when one is named ("zh-Hant"); a region
    // ("de_AT", "pt-BR", "zh-Hant-TW"), an encoding or a variant is not part
    // of it.
    std::u16string text(identifier.c_str(), size_t(identifier.GetLength()));
    text = text.substr(0, text.find_first_of(u".@"));
    std::vector<std::u16string> parts;
    for (size_t start = 0;;)
    {
        const size_t end = text.find_first_of(u"-_", start);
        parts.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    std::u16string language = parts[0];
    if (parts.size() > 1 && parts[1].size() == 4)
        language += u"-" + parts[1];
    for (char16_t& c : language)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    static const struct
    {
        const char16_t* name;
        long id;
    } table[] = {
        {u"en", 0},  {u"eng", 0},     {u"fr", 1},      {u"fre", 1}, {u"fra", 1}, {u"de", 2},  {u"ger", 2},
        {u"deu", 2}, {u"it", 3},      {u"ita", 3},     {u"es", 4},  {u"spa", 4}, {u"nl", 5},  {u"dut", 5},
        {u"nld", 5}, {u"ru", 6},      {u"rus", 6},     {u"zh", 7},  {u"zho", 7}, {u"chi", 7}, {u"zh-hans", 7},
        {u"zh-hant", 8}, {u"ja", 9},  {u"jpn", 9},     {u"ko", 15},
    };
    if (language.empty())
        return -1;
    for (const auto& entry : table)
        if (language == entry.name)
            return entry.id;
    return -1;
}

long CAppQt::Hide()
{
    if (CQtWindow* window = MainQtWindow())
        window->SetMinimised(1);
    return 0;
}

long CAppQt::Show()
{
    if (CQtWindow* window = MainQtWindow())
        window->SetMinimised(0);
    return 0;
}

// ---------------------------------------------------------------------------
// Cursors

void CAppQt::LowLevelCursorVisible(long show)
{
    const bool gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (!show)
    {
        if (gui)
            QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        ++m_nSystemCursorHideCount;
        return;
    }
    if (gui)
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    m_nSystemCursorHideCount = 0;
}

void CAppQt::ShowSystemCursor()
{
    // Without a main window there is no software cursor to hide first, but
    // the system's cursor still comes back.
    CBackdropFace* backdrop = MainBackdrop();
    if (backdrop && backdrop->CurrentCursor() && backdrop->IsCursorVisible())
        backdrop->HideCursor();
    LowLevelCursorVisible(1);
}

long CAppQt::IsFenwixCursorVisible() const
{
    CBackdropFace* backdrop = MainBackdrop();
    return backdrop && backdrop->IsCursorVisible() && !IsSystemCursorVisible() ? 1 : 0;
}

void CAppQt::HideFenwixCursor()
{
    if (CBackdropFace* backdrop = MainBackdrop())
        backdrop->HideCursor();
}

void CAppQt::ShowFenwixCursor()
{
    CBackdropFace* backdrop = MainBackdrop();
    if (!backdrop)
        return;
    if (IsSystemCursorVisible())
        HideSystemCursor();
    backdrop->ShowCursor();
}

// ---------------------------------------------------------------------------
// Menu bar

long CAppQt::HideMBar()
{
    CWindowBase* window = CWindowBase::AppWindow();
    if (!window || window->m_fOSMenuHidden || !window->m_fMenuBarHideAllowed || !window->m_fFullScreen)
        return 1;
    window->SetOSMenuHidden(1, 1);
    window->SetWindowSizeAndPosition(CWindowBase::kFullScreen, gCRPoint(-1, -1), nullptr, 1);
    return 1;
}

long CAppQt::ShowMBar()
{
    // Nothing to show unless the main window asked for the bar to go.
    CWindowBase* window = CWindowBase::AppWindow();
    if (!window || !window->m_fOSMenuHidden)
        return 1;
    window->SetWindowSizeAndPosition(0, gCRPoint(-1, -1), nullptr, 1);
    return 1;
}

long CAppQt::ToggleMBar()
{
    long hidden = 0;
    if (m_fMBarWasHidden)
        ShowMBar();
    else
    {
        HideMBar();
        hidden = 1;
    }
    m_fMBarWasHidden = hidden;
    return hidden;
}

// ---------------------------------------------------------------------------
// Image clipboard

long CAppQt::OSCopy(CImage* image)
{
    if (!image || !image->HasPixels() || image->IsCompressed() || image->GetBitsPerPixel() != 32)
        return 2;
    void* pixels = nullptr;
    if (image->Lock(pixels) != 0 || !pixels)
    {
        image->Unlock();
        return 2;
    }
    CImageCodecService::SPixels block;
    block.pPixels = pixels;
    block.nWidth = image->GetWidth();
    block.nHeight = image->GetHeight();
    block.nRowBytes = image->GetLockedRowBytes();
    block.nBitsPerPixel = 32;
    const long result = CPasteboard::CopyImage(block);
    image->Unlock();
    return result == 0 ? 0 : 2;
}

long CAppQt::OSPaste(CImage* image)
{
    if (!image)
        return 2;
    CImagePasteTarget target(image);
    return CPasteboard::PasteImage(target);
}

// ---------------------------------------------------------------------------

CWindowBase* CAppQt::NewWindow()
{
    return new CAppWindow;
}

void CAppQt::CrashHandler()
{
    if (m_pApp)
        m_pApp->ForceShutdown(0);
}
