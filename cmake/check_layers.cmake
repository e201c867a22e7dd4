# The layering rule, checked on the sources: nothing in a core folder (the
# signal processing, picture arithmetic and file formats) includes from an
# `app` folder, from a program's window folder or from Qt Widgets.
#
#   cmake -DROOT=<source dir> [-DQT_WIDGETS_DIR=<QtWidgets include dir>] -P check_layers.cmake
#
# Prints every offending include as file:line and fails when there is one.

cmake_minimum_required(VERSION 3.25)

set(core_folders formats receiver/demod receiver/picture transmitter/signal transmitter/caption
                 viewer/decode viewer/playback channel quality receiver/station keying)
set(core_files receiver/settings.h)
# Folders of windows and programs the core may not reach into.
set(app_pattern "^(receiver/app|transmitter/app|viewer/app|pttswitch|tools|platform/dialogs|platform/key_setup)/")

# Qt Widgets headers: the names in its include folder, or the usual ones.
set(widget_headers QtWidgets QApplication QWidget QDialog QMainWindow QLabel QPushButton QSlider QCheckBox
                   QMessageBox QMenuBar QMenu QStatusBar QLineEdit QFileDialog QLayout QVBoxLayout
                   QHBoxLayout QGroupBox QToolButton QComboBox QSpinBox QStyle QFrame)
if(QT_WIDGETS_DIR AND IS_DIRECTORY "${QT_WIDGETS_DIR}")
  file(GLOB widget_headers RELATIVE "${QT_WIDGETS_DIR}" "${QT_WIDGETS_DIR}/Q*")
  list(FILTER widget_headers EXCLUDE REGEX "\\.")
  list(APPEND widget_headers QtWidgets)
endif()

set(sources)
foreach(folder IN LISTS core_folders)
  file(GLOB_RECURSE found RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp"
       "${ROOT}/${folder}/*.c")
  list(APPEND sources ${found})
endforeach()
foreach(f IN LISTS core_files)
  if(EXISTS "${ROOT}/${f}")
    list(APPEND sources ${f})
  endif()
endforeach()

set(faults 0)
foreach(source IN LISTS sources)
  file(STRINGS "${ROOT}/${source}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    set(included "${CMAKE_MATCH_1}")
    set(why "")
    if(included MATCHES "${app_pattern}")
      set(why "a window or program folder")
    else()
      string(REGEX REPLACE "^QtWidgets/" "" name "${included}")
      if(included MATCHES "^QtWidgets/" OR name IN_LIST widget_headers)
        set(why "Qt Widgets")
      endif()
    endif()
    if(why)
      message("${source}:${number}: includes ${included} (${why})")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

list(LENGTH sources checked)
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) break the layering")
endif()
message("layering kept: ${checked} core sources checked")
