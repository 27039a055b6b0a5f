# Shared CMake helpers.
#
# Each subsystem folder builds two libraries from the sources it holds:
#   kelvan_<name>     logic: QtCore, QtSql, QtNetwork, QtSerialPort only
#   kelvan_<name>_ui  windows and dialogs: every *Page, *Dialog, *Window, *View and Tfrm*/TForm* file
# so that nothing outside the _ui libraries can include a widget header.

function(kelvan_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;UI_DEPENDS" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(logic_sources "")
  set(ui_sources "")
  foreach(f IN LISTS all_sources)
    get_filename_component(base ${f} NAME_WE)
    if(base MATCHES "(Page|Dialog|Window|View)$" OR base MATCHES "^T[Ff][Rr][Mm]" OR base MATCHES "^TForm")
      list(APPEND ui_sources ${f})
    else()
      list(APPEND logic_sources ${f})
    endif()
  endforeach()

  set(has_cpp FALSE)
  foreach(f IN LISTS logic_sources)
    if(f MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(kelvan_${name} STATIC ${logic_sources})
    set(scope PUBLIC)
  else()
    # Nothing built here yet: an interface library keeps the dependents linking.
    add_library(kelvan_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(kelvan_${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(kelvan_${name} ${scope} Qt6::Core Qt6::Sql Qt6::Network Qt6::SerialPort ${ARG_DEPENDS})

  if(ui_sources)
    add_library(kelvan_${name}_ui STATIC ${ui_sources})
    target_link_libraries(kelvan_${name}_ui PUBLIC kelvan_${name} Qt6::Widgets Qt6::PrintSupport ${ARG_UI_DEPENDS})
  endif()
endfunction()

# kelvan_add_test(<name> SOURCES ... LIBS ...)
# One QtTest executable, registered with CTest, run offscreen.
function(kelvan_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE kelvan_testsupport Qt6::Test ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KELVAN_TEMPLATE_DIR=${KELVAN_TEMPLATE_DIR};KELVAN_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()
