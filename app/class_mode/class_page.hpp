#pragma once
// The pupils' page as the class server serves it: a fixed table of files built into the program
// at build time (a CMake step writes it from app/class_mode/page/), so no request ever reaches
// the file system and the page cannot change under a running class.

#include <span>
#include <string_view>

namespace class_mode {

struct PageFile {
    std::string_view path;         ///< "/index.html"
    std::string_view content_type; ///< "text/html; charset=utf-8"
    std::string_view body;
};

/// Every file of the page; a file missing from the source tree at build time is not in it.
std::span<const PageFile> class_page_files();

} // namespace class_mode
