#include "CQtContentView.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QHideEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if __has_include(<xcb/xcb.h>) && defined(PIGMORA_HAVE_XCB)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#define PIGMORA_X11_ROUND_TRIP 1
#endif

#include "CAppQt.h"
#include "CBackdropFace.h"
#include "CImNavBase.h"
#include "CImage.h"
#include "CQtEventQueue.h"
#include "CQtWindow.h"
#include "CQtWindowController.h"
#include "CShortcutManagerBase.h"
#include "CTabletServices.h"
#include "CTestLog.h"

namespace
{
// The last finger-wheel value told to the application.
float g_rLastWheel = -1.0f;

// Everything this program has asked of the X server so far is done once a
// question asked after it is answered: Qt's drawing sits in its connection's
// buffer until its event loop next waits, so a drawing "sent" is not yet one
// on the screen. Nothing to wait for on other platforms.
void AwaitWindowServer()
{
#ifdef PIGMORA_X11_ROUND_TRIP
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t* c = x11 ? x11->connection() : nullptr)
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
#endif
}

CAppQt* App()
{
    return dynamic_cast<CAppQt*>(CAppBase::m_pApp);
}

CShortcutManagerBase* ShortcutManager()
{
    CAppBase* app = CAppBase::m_pApp;
    return app ? app->m_pShortcutManager : nullptr;
}

// Whose modal widgets hold the shortcuts of the window back.
const CBackdropFace* BackdropOf(const CQtWindow* window)
{
    return window ? window->GetBackdrop() : nullptr;
}

// Client pixels, truncated.
gCPoint PointOf(const QPointF& where)
{
    return gCPoint(int32_t(std::trunc(where.x())), int32_t(std::trunc(where.y())));
}

uint32_t ButtonsOf(Qt::MouseButtons buttons)
{
    uint32_t state = 0;
    if (buttons & Qt::LeftButton)
        state |= CAppQt::kButtonPrimary;
    if (buttons & Qt::RightButton)
        state |= CAppQt::kButtonSecondary;
    if (buttons & Qt::MiddleButton)
        state |= CAppQt::kButtonMiddle;
    return state;
}

bool IsAirbrush(const QPointingDevice* device)
{
    return device && device->type() == QInputDevice::DeviceType::Airbrush;
}

uint32_t ModifierKeyBit(int key)
{
    switch (key)
    {
    case Qt::Key_Shift:
        return CAppQt::kModShift;
    case Qt::Key_Control:
        return CAppQt::kModCommand;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return CAppQt::kModOption;
    case Qt::Key_Meta:
        return CAppQt::kModControl;
    default:
        return 0;
    }
}

std::u16string Units(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

// A round to the nearest whole number, halves away from zero.
long RoundAway(float value)
{
    return long(value > 0 ? value + 0.5f : value - 0.5f);
}
} // namespace

CQtContentView::CQtContentView(CQtWindowController* controller) : QWidget(controller), m_pController(controller)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_TabletTracking, true);
    // A window of the desktop's own (not a see-through palette) has every
    // pixel of the view drawn here, the image and the white it leaves, so
    // that Qt does not first fill the whole window white under it.
    setAttribute(Qt::WA_OpaquePaintEvent, !(controller && controller->testAttribute(Qt::WA_TranslucentBackground)));
}

CQtContentView::~CQtContentView()
{
    CQtEventQueue::Instance().Forget(this);
}

CQtWindow* CQtContentView::Window() const
{
    return m_pController ? m_pController->Window() : nullptr;
}

void CQtContentView::ClearPresses()
{
    m_fControlWasDown = false;
    m_fRightMouseIsDown = false;
    m_fMouseIsDown = false;
}

// ---------------------------------------------------------------------------
// Key tables

