#pragma once
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CHeadlessSocketWatchService.h"
#include "CResolver.h"
#include "CScopedService.h"

extern char** environ;

namespace nettest
{
// The socket watch the test pumps, installed for its life.
struct CWatchScope
{
    CHeadlessSocketWatchService watch;
    CScopedService<CSocketWatchService> install{&watch};

    // Pumps (and runs the step after every pass) until done answers true;
    // false when the time runs out. Generous: a loaded machine is slow.
    bool PumpUntil(const std::function<bool()>& done, const std::function<void()>& step = {},
                   double seconds = 60.0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            watch.Pump(20);
            if (step)
                step();
        }
        return true;
    }
};

// Names answered from a table instead of the system's resolver, for the
// life of the scope; a name not in the table does not resolve.
struct CResolverDouble
{
    explicit CResolverDouble(std::map<std::string, std::vector<uint32_t>> table)
    {
        previous = CResolver::SetLookup([table](const std::string& name, std::vector<uint32_t>& addresses) {
            auto found = table.find(name);
            if (found == table.end())
                return false;
            addresses = found->second;
            return true;
        });
    }
    ~CResolverDouble() { CResolver::SetLookup(previous); }
    CResolver::TLookup previous;
};

inline bool HaveTool(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

// A fresh empty folder under the test's temporary folder, of this process
// alone (test programs may run side by side).
inline std::string NewFolder(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path folder =
        std::filesystem::path(tmp ? tmp : "/tmp") / ("net-" + name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

// A NewFolder removed with everything in it when the scope ends.
struct CTempFolder
{
    explicit CTempFolder(const std::string& name) : path(NewFolder(name)) {}
    ~CTempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    const std::string path;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// A helper program the test starts and stops; its first line of output
// (the port it listens on, for the servers) is read back.
class CChild
{
public:
    explicit CChild(const std::vector<std::string>& argv, const std::string& folder = {})
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (!folder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        std::vector<char*> args;
        for (const std::string& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        if (posix_spawnp(&m_nPid, args[0], &actions, nullptr, args.data(), environ) != 0)
            m_nPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        m_nOut = out[0];
    }
    ~CChild()
    {
        if (m_nPid > 0 && !m_fExited)
        {
            kill(m_nPid, SIGTERM);
            waitpid(m_nPid, nullptr, 0);
        }
        if (m_nOut >= 0)
            close(m_nOut);
    }
    CChild(const CChild&) = delete;
    CChild& operator=(const CChild&) = delete;

    // The first line the child writes, waiting at most the time given.
    std::string FirstLine(double seconds = 60.0)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (m_nOut >= 0 && std::chrono::steady_clock::now() < deadline)
        {
            pollfd fd{m_nOut, POLLIN, 0};
            if (poll(&fd, 1, 100) <= 0)
                continue;
            char c = 0;
            if (read(m_nOut, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line += c;
        }
        return line;
    }
    // True once the child has ended; its exit status in `status`.
    bool Exited(int& status)
    {
        if (m_fExited)
        {
            status = m_nStatus;
            return true;
        }
        int raw = 0;
        if (m_nPid <= 0 || waitpid(m_nPid, &raw, WNOHANG) != m_nPid)
            return false;
        m_fExited = true;
        m_nStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        status = m_nStatus;
        return true;
    }
    bool Started() const { return m_nPid > 0; }

private:
    pid_t m_nPid = -1;
    int m_nOut = -1;
    bool m_fExited = false;
    int m_nStatus = 0;
};

inline std::string Script(const std::string& name)
{
    return std::string(PIGMORA_NETWORK_SCRIPTS) + "/" + name;
}
} // namespace nettest
