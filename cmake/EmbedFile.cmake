# Writes a C++ source holding one file's bytes: cmake -DINPUT=<file> -DOUTPUT=<cpp> -DNAME=<symbol>
# -DNAMESPACE=<ns> -P EmbedFile.cmake. The source defines `<NAME>` as a std::span<const unsigned char>.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.
#include <cstddef>
#include <span>

namespace ${NAMESPACE} {
namespace {
const unsigned char kBytes[${size}] = {
  ${bytes}
};
}  // namespace
extern const std::span<const unsigned char> ${NAME}(kBytes, ${size});
}  // namespace ${NAMESPACE}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
