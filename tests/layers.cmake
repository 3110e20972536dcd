# The layering of src/, checked on the sources: every folder includes only
# headers of itself and of the folders it sits on, and its target links only
# what the layering lets it.
#
#   app  ->  ui  ->  commands  ->  library  ->  analysis  ->  platform/{imaging, vision}
#   ui, commands  ->  platform/desktop           app  ->  platform/update
#   settings and platform/tasks at the bottom; platform reads no settings.
#
# Within ui, the kit is at the bottom, the workspace, the culling views and the
# settings window sit beside each other on it, the main window on all three.
#
# Run as: cmake -DSOURCE_DIR=<checkout>/src [-DLINKS_FILE=<file>] -P layers.cmake
# LINKS_FILE (written when the build is configured, tests/CMakeLists.txt) sets,
# for each folder whose target is built, direct_<folder>: the folders its
# targets link, and usable_<folder>: the folders whose headers those links
# bring (the public links, followed down). With it, an include must also be of
# a folder the target can use, and a target must link nothing the layering
# forbids. Fails with one line per fault.

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# The folders each folder sits on (all of them, not only the next one down).
set(folders settings platform/tasks platform/imaging platform/vision platform/desktop platform/update
  analysis library commands ui/kit ui/workspace ui/culling ui/settings ui/main_window app)
set(below_settings "")
set(below_platform/tasks "")
set(below_platform/imaging "")
set(below_platform/vision platform/imaging platform/tasks)
set(below_platform/desktop platform/tasks)
set(below_platform/update platform/tasks)
set(below_analysis settings platform/tasks platform/imaging platform/vision)
set(below_library analysis ${below_analysis})
set(below_commands library ${below_library} platform/desktop)
set(below_ui/kit commands ${below_commands})
set(below_ui/workspace ui/kit ${below_ui/kit})
set(below_ui/culling ui/kit ${below_ui/kit})
set(below_ui/settings ui/kit ${below_ui/kit})
set(below_ui/main_window ui/workspace ui/culling ui/settings ${below_ui/workspace})
set(below_app ui/main_window ${below_ui/main_window} platform/update)

if(LINKS_FILE)
  include(${LINKS_FILE})
endif()

set(faults "")

# The folders `file` includes headers of: platform/ and ui/ by their subfolder.
function(_included_folders file out)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"/]+/")
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "\"((platform|ui)/[^/\"]+)/")
      list(APPEND found ${CMAKE_MATCH_1})
    elseif(line MATCHES "\"([^/\"]+)/")
      list(APPEND found ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

foreach(folder IN LISTS folders)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file IN LISTS files)
    _included_folders(${file} used)
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
    foreach(other IN LISTS used)
      if(other STREQUAL folder)
        continue()
      endif()
      if(NOT other IN_LIST below_${folder})
        list(APPEND faults "${shown} includes ${other}/, which ${folder}/ does not sit on")
      elseif(DEFINED usable_${folder} AND NOT other IN_LIST usable_${folder})
        list(APPEND faults "${shown} includes ${other}/, which the target of ${folder}/ does not link")
      endif()
    endforeach()
  endforeach()
  if(DEFINED direct_${folder})
    foreach(other IN LISTS direct_${folder})
      if(NOT other STREQUAL folder AND NOT other IN_LIST below_${folder})
        list(APPEND faults "the target of ${folder}/ links that of ${other}/, which it does not sit on")
      endif()
    endforeach()
  endif()
endforeach()

# Every folder of src/ is one of the layers above.
foreach(parent "" platform/ ui/)
  file(GLOB entries LIST_DIRECTORIES true ${SOURCE_DIR}/${parent}*)
  foreach(entry IN LISTS entries)
    get_filename_component(name ${entry} NAME)
    if(IS_DIRECTORY ${entry} AND NOT "${parent}${name}" IN_LIST folders
       AND NOT "${parent}${name}" MATCHES "^(platform|ui)$")
      list(APPEND faults "${parent}${name}/ is not one of the layers' folders")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "Includes and links against the layering:\n${text}")
endif()
