# Turns text files into one C++ string constant, run at build time:
#   cmake -DOUTPUT=x.cc -DHEADER=scripts/x.h -DNAME=X -DINPUTS=a.js,b.js
#         [-DSUBSTITUTE=KEY=value,...] [-DTEXT_OUTPUT=x.js] -P embed_text.cmake
# The inputs are joined in order, each @KEY@ is replaced, and the bytes are written as a char
# array: a string literal of this size would exceed what some compilers accept.

string(REPLACE "," ";" inputs "${INPUTS}")
set(text "")
foreach(input IN LISTS inputs)
  file(READ "${input}" part)
  string(APPEND text "${part}")
endforeach()

string(REPLACE "," ";" substitutions "${SUBSTITUTE}")
foreach(pair IN LISTS substitutions)
  string(FIND "${pair}" "=" eq)
  string(SUBSTRING "${pair}" 0 ${eq} key)
  math(EXPR value_start "${eq} + 1")
  string(SUBSTRING "${pair}" ${value_start} -1 value)
  string(REPLACE "@${key}@" "${value}" text "${text}")
endforeach()
if(text MATCHES "@VELKA_[A-Z_]*@")
  message(FATAL_ERROR "${NAME}: no value for ${CMAKE_MATCH_0}")
endif()

# The joined text as well, for the tests that run the scripts outside the program.
if(TEXT_OUTPUT)
  file(WRITE "${TEXT_OUTPUT}.tmp" "${text}")
  file(COPY_FILE "${TEXT_OUTPUT}.tmp" "${TEXT_OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${TEXT_OUTPUT}.tmp")
endif()

string(HEX "${text}" hex)
string(LENGTH "${text}" size)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
# 16 bytes to a line keeps the generated file readable in a debugger.
string(REGEX REPLACE "(('[^']*',){16})" "\\1\n    " bytes "${bytes}")

set(names "")
foreach(input IN LISTS inputs)
  get_filename_component(name "${input}" NAME)
  list(APPEND names "${name}")
endforeach()
list(JOIN names ", " names)

file(WRITE "${OUTPUT}.tmp" "// Generated from ${names} by scripts/embed_text.cmake; do not edit.
#include \"${HEADER}\"

namespace velka::scripts {
namespace {
constexpr char kBytes[] = {
    ${bytes}'\\0'};
}  // namespace

constinit const std::string_view ${NAME}{kBytes, ${size}};

}  // namespace velka::scripts
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
