# cmake -DINPUT=file -DOUTPUT=file.cc -DSYMBOL=name -P embed_bytes.cmake
# Writes the bytes of INPUT as a C++ array `velka::config::SYMBOL` with its size `SYMBOL Size`.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n  " bytes "${bytes}")
file(WRITE "${OUTPUT}"
"// Generated from ${INPUT} at build time; do not edit.\n"
"#include <cstddef>\n\n"
"namespace velka::config {\n"
"extern const unsigned char ${SYMBOL}[];\n"
"extern const size_t ${SYMBOL}Size;\n"
"const unsigned char ${SYMBOL}[] = {\n  ${bytes}\n};\n"
"const size_t ${SYMBOL}Size = ${size};\n"
"}  // namespace velka::config\n")
