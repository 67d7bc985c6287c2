#pragma once
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// A folder nothing can be added to or removed from while the guard lives,
// for the superuser as well: the folder loses its write permissions, and
// the calling thread its power to override permissions (CAP_DAC_OVERRIDE),
// which the superuser would otherwise use to write there anyway.
// Capabilities belong to each thread, so only the thread that made the
// guard (and any thread it starts meanwhile) is held back; the refused
// work has to run on it. Both are given back when the guard goes, also
// when an assertion leaves the test early, so the temporary folder can be
// removed.
class CUnwritableFolder
{
public:
    explicit CUnwritableFolder(std::filesystem::path folder) : m_Folder(std::move(folder))
    {
        std::error_code error;
        m_Saved = std::filesystem::status(m_Folder, error).permissions();
        if (error)
        {
            m_sProblem = m_Folder.string() + ": " + error.message();
            return;
        }
        std::filesystem::permissions(m_Folder, m_Saved & ~kWrite, error);
        if (error)
        {
            m_sProblem = m_Folder.string() + ": " + error.message();
            return;
        }
        m_fPermissionsChanged = true;
        if (!GetCapabilities(m_Capabilities))
        {
            m_sProblem = std::string("capget: ") + std::strerror(errno);
            return;
        }
        if (HasOverride(m_Capabilities))
        {
            Capabilities lowered;
            std::memcpy(lowered, m_Capabilities, sizeof lowered);
            lowered[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
            if (!SetCapabilities(lowered))
            {
                m_sProblem = std::string("capset: ") + std::strerror(errno);
                return;
            }
            m_fOverrideDropped = true;
        }
        // Tried rather than asked: a folder that still takes a new entry
        // would let the refused work through and fail the test for an
        // unclear reason.
        const std::filesystem::path probe = m_Folder / ".unwritable-probe";
        if (mkdir(probe.c_str(), 0700) == 0)
        {
            (void)rmdir(probe.c_str());
            m_sProblem = m_Folder.string() + " is still writable";
        }
        else if (errno != EACCES && errno != EPERM)
            m_sProblem = probe.string() + ": " + std::strerror(errno);
    }
    ~CUnwritableFolder()
    {
        if (m_fOverrideDropped)
            (void)SetCapabilities(m_Capabilities);
        if (m_fPermissionsChanged)
        {
            std::error_code error;
            std::filesystem::permissions(m_Folder, m_Saved, error);
        }
    }
    CUnwritableFolder(const CUnwritableFolder&) = delete;
    CUnwritableFolder& operator=(const CUnwritableFolder&) = delete;

    // Empty when the folder is unwritable for this thread; otherwise what
    // stood in the way.
    const std::string& Problem() const { return m_sProblem; }

private:
    using Capabilities = __user_cap_data_struct[_LINUX_CAPABILITY_U32S_3];
    static constexpr std::filesystem::perms kWrite = std::filesystem::perms::owner_write |
                                                     std::filesystem::perms::group_write |
                                                     std::filesystem::perms::others_write;

    // Pid 0 names the calling thread; the system call is used directly so
    // no capability library is needed.
    static bool GetCapabilities(Capabilities& data)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return syscall(SYS_capget, &header, data) == 0;
    }
    static bool SetCapabilities(const Capabilities& data)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return syscall(SYS_capset, &header, data) == 0;
    }
    static bool HasOverride(const Capabilities& data)
    {
        return (data[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective & CAP_TO_MASK(CAP_DAC_OVERRIDE)) !=
               0;
    }

    std::filesystem::path m_Folder;
    std::filesystem::perms m_Saved = std::filesystem::perms::none;
    Capabilities m_Capabilities{};
    bool m_fPermissionsChanged = false;
    bool m_fOverrideDropped = false;
    std::string m_sProblem;
};
