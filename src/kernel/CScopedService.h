#pragma once

// Installs a service for the life of a scope and puts the one installed
// before back when the scope ends, however it ends. TService is the service
// interface (CClockService, CAlertService, ...); the installed service stays
// the caller's and must outlive this object. Scopes nest: the inner one ends
// first and restores what the outer one installed.
template <class TService> class CScopedService
{
public:
    explicit CScopedService(TService* service) : m_pPrevious(TService::Install(service)) {}
    ~CScopedService() { TService::Install(m_pPrevious); }
    CScopedService(const CScopedService&) = delete;
    CScopedService& operator=(const CScopedService&) = delete;

    // The service that was installed before (the built-in one when none was).
    TService* Previous() const { return m_pPrevious; }

private:
    TService* m_pPrevious;
};
