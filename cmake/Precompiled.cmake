# Precompiled headers: the toolkit, OpenCV and test framework headers every
# file of a target includes are parsed once per target, not once per file.
# Only headers from outside the project go in, so a change of our own headers
# never rebuilds a precompiled header. VANTELIO_PCH=OFF turns them off.
option(VANTELIO_PCH "Precompile the heavy third-party headers of the big targets" ON)

set(VANTELIO_PCH_CORE
  <QByteArray> <QDateTime> <QHash> <QList> <QObject> <QSet> <QString> <QStringList> <QUrl> <QUuid>
  <QVariant> <algorithm> <atomic> <functional> <memory> <mutex> <optional> <vector>)

# vantelio_precompile(<target> [headers…]): the core headers and these.
function(vantelio_precompile target)
  if(NOT VANTELIO_PCH)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${VANTELIO_PCH_CORE} ${ARGN})
endfunction()