uint32_t CQtContentView::ModifiersOf(Qt::KeyboardModifiers modifiers)
{
    uint32_t bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= CAppQt::kModShift;
    if (modifiers & Qt::ControlModifier)
        bits |= CAppQt::kModCommand;
    if (modifiers & Qt::AltModifier)
        bits |= CAppQt::kModOption;
    if (modifiers & Qt::MetaModifier)
        bits |= CAppQt::kModControl;
    return bits;
}

uint32_t CQtContentView::SystemKeyOf(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F20)
        return 0xF704 + uint32_t(key - Qt::Key_F1);
    switch (key)
    {
    case Qt::Key_Up:
        return 0xF700;
    case Qt::Key_Down:
        return 0xF701;
    case Qt::Key_Left:
        return 0xF702;
    case Qt::Key_Right:
        return 0xF703;
    case Qt::Key_Home:
        return 0xF729;
    case Qt::Key_End:
        return 0xF72B;
    case Qt::Key_PageUp:
        return 0xF72C;
    case Qt::Key_PageDown:
        return 0xF72D;
    case Qt::Key_Help:
    case Qt::Key_Insert:
        return 0xF746;
    // The delete key (backspace) and the forward delete.
    case Qt::Key_Backspace:
        return 0x7F;
    case Qt::Key_Delete:
        return kForwardDeleteKey;
    default:
        return 0;
    }
}

