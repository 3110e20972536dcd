# Checks that each folder of src/ui includes only headers of the folders its
# target links, and that the layers below the windows include none of them.
# Run as: cmake -DSOURCE_DIR=<checkout>/src -P ui_layers.cmake
# Fails with one line per offending include.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# The ui folders each folder may include, besides itself.
set(allowed_kit "")
set(allowed_workspace kit)
set(allowed_culling kit)
set(allowed_settings kit)
set(allowed_main_window kit workspace culling settings)
set(ui_folders kit workspace culling settings main_window)

set(faults "")

function(_includes_of file out)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"ui/")
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "\"ui/([^/\"]+)/")
      list(APPEND found ${CMAKE_MATCH_1})
    elseif(line MATCHES "\"ui/")
      list(APPEND found "<top>")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

foreach(folder IN LISTS ui_folders)
  file(GLOB_RECURSE files ${SOURCE_DIR}/ui/${folder}/*.h ${SOURCE_DIR}/ui/${folder}/*.cpp)
  foreach(file IN LISTS files)
    _includes_of(${file} used)
    foreach(other IN LISTS used)
      if(NOT other STREQUAL folder AND NOT other IN_LIST allowed_${folder})
        file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
        list(APPEND faults "${shown} includes ui/${other}/, which ui/${folder}/ does not sit on")
      endif()
    endforeach()
  endforeach()
endforeach()

# Any other folder of src/ui is not one of the layers' targets.
file(GLOB entries LIST_DIRECTORIES true ${SOURCE_DIR}/ui/*)
foreach(entry IN LISTS entries)
  get_filename_component(name ${entry} NAME)
  if(IS_DIRECTORY ${entry} AND NOT name IN_LIST ui_folders)
    list(APPEND faults "ui/${name}/ is not one of the ui targets' folders")
  endif()
endforeach()

# The layers below the windows.
foreach(below settings platform analysis library commands)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${below}/*.h ${SOURCE_DIR}/${below}/*.cpp)
  foreach(file IN LISTS files)
    _includes_of(${file} used)
    if(used)
      file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
      list(APPEND faults "${shown} includes a ui header")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Includes against the layering:\n${text}")
endif()
