# Helpers that give every module the same shape:
#   orv_library(<name> SOURCES ... [HEADERS ...] [DEPS ...] [PRIVATE_DEPS ...])
#     a static library; the header of every listed source (same base name, .h)
#     and every listed header joins the header self-compilation check.
#   orv_test(<name> [THREADS] [FONTS] [LONG] [SUITES ...] [SINGLE_THREADED_SUITES ...]
#            SOURCES ... DEPS ...)
#     one GoogleTest executable registered with CTest. THREADS: the tests
#     start threads (label "threads": make test runs them again under
#     ThreadSanitizer). FONTS: they lay out text (label "fonts"). LONG: the
#     program runs for half a minute or more under the sanitizers. CTest
#     starts the longest first, by the seconds ORV_TEST_SECONDS
#     (tests/CMakeLists.txt) gives a test, so that a long one does not run
#     alone at the end. SUITES: each named test suite is a CTest entry of its
#     own (<name>.<suite>), the other suites one more (<name>), so that the
#     parts of a long program run side by side. SINGLE_THREADED_SUITES: suites
#     that are entries of their own as SUITES are, whose test process starts
#     no thread (they drive the build's programs, which the AddressSanitizer
#     run checks): they are not labelled "threads", so that the
#     ThreadSanitizer run, which would find nothing to check in them, does
#     not run those programs again; outside ThreadSanitizer builds such an
#     entry fails when its process starts a thread after all
#     (tests/support/TestMain.cpp). A test that starts its own X
#     server (it links orv_test_xvfb or orv_test_desktop) counts as two
#     processors: the server and the window draw beside the test.
#   orv_tool(<name> SOURCES ... DEPS ...)
#     a command-line program in bin/.
#   orv_test_programs(<test> <program>...)
#     the test runs these programs: they are built before it, unless the
#     tests take their programs from another build (ORV_TEST_PROGRAMS_DIR).
#   orv_benchmark(<name> SOURCES ... DEPS ...)
#     a Google Benchmark program in bench/.
#   orv_fuzzer(<name> SOURCES ... DEPS ... [SEED_DEPS ...])
#     a libFuzzer program in fuzz/ (ORV_FUZZ=ON builds only).

set_property(GLOBAL PROPERTY ORV_HEADER_CHECK_TARGETS "")
set_property(GLOBAL PROPERTY ORV_LIBRARIES "")
set_property(GLOBAL PROPERTY ORV_FUZZ_COVERED "")

# The layer rank of a library made in the current folder: a folder of src/
# ranks by its place in ORV_LAYERS (src/CMakeLists.txt), libraries of one
# folder by the order they are made; libraries of tools/ and tests/ rank above
# every module.
function(orv_record_layer name)
  get_property(layers GLOBAL PROPERTY ORV_LAYERS)
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  if(dir MATCHES "^\\.\\.")
    set(layer -1)
  else()
    list(FIND layers "${dir}" layer)
    if(layer EQUAL -1)
      message(FATAL_ERROR "${name}: the folder src/${dir} is not in the layer list of src/CMakeLists.txt")
    endif()
  endif()
  get_property(made DIRECTORY PROPERTY ORV_LIBRARIES_MADE_HERE)
  list(LENGTH made ordinal)
  set_property(DIRECTORY APPEND PROPERTY ORV_LIBRARIES_MADE_HERE ${name})
  set_target_properties(${name} PROPERTIES ORV_LAYER ${layer} ORV_ORDINAL ${ordinal}
                        ORV_FOLDER "${dir}")
  set_property(GLOBAL APPEND PROPERTY ORV_LIBRARIES ${name})
endfunction()

# Fails the configuration when a library of src/ links a library that is not
# below it (a later folder of ORV_LAYERS, a later library of its own folder,
# or a library of tools/ or tests/).
function(orv_finish_layer_check)
  get_property(libraries GLOBAL PROPERTY ORV_LIBRARIES)
  get_property(layers GLOBAL PROPERTY ORV_LAYERS)
  foreach(lib IN LISTS libraries)
    get_target_property(layer ${lib} ORV_LAYER)
    if(layer EQUAL -1)
      continue()
    endif()
    get_target_property(ordinal ${lib} ORV_ORDINAL)
    get_target_property(folder ${lib} ORV_FOLDER)
    get_target_property(links ${lib} LINK_LIBRARIES)
    get_target_property(interface ${lib} INTERFACE_LINK_LIBRARIES)
    foreach(dep IN LISTS links interface)
      if(NOT dep IN_LIST libraries)
        continue()
      endif()
      get_target_property(depLayer ${dep} ORV_LAYER)
      get_target_property(depOrdinal ${dep} ORV_ORDINAL)
      get_target_property(depFolder ${dep} ORV_FOLDER)
      if(depLayer EQUAL -1 OR depLayer GREATER layer
         OR (depLayer EQUAL layer AND NOT depOrdinal LESS ordinal))
        message(FATAL_ERROR "layer check: ${lib} (src/${folder}) links ${dep} (${depFolder}), "
                            "which is not below it in src/CMakeLists.txt")
      endif()
    endforeach()
  endforeach()