uint32_t CQtContentView::KeyStateCodeOf(int key, bool keypad)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return uint32_t(key);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return keypad ? 0 : uint32_t(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return 152 + uint32_t(key - Qt::Key_F1);
    switch (key)
    {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Return:
        return 136;
    case Qt::Key_Clear:
        return 140;
    case Qt::Key_Delete:
        return 141;
    case Qt::Key_Backspace:
        return 142;
    case Qt::Key_Space:
        return 143;
    case Qt::Key_Right:
        return 144;
    case Qt::Key_Left:
        return 145;
    case Qt::Key_Up:
        return 146;
    case Qt::Key_Down:
        return 147;
    case Qt::Key_Home:
        return 148;
    case Qt::Key_End:
        return 149;
    case Qt::Key_PageUp:
        return 150;
    case Qt::Key_PageDown:
        return 151;
    case Qt::Key_Help:
    case Qt::Key_Insert:
        return 164;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Qt's events in

bool CQtContentView::event(QEvent* event)
{
    switch (event->type())
    {
    // Every key is the framework's: its shortcuts are its own.
    case QEvent::ShortcutOverride:
        event->accept();
        return true;
    // Before Qt's focus chain can take Tab.
    case QEvent::KeyPress:
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    default:
        return QWidget::event(event);
    }
}

void CQtContentView::TakeModifiers(Qt::KeyboardModifiers modifiers)
{
    if (CAppQt* app = App())
        app->SetModifierState(ModifiersOf(modifiers) | (app->ModifierState() & CAppQt::kModCapsLock));
}

void CQtContentView::PostMouse(QMouseEvent* qtEvent, int kind)
{
    m_fHoldsPress = qtEvent->buttons() != Qt::NoButton;
    if (m_fGrabbedPress && !m_fHoldsPress)
    {
        m_fGrabbedPress = false;
        releaseMouse();
    }
    TakeModifiers(qtEvent->modifiers());
    SQtInputEvent event;
    event.kind = SQtInputEvent::EKind(kind);
    event.view = this;
    event.point = PointOf(qtEvent->position());
    event.placed = true;
    event.desktop = PointOf(qtEvent->globalPosition());
    event.sample = m_Adapter.MousePoint(*qtEvent);
    event.stylus = m_Adapter.FromStylus(*qtEvent);
    event.airbrush = IsAirbrush(qtEvent->pointingDevice());
    event.modifiers = ModifiersOf(qtEvent->modifiers());
    event.buttons = ButtonsOf(qtEvent->buttons());
    event.time = CQtEventQueue::Instance().TimeOf(qtEvent->timestamp());
    qtEvent->accept();
    CQtEventQueue::Instance().Post(std::move(event));
}

void CQtContentView::mousePressEvent(QMouseEvent* event)
{
    switch (event->button())
    {
    case Qt::LeftButton:
        PostMouse(event, SQtInputEvent::kLeftDown);
        break;
    case Qt::RightButton:
        PostMouse(event, SQtInputEvent::kRightDown);
        break;
    case Qt::MiddleButton:
        PostMouse(event, SQtInputEvent::kOtherDown);
        break;
    default:
        QWidget::mousePressEvent(event);
        break;
    }
}

void CQtContentView::mouseReleaseEvent(QMouseEvent* event)
{
    switch (event->button())
    {
    case Qt::LeftButton:
        PostMouse(event, SQtInputEvent::kLeftUp);
        break;
    case Qt::RightButton:
        PostMouse(event, SQtInputEvent::kRightUp);
        break;
    case Qt::MiddleButton:
        PostMouse(event, SQtInputEvent::kOtherUp);
        break;
    default:
        QWidget::mouseReleaseEvent(event);
        break;
    }
}

void CQtContentView::mouseMoveEvent(QMouseEvent* event)
{
    const Qt::MouseButtons buttons = event->buttons();
    if (buttons & Qt::LeftButton)
        PostMouse(event, SQtInputEvent::kLeftDragged);
    else if (buttons & Qt::RightButton)
        PostMouse(event, SQtInputEvent::kRightDragged);
    else if (buttons & Qt::MiddleButton)
        PostMouse(event, SQtInputEvent::kOtherDragged);
    else
        PostMouse(event, SQtInputEvent::kMoved);
}

void CQtContentView::wheelEvent(QWheelEvent* qtEvent)
{
    TakeModifiers(qtEvent->modifiers());
    SQtInputEvent event;
    event.kind = SQtInputEvent::kWheel;
    event.view = this;
    event.point = PointOf(qtEvent->position());
    // One notch is 120 eighths of a degree.
    event.wheelX = float(qtEvent->angleDelta().x()) / 120.0f;
    event.wheelY = float(qtEvent->angleDelta().y()) / 120.0f;
    event.modifiers = ModifiersOf(qtEvent->modifiers());
    qtEvent->accept();
    CQtEventQueue::Instance().Post(std::move(event));
}

void CQtContentView::keyPressEvent(QKeyEvent* qtEvent)
{
    qtEvent->accept();
    const int key = qtEvent->key();
    const bool keypad = qtEvent->modifiers() & Qt::KeypadModifier;
    CAppQt* app = App();
    if (app)
    {
        uint32_t modifiers = ModifiersOf(qtEvent->modifiers()) | (app->ModifierState() & CAppQt::kModCapsLock);
        if (key == Qt::Key_CapsLock && !qtEvent->isAutoRepeat())
            modifiers ^= CAppQt::kModCapsLock;
        modifiers |= ModifierKeyBit(key);
        app->ModifierKeysChanged(modifiers);
        if (const uint32_t code = KeyStateCodeOf(key, keypad))
            app->SetKeyState(code, 1);
    }
    if (ModifierKeyBit(key) || key == Qt::Key_CapsLock)
        return;

    SQtInputEvent event;
    event.view = this;
    event.modifiers = ModifiersOf(qtEvent->modifiers());
    event.keypad = keypad;
    const bool plain = !(qtEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (key == Qt::Key_Escape || (plain && (key == Qt::Key_Tab || key == Qt::Key_Backtab)))
    {
        event.kind = SQtInputEvent::kKeyOperation;
        event.key = key == Qt::Key_Escape ? 27 : 9;
        CQtEventQueue::Instance().Post(std::move(event));
        return;
    }

    event.kind = SQtInputEvent::kKeyDown;
    if (const uint32_t special = SystemKeyOf(key))
    {
        event.characters = std::u16string(1, char16_t(special));
        event.keys = event.characters;
    }
    else
    {
        const QString text = qtEvent->text();
        // The key's own character, Shift applied, in capitals.
        QString keys;
        if (key > 0 && key < 0x110000)
        {
            const char32_t unit = char32_t(key);
            keys = QString::fromUcs4(&unit, 1).toUpper();
        }
        else
            keys = text.toUpper();
        QString typed = text;
        // With the Command key held the window system's text is a control
        // character (Ctrl+A is U+0001, Ctrl+Shift+J a line feed): the
        // shortcuts read the key's own letter, in the case Shift gives.
        if (typed.isEmpty() || (qtEvent->modifiers() & Qt::ControlModifier))
            typed = (qtEvent->modifiers() & Qt::ShiftModifier) ? keys : keys.toLower();
        event.characters = Units(typed);
        event.keys = Units(keys);
    }
    if (event.characters.empty() && event.keys.empty())
        return;
    CQtEventQueue::Instance().Post(std::move(event));
}

void CQtContentView::keyReleaseEvent(QKeyEvent* qtEvent)
{
    qtEvent->accept();
    // A held key repeats as releases and presses; it is still down.
    if (qtEvent->isAutoRepeat())
        return;
    const int key = qtEvent->key();
    if (CAppQt* app = App())
    {
        uint32_t modifiers = ModifiersOf(qtEvent->modifiers()) | (app->ModifierState() & CAppQt::kModCapsLock);
        modifiers &= ~ModifierKeyBit(key);
        app->ModifierKeysChanged(modifiers);
        if (const uint32_t code = KeyStateCodeOf(key, qtEvent->modifiers() & Qt::KeypadModifier))
            app->SetKeyState(code, 0);
    }
    if (ModifierKeyBit(key) || key == Qt::Key_CapsLock)
        return;
    SQtInputEvent event;
    event.kind = SQtInputEvent::kKeyUp;
    event.view = this;
    event.modifiers = ModifiersOf(qtEvent->modifiers());
    CQtEventQueue::Instance().Post(std::move(event));
}

void CQtContentView::tabletEvent(QTabletEvent* event)
{
    CTabletPoint sample = m_Adapter.TabletPoint(*event);
    // While a button is held the mouse event Qt makes of this one carries
    // the sample through the framework's queue, in order with the stroke's
    // other events: stored here too, it would run ahead of them and the
    // stroke would read positions out of order. A hovering pen has nothing
    // queued to wait for. Readers take window pixels, as from the mouse.
    if (event->buttons() == Qt::NoButton && event->type() != QEvent::TabletRelease)
        if (CAppBase* app = CAppBase::m_pApp)
            if (CTabletServices* tablet = app->TabletServices())
            {
                sample.m_rX = float(std::trunc(event->position().x()));
                sample.m_rY = float(std::trunc(event->position().y()));
                tablet->SetMacData(sample);
            }
    // Qt makes the mouse events of the stylus from it.
    event->ignore();
}

void CQtContentView::focusOutEvent(QFocusEvent* event)
{
    // Releases that happen elsewhere never come here.
    if (CAppQt* app = App())
        app->ReleaseAllKeys();
    QWidget::focusOutEvent(event);
}

void CQtContentView::hideEvent(QHideEvent* event)
{
    // The window system ends its hold on the pointer with the window: the
    // release of the held button goes to whatever lies beneath and never
    // comes here, and a press loop would wait for it for ever, so the
    // button counts as released. A drag that carries something out of a
    // pane stepping aside asks for the press to outlive the window: the
    // main window then takes the pointer over, and the release comes there.
    if (m_fHoldsPress)
    {
        m_fHoldsPress = false;
        auto* main = dynamic_cast<CQtWindow*>(CAppBase::m_pMainWnd);
        CQtContentView* heir = main && main->m_pController ? main->m_pController->View() : nullptr;
        if (m_fPressOutlivesWindow && heir && heir != this && heir->isVisible())
        {
            // The press happened, for that window, where the pane was.
            heir->m_fMouseIsDown = true;
            heir->m_fHoldsPress = true;
            heir->m_fGrabbedPress = true;
            heir->grabMouse();
        }
        else if (CAppQt* app = App())
            app->ReleaseAllButtons();
    }
    QWidget::hideEvent(event);
}

// ---------------------------------------------------------------------------
// Files dropped

void CQtContentView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData() || !event->mimeData()->hasUrls())
    {
        event->ignore();
        return;
    }
    const Qt::DropActions allowed = event->possibleActions();
    if (allowed & Qt::LinkAction)
        event->setDropAction(Qt::LinkAction);
    else if (allowed & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else if (allowed & Qt::MoveAction)
        event->setDropAction(Qt::MoveAction);
    else
    {
        event->ignore();
        return;
    }
    event->accept();
}

void CQtContentView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->accept();
    else
        event->ignore();
}

void CQtContentView::dropEvent(QDropEvent* event)
{
    event->accept();
    if (!event->mimeData() || !event->mimeData()->hasUrls())
        return;
    gCArray<gCString> paths;
    for (const QUrl& url : event->mimeData()->urls())
    {
        if (!url.isLocalFile())
            continue;
        const QString file = url.toLocalFile();
        gCString path;
        path.CopySystemString(reinterpret_cast<const char16_t*>(file.utf16()), long(file.size()));
        if (paths.Add(path))
            break;
    }
    // Files dropped on the painting's window bring it to the front; one of
    // our panes that takes a drop keeps the pointer, which tells the
    // application which of its parts the files were dropped on.
    CWindowBase* main = CWindowBase::AppWindow();
    if (main && static_cast<CWindowBase*>(Window()) == main)
        main->BringToFront();
    if (CAppBase* app = CAppBase::m_pApp)
        app->OSFilesDropped(paths);
}

// ---------------------------------------------------------------------------
// Drawing

void CQtContentView::paintEvent(QPaintEvent* event)
{
    // Where the image does not reach, an opaque view shows the window's
    // white, as the window's own fill did before.
    const auto fillRest = [this, event](const QRect& covered)
    {
        if (!testAttribute(Qt::WA_OpaquePaintEvent))
            return;
        const QRegion rest = event->region().subtracted(QRegion(covered));
        if (rest.isEmpty())
            return;
        QPainter white(this);
        for (const QRect& r : rest)
            white.fillRect(r, Qt::white);
    };
    CQtWindow* window = Window();
    if (!window)
        return fillRest(QRect());
    if (CAppBase* app = CAppBase::m_pApp; app && app->IsAppClosing())
        return fillRest(QRect());
    CBackdropFace* backdrop = window->GetBackdrop();
    if (!backdrop || !backdrop->m_imBackdrop)
        return fillRest(QRect());
    // The image's own rows, read in place for the time of the drawing.
    CImNavBase nav(backdrop->m_imBackdrop, nullptr);
    if (!nav.m_pPixels || (nav.m_nBytesPerPixel != 4 && nav.m_nBytesPerPixel != 1))
        return fillRest(QRect());
    const QImage image(static_cast<const uchar*>(nav.m_pPixels), nav.m_nWidth, nav.m_nHeight, nav.m_nRowBytes,
                       nav.m_nBytesPerPixel == 4 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_Grayscale8);
    fillRest(image.rect());
    QPainter painter(this);
    // A window other than the main one may let the desktop show through:
    // each rectangle is cleared and then drawn, not laid over what it
    // showed before.
    if (static_cast<CWindowBase*>(window) != CAppBase::m_pMainWnd)
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : event->region())
    {
        const int x0 = std::max(0, r.x());
        const int y0 = std::max(0, r.y());
        const int x1 = std::min(image.width(), r.x() + r.width());
        const int y1 = std::min(image.height(), r.y() + r.height());
        if (x0 < x1 && y0 < y1)
            painter.drawImage(QPoint(x0, y0), image, QRect(x0, y0, x1 - x0, y1 - y0));
    }
    // The first drawing of the painting's window once the interface is
    // whole (the heartbeat starts then) is what a painter waits for before
    // a stroke: the start-up bench times it. Told once the drawing has gone
    // to the screen: after this event, once the server has drawn it and the
    // places the closed splash bared, which the server tells of only then,
    // are drawn again (a check that looked at the screen when told saw the
    // splash's place black about one start in four).
    static bool s_fToldReady = false;
    if (!s_fToldReady && CTestLog::IsOn() && static_cast<CWindowBase*>(window) == CAppBase::m_pMainWnd)
        if (CAppBase* app = CAppBase::m_pApp; app && app->IsBeating())
        {
            s_fToldReady = true;
            QTimer::singleShot(0,
                               []
                               {
                                   AwaitWindowServer();
                                   QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                   AwaitWindowServer();
                                   CTestLog::Line("ready");
                               });
        }
}

