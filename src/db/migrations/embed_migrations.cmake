# Writes OUTPUT, the definition of kez::migrations::EmbeddedFiles, from every
# DIR/*.sql in name order. Run by the build (see CMakeLists.txt) whenever a
# migration file changes; a new file makes CMake configure again first.
#   cmake -DDIR=db/migrations -DOUTPUT=.../embedded_migrations.cc -P embed_migrations.cmake
file(GLOB files RELATIVE ${DIR} ${DIR}/*.sql)
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "no migration files in ${DIR}")
endif()
# CMake's expressions know no {32}: the pattern of 32 escaped bytes, written out.
string(REPEAT "\\\\x[0-9a-f][0-9a-f]" 32 byte32)
set(arrays "")
set(entries "")
set(index 0)
foreach(name ${files})
  if(NOT name MATCHES "^[0-9][0-9][0-9][0-9]_[a-z0-9_]+\\.sql$")
    message(FATAL_ERROR "db/migrations/${name}: migration files are named NNNN_name.sql (a-z, 0-9, _)")
  endif()
  file(READ ${DIR}/${name} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # Every byte as a \x escape, 32 to a line of adjacent literals; an escape
  # is always followed by another backslash or a quote, so none runs on.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(REGEX REPLACE "(${byte32})" "\\1\"\n    \"" escaped "${escaped}")
  string(APPEND arrays "constexpr std::string_view kFile${index}(\n    \"${escaped}\",\n    ${size});\n")
  string(APPEND entries "    {\"${name}\", kFile${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
set(text "// Written by src/db/migrations/embed_migrations.cmake from db/migrations/*.sql.
#include <string_view>

#include \"db/migrations/embedded_files.h\"

namespace kez::migrations {
namespace {

${arrays}
constexpr EmbeddedFile kFiles[] = {
${entries}};

}  // namespace

std::span<const EmbeddedFile> EmbeddedFiles() { return kFiles; }

}  // namespace kez::migrations
")
file(WRITE ${OUTPUT} "${text}")
