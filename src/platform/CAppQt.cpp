#include "CAppQt.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

#include "CBackdrop.h"
#include "CAppWindow.h"
#include "CImage.h"
#include "CPasteboard.h"
#include "gCFTypeList.h"

namespace
{
CBackdrop* MainBackdrop()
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
}

CAppQt::~CAppQt()
{
    m_StringTable.ClearContents();
    m_ResourceIndex.ClearContents();
    m_FontIndex.ClearContents();
    m_fileResource.Close();
    m_fileFont.Close();
    m_pfileResource = nullptr;
    m_pResourceIndex = nullptr;
    m_pfileFont = nullptr;
    m_pFontIndex = nullptr;
    m_pStringTable = nullptr;
    gCFTypeList::ClearOSImageTypeList();
}

void CAppQt::DoSystemQuit()
{
    const long wasClosing = m_fClosing;
    m_fClosing = 1;
    // A window may end others as it goes: look at the list afresh each time.
    for (long k = m_awndWindows.GetSize() - 1; k >= 0; --k)
    {
        if (k >= m_awndWindows.GetSize())
            continue;
        if (CWindowBase* window = m_awndWindows[k])
            window->DestroyWindow();
    }
    m_fEventTimerInstalled = 0;
    if (!wasClosing && QCoreApplication::instance())
        QCoreApplication::quit();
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
    CBackdrop* backdrop = MainBackdrop();
    if (!backdrop)
        return;
    if (backdrop->CurrentCursor() && backdrop->IsCursorVisible())
        backdrop->HideCursor();
    LowLevelCursorVisible(1);
}

long CAppQt::IsFenwixCursorVisible() const
{
    CBackdrop* backdrop = MainBackdrop();
    return backdrop && backdrop->IsCursorVisible() && !IsSystemCursorVisible() ? 1 : 0;
}

void CAppQt::HideFenwixCursor()
{
    if (CBackdrop* backdrop = MainBackdrop())
        backdrop->HideCursor();
}

void CAppQt::ShowFenwixCursor()
{
    CBackdrop* backdrop = MainBackdrop();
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
