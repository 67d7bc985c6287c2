// Stands in front of the C library's calls that name a path, for the
// script targets (ScriptFuzzSandbox.h): while the guard is on, a path
// outside the scratch folder is refused with EACCES, as a path that cannot
// be reached. The definitions here take the place of the C library's for
// the whole process, the C++ library's file-system calls included; the C
// library's own are found behind them. A path relative to a folder that was
// opened before is let through: that folder was asked about when it was
// opened. No system header is included, so that none declares these calls
// differently (fortified inline forms).
#include <cerrno>
#include <cstdarg>

#include <dlfcn.h>

namespace ScriptFuzz
{
// Each function below looks up the C library's function of the same name once, asks whether the
// path may be named, and then either fails with EACCES or forwards its arguments unchanged. Calls
// with a plain path ask ScriptFuzz::Allowed directly; calls that also take a folder descriptor go
// through ScriptFuzzGuard::Allowed, which settles names relative to an opened folder and hands on
// the rest. The only state kept here is the looked-up pointers, since the on/off switch sits
// behind ScriptFuzz::Allowed. That switch starts off, so calls made during start-up pass before
// the scratch folder has a path.
bool Allowed(const char* path); // ScriptFuzzSandbox.h, which includes more
} // namespace ScriptFuzz

// Only pointers to these two types are passed along, so incomplete declarations are enough. The
// tags must be the C library's own, or the types would clash with its headers if one came in
// indirectly.
struct _IO_FILE;
typedef struct _IO_FILE FILE;
struct __dirstream;
typedef struct __dirstream DIR;

namespace ScriptFuzzGuard
{
// These values are written out because the header that names them is not included. They have to
// equal the platform's own: with another value here, a name relative to the process's folder would
// be taken for one relative to an opened folder.
constexpr int kCurrentFolder = -100;            // AT_FDCWD
constexpr int kCreate = 0100;                   // O_CREAT
constexpr int kTemporary = 020000000 | 0200000; // O_TMPFILE

// Whether the relative path climbs out of its folder somewhere.
bool Climbs(const char* path)
{
    // Two dots count only as a whole part: they must start the path or follow a slash, and end at
    // a slash or the end of the text. So "../a", "a/.." and "a/../b" climb, while "..a" and "a..b"
    // do not. The tests run left to right, which keeps p[-1] from being read at the first
    // character and p[2] from being read past the end.
    for (const char* p = path; *p; ++p)
        if (p[0] == '.' && p[1] == '.' && (p == path || p[-1] == '/') && (p[2] == 0 || p[2] == '/'))
            return true;
    // An empty path ends up here as well, so it counts as staying in its folder. The answer is
    // strict the other way: "a/../b" is reported as climbing although it lands back inside.
    return false;
}

// A path named relative to an opened folder, or the folder itself (an
// empty path), was asked about when that folder was opened, unless it
// climbs out of it.
bool Allowed(int dir, const char* path)
{
    // An absolute path ignores the descriptor, so it takes the full check below, as does a name
    // relative to the process's folder. For descriptor 5, "sub/file" passes at once and "../file"
    // passes only while the guard is off: asking about a null path is a way to read the switch,
    // because null is neither in the scratch folder nor a finding.
    if (dir != kCurrentFolder && path && path[0] != '/')
        // No path at all passes only while the guard is off.
        return !Climbs(path) || ScriptFuzz::Allowed(nullptr);
    // While the guard is on, a relative name that gets here is refused unless it is a finding's,
    // since the scratch folder is matched against absolute paths only.
    return ScriptFuzz::Allowed(path);
}

// F is the full pointer type of the function looked up. Nothing checks it against the name, so a
// wrong parameter order or return type compiles and then passes garbage.
template <class F> F Real(const char* name)
{
    // RTLD_NEXT starts the search behind the object that holds this code. A plain search by name
    // could find the definition here again, and the call would recurse without end.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
} // namespace ScriptFuzzGuard

// Unmangled names are what let these definitions take the C library's place; with C++ linkage,
// callers would still bind to the library's functions.
extern "C"
{
    // The C library's internal calls do not come back through these definitions: its fopen does
    // not reach this open. That is why each way of naming a path needs a function of its own, and
    // a new one has to be added for any further call that is to be guarded.
    int open(const char* path, int flags, ...)
    {
        // Stays zero when the caller passes no mode; the library reads the mode only when a file
        // may be created.
        unsigned mode = 0;
        if (flags & (ScriptFuzzGuard::kCreate | ScriptFuzzGuard::kTemporary))
        {
            va_list more;
            va_start(more, flags);
            // The mode arrives as unsigned, which is what mode_t is on Linux, so it has to be read
            // from the variable arguments with that type.
            mode = va_arg(more, unsigned);
            va_end(more);
        }
        // Looked up on the first call and kept; the language makes this initialization safe
        // between threads. It stands before the check, so even a refused first call fills it.
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*, int, unsigned)>("open");
        if (!(ScriptFuzz::Allowed(path)))
        {
            // Set after the lookup and the check, either of which may change errno on its way.
            errno = EACCES;
            return -1;
        }
        return real(path, flags, mode);
    }

