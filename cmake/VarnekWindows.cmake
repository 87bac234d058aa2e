# The Windows build (mingw-w64, cmake/MingwToolchain.cmake): the system
# libraries the framework links, the run-time libraries of the compiler beside
# the programs, and the game's data made by the native build's asset tool.
if(NOT WIN32)
  return()
endif()

set(VARNEK_WINDOWS_SYSTEM_LIBS user32 gdi32 kernel32 winmm shell32 ole32 windowscodecs)

# The C library's printf family as C99 has it (%zu, %lld), not the older
# one of the system's msvcrt. GCC checks format attributes against the
# latter there, so the checks are the Linux build's; casting GetProcAddress's
# result is how Windows finds functions.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
add_compile_options(-Wno-format -Wno-cast-function-type)

# The plug-ins with their device code for Windows (sound, input, OpenGL).
# can be left out of the Windows build.
option(VARNEK_WINDOWS_PLUGINS "Build the plug-ins on Windows" ON)

# Where the native build puts its asset tool, which makes data/ for both.
set(VARNEK_NATIVE_BIN_DIR "${CMAKE_SOURCE_DIR}/build/bin" CACHE PATH
    "bin/ of the native build, whose assettool generates the data")

# One copy per process of the C++ run-time library, shared with the
# plug-ins, so the compiler's DLLs go beside the programs.
set(VARNEK_MINGW_TRIPLE ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE stdcxx_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(gcc_runtime_dir ${stdcxx_dll} DIRECTORY)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(gcc_dll libgcc_s_seh-1.dll)
else()
  set(gcc_dll libgcc_s_dw2-1.dll)
endif()
find_file(VARNEK_WINPTHREAD_DLL libwinpthread-1.dll
  PATHS /usr/${VARNEK_MINGW_TRIPLE}/lib /usr/${VARNEK_MINGW_TRIPLE}/bin NO_DEFAULT_PATH REQUIRED)
find_file(VARNEK_ZLIB_DLL zlib1.dll
  PATHS /usr/${VARNEK_MINGW_TRIPLE}/lib /usr/${VARNEK_MINGW_TRIPLE}/bin NO_DEFAULT_PATH REQUIRED)
set(VARNEK_RUNTIME_DLLS ${gcc_runtime_dir}/libstdc++-6.dll ${gcc_runtime_dir}/${gcc_dll}
    ${VARNEK_WINPTHREAD_DLL} ${VARNEK_ZLIB_DLL})
foreach(dll IN LISTS VARNEK_RUNTIME_DLLS)
  if(NOT EXISTS ${dll})
    message(FATAL_ERROR "The run-time library ${dll} is missing")
  endif()
endforeach()
set(runtime_copies "")
foreach(dll IN LISTS VARNEK_RUNTIME_DLLS)
  get_filename_component(name ${dll} NAME)
  add_custom_command(OUTPUT ${VARNEK_BIN_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${dll} ${VARNEK_BIN_DIR}/${name}
    DEPENDS ${dll} VERBATIM)
  list(APPEND runtime_copies ${VARNEK_BIN_DIR}/${name})
endforeach()
add_custom_target(runtime-dlls ALL DEPENDS ${runtime_copies})

# varnek_windows_resources(TARGET DESCRIPTION [ICON_ID id])
# The program's manifest (UTF-8 as the active code page, for paths with any
# characters), its version and, with ICON_ID, the game's icon under that
# number, drawn by the native build's asset tool.
enable_language(RC)
function(varnek_windows_resources target description)
  cmake_parse_arguments(R "" "ICON_ID" "" ${ARGN})
  set(dir ${CMAKE_BINARY_DIR}/resources/${target})
  set(RC_NAME ${target})
  set(RC_DESCRIPTION "${description}")
  set(RC_MANIFEST ${dir}/program.manifest)
  configure_file(${CMAKE_SOURCE_DIR}/dist/windows/quorrel.manifest ${RC_MANIFEST} @ONLY)
  set(RC_ICON_LINE "")
  if(R_ICON_ID)
    set(icon ${CMAKE_BINARY_DIR}/resources/quorrel.ico)
    if(NOT TARGET windows-icon)
      add_custom_command(OUTPUT ${icon}
        COMMAND ${VARNEK_NATIVE_BIN_DIR}/assettool icon 256 ${icon}
        DEPENDS ${VARNEK_NATIVE_BIN_DIR}/assettool
        COMMENT "Drawing the program's icon"
        VERBATIM)
      add_custom_target(windows-icon DEPENDS ${icon})
    endif()
    set(RC_ICON_LINE "${R_ICON_ID} ICON \"${icon}\"")
    add_dependencies(${target} windows-icon)
    set_source_files_properties(${dir}/program.rc PROPERTIES OBJECT_DEPENDS ${icon})
  endif()
  configure_file(${CMAKE_SOURCE_DIR}/dist/windows/program.rc.in ${dir}/program.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/program.rc)
endfunction()
