// The splash window shown while the application starts.
#include <string>

#include "CBackdrop.h"
#include "CImWidget.h"
#include "CPaletteWindow.h"
#include "CTestLog.h"
#include "CTxWidget.h"
#include "CVTLApp.h"
#include "gCFRelative.h"
#include "gCFile.h"
#include "gCResourceIndex.h"
#include "gCStringTable.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace appsplash
{
// The widget built from the first id is searched with FindByID for the four ids after it; the last
// two are string table ids.
constexpr int32_t kSplashImage = 128700;
constexpr uint32_t kVersionText = 128702;
constexpr uint32_t kStatusText = 128703;
constexpr uint32_t kCreditArea = 128704;
constexpr uint32_t kCreditText = 128706;
constexpr uint32_t kVersionString = 100;
constexpr uint32_t kCreditString = 3000000448;

// A field that counts as present: two characters at least, not "%%...".
bool Usable(const gCString& text)
{
    // The length is tested first, so both index reads stay in range: "7" fails on length, "%%x" on
    // its first two characters, and "%5" passes.
    return text.GetLength() >= 2 && !(text[0] == u'%' && text[1] == u'%');
}
} // namespace appsplash

gCString CVTLApp::SplashVersionLine() const
{
    gCString line;
    const gCString version = m_StringTable.GetString(appsplash::kVersionString, 1);
    if (!appsplash::Usable(version))
        return line;
    line = gCString(u" ") + version;
    const gCString build = m_StringTable.GetString(appsplash::kVersionString, 0);
    if (appsplash::Usable(build))
        line = line + gCString(u" ") + build;
    return line;
}

// Answers 0 on each path, so a splash that cannot be made does not hold up the start. Until
// AddChild accepts it, the image belongs to this method, and each early return after its creation
// has to delete it.
long CVTLApp::DoSplash()
{
    CImWidget* image = CImWidget::CreateFromRes(appsplash::kSplashImage, GetResourceFile(), GetResourceIndex());
    if (!image)
        return 0;
    const gCString versionLine = SplashVersionLine();
    m_pSplashWindow = new CPaletteWindow;
    // Zero means failure here, while AddChild below answers non-zero for failure.
    if (!m_pSplashWindow->MakeWindow(gCRect(0, 0, image->Width(), image->Height()), 0, 0))
    {
        delete image;
        (void)m_pSplashWindow->DestroyWindow();
        m_pSplashWindow = nullptr;
        return 0;
    }
    auto* root = dynamic_cast<CBackdrop*>(m_pSplashWindow->GetBackdrop());
    if (root)
    {
        root->m_pxBackground = CPixel(0u);
        (void)root->InvalidateClient(0);
    }
    m_pSplashWindow->SetSysKeyOverride(1);
    // With no root, or a root that refuses the child, the image has no parent and is still ours to
    // delete.
    if (!root || root->AddChild(image, 0))
    {
        delete image;
        (void)m_pSplashWindow->DestroyWindow();
        m_pSplashWindow = nullptr;
        return 0;
    }

    auto* version = dynamic_cast<CTxWidget*>(image->FindByID(appsplash::kVersionText));
    if (version)
        (void)version->SetText(versionLine, 1, 0); // a text that cannot be set leaves the line out
    // A pointer into the splash's own widgets: it is good only as long as the window, so the two
    // members are cleared together.
    m_pSplashStatus = dynamic_cast<CTxWidget*>(image->FindByID(appsplash::kStatusText));
    // The status starts 10 to the right of the version text, whose width is read after its text is
    // set: left 20 and width 120 put it at 150.
    if (version && m_pSplashStatus)
    {
        (void)m_pSplashStatus->SetXPos(version->ClientRect().left + version->Width() + 10, 0);
        (void)m_pSplashStatus->RecalcSizePosition(0);
    }

    CWidget* area = image->FindByID(appsplash::kCreditArea);
    auto* credit = dynamic_cast<CTxWidget*>(image->FindByID(appsplash::kCreditText));
    if (area && credit)
    {
        gCString text = m_StringTable.GetString(appsplash::kCreditString, 0);
        if (IsMissingText(text))
            text = gCString();
        // The last character of the credit is dropped, and '_' marks a line break: "A_B." becomes
        // "A", a carriage return and "B". The length test keeps the index from going below zero on
        // an empty text.
        if (text.GetLength() > 0)
            text.RemoveChar(text.GetLength() - 1, 1);
        (void)text.Replace(gCString(u"_"), gCString(u"\r"));
        (void)credit->SetText(text, 1, 0);
        // Centres the credit in its area once its text is set: an area from 100 to 500 and a width
        // of 200 give 300 - 100 = 200.
        const gCRect& box = area->ClientRect();
        (void)credit->SetXPos(((box.left + box.right) >> 1) - credit->Width() / 2, 0);
    }

    // The provider's logo, when an installation carries one.
    gCFRelative logoFile(gCString(u"Resources:provider.grf"), 0);
    gCFile file;
    // Zero means opened. A missing file, index or logo is no error; the splash simply shows
    // without it.
    if (!file.Open(&logoFile, 1))
    {
        gCResourceIndex index;
        if (!index.SetupIndex(&file))
            if (CImWidget* logo = CImWidget::CreateFromRes(gCString(u"OEM_SplashLogo"), &file, &index))
                if (image->AddChild(logo, 0))
                    delete logo;
        (void)file.Close();
    }

    // Comes after the logo, so the whole widget tree is in place when the root is told that
    // creation is complete.
    if (root)
    {
        root->CreationComplete();
        (void)root->InvalidateClient(1);
    }
    (void)m_pSplashWindow->CenterWindow(0);
    (void)m_pSplashWindow->ShowWindow(1);
    (void)PumpMessage();
    return 0;
}

// Compares addresses only and does not touch the window, which may be gone already. Call it before
// each use of the splash pointers; when the window is not listed it clears both.
bool CVTLApp::SplashAlive()
{
    // Quitting closes every window, the splash with them, while pending
    // events run: the pointers are only good while the window is listed.
    for (long k = 0; m_pSplashWindow && k < m_awndWindows.GetSize(); ++k)
        if (m_awndWindows[k] == m_pSplashWindow)
            return true;
    m_pSplashWindow = nullptr;
    m_pSplashStatus = nullptr;
    return false;
}

// Shows the string with this id as the status; -1 or a missing string blanks it. Pending events
// run even without a splash, so a caller must expect windows to change or close during the call.
long CVTLApp::SetSplashString(long id)
{
    gCString text;
    if (id != -1)
    {
        // Ids such as 3000000208 do not fit a signed 32-bit long; the cast gives back the unsigned
        // id where long is that narrow.
        text = m_StringTable.GetString(uint32_t(id), 0);
        if (IsMissingText(text))
            text = gCString();
    }
    if (SplashAlive() && m_pSplashStatus)
    {
        (void)m_pSplashStatus->SetText(text, 1, 1);
        if (CTestLog::IsOn())
            CTestLog::Line(("splash " + std::to_string(id)).c_str());
    }
    (void)PumpMessage();
    return 0;
}

long CVTLApp::EndSplash()
{
    if (SplashAlive())
    {
        (void)PumpMessage();
        // The events just run may have closed the splash, so it is looked up again before it is
        // hidden and destroyed.
        if (!SplashAlive())
            return 0;
        (void)m_pSplashWindow->ShowWindow(0);
        (void)m_pSplashWindow->DestroyWindow();
        m_pSplashWindow = nullptr;
        m_pSplashStatus = nullptr;
    }
    if (m_pMainWnd)
        (void)m_pMainWnd->BringToFront();
    return 0;
}