endfunction()

# The layer of a folder of src/ (a path relative to src/): the rank of the
# nearest enclosing folder in ORV_LAYERS, -1 when none encloses it. Answers
# are kept per folder, as one folder's files share them.
function(orv_folder_layer dir out)
  set(d "${dir}")
  while(TRUE)
    if(DEFINED ORV_FOLDER_LAYER_${d})
      set(layer ${ORV_FOLDER_LAYER_${d}})
      break()
    endif()
    if(d STREQUAL "")
      set(layer -1)
      break()
    endif()
    get_filename_component(d "${d}" DIRECTORY)
  endwhile()
  set(ORV_FOLDER_LAYER_${dir} ${layer} PARENT_SCOPE)
  set(${out} ${layer} PARENT_SCOPE)
endfunction()

# Fails the configuration when a file of src/ includes a header of src/ from
# a folder listed after its own in ORV_LAYERS: an upward include couples a
# module to one above it as much as an upward link does, but the linker
# cannot see it while the header declares only interfaces.
function(orv_finish_include_layer_check)
  get_property(layers GLOBAL PROPERTY ORV_LAYERS)
  set(rank 0)
  foreach(dir IN LISTS layers)
    set(ORV_FOLDER_LAYER_${dir} ${rank})
    math(EXPR rank "${rank} + 1")
  endforeach()
  set(src ${PROJECT_SOURCE_DIR}/src)
  file(GLOB_RECURSE files RELATIVE ${src} ${src}/*.h ${src}/*.cpp)
  set(problems "")
  foreach(file IN LISTS files)
    get_filename_component(dir "${file}" DIRECTORY)
    orv_folder_layer("${dir}" layer)
    if(layer EQUAL -1)
      continue()
    endif()
    file(STRINGS ${src}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
      if(NOT EXISTS ${src}/${header})
        continue()
      endif()
      get_filename_component(headerDir "${header}" DIRECTORY)
      orv_folder_layer("${headerDir}" headerLayer)
      if(headerLayer GREATER layer)
        list(APPEND problems "src/${file} includes ${header}, which is not below it in src/CMakeLists.txt")
      endif()
    endforeach()
  endforeach()
  if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "layer check:\n  ${text}")
  endif()
endfunction()

# Under the sanitizers a unit compiles in about half the time at -O0, but runs
# several times slower. The folders whose tests compute a lot (images, the
# search index, drawing tiles, making cities, installing packages) keep the
# build type's -O1; the screens, the Hub, the places model and the programs'
# own code compile at -O0: their tests spend their time in the system's
# libraries (cairo, pango, SQLite), which the sanitizers do not slow.
set(ORV_SANITIZER_OPTIMISED_FOLDERS
  src/platform/base src/platform/crypto src/platform/gfx
  src/searchindex/utils src/searchindex/datastructure/trie src/searchindex/unicode
  src/searchindex/datastructure/index src/searchindex/search src/searchindex/objects
  src/renderer src/mapview/tiles src/catalogue/install tools/citygen tools/orvane-render)

function(orv_sanitizer_optimisation target)
  if(NOT (ORV_ASAN OR ORV_TSAN))
    return()
  endif()
  file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT dir IN_LIST ORV_SANITIZER_OPTIMISED_FOLDERS)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

function(orv_library name)
  cmake_parse_arguments(A "" "" "SOURCES;HEADERS;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  orv_sanitizer_optimisation(${name})
  orv_record_layer(${name})

  set(headers ${A_HEADERS})
  foreach(src IN LISTS A_SOURCES)
    get_filename_component(dir ${src} DIRECTORY)
    get_filename_component(base ${src} NAME_WE)
    if(dir)
      set(h ${dir}/${base}.h)
    else()
      set(h ${base}.h)
    endif()
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${h})
      list(APPEND headers ${h})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES headers)
  if(NOT headers)
    return()
  endif()

  # Every header must compile on its own: one tiny translation unit per header.
  set(check_sources "")
  foreach(h IN LISTS headers)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/${h})
    string(MAKE_C_IDENTIFIER ${rel} id)
    set(out ${PROJECT_BINARY_DIR}/header_check/${name}/${id}.cpp)
    file(CONFIGURE OUTPUT ${out} CONTENT "#include \"${rel}\"\n#include \"${rel}\"\n")
    list(APPEND check_sources ${out})
  endforeach()
  add_library(${name}_header_check OBJECT EXCLUDE_FROM_ALL ${check_sources})
  # Each header on its own: never batched.
  set_target_properties(${name}_header_check PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${name}_header_check PRIVATE ${name} ${A_PRIVATE_DEPS})
  # Only whether it compiles matters: no optimisation, no debug info.
  target_compile_options(${name}_header_check PRIVATE -O0 -g0)
  set_property(GLOBAL APPEND PROPERTY ORV_HEADER_CHECK_TARGETS ${name}_header_check)
endfunction()

# Test code compiles much faster at -O1 (at -O0 under the sanitizers) and
# runs fast enough; the code under test keeps its own optimisation level.
function(orv_test_optimisation target)
  if(ORV_ASAN OR ORV_TSAN)
    target_compile_options(${target} PRIVATE -O0)
  elseif(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

# The seconds ORV_TEST_SECONDS gives the CTest entry `entry`, or `fallback`.
function(orv_test_seconds entry fallback out)
  set(seconds ${fallback})
  foreach(item IN LISTS ORV_TEST_SECONDS)
    string(FIND "${item}" "=" at)
    string(SUBSTRING "${item}" 0 ${at} key)
    if(key STREQUAL entry)
      math(EXPR at "${at} + 1")
      string(SUBSTRING "${item}" ${at} -1 seconds)
    endif()
  endforeach()
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

function(orv_test name)
  cmake_parse_arguments(A "THREADS;FONTS;LONG" "" "SOURCES;DEPS;SUITES;SINGLE_THREADED_SUITES"
                        ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} orv_test_main)
  # A test unit spends a third of its time reading headers: sixteen test
  # files to a batch read them about half as often as six did.
  set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 16)
  orv_test_optimisation(${name})
  # One entry for each named suite, one for the rest (which may be none:
  # an empty filter passes).
  set(entries ${name})
  set(others "")
  set(single_threaded "")
  foreach(suite IN LISTS A_SINGLE_THREADED_SUITES)
    list(APPEND single_threaded ${name}.${suite})
  endforeach()
  foreach(suite IN LISTS A_SUITES A_SINGLE_THREADED_SUITES)
    add_test(NAME ${name}.${suite} COMMAND ${name} --gtest_filter=${suite}.*)
    list(APPEND entries ${name}.${suite})
    string(APPEND others ":${suite}.*")
  endforeach()
  if(others)
    string(SUBSTRING "${others}" 1 -1 others)
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=-${others})
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(fallback 0)
  if(A_LONG)
    set(fallback 60)
  endif()
  foreach(entry IN LISTS entries)
    orv_test_seconds(${entry} ${fallback} seconds)
    set_tests_properties(${entry} PROPERTIES TIMEOUT 900 COST ${seconds})
  endforeach()
  if("orv_test_xvfb" IN_LIST A_DEPS OR "orv_test_desktop" IN_LIST A_DEPS)
    set_tests_properties(${entries} PROPERTIES PROCESSORS ${ORV_WINDOW_TEST_PROCESSORS})
  endif()
  # Tests that start threads run again under ThreadSanitizer (scripts/test).
  if(A_THREADS)
    set(threaded ${entries})
    if(single_threaded)
      list(REMOVE_ITEM threaded ${single_threaded})
    endif()
    set_property(TEST ${threaded} APPEND PROPERTY LABELS threads)
  endif()
  # ThreadSanitizer's runtime starts a thread of its own.
  if(single_threaded AND NOT ORV_TSAN)
    set_property(TEST ${single_threaded} APPEND PROPERTY ENVIRONMENT ORV_TEST_SINGLE_THREADED=1)
  endif()
  if(A_FONTS)
    set_property(TEST ${entries} APPEND PROPERTY LABELS fonts)
  endif()
  set(sanitizers ${PROJECT_SOURCE_DIR}/tests/sanitizers)
  # A ThreadSanitizer build may run the programs of an AddressSanitizer build
  # (ORV_TEST_PROGRAMS_DIR): they read that build's options.
  if(ORV_ASAN OR (ORV_TSAN AND ORV_TEST_PROGRAMS_DIR))
    # Leaks inside fontconfig and D-Bus are suppressed by library name
    # (tests/sanitizers/lsan.supp): the allocation's caller is in the library,
    # which the fast unwinder always sees.
    set(asan detect_leaks=1:check_initialization_order=1:strict_string_checks=1)
    set_property(TEST ${entries} APPEND PROPERTY ENVIRONMENT
      ASAN_OPTIONS=${asan}
      LSAN_OPTIONS=suppressions=${sanitizers}/lsan.supp:print_suppressions=0
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
  endif()
  if(ORV_TSAN)
    # glib (and so Pango, fontconfig and HarfBuzz behind it) synchronises its
    # worker threads with futexes ThreadSanitizer cannot see: the C library
    # calls those uninstrumented libraries make are not checked, and glib's
    # slice allocator is turned off. Our own code is checked in full.
    set_property(TEST ${entries} APPEND PROPERTY ENVIRONMENT
      TSAN_OPTIONS=suppressions=${sanitizers}/tsan.supp:halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1
      G_SLICE=always-malloc)
  endif()
endfunction()

function(orv_test_programs test)
  if(NOT ORV_TEST_PROGRAMS_DIR)
    add_dependencies(${test} ${ARGN})
  endif()
  # A test of orvane's window (a virtual X server, orvane a child of the
  # test) is labelled "program-window". Under ThreadSanitizer its programs
  # are the AddressSanitizer build's, so that its own process holds only the
  # harness, whose threads the other threaded tests check: scripts/test
  # leaves it out of that run.
  get_target_property(libraries ${test} LINK_LIBRARIES)
  set(window FALSE)
  if("orv_test_xvfb" IN_LIST libraries OR "orv_test_desktop" IN_LIST libraries)
    set(window TRUE)
  endif()
  if("orvane" IN_LIST ARGN AND window)
    get_property(entries DIRECTORY PROPERTY TESTS)
    list(FILTER entries INCLUDE REGEX "^${test}(\\..*)?$")
    set_property(TEST ${entries} APPEND PROPERTY LABELS program-window)
  endif()
  if("orvane" IN_LIST ARGN OR "orvane-hub" IN_LIST ARGN)
    # The application package the test gives them is this build's (also when
    # the programs come from another build): it must hold the catalogue
    # start-up copies and the categories that give places their colours.
    add_dependencies(${test} packaged_catalogue category_database)
  endif()
endfunction()

function(orv_tool name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  orv_sanitizer_optimisation(${name})
endfunction()

function(orv_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark_main)
  if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
  endif()
  add_dependencies(benchmarks ${name})
endfunction()

# orv_fuzzer(<name> SOURCES ... DEPS ... [SEED_DEPS ...]): a libFuzzer target,
# built only with ORV_FUZZ=ON (clang); scripts/fuzz builds and runs every one
# for a bounded number of runs. A seed corpus may live in
# tests/fuzz/corpus/<name>/. DEPS are the libraries whose code the fuzzer
# explores (compiled with coverage); SEED_DEPS are linked without it (say, the
# writer that makes the first inputs).
function(orv_fuzzer name)
  if(NOT ORV_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;SEED_DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${A_DEPS} ${A_SEED_DEPS})
  # For the test helpers' headers (a scratch folder removed at exit).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # Coverage guides the fuzzer through the libraries it reads with; the rest
  # of the build goes without the instrumentation, which slows every test.
  foreach(dep IN LISTS A_DEPS)
    if(TARGET ${dep})
      get_target_property(imported ${dep} IMPORTED)
      if(NOT imported)
        target_compile_options(${dep} PRIVATE -fsanitize=fuzzer-no-link)
        set_property(GLOBAL APPEND PROPERTY ORV_FUZZ_COVERED ${dep})
      endif()
    endif()
  endforeach()
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
endfunction()

function(orv_finish)
  orv_finish_header_check()
  orv_finish_layer_check()
  orv_finish_include_layer_check()
endfunction()

function(orv_finish_header_check)
  get_property(targets GLOBAL PROPERTY ORV_HEADER_CHECK_TARGETS)
  add_custom_target(check-headers)
  if(targets)
    add_dependencies(check-headers ${targets})
  endif()
  if(NOT TARGET benchmarks)
    add_custom_target(benchmarks)
  endif()
  if(ORV_FUZZ AND NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
endfunction()
