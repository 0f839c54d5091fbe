# Writes the pupils' page into a C++ source: cmake -DOUT=file.cpp -DFOLDER=page -DFILES="a;b" -P
# embed_page.cmake. Each file becomes an array of its bytes and a row of the table the class server
# serves from (class_page.hpp); a file that is not there is left out, so its path is a 404.
set(types_html "text/html; charset=utf-8")
set(types_js "text/javascript; charset=utf-8")
set(types_css "text/css; charset=utf-8")
set(types_svg "image/svg+xml")
set(types_png "image/png")
set(types_json "application/json")
set(types_webmanifest "application/manifest+json")

set(arrays "")
set(rows "")
set(index 0)
foreach(name IN LISTS FILES)
  set(path "${FOLDER}/${name}")
  if(NOT EXISTS "${path}")
    continue()
  endif()
  get_filename_component(ext "${name}" LAST_EXT)
  string(SUBSTRING "${ext}" 1 -1 ext)
  if(NOT DEFINED types_${ext})
    message(FATAL_ERROR "embed_page.cmake: no content type for ${name}: add one for .${ext}")
  endif()
  file(READ "${path}" hex HEX)
  file(SIZE "${path}" size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "constexpr char kFile${index}[] = {\n    ${bytes}'\\0'};\n")
  string(APPEND rows "    {\"/${name}\", \"${types_${ext}}\", std::string_view(kFile${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  set(table "} // namespace\n\nstd::span<const PageFile> class_page_files() { return {}; }")
else()
  set(table "constexpr PageFile kFiles[] = {\n${rows}};\n} // namespace\n\nstd::span<const PageFile> class_page_files() { return kFiles; }")
endif()
set(text "// Written by app/class_mode/embed_page.cmake from the page's files: edit those, not this.
#include \"app/class_mode/class_page.hpp\"

namespace class_mode {
namespace {
${arrays}
${table}
} // namespace class_mode
")
# Written only when it changes, so a rebuild compiles it only when the page did.
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${OUT}" "${text}")
