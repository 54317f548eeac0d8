# Shared build functions: tests, fuzz targets and plug-ins are declared the same way everywhere.

# pvx_add_test(<name> SOURCES ... [LIBS ...] [QT])
# One GoogleTest binary; every test case becomes a CTest test. QT adds Qt Widgets and a
# QApplication-providing main (platform/gui's test main) instead of gtest_main. Every binary
# links the tests' way of running commands (platform/system/testsupport). A binary
# whose name ends in XTest shows its windows on the test script's X server (label x11); those
# tests take turns, since their windows and the one pointer would collide on the shared screen.
function(pvx_add_test name)
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBS" ${ARGN})
  if(NOT PVX_TESTS)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  # Linked at a fixed address: under the sanitizers a position-independent test program carries
  # a dynamic relocation for every check site, a fifth of its size, and there are some 170 of them.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_options(${name} PRIVATE -no-pie)
  target_link_libraries(${name} PRIVATE ${T_LIBS} pvx_system_testsupport GTest::gmock)
  if(T_QT)
    target_link_libraries(${name} PRIVATE pvx_gui_testmain)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    PVX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" PVX_BINARY_DIR="${CMAKE_BINARY_DIR}"
    PVX_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  set(properties LABELS unit)
  if(name MATCHES "XTest$")
    set(properties LABELS x11 RESOURCE_LOCK x_server)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests PROPERTIES ${properties})
endfunction()

# pvx_add_fuzz(<name> SOURCES ... [LIBS ...])
# With PVX_FUZZ the target is a libFuzzer binary; otherwise it is linked with a plain driver
# and CTest replays its seed corpus (corpus/ beside the source) under the sanitizers.
function(pvx_add_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  set(target fuzz_${name})
  add_executable(${target} ${F_SOURCES})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_link_libraries(${target} PRIVATE ${F_LIBS})
  if(PVX_FUZZ)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${target} PRIVATE pvx_fuzz_replay)
    if(PVX_TESTS)
      add_test(NAME fuzz_replay.${name}
        COMMAND ${target} ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
      set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS fuzz)
    endif()
  endif()
endfunction()

# pvx_add_plugin(<target> FILE <name.ext> DIR <Importer|Exporter|.> SOURCES ... [LIBS ...])
# A dlopen-able module under its exact deliverable file name.
function(pvx_add_plugin target)
  cmake_parse_arguments(P "" "FILE;DIR" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${P_SOURCES})
  target_link_libraries(${target} PRIVATE ${P_LIBS})
  string(REGEX MATCH "^[^.]+" base ${P_FILE})
  string(REGEX REPLACE "^[^.]+" "" ext ${P_FILE})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${base} SUFFIX ${ext}
    LIBRARY_OUTPUT_DIRECTORY ${PVX_BIN}/${P_DIR})
  pvx_link_no_undefined(${target})
  pvx_split_debug_info(${target})
endfunction()

# pvx_link_no_undefined(<target>)
# Shared libraries and plug-ins are linked with every symbol resolved (-Wl,--no-undefined),
# except where clang builds with sanitizers (the fuzz build, PVX_SANITIZE with clang): clang
# links its sanitizer runtime into executables only, and a module finds the runtime's symbols
# in the program that loads it. (GCC's runtime is a shared library every module links.)
function(pvx_link_no_undefined target)
  if(PVX_FUZZ OR (PVX_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    return()
  endif()
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
endfunction()

# pvx_add_test_folder(<folder> <libs...>)
# Every <folder>/<Name>Test.cpp becomes one test binary linked with <libs>; files named
# <Name>GuiTest.cpp get the Qt test main (a QApplication on the offscreen platform);
# <Name>XTest.cpp get it too, on the real X server the test script starts.
# Shared helpers of the folder (files not ending in Test.cpp) are linked into each.
function(pvx_add_test_folder folder)
  if(NOT PVX_TESTS OR NOT EXISTS ${folder})
    return()
  endif()
  file(GLOB all CONFIGURE_DEPENDS ${folder}/*.cpp)
  set(tests ${all})
  list(FILTER tests INCLUDE REGEX "Test\\.cpp$")
  set(support ${all})
  list(FILTER support EXCLUDE REGEX "Test\\.cpp$")
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${folder})
  string(REPLACE "/" "_" prefix ${rel})
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    if(base MATCHES "(Gui|X)Test$")
      pvx_add_test(${prefix}_${base} QT SOURCES ${src} ${support} LIBS ${ARGN})
    else()
      pvx_add_test(${prefix}_${base} SOURCES ${src} ${support} LIBS ${ARGN})
    endif()
  endforeach()
endfunction()

# pvx_split_debug_info(<target>)
# The programs and libraries a user runs (or mails, the reader) carry no debug information: in a
# build type that compiles it, it moves after linking into .debug/<file>.debug beside the file,
# where debuggers and the sanitizers' symbolizers find it through the file's debug link.
# Call it in the folder that declares the target.
function(pvx_split_debug_info target)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  if(NOT CMAKE_OBJCOPY OR NOT " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}} " MATCHES " -g")
    return()
  endif()
  set(dir $<TARGET_FILE_DIR:${target}>/.debug)
  set(debug ${dir}/$<TARGET_FILE_NAME:${target}>.debug)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug}
    COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=${debug} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
