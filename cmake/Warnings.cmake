# vantelio_target_defaults(<target>): warnings and shared compile settings.
function(vantelio_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
endfunction()