// ---------------------------------------------------------------------------
// The framework's handlers

void CQtContentView::Dispatch(const SQtInputEvent& event)
{
    // A handler may end the window: the Qt side goes only after this event.
    CQtWindowController::CEventScope scope(m_pController);
    // A key or wheel is handled with the modifiers held when it came, however
    // far the keyboard has gone on since (a mouse event brings its own, see
    // CAppQt::TakePointerEvent).
    if (!event.IsMouse())
        if (CAppQt* app = App())
            app->HoldKeyModifiers(event.modifiers);
    switch (event.kind)
    {
    case SQtInputEvent::kLeftDown:
        MouseDown(event);
        break;
    case SQtInputEvent::kLeftUp:
        MouseUp(event);
        break;
    case SQtInputEvent::kLeftDragged:
        MouseDragged(event);
        break;
    case SQtInputEvent::kRightDown:
        RightMouseDown(event);
        break;
    case SQtInputEvent::kRightUp:
        RightMouseUp(event);
        break;
    case SQtInputEvent::kRightDragged:
        RightMouseDragged(event);
        break;
    case SQtInputEvent::kOtherDown:
        if (CQtWindow* window = Window())
            window->OnMButtonDown(event.point);
        break;
    case SQtInputEvent::kOtherUp:
        if (CQtWindow* window = Window())
            window->OnMButtonUp(event.point);
        break;
    case SQtInputEvent::kOtherDragged:
    case SQtInputEvent::kMoved:
        MouseMoved(event);
        break;
    case SQtInputEvent::kWheel:
        ScrollWheel(event);
        break;
    case SQtInputEvent::kKeyDown:
        KeyDown(event);
        break;
    case SQtInputEvent::kKeyUp:
        KeyUp();
        break;
    case SQtInputEvent::kKeyOperation:
        KeyOperation(event.key);
        break;
    }
    if (!event.IsMouse())
        if (CAppQt* app = App())
            app->LetGoKeyModifiers();
}

