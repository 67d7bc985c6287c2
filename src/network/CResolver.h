#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CTCPSocket.h"
#include "gCBaseObject.h"
#include "gCString.h"

// One pending name look-up.
class CResolveReq : public gCBaseObject
{
public:
    uint32_t m_nUserData = 0;
    void* m_pCaller = nullptr;
    TResolveProc m_pfnCallback = nullptr;
    int32_t m_fCancelled = 0;
    gCString m_csHostName;
};

// The process's one name resolver. Look-ups run one after another on a
// worker thread of its own (the system's resolver may wait for seconds) and
// their answers come back through the socket watch's posted work, so every
// procedure is called on the interface thread while its event loop runs on.
//
// An answer with several addresses answers as many pending requests for the
// name, oldest first, one address each; a look-up that fails answers the
// oldest request for the name with address 0, so that nobody waits for ever.
class CResolver : public gCBaseObject
{
public:
    // Fills the addresses of a name (host order), answering false when it
    // does not resolve. Runs on the resolver's thread.
    using TLookup = std::function<bool(const std::string& name, std::vector<uint32_t>& addresses)>;

    CResolver();
    // Look-ups not begun are dropped; one under way is left to finish on
    // its own, unanswered, so that the end of the program never waits for
    // the system's resolver.
    ~CResolver();

    static CResolver& Instance();

    // Takes the request and starts its look-up: 0, or 24.
    [[nodiscard]] long Add(std::unique_ptr<CResolveReq> request);
    // The answer of one look-up (on the interface thread).
    void Answer(const gCString& name, const std::vector<uint32_t>& addresses);
    void CancelByCaller(const void* caller);
    void CancelByUserData(uint32_t userData);
    long GetPendingCount() const { return long(m_aRequests.size()); }

    // The system's look-up, IPv4 only.
    static bool SystemLookup(const std::string& name, std::vector<uint32_t>& addresses);
    // Replaces the look-up (tests answer names without a network); an empty
    // one restores the system's. Answers the one before.
    static TLookup SetLookup(TLookup lookup);
    // Through the look-up in place, on the calling thread.
    static bool Lookup(const std::string& name, std::vector<uint32_t>& addresses);

    // Pending requests, oldest first.
    std::vector<std::unique_ptr<CResolveReq>> m_aRequests;

private:
    // What the worker shares with the resolver; the worker keeps it alive
    // when the resolver goes first.
    struct SWork
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<gCString> queue;
        bool stopping = false;
        bool busy = false;
    };
    static void Run(std::shared_ptr<SWork> work);

    std::shared_ptr<SWork> m_pWork = std::make_shared<SWork>();
    std::thread m_Thread;
};
