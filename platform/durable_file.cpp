#include "platform/durable_file.hpp"

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

template <typename Call>
auto retry_on_eintr(Call call) {
    auto result = call();
    while (result < 0 && errno == EINTR) {
        result = call();
    }
    return result;
}

/// Owns a file descriptor; close() reports the error that the destructor would swallow.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    /// 0, or the errno of a failed close. EINTR counts as closed, as it does on Linux.
    int close() {
        const int result = ::close(std::exchange(fd_, -1));
        return result < 0 && errno != EINTR ? errno : 0;
    }

private:
    int fd_;
};

/// 0, or the errno of the write that failed.
int write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = retry_on_eintr([&] { return ::write(fd, bytes.data(), bytes.size()); });
        if (put < 0) {
            return errno;
        }
        if (put == 0) {
            return EIO;  // a regular file that takes nothing will never take the rest
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return 0;
}

/// 0, or the errno that kept the folder's entries (our rename) from reaching the disk.
int sync_folder(const std::filesystem::path& folder) {
    Descriptor fd(retry_on_eintr(
        [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!fd.is_open()) {
        return errno;
    }
    if (retry_on_eintr([&] { return ::fsync(fd.get()); }) < 0) {
        // Some file systems cannot sync a folder at all; the rename is as durable as they allow.
        if (errno != EINVAL && errno != ENOTSUP) {
            return errno;
        }
    }
    return fd.close();
}

/// Whether anything, even a dangling link, is at `path`.
bool path_taken(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

} // namespace

std::string error_text(int error) { return std::generic_category().message(error); }

ReadResult read_guarded_file(const std::filesystem::path& file, std::size_t cap) {
    ReadResult result;
    // Without blocking: a FIFO put in its place must not hold up the start.
    Descriptor fd(retry_on_eintr(
        [&] { return ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }));
    if (!fd.is_open()) {
        result.error = errno;
        // ENOTDIR: some folder on the way is a plain file, so this file cannot exist either.
        result.status = errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Failed;
        return result;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) < 0) {
        result.error = errno;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.status = ReadStatus::NotAFile;
        return result;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = retry_on_eintr([&] { return ::read(fd.get(), buffer, sizeof buffer); });
        if (got < 0) {
            result.error = errno;
            result.status = ReadStatus::Failed;
            return result;
        }
        if (got == 0) {
            break;
        }
        result.bytes.append(buffer, static_cast<std::size_t>(got));
        if (result.bytes.size() > cap) {
            result.status = ReadStatus::TooLarge;
            return result;
        }
    }
    result.status = ReadStatus::Read;
    return result;
}

bool file_holds(const std::filesystem::path& file, std::string_view bytes) {
    // A cap of the wanted size: a longer file stops the read one buffer in, and is not equal.
    const ReadResult read = read_guarded_file(file, bytes.size());
    return read.status == ReadStatus::Read && read.bytes == bytes;
}

namespace {

/// Writes `bytes` to `target` through `<target>.tmp-<pid>` (fsync, rename, fsync of the folder),
/// with the permissions of `mode_from` where that is a file (a private 0600 stays private), else
/// 0644. "" when done, else why not.
std::string write_into_place(const std::filesystem::path& target, std::string_view bytes,
                             const std::filesystem::path& mode_from) {
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
        return made.message();
    }
    struct stat model {};
    const bool keep_mode = ::stat(mode_from.c_str(), &model) == 0 && S_ISREG(model.st_mode);

    const std::filesystem::path temp =
        target.string() + ".tmp-" + std::to_string(static_cast<long long>(::getpid()));
    Descriptor fd(retry_on_eintr(
        [&] { return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); }));
    if (!fd.is_open()) {
        return error_text(errno);
    }
    int error = 0;
    if (keep_mode && ::fchmod(fd.get(), model.st_mode & 07777) < 0) {
        error = errno;
    }
    if (error == 0) {
        error = write_all(fd.get(), bytes);
    }
    if (error == 0 && retry_on_eintr([&] { return ::fsync(fd.get()); }) < 0) {
        error = errno;
    }
    if (const int closed = fd.close(); error == 0) {
        error = closed;
    }
    if (error == 0 && ::rename(temp.c_str(), target.c_str()) < 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        return error_text(error);
    }
    // The new contents are in place; only the folder entry may still be in flight.
    if (const int synced = sync_folder(folder); synced != 0) {
        return error_text(synced);
    }
    return {};
}

} // namespace

std::string replace_file_durably(const std::filesystem::path& target, std::string_view bytes) {
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && !S_ISREG(old.st_mode)) {
        return "what is there is not a regular file";
    }
    return write_into_place(target, bytes, target);
}

std::filesystem::path free_aside_name(const std::filesystem::path& file, int limit) {
    const std::string base = file.string() + ".corrupt";
    for (int copy = 0; copy < limit; ++copy) {
        std::filesystem::path aside = copy == 0 ? base : base + "." + std::to_string(copy);
        if (!path_taken(aside)) {
            return aside;
        }
    }
    return {};
}

std::string copy_aside(const std::filesystem::path& file, std::string_view bytes, int limit,
                       std::filesystem::path& aside) {
    aside = free_aside_name(file, limit);
    if (aside.empty()) {
        return "every name to keep a copy under (" + file.string() + ".corrupt…) is taken";
    }
    return write_into_place(aside, bytes, file);
}

std::filesystem::path link_target(const std::filesystem::path& file) {
    constexpr int kMaxLinks = 40;
    std::filesystem::path at = file;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec))) {
            return at;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(at, ec);
        if (ec) {
            return at;
        }
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return at;
}

void remove_stale_temp_files(const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + ".tmp-";
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string digits = name.substr(prefix.size());
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const auto pid = static_cast<pid_t>(std::stol(digits));
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) {
            std::error_code removed;
            std::filesystem::remove(it->path(), removed); // best effort: a leftover is harmless
        }
    }
}

std::optional<std::filesystem::path> set_aside(const std::filesystem::path& file, int limit,
                                               int& error) {
    const std::filesystem::path aside = free_aside_name(file, limit);
    if (aside.empty()) {
        error = EEXIST; // what we report when every name is taken
        return std::nullopt;
    }
    if (::rename(file.c_str(), aside.c_str()) != 0) {
        error = errno;
        return std::nullopt;
    }
    return aside;
}

} // namespace platform
