#pragma once
#include <functional>

#include "CLauncherService.h"

class QUrl;

// The desktop's launcher (QDesktopServices): a URL goes to the handler of
// its scheme, a path to the handler of the file's type or the file browser.
// Without a Qt GUI application nothing is opened and the answer is 9. While
// the test log is on (CTestLog) the request is logged instead of opened.
class CQtLauncherService : public CLauncherService
{
public:
    long OpenURL(const gCString& url) override;
    long OpenPath(const gCString& path) override;

    // Takes the place of the desktop for tests: receives what would be
    // handed over and answers whether it was opened.
    void SetOpener(std::function<bool(const QUrl&)> opener) { m_Opener = std::move(opener); }

private:
    long Open(const QUrl& url);

    std::function<bool(const QUrl&)> m_Opener;
};
