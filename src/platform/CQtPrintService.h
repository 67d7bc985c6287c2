#pragma once
#include <memory>

#include <QString>

#include "CPrintService.h"

class QPrinter;

// Printing through Qt's print support: one QPrinter is the print context,
// its page layout the page format the page set-up dialog changes, and a
// page is a QPainter on it. With an output file set (tests, or a print
// wanted as a file without asking) the print dialog is not shown and the
// page is written as PDF to that file.
class CQtPrintService : public CPrintService
{
public:
    CQtPrintService();
    ~CQtPrintService() override;

    long Initialise() override;
    long PageSetup() override;
    long PrintDialog() override;
    gCRRect PageRect() override;
    long PrintPage(const uint32_t* pixels, int32_t width, int32_t height, int32_t rowPixels,
                   const gCRRect& onPage) override;

    void SetOutputFile(const QString& path) { m_csOutputFile = path; }

private:
    std::unique_ptr<QPrinter> m_pPrinter;
    QString m_csOutputFile;
};
