# What the browser build links instead of the system's libraries: zlib from
# its sources, and no threads.
#
# Debian ships no zlib for Emscripten, and Emscripten's own port downloads
# one; the sources of zlib come with Debian's binutils-source package (as
# .ci/install.sh web installs it), and are built here like any other source.
enable_language(C)
set(QUILLMAP_ZLIB_SOURCE "" CACHE PATH "zlib's sources (found in binutils-source when empty)")
if(NOT QUILLMAP_ZLIB_SOURCE)
  file(GLOB quillmap_binutils_tarballs /usr/src/binutils/binutils-*.tar.xz)
  if(NOT quillmap_binutils_tarballs)
    message(FATAL_ERROR "no zlib sources: install binutils-source (bash .ci/install.sh web) "
                        "or set QUILLMAP_ZLIB_SOURCE")
  endif()
  list(GET quillmap_binutils_tarballs 0 quillmap_binutils_tarball)
  get_filename_component(quillmap_binutils_dir ${quillmap_binutils_tarball} NAME)
  string(REGEX REPLACE "\\.tar\\.xz$" "" quillmap_binutils_dir ${quillmap_binutils_dir})
  set(quillmap_unpacked ${CMAKE_BINARY_DIR}/zlib-sources)
  if(NOT EXISTS ${quillmap_unpacked}/${quillmap_binutils_dir}/zlib/zlib.h)
    file(MAKE_DIRECTORY ${quillmap_unpacked})
    # GNU tar: the archive holds hard links that CMake's own tar refuses.
    find_program(QUILLMAP_TAR tar REQUIRED)
    execute_process(COMMAND ${QUILLMAP_TAR} -xJf ${quillmap_binutils_tarball}
                      ${quillmap_binutils_dir}/zlib
                    WORKING_DIRECTORY ${quillmap_unpacked} RESULT_VARIABLE quillmap_untar)
    if(NOT quillmap_untar EQUAL 0)
      message(FATAL_ERROR "cannot unpack zlib from ${quillmap_binutils_tarball}")
    endif()
  endif()
  set(QUILLMAP_ZLIB_SOURCE ${quillmap_unpacked}/${quillmap_binutils_dir}/zlib)
endif()
set(quillmap_zlib_files adler32 compress crc32 deflate infback inffast inflate inftrees trees
  uncompr zutil)
list(TRANSFORM quillmap_zlib_files PREPEND ${QUILLMAP_ZLIB_SOURCE}/)
list(TRANSFORM quillmap_zlib_files APPEND .c)
add_library(quillmap_zlib STATIC ${quillmap_zlib_files})
target_include_directories(quillmap_zlib SYSTEM PUBLIC ${QUILLMAP_ZLIB_SOURCE})
target_compile_options(quillmap_zlib PRIVATE -w)
add_library(ZLIB::ZLIB ALIAS quillmap_zlib)
# What find_package(ZLIB) then finds, without searching: it keeps the
# target above.
set(ZLIB_INCLUDE_DIR ${QUILLMAP_ZLIB_SOURCE} CACHE PATH "" FORCE)
set(ZLIB_LIBRARY quillmap_zlib CACHE STRING "" FORCE)

# One thread: sharing memory between workers needs a page served with
# cross-origin isolation, and the page is to open from a file. With the
# target there, find_package(Threads) adds no -pthread.
add_library(Threads::Threads INTERFACE IMPORTED)

# The program reports failures by exceptions; WebAssembly's own are much
# faster than Emscripten's emulated ones.
target_compile_options(quillmap_core PUBLIC -fwasm-exceptions)
target_link_options(quillmap_core PUBLIC -fwasm-exceptions)
# What its C++ library lacks of C++20.
target_compile_options(quillmap_core PUBLIC
  "SHELL:-include ${CMAKE_SOURCE_DIR}/src/platform/WebCharconv.h")
