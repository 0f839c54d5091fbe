#pragma once
// Whole small files that must survive a crash, read and replaced the way the preferences are.
// A read is guarded: it opens without blocking (a FIFO put in the file's place must not hold up
// the start), takes regular files only, and stops past a size cap, so what is not ours is told
// apart from what is. A replace writes the full contents to a temporary file beside the target,
// syncs it, renames it over the target and syncs the folder: after a crash or a power loss the
// file holds the old contents or the new, never a mix, and never nothing.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class ReadStatus { Read, Missing, TooLarge, Failed, NotAFile };

struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    std::string bytes; ///< the whole file when Read
    int error = 0;     ///< errno when Failed
};

/// Reads all of `file` if it is a regular file of at most `cap` bytes. Never blocks on a FIFO or
/// a device; a missing file (or a missing folder on the way) is Missing.
ReadResult read_guarded_file(const std::filesystem::path& file, std::size_t cap);

/// Replaces `target` with `bytes` durably (temporary file `<target>.tmp-<pid>`, fsync, rename,
/// fsync of the folder), making its folder when needed and keeping the mode of a file it
/// replaces. "" when done, else why not (the temporary file is removed then). Refuses to replace
/// what is not a regular file.
std::string replace_file_durably(const std::filesystem::path& target, std::string_view bytes);

/// Whether `file` is a regular file holding exactly `bytes`, so that replacing it with them would
/// change nothing. Reads no more than bytes.size() + 1 bytes of it, without blocking.
bool file_holds(const std::filesystem::path& file, std::string_view bytes);

/// Where a save of `file` must land: `file` itself, or the file its chain of symbolic links
/// ends at, so that saving through a link keeps the link. Stops after a sane number of links.
std::filesystem::path link_target(const std::filesystem::path& file);

/// Removes the temporary files that replaces by killed programs left beside `file`
/// (`<file>.tmp-<pid>` of a process that no longer runs); a live writer's file is left alone.
void remove_stale_temp_files(const std::filesystem::path& file);

/// The first free name of `<file>.corrupt`, `<file>.corrupt.1` … `<file>.corrupt.<limit - 1>`;
/// empty when every one is taken.
std::filesystem::path free_aside_name(const std::filesystem::path& file, int limit);

/// Keeps `bytes` (what `file` held when it was read) durably under the first free name beside
/// `file`, with `file`'s permissions; "" and the name in `aside`, or why not.
std::string copy_aside(const std::filesystem::path& file, std::string_view bytes, int limit,
                       std::filesystem::path& aside);

/// Moves `file` to the first free name of `<file>.corrupt`, `<file>.corrupt.1` …
/// `<file>.corrupt.<limit - 1>`; the name it went to, or nullopt with `error` set to the errno
/// that kept it in place (EEXIST when every name is taken).
std::optional<std::filesystem::path> set_aside(const std::filesystem::path& file, int limit,
                                               int& error);

/// The text of an errno value.
std::string error_text(int error);

} // namespace platform
