# The WebAssembly build (emcmake cmake ... -DQMV_WITH_QT=OFF): the core,
# the document layer and their unit tests, run under Node by CTest, and
# the engine of the web page (web/CMakeLists.txt).

# Errors are C++ exceptions throughout the core: catching them must work.
# Emscripten's emulated catching, since its WebAssembly exceptions
# (-fwasm-exceptions) corrupt memory in the document tests with this
# compiler. WebAssembly's vectors stand in for the SSE2 that the portable
# kernels use on x86.
add_compile_options(-fexceptions -msimd128 -msse2)
add_link_options(-fexceptions -msimd128 -sALLOW_MEMORY_GROWTH=1)
# One thread in the browser, and its C++ library lacks std::jthread, which
# a test uses.
add_compile_options("SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/compat/JthreadShim.h")

# Emscripten 3.1.6's output loads its .wasm under Node 20 only without
# Node's own fetch.
find_program(QMV_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${QMV_NODE};--no-experimental-fetch" CACHE STRING "" FORCE)

# The tests see the machine's own files (temporary folders), exit with
# their status, and are given what the browser cannot do: threads of their
# own.
add_library(qmv_wasm_test_compat STATIC ${CMAKE_CURRENT_LIST_DIR}/compat/NoMount.cpp)
set(QMV_WASM_TEST_LIBS qmv_wasm_test_compat)
set(QMV_WASM_TEST_LINK_OPTIONS -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sINITIAL_MEMORY=64MB)
# Left out: what needs threads, or a real system's pipes and hard links,
# which Node's file system under WebAssembly does not emulate.
set(QMV_TEST_ARGS_platform_tests "--gtest_filter=-MemoryStream.FreedLargeBlocksComeBackToOneStreamOnly")
set(QMV_TEST_ARGS_document_tests
    "--gtest_filter=-Document.FailedOpenChangesNothing:ChangedOnDisk.AnotherNameOfTheSameFileIsAskedAboutToo")
set(QMV_TEST_ARGS_reliability_tests "--gtest_filter=-*SaveOverNamedPipe*")