void CQtContentView::StoreSample(const SQtInputEvent& event)
{
    if (CAppBase* app = CAppBase::m_pApp)
        if (CTabletServices* tablet = app->TabletServices())
        {
            if (event.stylus)
                tablet->SetMacData(event.sample);
            else
                tablet->SetMouseData(event.sample);
        }
}

void CQtContentView::MouseDown(const SQtInputEvent& event)
{
    m_fControlWasDown = (event.modifiers & CAppQt::kModControl) != 0;
    if (m_fControlWasDown)
    {
        RightMouseDown(event);
        return;
    }
    m_fMouseIsDown = true;
    StoreSample(event);
    if (CQtWindow* window = Window())
        window->OnLButtonDown(event.point);
}

void CQtContentView::MouseDragged(const SQtInputEvent& event)
{
    if (m_fControlWasDown)
    {
        RightMouseDragged(event);
        return;
    }
    if (!m_fMouseIsDown)
        MouseDown(event);
    MouseMoved(event);
}

void CQtContentView::MouseMoved(const SQtInputEvent& event)
{
    StoreSample(event);
    CQtWindow* window = Window();
    // The airbrush's finger wheel, while the stylus is tilted over the main
    // window.
    if (window && static_cast<CWindowBase*>(window) == CAppBase::m_pMainWnd && event.airbrush &&
        event.sample.m_rTiltAltitude != 1.0f && event.sample.m_rWheel != g_rLastWheel)
    {
        g_rLastWheel = event.sample.m_rWheel;
        if (CAppBase* app = CAppBase::m_pApp)
            app->StylusFingerWheelChanged(g_rLastWheel);
    }
    if ((window = Window()))
        window->OnMouseMove(event.point);
}

