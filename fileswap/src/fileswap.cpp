#include "fileswap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "replace.h"

namespace fileswap {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct LineBuffer {
    char* data = nullptr;
    size_t capacity = 0;
    ~LineBuffer() { std::free(data); }
};

// Opens the source for reading. A directory opens on Linux but cannot be read as text, so it is
// refused here with the same message an unopenable file gets.
int OpenSource(const std::string& path, struct stat& info) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        int saved = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// Opens the destination without truncating it first. Linux has no share modes, so the case in
// which the destination is the source itself (same path, another spelling, a symbolic or hard
// link) is detected by identity and refused before anything is written: truncating it would
// destroy the source.
int OpenDestination(const std::string& path, const struct stat& source) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    if (info.st_dev == source.st_dev && info.st_ino == source.st_ino) {
        ::close(fd);
        errno = EBUSY;
        return -1;
    }
    if (S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

int Fail(std::FILE* err, const char* what, int error) {
    std::fprintf(err, "fileswap: %s: %s\n", what, std::strerror(error));
    return 1;
}

}  // namespace

int Run(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
    if (argc < 5) {
        std::fputs(kUsage, out);
        return 1;
    }
    const std::string source_path = StripQuotes(argv[1]);
    const std::string dest_path = StripQuotes(argv[2]);
    const std::string_view from = argv[3];
    const std::string_view to = argv[4];

    struct stat source_info {};
    int source_fd = OpenSource(source_path, source_info);
    if (source_fd < 0) {
        std::fprintf(out, "Couldn't open source file: %s\n", std::strerror(errno));
        return 1;
    }
    File source(::fdopen(source_fd, "r"));
    if (!source) {
        ::close(source_fd);
        std::fprintf(out, "Couldn't open source file: %s\n", std::strerror(errno));
        return 1;
    }

    int dest_fd = OpenDestination(dest_path, source_info);
    if (dest_fd < 0) {
        // The field width is part of the tool's message format and is kept as it stands.
        std::fprintf(out, "Couldn't open dest file: %1024s\n", std::strerror(errno));
        return 1;
    }
    File dest(::fdopen(dest_fd, "w"));
    if (!dest) {
        ::close(dest_fd);
        std::fprintf(out, "Couldn't open dest file: %1024s\n", std::strerror(errno));
        return 1;
    }

    LineBuffer line;
    for (;;) {
        errno = 0;
        ssize_t length = ::getline(&line.data, &line.capacity, source.get());
        if (length < 0) {
            if (std::ferror(source.get())) {
                return Fail(err, "read error", errno != 0 ? errno : EIO);
            }
            break;
        }
        std::string_view text(line.data, static_cast<size_t>(length));
        if (!text.empty() && text.back() == '\n') {
            text.remove_suffix(1);
        }
        const std::string replaced = ReplaceAll(text, from, to);
        if (std::fwrite(replaced.data(), 1, replaced.size(), dest.get()) != replaced.size() ||
            std::fputc('\n', dest.get()) == EOF) {
            return Fail(err, "write error", errno != 0 ? errno : EIO);
        }
    }
    // A full disk often shows only when the buffer is flushed; that must not look like success.
    std::FILE* raw = dest.release();
    const bool flushed = std::fflush(raw) == 0;
    const int flush_error = errno;
    const bool closed = std::fclose(raw) == 0;
    if (!flushed || !closed) {
        return Fail(err, "write error", !flushed ? flush_error : errno);
    }
    return 0;
}

}  // namespace fileswap
