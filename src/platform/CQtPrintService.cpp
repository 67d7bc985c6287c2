/*
 * Forwards print requests to a table of functions fetched from a shared library, kept with one
 * printer in the state object. Initialise has to make that printer first: until then PageSetup,
 * PrintDialog and PrintPage answer 24 and PageRect a default rectangle. Only the table can make a
 * printer, so a printer that is set means pModule is set too, and the later methods test the
 * printer alone.
 */
#include "CQtPrintService.h"

#include <dlfcn.h>

#include <QApplication>
#include <QImage>
#include <filesystem>
#include <system_error>
#include <utility>

#include "CQtWindowStacking.h"
#include "SPrintModule.h"

struct CQtPrintService::SState
{
    std::string csModulePath;
    bool fLoadTried = false;
    const SPrintModule* pModule = nullptr;
    QPrinter* pPrinter = nullptr;

    // The module, loaded with the first call; null without one.
    const SPrintModule* Module()
    {
        if (fLoadTried)
            return pModule;
        // Set before the attempt, so that a failure is remembered as well: later calls answer null
        // without going to dlopen again.
        fLoadTried = true;
        if (csModulePath.empty())
            return nullptr;
        // Never unloaded: Qt keeps what the print support registered until
        // the process ends.
        void* library = dlopen(csModulePath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!library)
            return nullptr;
        const auto entry = reinterpret_cast<FPrintModuleEntry>(dlsym(library, kPrintModuleEntry));
        const SPrintModule* module = entry ? entry() : nullptr;
        // A table of another version is dropped whole; none of its functions is called.
        if (module && module->nVersion == kPrintModuleVersion)
            pModule = module;
        return pModule;
    }
};

namespace
{
// As the file dialogs: over every palette with the keyboard.
void PrepareDialog(QWidget& dialog)
{
    CQtWindowStacking::PrepareDialog(dialog);
}

// Empty when the link cannot be read, which Module() takes as having no module.
std::string DefaultModulePath()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return (executable.parent_path() / kPrintModuleFile).string();
}
} // namespace

CQtPrintService::CQtPrintService() : CQtPrintService(DefaultModulePath()) {}

CQtPrintService::CQtPrintService(std::string modulePath) : m_pState(std::make_unique<SState>())
{
    m_pState->csModulePath = std::move(modulePath);
}

CQtPrintService::~CQtPrintService()
{
    if (m_pState->pPrinter)
        m_pState->pModule->DeletePrinter(m_pState->pPrinter);
}

long CQtPrintService::Initialise()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 24;
    const SPrintModule* module = m_pState->Module();
    if (!module)
        return 24;
    // A repeated call keeps the printer and the layout it holds, and only asks again whether it is
    // valid.
    if (!m_pState->pPrinter)
        m_pState->pPrinter = module->NewPrinter();
    return m_pState->pPrinter && module->IsValid(m_pState->pPrinter) ? 0 : 24;
}

long CQtPrintService::PageSetup()
{
    if (!m_pState->pPrinter)
        return 24;
    // Accepted or not, the printer keeps what it holds.
    (void)m_pState->pModule->PageSetup(m_pState->pPrinter, &PrepareDialog);
    return 0;
}

long CQtPrintService::PrintDialog()
{
    if (!m_pState->pPrinter)
        return 24;
    if (!m_csOutputFile.isEmpty())
    {
        m_pState->pModule->PrintToFile(m_pState->pPrinter, m_csOutputFile);
        // The same answer as an accepted dialog.
        return 1;
    }
    return m_pState->pModule->PrintDialog(m_pState->pPrinter, &PrepareDialog) ? 1 : 0;
}

gCRRect CQtPrintService::PageRect()
{
    if (!m_pState->pPrinter)
        return gCRRect();
    // Only the size is taken: wherever the paint area starts on the paper, the result starts at 0,
    // 0.
    const QRectF area = m_pState->pModule->PaintRect(m_pState->pPrinter);
    return gCRRect(0.0f, 0.0f, float(area.width()), float(area.height()));
}

long CQtPrintService::PrintPage(const uint32_t* pixels, int32_t width, int32_t height, int32_t rowPixels,
                                const gCRRect& onPage)
{
    // rowPixels counts pixels, not bytes: 128 of them put the rows 512 bytes apart. With fewer
    // than width, the rows of the wrapped picture would overlap.
    if (!m_pState->pPrinter || !pixels || width <= 0 || height <= 0 || rowPixels < width)
        return 24;
    // The pixels are wrapped, not copied: the picture outlives the page.
    const QImage picture(reinterpret_cast<const uchar*>(pixels), width, height,
                         qsizetype(rowPixels) * qsizetype(sizeof(uint32_t)), QImage::Format_ARGB32);
    return m_pState->pModule->PrintPage(m_pState->pPrinter, picture,
                                        QRectF(onPage.left, onPage.top, onPage.Width(), onPage.Height()))
               ? 0
               : 24;
}
