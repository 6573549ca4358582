#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

int64_t Ns(const timespec& ts) {
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

FileStamp FromStat(const struct stat& st) {
    FileStamp s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = Ns(st.st_mtim);
    s.ctimeNs = Ns(st.st_ctim);
    return s;
}

/// Owns one file descriptor.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    /// Closes now and reports whether the close succeeded (a late write error shows here).
    bool Close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

FileStamp StampOf(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return FromStat(st);
}

ReadStatus ReadWholeFile(const std::filesystem::path& path, std::string& bytes, FileStamp& stamp,
                         int64_t maxBytes) {
    bytes.clear();
    stamp = {};
    int raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (raw < 0) {
        return (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Unreadable;
    }
    Fd fd(raw);
    struct stat st {};
    // O_NONBLOCK and the regular-file check keep a FIFO or device named like a settings file
    // from blocking or flooding the reader.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        return ReadStatus::Unreadable;
    }
    stamp = FromStat(st);
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            bytes.clear();
            return ReadStatus::Unreadable;
        }
        if (n == 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
        if (static_cast<int64_t>(bytes.size()) > maxBytes) {
            bytes.clear();
            return ReadStatus::Unreadable;
        }
    }
    return ReadStatus::Ok;
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::path target = path;
    // Replace the file a symbolic link points to, not the link (dotfile managers link settings).
    char resolved[PATH_MAX];
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode) &&
        ::realpath(path.c_str(), resolved) != nullptr) {
        target = resolved;
    }
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return false;
        // The rename below would replace the file whatever its own permissions say, but a
        // settings file made read-only (an operator locking the settings) must stay as it is,
        // as it did on Windows. No write bit at all counts as read-only also for root.
        if ((st.st_mode & 0222) == 0 ||
            ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            return false;
        }
        mode = st.st_mode & 07777;
    }

    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string tmpl = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int raw = ::mkostemp(name.data(), O_CLOEXEC);
    if (raw < 0)
        return false;
    Fd fd(raw);
    bool ok = WriteAll(fd.get(), bytes) && ::fchmod(fd.get(), mode) == 0 && ::fsync(fd.get()) == 0;
    ok = fd.Close() && ok;
    if (!ok || ::rename(name.data(), target.c_str()) != 0) {
        ::unlink(name.data());
        return false;
    }
    // Make the rename itself durable; a failure here does not undo the completed replacement.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace platform

namespace platform {
namespace {

bool Fail(FileError* error, int number) {
    if (error != nullptr) {
        error->number = number;
        char buf[256] = {};
        // The GNU form returns the text, which may or may not be in `buf`.
        error->text = ::strerror_r(number, buf, sizeof buf);
    }
    return false;
}

bool CopyBytes(int from, int to) {
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(from, buf, sizeof buf);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!WriteAll(to, std::string(buf, static_cast<size_t>(n))))
            return false;
    }
}

}  // namespace

bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target,
                       FileError* error) {
    int rawSource = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (rawSource < 0)
        return Fail(error, errno);
    Fd from(rawSource);
    struct stat st {};
    if (::fstat(from.get(), &st) != 0)
        return Fail(error, errno);
    // A FIFO or device named like a plug-in would never end or flood the target.
    if (!S_ISREG(st.st_mode))
        return Fail(error, EINVAL);

    std::filesystem::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    std::string tmpl = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int raw = ::mkostemp(name.data(), O_CLOEXEC);
    if (raw < 0)
        return Fail(error, errno);
    Fd to(raw);
    // Keeping the modification time is what makes the copy's stamp equal to the source's.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    bool ok = CopyBytes(from.get(), to.get()) && ::fchmod(to.get(), st.st_mode & 0777) == 0 &&
              ::futimens(to.get(), times) == 0 && ::fsync(to.get()) == 0;
    int why = errno;
    if (ok && !to.Close()) {
        ok = false;
        why = errno;
    }
    // rename() replaces the directory entry itself: a symbolic link named like the target is
    // replaced, its destination is not touched.
    if (ok && ::rename(name.data(), target.c_str()) != 0) {
        ok = false;
        why = errno;
    }
    if (!ok) {
        ::unlink(name.data());
        return Fail(error, why);
    }
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool MakeFolder(const std::filesystem::path& path, FileError* error) {
    if (::mkdir(path.c_str(), 0777) != 0)
        return Fail(error, errno);
    return true;
}

bool RemoveFile(const std::filesystem::path& path, FileError* error) {
    if (::unlink(path.c_str()) != 0)
        return Fail(error, errno);
    return true;
}

}  // namespace platform
