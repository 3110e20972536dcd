# vantelio_target_defaults(<target>): warnings and shared compile settings,
# and the target's precompiled headers (cmake/Precompiled.cmake) once its
# folder has set its links.
function(vantelio_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL vantelio_precompile_headers [[${target}]])")
endfunction()
