# Precompiled headers: each widgets target parses the standard and Qt headers
# its sources use most once, instead of once per translation unit.
#
# vantelio_precompile_headers(<target>) is run by vantelio_target_defaults at
# the end of the target's folder, when its links are known. The set follows
# what the target links, itself or through the targets it links: the Qt
# modules (Core, then Gui, Widgets, Test), OpenCV's core when linked directly,
# GoogleTest for the test suites. A source file with options of its own (-O3,
# sanitizers off) is compiled without the precompiled header, and so is a
# target of one or two files.
#
# VANTELIO_PCH=OFF builds without them: every file must still include what it
# uses, which such a build checks.

option(VANTELIO_PCH "Precompile the standard, Qt and GoogleTest headers of each widgets target" ON)

set(VANTELIO_PCH_STD
  <algorithm> <array> <atomic> <cmath> <cstdint> <functional> <map> <memory> <mutex> <optional>
  <set> <string> <utility> <vector>)
set(VANTELIO_PCH_CORE
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument>
  <QJsonObject> <QJsonValue> <QList> <QLocale> <QObject> <QPointer> <QRectF> <QSet> <QString>
  <QStringList> <QThreadPool> <QTimer> <QUrl> <QUuid>)
set(VANTELIO_PCH_GUI <QColor> <QFontMetricsF> <QImage> <QPainter> <QPixmap>)
set(VANTELIO_PCH_WIDGETS
  <QAbstractButton> <QApplication> <QEvent> <QHBoxLayout> <QLabel> <QMouseEvent> <QPushButton>
  <QScrollArea> <QScrollBar> <QVBoxLayout> <QWidget>)
set(VANTELIO_PCH_TEST <QSignalSpy> <QTest>)
set(VANTELIO_PCH_GTEST <gtest/gtest.h>)
set(VANTELIO_PCH_OPENCV <opencv2/core.hpp>)

# The targets `target` links, itself or through the public links of what it links.
function(_vantelio_linked_closure target out)
  set(seen "")
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  while(queue)
    list(POP_FRONT queue item)
    if(item MATCHES "^\\$<" OR NOT TARGET ${item} OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND queue ${interface})
    endif()
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

function(vantelio_precompile_headers target)
  if(NOT VANTELIO_PCH)
    return()
  endif()
  # With one or two sources the header would cost more to build than it saves.
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
  list(LENGTH sources count)
  if(count LESS 3)
    return()
  endif()
  _vantelio_linked_closure(${target} linked)
  # Measured with GCC 12 at -O2 -g: a widgets file compiles a third faster;
  # a QtCore, OpenCV or test file gains nothing, the ~200 MB header costing
  # as much to load as it saves in parsing. Only widgets targets take one.
  if(NOT ("Qt6::Widgets" IN_LIST linked OR "Qt::Widgets" IN_LIST linked))
    return()
  endif()
  get_target_property(direct ${target} LINK_LIBRARIES)
  if(NOT direct)
    set(direct "")
  endif()
  set(headers ${VANTELIO_PCH_STD})
  foreach(module Core Gui Widgets Test)
    if("Qt6::${module}" IN_LIST linked OR "Qt::${module}" IN_LIST linked)
      string(TOUPPER ${module} set_name)
      list(APPEND headers ${VANTELIO_PCH_${set_name}})
    endif()
  endforeach()
  if("GTest::gtest" IN_LIST linked OR "GTest::GTest" IN_LIST linked)
    list(APPEND headers ${VANTELIO_PCH_GTEST})
  endif()
  if("opencv_core" IN_LIST direct)
    list(APPEND headers ${VANTELIO_PCH_OPENCV})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})

  # Files built with options of their own do not take the target's header.
  foreach(source IN LISTS sources)
    get_source_file_property(options ${source} COMPILE_OPTIONS)
    if(options)
      set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
