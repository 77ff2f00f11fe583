# Writes file_sizes.js: the size in bytes of each file the page loads (the program and the data
# files), as they are on the server before any compression, for the loading bar.
#   cmake -DDIR=WEB_BUILD -DFILES="brinemark.wasm;data/..." -DOUT=file_sizes.js -P file_sizes.cmake
set(lines "")
foreach(f ${FILES})
  file(SIZE ${DIR}/${f} size)
  string(APPEND lines "  '${f}': ${size},\n")
endforeach()
file(WRITE ${OUT}.new "// The size of each file the page loads, made by the build (host/web/page/file_sizes.cmake).
export const FILE_SIZES = {
${lines}};
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