void CQtContentView::MouseUp(const SQtInputEvent& event)
{
    if (m_fControlWasDown)
    {
        RightMouseUp(event);
        return;
    }
    if (CQtWindow* window = Window())
        window->OnLButtonUp(event.point);
    m_fControlWasDown = false;
    m_fMouseIsDown = false;
}

void CQtContentView::RightMouseDown(const SQtInputEvent& event)
{
    m_fRightMouseIsDown = true;
    if (CQtWindow* window = Window())
        window->OnRButtonDown(event.point);
}

void CQtContentView::RightMouseDragged(const SQtInputEvent& event)
{
    if (!m_fRightMouseIsDown)
        RightMouseDown(event);
    MouseMoved(event);
}

void CQtContentView::RightMouseUp(const SQtInputEvent& event)
{
    if (CQtWindow* window = Window())
        window->OnRButtonUp(event.point);
    m_fControlWasDown = false;
    m_fRightMouseIsDown = false;
}

void CQtContentView::ScrollWheel(const SQtInputEvent& event)
{
    const gCPoint delta(int32_t(RoundAway(event.wheelX) * -5), int32_t(RoundAway(event.wheelY) * -5));
    long handled = 0;
    if (CQtWindow* window = Window())
        window->OnMouseWheel(delta, event.point, handled);
}

