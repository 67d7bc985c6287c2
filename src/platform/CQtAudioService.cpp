/*
 * Forwards sound requests to a service created by a separately loaded library. The first request
 * for a queue or device runs the load, and its outcome, success or failure, is kept for the life
 * of the object. Later calls go straight to the loaded service, or answer null or false when there
 * is none.
 */
#include "CQtAudioService.h"

#include "SAudioModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

// pService is set only together with pModule, so a non-null service means the module's functions
// can be called.
struct CQtAudioService::SState
{
    std::string csModulePath;
    std::once_flag loaded;
    const SAudioModule* pModule = nullptr;
    CAudioService* pService = nullptr;

    // The module's service, loaded with the first call; null without one.
    CAudioService* Service()
    {
        // Concurrent first callers wait here until the load ends. Load returns normally even when
        // it fails, so a failure is not retried.
        std::call_once(loaded, [this] { Load(); });
        return pService;
    }

    void Load()
    {
        if (csModulePath.empty())
            return;
        // Never unloaded: Qt keeps what the multimedia libraries registered
        // until the process ends.
        void* library = dlopen(csModulePath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        // With RTLD_NOW, unresolved symbols make the load fail here instead of during a later
        // call.
        if (!library)
            return;
        const auto entry = reinterpret_cast<FAudioModuleEntry>(dlsym(library, kAudioModuleEntry));
        const SAudioModule* module = entry ? entry() : nullptr;
        // The version must match before any function of the module is called, since the two sides
        // could otherwise disagree on its layout.
        if (!module || module->nVersion != kAudioModuleVersion)
            return;
        pService = module->NewService();
        if (pService)
            pModule = module;
    }
};

CQtAudioService::CQtAudioService() : CQtAudioService(DefaultModulePath()) {}

CQtAudioService::CQtAudioService(std::string modulePath) : m_pState(std::make_unique<SState>())
{
    m_pState->csModulePath = std::move(modulePath);
}

CQtAudioService::~CQtAudioService()
{
    // Reads the pointer directly, because going through Service() would load the library just to
    // destroy an unused object. The module that created the service also deletes it.
    if (m_pState->pService)
        m_pState->pModule->DeleteService(m_pState->pService);
}

std::string CQtAudioService::DefaultModulePath()
{
    std::error_code error;
    // The link names the running executable whatever the working directory is. On failure the
    // empty path makes Load stop early.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return (executable.parent_path() / kAudioModuleFile).string();
}

CAudioQueue* CQtAudioService::NewOutputQueue(const SAudioFormat& format, CAudioQueueClient* client)
{
    CAudioService* service = m_pState->Service();
    return service ? service->NewOutputQueue(format, client) : nullptr;
}

CAudioQueue* CQtAudioService::NewInputQueue(const SAudioFormat& format, CAudioQueueClient* client)
{
    CAudioService* service = m_pState->Service();
    return service ? service->NewInputQueue(format, client) : nullptr;
}

bool CQtAudioService::HasOutputDevice()
{
    CAudioService* service = m_pState->Service();
    // The null test also guards pModule, which stays null when loading failed.
    return service && m_pState->pModule->HasOutputDevice(service);
}

bool CQtAudioService::HasInputDevice()
{
    CAudioService* service = m_pState->Service();
    return service && m_pState->pModule->HasInputDevice(service);
}
