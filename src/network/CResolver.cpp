/*
 * Resolves host names on a worker thread and hands the answers to waiting requests. Add lists the
 * request and queues its name; Run takes names off the queue, looks them up and posts Answer,
 * which pairs addresses with requests by name. The queue and its flags are shared under the mutex
 * in SWork. m_aRequests has no lock, so Add, Answer and the cancel methods must all run on one
 * thread.
 */
#include "CResolver.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "CNetText.h"
#include "CSocketWatchService.h"

namespace
{
std::mutex g_LookupMutex;
CResolver::TLookup g_Lookup;

// Answers a copy, so the look-up itself runs without the lock and SetLookup can replace the
// function meanwhile.
CResolver::TLookup CurrentLookup()
{
    const std::lock_guard<std::mutex> lock(g_LookupMutex);
    return g_Lookup ? g_Lookup : CResolver::TLookup(&CResolver::SystemLookup);
}
} // namespace

CResolver::CResolver() = default;

CResolver::~CResolver()
{
    bool busy = false;
    {
        const std::lock_guard<std::mutex> lock(m_pWork->mutex);
        m_pWork->stopping = true;
        m_pWork->queue.clear();
        busy = m_pWork->busy;
    }
    m_pWork->wake.notify_all();
    if (!m_Thread.joinable())
        return;
    // `busy` was read under the same lock that set `stopping`. An idle worker sees the flag and
    // returns at once, so joining is short; a detached one still owns its share of SWork.
    if (busy)
        m_Thread.detach();
    else
        m_Thread.join();
}

CResolver& CResolver::Instance()
{
    static CResolver resolver;
    return resolver;
}

long CResolver::Add(std::unique_ptr<CResolveReq> request)
{
    if (!request)
        return 24;
    // Copied first, because the request is moved away on the next step.
    const gCString name = request->m_csHostName;
    try
    {
        m_aRequests.push_back(std::move(request));
        const std::lock_guard<std::mutex> lock(m_pWork->mutex);
        m_pWork->queue.push_back(name);
        if (!m_Thread.joinable())
            m_Thread = std::thread(&CResolver::Run, m_pWork);
    }
    catch (...)
    {
        return 24;
    }
    m_pWork->wake.notify_one();
    return 0;
}

void CResolver::Run(std::shared_ptr<SWork> work)
{
    std::unique_lock<std::mutex> lock(work->mutex);
    for (;;)
    {
        // The condition is tested under the lock, so a name queued before the wait begins is not
        // missed and a spurious wake-up does no harm.
        work->wake.wait(lock, [&] { return work->stopping || !work->queue.empty(); });
        if (work->stopping)
            return;
        const gCString name = work->queue.front();
        work->queue.pop_front();
        work->busy = true;
        // Released during the look-up, so that Add and the destructor need not wait for it.
        lock.unlock();
        std::vector<uint32_t> addresses;
        if (!Lookup(CNetText::Bytes(name), addresses))
            addresses.clear();
        lock.lock();
        work->busy = false;
        // Under the lock, so that a resolver going away is never answered.
        if (work->stopping)
            return;
        CSocketWatchService::Current()->Post([name, addresses] { Instance().Answer(name, addresses); });
    }
}

void CResolver::Answer(const gCString& name, const std::vector<uint32_t>& addresses)
{
    // A failed look-up answers once, with 0.
    const std::vector<uint32_t> answers = addresses.empty() ? std::vector<uint32_t>{0} : addresses;
    // With two addresses and three requests for the name, the two oldest get one each and the
    // third waits for its own queued look-up. Addresses left over are dropped. The search starts
    // afresh each time because a callback may change the list.
    for (uint32_t address : answers)
    {
        auto found = m_aRequests.begin();
        while (found != m_aRequests.end() && !((*found)->m_csHostName == name))
            ++found;
        if (found == m_aRequests.end())
            continue;
        // Out of the list before the call: the procedure may ask again.
        std::unique_ptr<CResolveReq> request = std::move(*found);
        m_aRequests.erase(found);
        // A cancelled request still uses up an address here; it just isn't called.
        if (!request->m_fCancelled && request->m_pfnCallback)
            (void)request->m_pfnCallback(name, address, request->m_nUserData, request->m_pCaller);
    }
}

// Only marks the requests: they stay listed, and counted as pending, until an answer takes them
// out.
void CResolver::CancelByCaller(const void* caller)
{
    for (auto& request : m_aRequests)
        if (request->m_pCaller == caller)
            request->m_fCancelled = 1;
}

void CResolver::CancelByUserData(uint32_t userData)
{
    for (auto& request : m_aRequests)
        if (request->m_nUserData == userData)
            request->m_fCancelled = 1;
}

bool CResolver::SystemLookup(const std::string& name, std::vector<uint32_t>& addresses)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo may list the same address once per type, and each copy
    // would answer another request.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || !list)
        return false;
    for (addrinfo* entry = list; entry; entry = entry->ai_next)
    {
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in))
            continue;
        // The numeric form, read back as the dotted text is everywhere else.
        char text[NI_MAXHOST] = {};
        if (getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
            continue;
        addresses.push_back(CTCPSocket::ConvertIPAddress(gCString(text)));
    }
    freeaddrinfo(list);
    return !addresses.empty();
}

// The answer may be empty, meaning the system's look-up; handing it back restores what was there
// before.
CResolver::TLookup CResolver::SetLookup(TLookup lookup)
{
    const std::lock_guard<std::mutex> lock(g_LookupMutex);
    TLookup previous = std::move(g_Lookup);
    g_Lookup = std::move(lookup);
    return previous;
}

bool CResolver::Lookup(const std::string& name, std::vector<uint32_t>& addresses)
{
    return CurrentLookup()(name, addresses) && !addresses.empty();
}