    // Code built for large files calls the names ending in 64, which are separate symbols, so each
    // needs its own guard even where both lead to the same system call.
    int open64(const char* path, int flags, ...)
    {
        unsigned mode = 0;
        if (flags & (ScriptFuzzGuard::kCreate | ScriptFuzzGuard::kTemporary))
        {
            va_list more;
            va_start(more, flags);
            mode = va_arg(more, unsigned);
            va_end(more);
        }
        static const auto real =
            ScriptFuzzGuard::Real<int (*)(const char*, int, unsigned)>("open64");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path, flags, mode);
    }

    // With an opened folder, only climbing matters: openat(5, "a", ...) passes, while openat(5,
    // "/etc/a", ...) is checked like a plain open.
    int openat(int dir, const char* path, int flags, ...)
    {
        unsigned mode = 0;
        if (flags & (ScriptFuzzGuard::kCreate | ScriptFuzzGuard::kTemporary))
        {
            va_list more;
            va_start(more, flags);
            mode = va_arg(more, unsigned);
            va_end(more);
        }
        static const auto real =
            ScriptFuzzGuard::Real<int (*)(int, const char*, int, unsigned)>("openat");
        if (!(ScriptFuzzGuard::Allowed(dir, path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(dir, path, flags, mode);
    }

    int openat64(int dir, const char* path, int flags, ...)
    {
        unsigned mode = 0;
        if (flags & (ScriptFuzzGuard::kCreate | ScriptFuzzGuard::kTemporary))
        {
            va_list more;
            va_start(more, flags);
            mode = va_arg(more, unsigned);
            va_end(more);
        }
        static const auto real =
            ScriptFuzzGuard::Real<int (*)(int, const char*, int, unsigned)>("openat64");
        if (!(ScriptFuzzGuard::Allowed(dir, path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(dir, path, flags, mode);
    }

    // Creates or empties a file without going through the open above, so it is checked here.
    int creat(const char* path, unsigned mode)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*, unsigned)>("creat");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path, mode);
    }

    int creat64(const char* path, unsigned mode)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*, unsigned)>("creat64");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path, mode);
    }

    // The mode is not looked at: reading outside the scratch folder is refused just as writing is.
    FILE* fopen(const char* path, const char* mode)
    {
        static const auto real =
            ScriptFuzzGuard::Real<FILE* (*)(const char*, const char*)>("fopen");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return nullptr;
        }
        return real(path, mode);
    }

    FILE* fopen64(const char* path, const char* mode)
    {
        static const auto real =
            ScriptFuzzGuard::Real<FILE* (*)(const char*, const char*)>("fopen64");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return nullptr;
        }
        return real(path, mode);
    }

    // A refusal leaves the given stream open and untouched, because the library's function, which
    // would close it first, is not reached. A null path, which asks for a new mode on the same
    // file, is refused too while the guard is on.
    FILE* freopen(const char* path, const char* mode, FILE* stream)
    {
        static const auto real =
            ScriptFuzzGuard::Real<FILE* (*)(const char*, const char*, FILE*)>("freopen");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return nullptr;
        }
        return real(path, mode, stream);
    }

    // The buffer is passed as void* since struct stat is not declared here; its layout is between
    // the caller and the library. On refusal it is left unwritten, and the caller sees EACCES
    // rather than the ENOENT of a missing file.
    int stat(const char* path, void* info)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*, void*)>("stat");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path, info);
    }

    int stat64(const char* path, void* info)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*, void*)>("stat64");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path, info);
    }

    int lstat(const char* path, void* info)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*, void*)>("lstat");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path, info);
    }

    int lstat64(const char* path, void* info)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*, void*)>("lstat64");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path, info);
    }

    // An empty path with a descriptor asks about the opened folder or file itself and is let
    // through.
    int fstatat(int dir, const char* path, void* info, int flags)
    {
        static const auto real =
            ScriptFuzzGuard::Real<int (*)(int, const char*, void*, int)>("fstatat");
        if (!(ScriptFuzzGuard::Allowed(dir, path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(dir, path, info, flags);
    }

    int fstatat64(int dir, const char* path, void* info, int flags)
    {
        static const auto real =
            ScriptFuzzGuard::Real<int (*)(int, const char*, void*, int)>("fstatat64");
        if (!(ScriptFuzzGuard::Allowed(dir, path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(dir, path, info, flags);
    }

    // The flags come before the mask here, unlike the order a reader of fstatat might expect; both
    // are plain integers, so a swap would compile.
    int statx(int dir, const char* path, int flags, unsigned mask, void* info)
    {
        static const auto real =
            ScriptFuzzGuard::Real<int (*)(int, const char*, int, unsigned, void*)>("statx");
        if (!(ScriptFuzzGuard::Allowed(dir, path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(dir, path, flags, mask, info);
    }

    int access(const char* path, int mode)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*, int)>("access");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path, mode);
    }

    int faccessat(int dir, const char* path, int mode, int flags)
    {
        static const auto real =
            ScriptFuzzGuard::Real<int (*)(int, const char*, int, int)>("faccessat");
        if (!(ScriptFuzzGuard::Allowed(dir, path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(dir, path, mode, flags);
    }

    int mkdir(const char* path, unsigned mode)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*, unsigned)>("mkdir");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path, mode);
    }

    int mkdirat(int dir, const char* path, unsigned mode)
    {
        static const auto real =
            ScriptFuzzGuard::Real<int (*)(int, const char*, unsigned)>("mkdirat");
        if (!(ScriptFuzzGuard::Allowed(dir, path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(dir, path, mode);
    }

    int rmdir(const char* path)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*)>("rmdir");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path);
    }

    int unlink(const char* path)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*)>("unlink");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path);
    }

    int unlinkat(int dir, const char* path, int flags)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(int, const char*, int)>("unlinkat");
        if (!(ScriptFuzzGuard::Allowed(dir, path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(dir, path, flags);
    }

    // Deletes a file or an empty folder through the library's own internals, so the guards on
    // unlink and rmdir do not cover it.
    int remove(const char* path)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*)>("remove");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path);
    }

    // Both ends must pass, since a move takes a name away at one and makes or replaces one at the
    // other. Moving a file from the scratch folder to /etc/a passes the first check, fails the
    // second, and moves nothing.
    int rename(const char* from, const char* to)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*, const char*)>("rename");
        if (!(ScriptFuzz::Allowed(from) && ScriptFuzz::Allowed(to)))
        {
            errno = EACCES;
            return -1;
        }
        return real(from, to);
    }

    // Each name is judged with its own descriptor. With an opened folder as fromDir and the
    // process's folder as toDir, "a" passes as the source, but "b" is refused as the target while
    // the guard is on.
    int renameat(int fromDir, const char* from, int toDir, const char* to)
    {
        static const auto real =
            ScriptFuzzGuard::Real<int (*)(int, const char*, int, const char*)>("renameat");
        if (!(ScriptFuzzGuard::Allowed(fromDir, from) && ScriptFuzzGuard::Allowed(toDir, to)))
        {
            errno = EACCES;
            return -1;
        }
        return real(fromDir, from, toDir, to);
    }

    int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
    {
        static const auto real =
            ScriptFuzzGuard::Real<int (*)(int, const char*, int, const char*, unsigned)>(
                "renameat2");
        if (!(ScriptFuzzGuard::Allowed(fromDir, from) && ScriptFuzzGuard::Allowed(toDir, to)))
        {
            errno = EACCES;
            return -1;
        }
        return real(fromDir, from, toDir, to, flags);
    }

    // The existing file is checked as well as the new name: a hard link to an outside file would
    // give it a name inside the scratch folder, and writes through that name would change it.
    int link(const char* from, const char* to)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*, const char*)>("link");
        if (!(ScriptFuzz::Allowed(from) && ScriptFuzz::Allowed(to)))
        {
            errno = EACCES;
            return -1;
        }
        return real(from, to);
    }

    int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
    {
        static const auto real =
            ScriptFuzzGuard::Real<int (*)(int, const char*, int, const char*, int)>("linkat");
        if (!(ScriptFuzzGuard::Allowed(fromDir, from) && ScriptFuzzGuard::Allowed(toDir, to)))
        {
            errno = EACCES;
            return -1;
        }
        return real(fromDir, from, toDir, to, flags);
    }

    // The target is checked although making the link does not touch it. ScriptFuzz::Allowed
    // compares paths by their text, so a link inside that led outside would pass every later
    // check. A relative target is refused while the guard is on unless it names a finding.
    int symlink(const char* target, const char* path)
    {
        static const auto real =
            ScriptFuzzGuard::Real<int (*)(const char*, const char*)>("symlink");
        if (!(ScriptFuzz::Allowed(target) && ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(target, path);
    }

    // The descriptor only places the link, so the target is asked about without it; a relative
    // target gets no pass from an opened folder.
    int symlinkat(const char* target, int dir, const char* path)
    {
        static const auto real =
            ScriptFuzzGuard::Real<int (*)(const char*, int, const char*)>("symlinkat");
        if (!(ScriptFuzz::Allowed(target) && ScriptFuzzGuard::Allowed(dir, path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(target, dir, path);
    }

    // Changes a file's contents without opening it, so the checks on the open calls would not see
    // it.
    int truncate(const char* path, long length)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*, long)>("truncate");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path, length);
    }

    int truncate64(const char* path, long length)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*, long)>("truncate64");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path, length);
    }

    int chmod(const char* path, unsigned mode)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*, unsigned)>("chmod");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path, mode);
    }

    int fchmodat(int dir, const char* path, unsigned mode, int flags)
    {
        static const auto real =
            ScriptFuzzGuard::Real<int (*)(int, const char*, unsigned, int)>("fchmodat");
        if (!(ScriptFuzzGuard::Allowed(dir, path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(dir, path, mode, flags);
    }

    // An owner or group of -1, meaning no change, arrives as the largest unsigned value and is
    // passed on as it is.
    int chown(const char* path, unsigned owner, unsigned group)
    {
        static const auto real =
            ScriptFuzzGuard::Real<int (*)(const char*, unsigned, unsigned)>("chown");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path, owner, group);
    }

    int lchown(const char* path, unsigned owner, unsigned group)
    {
        static const auto real =
            ScriptFuzzGuard::Real<int (*)(const char*, unsigned, unsigned)>("lchown");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path, owner, group);
    }

    int utimensat(int dir, const char* path, const void* times, int flags)
    {
        static const auto real =
            ScriptFuzzGuard::Real<int (*)(int, const char*, const void*, int)>("utimensat");
        if (!(ScriptFuzzGuard::Allowed(dir, path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(dir, path, times, flags);
    }

    // Returns a byte count, or -1 on refusal with the buffer untouched; the library adds no
    // terminating zero to what it writes.
    long readlink(const char* path, char* buffer, unsigned long size)
    {
        static const auto real =
            ScriptFuzzGuard::Real<long (*)(const char*, char*, unsigned long)>("readlink");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path, buffer, size);
    }

    long readlinkat(int dir, const char* path, char* buffer, unsigned long size)
    {
        static const auto real =
            ScriptFuzzGuard::Real<long (*)(int, const char*, char*, unsigned long)>("readlinkat");
        if (!(ScriptFuzzGuard::Allowed(dir, path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(dir, path, buffer, size);
    }

    // Entries are read later through the returned handle without naming a path, so this is the one
    // place where listing a folder can be refused.
    DIR* opendir(const char* path)
    {
        static const auto real = ScriptFuzzGuard::Real<DIR* (*)(const char*)>("opendir");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return nullptr;
        }
        return real(path);
    }

    // With a null buffer the library allocates the result and the caller frees it; a refusal
    // returns null and allocates nothing for the caller.
    char* realpath(const char* path, char* resolved)
    {
        static const auto real = ScriptFuzzGuard::Real<char* (*)(const char*, char*)>("realpath");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return nullptr;
        }
        return real(path, resolved);
    }

    // Moving into the scratch folder does not make relative names usable there: the check does not
    // follow the process's current folder, so scripts still have to name files by absolute paths.
    int chdir(const char* path)
    {
        static const auto real = ScriptFuzzGuard::Real<int (*)(const char*)>("chdir");
        if (!(ScriptFuzz::Allowed(path)))
        {
            errno = EACCES;
            return -1;
        }
        return real(path);
    }
}
