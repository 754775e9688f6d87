# Fails when a source file includes a project header from a higher layer.
#
# Layers, bottom to top:
#   platform/  <-  styles/text/  <-  store/  <-  styles/ (styles, formatter, rich text)
#     <-  import/, search/, online/, feeds/, addin/  <-  app/  <-  cli/, ui/  <-  host/
# A folder may include its own headers and those of the folders listed for it below.
# tests/, bench/ and fuzz/ may include anything. A header is placed in the folder it lies in
# (the longest folder of the table that holds it), so styles/text/ is not styles/.
#
# Run: cmake -DSOURCE_DIR=<root of the tree> -P check_layers.cmake

set(layer_folders platform styles/text store styles import search online feeds addin app cli ui host data)

set(below_platform "")
set(below_styles/text platform)
set(below_store styles/text platform)
set(below_styles store styles/text platform)
set(middle_base styles store styles/text platform)
set(below_import ${middle_base})
set(below_search ${middle_base})
# Online clients hand what they fetch to the import readers as bytes, and translate the
# query parsed by the search model into each service's terms.
set(below_online import search ${middle_base})
# The feed checker fetches through the online session and reads with the import readers.
set(below_feeds online import search ${middle_base})
set(below_addin ${middle_base})
set(below_app import search online feeds addin ${middle_base})
set(below_cli app import search online feeds addin ${middle_base})
set(below_ui app import search online feeds addin ${middle_base})
set(below_host ui app import search online feeds addin ${middle_base})
# The build tool that packs the shipped data uses the container and the text tools.
set(below_data ${middle_base})

# The folder of the table a path (relative to SOURCE_DIR) lies in, or "" when none does.
function(folder_of rel out)
  set(best "")
  foreach(folder ${layer_folders})
    string(LENGTH "${folder}" len)
    string(LENGTH "${best}" best_len)
    if(rel MATCHES "^${folder}/" AND len GREATER best_len)
      set(best "${folder}")
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

set(offences "")
set(checked 0)
foreach(folder ${layer_folders})
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(rel ${files})
    folder_of("${rel}" own)
    if(NOT own STREQUAL folder)
      continue() # a file of styles/text/ seen from styles/ is checked once, as styles/text/
    endif()
    math(EXPR checked "${checked} + 1")
    get_filename_component(file_dir "${rel}" DIRECTORY)
    file(STRINGS "${SOURCE_DIR}/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*$" "\\1" header "${line}")
      # Resolved as the compiler does: beside the including file first, then from the root.
      if(line MATCHES "\"" AND EXISTS "${SOURCE_DIR}/${file_dir}/${header}")
        file(RELATIVE_PATH target "${SOURCE_DIR}" "${SOURCE_DIR}/${file_dir}/${header}")
      elseif(EXISTS "${SOURCE_DIR}/${header}")
        set(target "${header}")
      elseif(EXISTS "${SOURCE_DIR}/tests/${header}")
        set(target "tests/${header}")
      else()
        continue() # a system or third-party header
      endif()
      string(REGEX MATCH "^[^/]+" top "${target}")
      folder_of("${target}" target_folder)
      if(target_folder STREQUAL "")
        # A project header outside the layered folders (tests/, bench/, fuzz/) is never allowed.
        list(APPEND offences "${rel}: ${header} (${top}/ is not a library folder)")
        continue()
      endif()
      if(target_folder STREQUAL own)
        continue()
      endif()
      list(FIND below_${own} "${target_folder}" at)
      if(at EQUAL -1)
        list(APPEND offences "${rel}: ${header} (${own}/ may not include ${target_folder}/)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(offences)
  list(LENGTH offences count)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "${count} upward include(s):\n  ${text}")
endif()
message(STATUS "Layering respected in ${checked} files")
