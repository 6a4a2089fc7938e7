# QCustomPlot::QCustomPlot. Debian ships a CMake package for it; a build made
# from QCustomPlot's own source release (Windows) has only its header and
# library: give its folder as QCUSTOMPLOT_ROOT (include/qcustomplot.h,
# lib/qcustomplot2.lib or lib/libqcustomplot*).
if(NOT QCUSTOMPLOT_ROOT)
  find_package(QCustomPlot CONFIG QUIET)
  if(TARGET QCustomPlot::QCustomPlot)
    set(QCustomPlot_FOUND TRUE)
    return()
  endif()
endif()

find_path(QCUSTOMPLOT_INCLUDE_DIR qcustomplot.h HINTS ${QCUSTOMPLOT_ROOT} PATH_SUFFIXES include)
find_library(QCUSTOMPLOT_LIBRARY NAMES qcustomplot2 qcustomplot QCustomPlot HINTS ${QCUSTOMPLOT_ROOT}
             PATH_SUFFIXES lib)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QCustomPlot REQUIRED_VARS QCUSTOMPLOT_LIBRARY QCUSTOMPLOT_INCLUDE_DIR)
if(QCustomPlot_FOUND)
  add_library(QCustomPlot::QCustomPlot UNKNOWN IMPORTED)
  set_target_properties(QCustomPlot::QCustomPlot PROPERTIES IMPORTED_LOCATION ${QCUSTOMPLOT_LIBRARY}
                        INTERFACE_INCLUDE_DIRECTORIES ${QCUSTOMPLOT_INCLUDE_DIR})
endif()
