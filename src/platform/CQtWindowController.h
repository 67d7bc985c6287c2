#pragma once
#include <QMargins>
#include <QRect>
#include <QWidget>

class CQtContentView;
class CQtWindow;

// The Qt top-level widget of a CQtWindow: the system's window and the
// controller that hears its closing and miniaturising. Its one child, the
// content view, covers the client area, draws the backdrop's off-screen
// image and takes the input; the client area is the framework window's
// client area.
//
// The widget may outlive its framework window for the rest of an event it is
// handling (a window closed from its own close button): the window detaches
// it and disposes of it, which deletes it at once or, inside one of its
// events, once the event loop is back.
class CQtWindowController : public QWidget
{
public:
    // Style bits, as the framework's window styles name them.
    enum
    {
        kTitled = 1,
        kClosable = 2,
        kMiniaturizable = 4,
        kResizable = 8,
        kStandard = kTitled | kClosable | kMiniaturizable | kResizable,
        // A frameless tool window that floats over the others and lets the
        // desktop show where its content is transparent (a palette).
        kPalette = 16,
    };

    CQtWindowController(CQtWindow* window, int style);
    ~CQtWindowController() override;

    CQtWindow* Window() const { return m_pWindow; }
    CQtContentView* View() const { return m_pView; }

    // Holds the widget for the time of an event the framework handles: a
    // Dispose meanwhile deletes it only once the event loop is back.
    class CEventScope
    {
    public:
        explicit CEventScope(CQtWindowController* controller) : m_pController(controller)
        {
            if (m_pController)
                ++m_pController->m_nEventDepth;
        }
        ~CEventScope()
        {
            if (m_pController)
                --m_pController->m_nEventDepth;
        }
        CEventScope(const CEventScope&) = delete;
        CEventScope& operator=(const CEventScope&) = delete;

    private:
        CQtWindowController* m_pController;
    };
    // Hides the widget and lets it go; the controller must not be used
    // afterwards.
    void Dispose();

    // 0 is frameless. Keeps the widget's visibility.
    void SetStyle(int style);
    int Style() const { return m_nStyle; }
    // The style a full-screen window goes back to.
    int m_nOldStyle = kStandard;

    // Whether the window system draws a shadow around a palette.
    void SetHasShadow(bool shadow);
    // A window that only shows: the pointer passes through it to what lies
    // below, and it never takes the keyboard focus or becomes active.
    // Keeps the widget's visibility.
    void SetPassesInput(bool passes);
    bool PassesInput() const { return m_fPassesInput; }

    // The client area in global coordinates, whatever the style allows the
    // user.
    void SetContentRect(const QRect& rect);
    // The system's frame around the client area; none while the window
    // system has not framed the window.
    QMargins FrameMargins() const;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool IsMainWindow() const;

    CQtWindow* m_pWindow;
    CQtContentView* m_pView;
    int m_nStyle = 0;
    int m_nEventDepth = 0;
    bool m_fPassesInput = false;
};
