# Tests run the programs with a home of their own for what the programs
# remember (QSettings) and the pictures folder, never the user's.
set(KAL_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
file(WRITE ${KAL_TEST_HOME}/config/user-dirs.dirs "XDG_PICTURES_DIR=\"${KAL_TEST_HOME}/Pictures\"\n")
set(KAL_TEST_ENV "XDG_CONFIG_HOME=${KAL_TEST_HOME}/config")

# kal_test(NAME SOURCES... LIBS... [GUI]): a GoogleTest program registered with CTest.
# Tests that need a window toolkit pass GUI; they get a QGuiApplication main, run on
# the offscreen platform and are left out of builds made with KAL_GUI off.
function(kal_test name)
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(T_GUI AND NOT KAL_GUI)
    return()
  endif()
  if(T_GUI)
    # Drawing with Qt needs a QGuiApplication before the first test runs.
    list(APPEND T_SOURCES ${CMAKE_SOURCE_DIR}/platform/testing/gtest_gui_main.cpp)
    list(APPEND T_LIBS Qt6::Gui)
  endif()
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set(env "KAL_BIN=${CMAKE_BINARY_DIR}/bin" "KAL_SOURCE=${CMAKE_SOURCE_DIR}" "${KAL_TEST_ENV}")
  if(T_GUI)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
    list(APPEND T_LABELS gui)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "${T_LABELS}" TIMEOUT 300)
endfunction()

# kal_qtest(NAME SOURCES... LIBS...): a Qt Test program on the offscreen platform.
function(kal_qtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT KAL_GUI)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  add_test(NAME ${name} COMMAND ${name})
  list(APPEND T_LABELS gui)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KAL_BIN=${CMAKE_BINARY_DIR}/bin;KAL_SOURCE=${CMAKE_SOURCE_DIR};${KAL_TEST_ENV}"
    LABELS "${T_LABELS}" TIMEOUT 300)
endfunction()

# kal_benchmark(NAME SOURCES... LIBS...): a Google Benchmark program in <build>/bench.
function(kal_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT KAL_BENCHMARKS)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# kal_add_subdirectories(): adds every immediate subfolder that has a CMakeLists.txt,
# so that a folder's parts can be added without editing the folder's own list.
macro(kal_add_subdirectories)
  file(GLOB _kal_children CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _kal_children)
  foreach(_kal_child ${_kal_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_kal_child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_kal_child}/CMakeLists.txt)
      add_subdirectory(${_kal_child})
    endif()
  endforeach()
endmacro()
