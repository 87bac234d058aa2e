# Checks every #include "..." of the source folders against layers.txt:
#   - a file includes no file of a layer above its own;
#   - no file outside its folder includes an internal header;
#   - a plug-in includes only its own folder and what layers.txt lets it see;
#   - a tool includes no layer above the one layers.txt names for it;
# save the includes layers.txt allows one by one; and the README's folder
# map has a line for each folder of the tree. Prints one line per broken
# rule, naming the file, the include and both layers, and fails when there is
# one.
#   cmake -DVARNEK_SOURCE_DIR=<root> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT VARNEK_SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: pass -DVARNEK_SOURCE_DIR=<source root>")
endif()
set(root "${VARNEK_SOURCE_DIR}")
include(${root}/cmake/VarnekLayers.cmake)
varnek_read_layers(${root}/layers.txt)

set(below_index -1)
if(VARNEK_TOOLS_BELOW)
  list(FIND VARNEK_LAYERS ${VARNEK_TOOLS_BELOW} below_index)
endif()

file(GLOB_RECURSE files RELATIVE "${root}"
     "${root}/platform/*.h" "${root}/platform/*.cpp" "${root}/framework/*.h" "${root}/framework/*.cpp"
     "${root}/imaging/*.h" "${root}/imaging/*.cpp" "${root}/gui/*.h" "${root}/gui/*.cpp"
     "${root}/game/*.h" "${root}/game/*.cpp" "${root}/drivers/*.h" "${root}/drivers/*.cpp"
     "${root}/tools/*.h" "${root}/tools/*.cpp")
list(SORT files)

set(broken 0)
set(checked 0)
foreach(file IN LISTS files)
  varnek_layer_of("${file}" layer index)
  varnek_matches_any("${file}" VARNEK_PLUGINS is_plugin)
  varnek_matches_any("${file}" VARNEK_TOOLS is_tool)
  string(REGEX MATCH "^[^/]+" folder "${file}")
  file(STRINGS "${root}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" target "${line}")
    # Only the tree's own headers, named from the root, have a layer.
    if(NOT target MATCHES "^(platform|framework|imaging|gui|game|drivers|tools)/")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    set(allowed FALSE)
    foreach(pair IN LISTS VARNEK_ALLOW)
      string(REPLACE "|" ";" pair "${pair}")
      list(GET pair 0 from)
      list(GET pair 1 to)
      if(file MATCHES "${from}" AND target MATCHES "${to}")
        set(allowed TRUE)
      endif()
    endforeach()
    if(allowed)
      continue()
    endif()
    varnek_layer_of("${target}" target_layer target_index)
    if(target_layer STREQUAL "")
      set(target_layer "(none)")
    endif()
    string(REGEX MATCH "^[^/]+" target_folder "${target}")
    varnek_matches_any("${target}" VARNEK_INTERNAL is_internal)
    set(problem "")
    if(is_internal AND NOT target_folder STREQUAL folder)
      set(problem "includes an internal header of ${target_folder}/")
    elseif(is_plugin)
      # A plug-in's own folder is the one it lies in (drivers/gfxdrv/).
      get_filename_component(own_folder "${file}" DIRECTORY)
      string(FIND "${target}" "${own_folder}/" own_at)
      set(own FALSE)
      if(own_at EQUAL 0)
        set(own TRUE)
      endif()
      varnek_matches_any("${target}" VARNEK_SEES seen)
      if(NOT own AND NOT seen)
        set(problem "plug-in includes layer ${target_layer}, which plug-ins do not see")
      endif()
    elseif(is_tool)
      if(NOT target MATCHES "^tools/" AND (target_index EQUAL -1 OR target_index GREATER below_index))
        set(problem "tool includes layer ${target_layer}, above ${VARNEK_TOOLS_BELOW}")
      endif()
    elseif(index GREATER -1 AND target_index GREATER index)
      set(problem "layer ${layer} includes layer ${target_layer}, which is above it")
    elseif(index GREATER -1 AND target_index EQUAL -1)
      set(problem "layer ${layer} includes ${target_folder}/, which is no layer")
    endif()
    if(problem)
      message("${file}: #include \"${target}\": ${problem}")
      math(EXPR broken "${broken} + 1")
    endif()
  endforeach()
endforeach()

# The README's folder map names every top-level folder and the folders of
# the plug-ins, the tools and the plug-in contracts.
file(READ "${root}/README.md" readme)
file(GLOB folders LIST_DIRECTORIES true RELATIVE "${root}" "${root}/*" "${root}/.ci"
     "${root}/drivers/*" "${root}/tools/*" "${root}/framework/plugins")
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${root}/${folder}" OR folder MATCHES "^(build|\\.git$)")
    continue()
  endif()
  string(FIND "${readme}" "| `${folder}/` |" at)
  if(at EQUAL -1)
    message("README.md: the folder map has no line for ${folder}/")
    math(EXPR broken "${broken} + 1")
  endif()
endforeach()

list(LENGTH files count)
if(checked EQUAL 0)
  message(FATAL_ERROR "CheckLayers: no include found under ${root}")
endif()
if(broken GREATER 0)
  message(FATAL_ERROR "CheckLayers: ${broken} problem(s) with the order of layers.txt or the folder map")
endif()
message("CheckLayers: ${checked} includes of ${count} files follow layers.txt")
