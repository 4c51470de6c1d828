set(MV_BUNDLE_DIR "${CMAKE_BINARY_DIR}/Mirravel Vond.app")
# Build helpers. Sources are found by folder, so a new component pair needs no edit here.

# nlohmann/json is most of what a unity batch of the application parses before its own code: parsed here once.
set(MV_PCH_HEADERS <string> <vector> <map> <memory> <functional> <optional> <variant> <chrono> <cstdint>
  <nlohmann/json.hpp>)

# One precompiled header of the standard library for every library and program (they share one set of flags).
function(mv_shared_pch)
  add_library(mv_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
  target_precompile_headers(mv_pch PRIVATE ${MV_PCH_HEADERS})
endfunction()

# Unity builds: each library and test program compiles its sources in batches, so the standard and platform
# headers are parsed once a batch instead of once a file. Names in anonymous namespaces must therefore be unique
# within a folder. MV_UNITY=OFF builds file by file (quicker rebuilds of one file while working on it).
option(MV_UNITY "Compile each target's sources in batches" ON)
set(MV_UNITY_BATCH 24 CACHE STRING "Sources per unity batch")

function(mv_speed_up target)
  if(MV_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${MV_UNITY_BATCH})
  endif()
endfunction()

# mv_library(name folder deps... [EXCLUDE file-or-folder...]): a static library of every .cpp in the folder
# tree; an excluded folder drops everything under it (it is a library of its own).
function(mv_library name folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  foreach(ex ${ARG_EXCLUDE})
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${folder}/${ex})
      list(FILTER srcs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${folder}/${ex}/")
    else()
      list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${folder}/${ex})
    endif()
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_UNPARSED_ARGUMENTS})
    target_precompile_headers(${name} REUSE_FROM mv_pch)
    mv_speed_up(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_UNPARSED_ARGUMENTS})
  endif()
endfunction()

# mv_program(name main.cpp [DESTINATION bundle-subfolder] deps...): a program, built once its entry file exists.
# Programs of the bundle are written straight into it, so the executable's own path finds the bundle.
function(mv_program name entry)
  cmake_parse_arguments(ARG "" "DESTINATION" "" ${ARGN})
  if(EXISTS ${CMAKE_SOURCE_DIR}/${entry})
    add_executable(${name} ${CMAKE_SOURCE_DIR}/${entry})
    target_link_libraries(${name} PRIVATE ${ARG_UNPARSED_ARGUMENTS})
    target_precompile_headers(${name} REUSE_FROM mv_pch)
    if(ARG_DESTINATION)
      set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${MV_BUNDLE_DIR}/Contents/${ARG_DESTINATION}")
    endif()
    set_property(GLOBAL APPEND PROPERTY MV_PROGRAMS ${name})
  endif()
endfunction()

# One ctest test per suite (one process each) by default; OFF gives one per test case, for a finer -R.
option(MV_TESTS_BY_SUITE "One ctest test per GoogleTest suite" ON)

# mv_test(name folder deps...): one GoogleTest program of every .cpp in the folder tree. Every program starts in
# tests/support/TestMain.cpp, which moves the home, defaults and support folders into a private temporary tree.
function(mv_test name folder)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} mv_test_main GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  # Every test program is compiled with the same flags, so they share one precompiled header.
  target_precompile_headers(${name} REUSE_FROM mv_test_main)
  mv_speed_up(${name})
  if(MV_TESTS_BY_SUITE)
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(MV_SUITE_PROGRAM [==[$<TARGET_FILE:${name}>]==])
set(MV_SUITE_LIST [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake]==])
set(MV_SUITE_PREFIX [==[${name}]==])
include([==[${CMAKE_SOURCE_DIR}/cmake/SuiteTests.cmake]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# The phone app's page in the App Store, shown as a code and a link on the pairing sheet. A build setting, so a
# release names the page it ships with (-DMV_PHONE_APP_STORE_URL=...); empty leaves the code and the link out.
set(MV_PHONE_APP_STORE_URL "https://apps.apple.com/app/mirravel" CACHE STRING "The phone app's App Store page")

# The Ed25519 public key (base64 of its 32 raw bytes) that update archives must be signed with. A release sets it
# to its own key (-DMV_UPDATE_PUBLIC_KEY=...); the default is a key whose private half no one holds, so a build
# that keeps it verifies no archive at all.
set(MV_UPDATE_PUBLIC_KEY "mzDGmcYgRdCVZwxV4V0zNGOv/rwvZnsWUBqgTk/adDc=" CACHE STRING "The update archives' Ed25519 public key, base64")
string(LENGTH "${MV_UPDATE_PUBLIC_KEY}" mv_key_length)
if(NOT mv_key_length EQUAL 44 OR NOT MV_UPDATE_PUBLIC_KEY MATCHES "^[A-Za-z0-9+/]+[AEIMQUYcgkosw048]=$")
  message(FATAL_ERROR "MV_UPDATE_PUBLIC_KEY must be the base64 of a raw 32-byte Ed25519 public key")
endif()

# The application bundle: build/Mirravel Vond.app/Contents/{MacOS,Helpers,PlugIns,Resources,Info.plist}.
function(mv_bundle)
  get_property(programs GLOBAL PROPERTY MV_PROGRAMS)
  # The preview drawer is a developer's tool, not part of the bundle; tests must not wait on it.
  list(REMOVE_ITEM programs screens)
  find_program(MV_NODE node)
  add_custom_target(bundle ALL
    COMMAND ${CMAKE_COMMAND} -DBUNDLE=${MV_BUNDLE_DIR} -DSOURCE=${CMAKE_SOURCE_DIR}
            -DVERSION=${PROJECT_VERSION} -DNODE=${MV_NODE} -DPHONE_APP_STORE_URL=${MV_PHONE_APP_STORE_URL}
            -P ${CMAKE_SOURCE_DIR}/cmake/AssembleBundle.cmake
    DEPENDS ${programs}
    COMMENT "Assembling Mirravel Vond.app"
    VERBATIM)
endfunction()

# mv_keep_previews(target libs...): link every object file of the given static libraries into the target, so
# previews that register themselves from a file nothing else references are kept (screens, preview tests).
function(mv_keep_previews target)
  if(NOT TARGET ${target})
    return()
  endif()
  foreach(lib ${ARGN})
    if(TARGET ${lib})
      get_target_property(type ${lib} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        target_link_options(${target} PRIVATE "SHELL:-Wl,--whole-archive $<TARGET_FILE:${lib}> -Wl,--no-whole-archive")
      endif()
    endif()
  endforeach()
endfunction()
