#pragma once
#include <atomic>

// Where a platform service is installed. Current() never answers null: until
// a service is installed (and after Install(nullptr)) it is the built-in one,
// a TBuiltIn made on first use and kept for the process's life. Install()
// answers the service that was installed before, the built-in one when none
// was, so that putting the answer back restores the state exactly. The slot
// is atomic, so any thread may read it while the interface thread installs;
// an installed service must outlive its use.
//
// A slot has no constructor work, so one defined at namespace scope is ready
// before any static constructor of another file can ask for it.
template <class TService, class TBuiltIn> class CServiceSlot
{
public:
    constexpr CServiceSlot() = default;
    CServiceSlot(const CServiceSlot&) = delete;
    CServiceSlot& operator=(const CServiceSlot&) = delete;

    TService* Current() const
    {
        TService* service = m_pInstalled.load(std::memory_order_acquire);
        return service ? service : BuiltIn();
    }

    TService* Install(TService* service)
    {
        TService* previous = m_pInstalled.exchange(service, std::memory_order_acq_rel);
        return previous ? previous : BuiltIn();
    }

    static TService* BuiltIn()
    {
        static TBuiltIn builtIn;
        return &builtIn;
    }

private:
    std::atomic<TService*> m_pInstalled{nullptr};
};
