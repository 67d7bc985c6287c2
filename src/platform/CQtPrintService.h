#pragma once
#include <memory>
#include <string>

#include <QString>

#include "CPrintService.h"

// Printing through Qt's print support, which lives in the print module
// (SPrintModule.h) and loads with the first Initialise, not with the
// program. One printer is the print context, its page layout the page
// format the page set-up dialog changes, and a page is drawn on it. With an
// output file set (tests, or a print wanted as a file without asking) the
// print dialog is not shown and the page is written as PDF to that file.
// Without the module (missing, or one that does not load) nothing prints:
// Initialise answers 24.
class CQtPrintService : public CPrintService
{
public:
    // The module beside the executable.
    CQtPrintService();
    // The module at the given file.
    explicit CQtPrintService(std::string modulePath);
    ~CQtPrintService() override;

    long Initialise() override;
    long PageSetup() override;
    long PrintDialog() override;
    gCRRect PageRect() override;
    long PrintPage(const uint32_t* pixels, int32_t width, int32_t height, int32_t rowPixels,
                   const gCRRect& onPage) override;

    void SetOutputFile(const QString& path) { m_csOutputFile = path; }

private:
    struct SState;
    std::unique_ptr<SState> m_pState;
    QString m_csOutputFile;
};
