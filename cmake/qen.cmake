# Helpers shared by the folders' CMake files.

# Sources of a folder, found again whenever a file is added.
function(qen_sources out)
  set(all)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND all ${found})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# A loadable module: its folders compiled once into an object library (which unit tests
# may link) and a shared library that exports only the symbols named in EXPORTS.
function(qen_module name)
  cmake_parse_arguments(M "" "" "DIRS;EXPORTS" ${ARGN})
  qen_sources(srcs ${M_DIRS})
  add_library(${name}_objs OBJECT ${srcs})
  set(script ${CMAKE_BINARY_DIR}/modules/${name}.map)
  set(globals "")
  foreach(sym ${M_EXPORTS})
    string(APPEND globals "    ${sym};\n")
  endforeach()
  file(WRITE ${script} "{\n  global:\n${globals}  local: *;\n};\n")
  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objs>)
  target_link_libraries(${name} PRIVATE qenruntime m)
  target_link_options(${name} PRIVATE -Wl,--version-script=${script})
  # Under clang's sanitizers a module leaves the runtime's symbols to the executable.
  if(NOT QEN_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${QEN_MODULE_DIR}
    PREFIX "lib"
    LINK_DEPENDS ${script})
endfunction()

# A GoogleTest executable for one folder of tests/, registered with CTest.
function(qen_unit_tests area)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${area} ${srcs})
  target_link_libraries(test_${area} PRIVATE ${T_LIBS} qenhost qenruntime GTest::gtest GTest::gtest_main Threads::Threads ${CMAKE_DL_LIBS})
  target_compile_definitions(test_${area} PRIVATE QEN_MODULE_DIR="${QEN_MODULE_DIR}"
    QEN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(test_${area} qensqx qensqlp qensqlu qenesql)
  gtest_discover_tests(test_${area} DISCOVERY_TIMEOUT 60)
endfunction()
