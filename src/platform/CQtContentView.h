#pragma once
#include <QWidget>

#include <cstdint>

#include "CQtTabletAdapter.h"

class CQtWindow;
class CQtWindowController;
struct SQtInputEvent;

// The client area of a framework window: it draws the backdrop's off-screen
// image, one image pixel to one device pixel, and is where Qt's input
// enters the framework. Every mouse, wheel and key event updates the
// application's input state (buttons, modifiers, held keys) the moment Qt
// delivers it and is posted to the framework's event queue
// (CQtEventQueue), which hands it back to Dispatch when it is its turn; the
// window's handlers are called from there. Tablet events store their
// sample with the tablet services at once and let Qt make the mouse events
// that follow. Tab and Escape reach the window as keys 9 and 27 (Qt's focus
// chain never sees Tab). Files dropped on it go to the application's
// OSFilesDropped once the application accepts drops (AcceptFileDrops).
//
// Hiding the view while it holds a press lets every button go up: the
// window system gives the pointer back, and the release goes elsewhere.
//
// A press with Meta (the Control key of the framework) is a right press, and
// its release a right release. A drag without its press is completed by
// delivering the press first. The wheel gives 5 units per notch, negated.
//
// Main thread only.
class CQtContentView : public QWidget
{
public:
    explicit CQtContentView(CQtWindowController* controller);
    ~CQtContentView() override;

    // The framework window, null once it is gone.
    CQtWindow* Window() const;
    // Runs the event's handlers (called by the event queue).
    void Dispatch(const SQtInputEvent& event);
    // A press and its release pair up; a change of size forgets them.
    void ClearPresses();

    bool m_fMouseIsDown = false;
    bool m_fRightMouseIsDown = false;
    bool m_fControlWasDown = false;
    // A button went down here and Qt has not yet told of all of them up:
    // the releases come here (the window system holds the pointer for us)
    // until the window goes.
    bool m_fHoldsPress = false;
    // The press came over from a window that went while it was held: this
    // view holds the pointer until all buttons are up.
    bool m_fGrabbedPress = false;
    // Set through the cursor service: a press held in a view that hides
    // passes to the main window's view instead of ending.
    static inline bool m_fPressOutlivesWindow = false;

    // The framework's modifier bits (CAppQt::kMod...) of Qt's modifiers.
    static uint32_t ModifiersOf(Qt::KeyboardModifiers modifiers);
    // The system's key character of a special key (arrows, Home, End, Page
    // Up and Down, Help and Insert, the function keys, both deletes); 0 for
    // any other key.
    static uint32_t SystemKeyOf(int key);
    // The system's character of the forward delete key, which reaches the
    // widgets as 127.
    static constexpr uint32_t kForwardDeleteKey = 0xF728;
    // The key-state code (CAppBase::IsKeyDown) of a key; 0 for keys without
    // one. Digits of the keypad have none.
    static uint32_t KeyStateCodeOf(int key, bool keypad);

protected:
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void PostMouse(QMouseEvent* event, int kind);
    void TakeModifiers(Qt::KeyboardModifiers modifiers);
    void MouseDown(const SQtInputEvent& event);
    void MouseDragged(const SQtInputEvent& event);
    void MouseMoved(const SQtInputEvent& event);
    void MouseUp(const SQtInputEvent& event);
    void RightMouseDown(const SQtInputEvent& event);
    void RightMouseDragged(const SQtInputEvent& event);
    void RightMouseUp(const SQtInputEvent& event);
    void ScrollWheel(const SQtInputEvent& event);
    void KeyDown(const SQtInputEvent& event);
    void KeyUp();
    void KeyOperation(uint32_t key);
    void StoreSample(const SQtInputEvent& event);

    CQtWindowController* m_pController;
    CQtTabletAdapter m_Adapter;
};