void CQtContentView::KeyDown(const SQtInputEvent& event)
{
    CAppQt* app = App();
    if (app)
        app->m_fNumericKeypad = event.keypad ? 1 : 0;
    const std::u16string& typed = event.characters;
    const std::u16string& keys = event.keys;
    CShortcutManagerBase* shortcuts = ShortcutManager();
    if (!keys.empty() && shortcuts && shortcuts->OSEntry(keys[0], BackdropOf(Window())) == 2)
        shortcuts->m_fShortcutConsumed = 0;
    else
        for (size_t k = 0; k < typed.size() && k < keys.size(); ++k)
        {
            const uint32_t mapped = CShortcutManagerBase::OSKeyToFenwixKey(keys[k]);
            CQtWindow* window = Window();
            if (!window)
                break;
            // The framework's key table makes every delete 8; the widgets
            // tell the forward delete by 127.
            if (keys[k] == kForwardDeleteKey)
                window->OnKeyDown(127);
            else
                window->OnKeyDown(mapped == keys[k] ? uint32_t(typed[k]) : mapped);
        }
}

void CQtContentView::KeyUp()
{
    if (CShortcutManagerBase* shortcuts = ShortcutManager(); shortcuts && shortcuts->m_fShortcutConsumed)
        shortcuts->m_fShortcutConsumed = 0;
}

void CQtContentView::KeyOperation(uint32_t key)
{
    if (CAppBase* app = CAppBase::m_pApp)
        app->m_fNumericKeypad = 0;
    CShortcutManagerBase* shortcuts = ShortcutManager();
    if (shortcuts && shortcuts->OSEntry(key, BackdropOf(Window())) == 2)
    {
        shortcuts->m_fShortcutConsumed = 0;
        return;
    }
    if (CQtWindow* window = Window())
        window->OnKeyDown(key);
}
