# Install rules of the framework and the game. One prefix holds both without
# a file in common:
#
#   lib/libvarnek.so.*             the framework (versioned, with its soname)
#   include/varnek/...             the framework's public headers
#   lib/cmake/Varnek/              find_package(Varnek): Varnek::varnek
#   lib/pkgconfig/varnek.pc        the same for pkg-config
#   lib/varnek/*.so                the framework's plug-ins
#   bin/assettool                  asset generator, inspector, converter
#   lib/quorrel/                   the game's program folder: the program, its
#                                  data/ and links to the plug-ins above
#   bin/quorrel                    the launcher
#   share/applications, share/icons, share/metainfo   the desktop files
#
# Two components: "varnek", the framework alone (cmake --install BUILD
# --component varnek), and "quorrel", the game; an install without
# --component installs both.
#
# The program folder holds links rather than copies: the game loads the
# plug-ins from its own folder, and the framework's are the same files.

set(VARNEK_INSTALL_LIBDIR lib)
set(VARNEK_INSTALL_INCLUDEDIR include/varnek)
set(VARNEK_INSTALL_PLUGINDIR ${VARNEK_INSTALL_LIBDIR}/varnek)
set(VARNEK_INSTALL_CMAKEDIR ${VARNEK_INSTALL_LIBDIR}/cmake/Varnek)
set(QUORREL_INSTALL_DIR ${VARNEK_INSTALL_LIBDIR}/quorrel)
set(QUORREL_APP_ID org.quorrel.Quorrel)

# The plug-ins the game loads, in the order they were declared.
set_property(GLOBAL PROPERTY VARNEK_INSTALLED_PLUGINS "")

# varnek_install_plugin(TARGET): installs a plug-in library into the
# framework's plug-in folder and links it into the game's program folder.
# Every plug-in's CMakeLists.txt calls it once.
function(varnek_install_plugin target)
  # One folder below lib/, as libvarnek.so is from lib/quorrel/ too.
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/..")
  install(TARGETS ${target} LIBRARY DESTINATION ${VARNEK_INSTALL_PLUGINDIR} COMPONENT varnek)
  set_property(GLOBAL APPEND PROPERTY VARNEK_INSTALLED_PLUGINS ${target})
endfunction()

# Each public header compiled alone in a translation unit of its own, with
# the public headers as the only include folder: a copy of them laid out as
# they are installed. A part of the build, so that only a changed header is
# compiled again; tests/install checks that the copy is what gets installed
# (its list of headers is public-headers/headers.txt).
function(varnek_check_public_headers headers)
  set(stage ${CMAKE_BINARY_DIR}/public-headers)
  set(units "")
  foreach(header IN LISTS headers)
    configure_file(${CMAKE_SOURCE_DIR}/${header} ${stage}/include/varnek/${header} COPYONLY)
    string(MAKE_C_IDENTIFIER ${header} name)
    file(CONFIGURE OUTPUT ${stage}/units/${name}.cpp CONTENT "#include \"${header}\"\n")
    list(APPEND units ${stage}/units/${name}.cpp)
  endforeach()
  string(REPLACE ";" "\n" lines "${headers}")
  file(CONFIGURE OUTPUT ${stage}/headers.txt CONTENT "${lines}\n")
  add_library(varnek_public_headers OBJECT ${units})
  target_include_directories(varnek_public_headers PRIVATE ${stage}/include/varnek)
  target_compile_features(varnek_public_headers PRIVATE cxx_std_20)
endfunction()

# The framework: library, headers, CMake package, pkg-config file, tool.
function(varnek_install_framework)
  set_target_properties(varnek PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  install(TARGETS varnek EXPORT VarnekTargets
    LIBRARY DESTINATION ${VARNEK_INSTALL_LIBDIR} COMPONENT varnek
    INCLUDES DESTINATION ${VARNEK_INSTALL_INCLUDEDIR})

  # The public faces of the layers in the library. The platform's internal
  # headers (layers.txt names them) stay behind, and so does every header
  # that includes one, directly or through another header left behind: it
  # could not be compiled from the installed headers.
  set(root ${CMAKE_SOURCE_DIR})
  file(GLOB_RECURSE headers RELATIVE ${root} CONFIGURE_DEPENDS
       ${root}/platform/*.h ${root}/framework/*.h ${root}/imaging/*.h ${root}/gui/*.h)
  set(public "")
  set(private "")
  foreach(header IN LISTS headers)
    varnek_matches_any("${header}" VARNEK_INTERNAL internal)
    # The Windows system headers belong to the Windows build alone; the
    # public headers include them only there.
    if(header MATCHES "^platform/windows/")
      continue()
    endif()
    # The system's vocabulary (messages, keys, styles, the calls) stays with
    # the implementation; the public headers name only platform/SystemTypes.h.
    if(internal OR header MATCHES "/fontgen/" OR header MATCHES "^platform/sdl/" OR header MATCHES "^platform/Win32[A-Za-z0-9]*\\.h$")
      list(APPEND private ${header})
    else()
      list(APPEND public ${header})
    endif()
  endforeach()
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    foreach(header IN LISTS public)
      file(STRINGS ${root}/${header} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
        if(included IN_LIST private)
          list(REMOVE_ITEM public ${header})
          list(APPEND private ${header})
          set(changed TRUE)
          break()
        endif()
      endforeach()
    endforeach()
  endwhile()
  list(SORT public)
  set_property(GLOBAL PROPERTY VARNEK_PUBLIC_HEADERS ${public})
  if(VARNEK_TESTS)
    varnek_check_public_headers("${public}")
  endif()
  foreach(header IN LISTS public)
    get_filename_component(folder ${header} DIRECTORY)
    install(FILES ${root}/${header} DESTINATION ${VARNEK_INSTALL_INCLUDEDIR}/${folder} COMPONENT varnek)
  endforeach()

  install(EXPORT VarnekTargets NAMESPACE Varnek:: DESTINATION ${VARNEK_INSTALL_CMAKEDIR} COMPONENT varnek)
  include(CMakePackageConfigHelpers)
  configure_package_config_file(${root}/cmake/VarnekConfig.cmake.in
    ${CMAKE_BINARY_DIR}/cmake/VarnekConfig.cmake
    INSTALL_DESTINATION ${VARNEK_INSTALL_CMAKEDIR}
    PATH_VARS VARNEK_INSTALL_PLUGINDIR)
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/VarnekConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/cmake/VarnekConfig.cmake ${CMAKE_BINARY_DIR}/cmake/VarnekConfigVersion.cmake
    DESTINATION ${VARNEK_INSTALL_CMAKEDIR} COMPONENT varnek)
  configure_file(${root}/cmake/varnek.pc.in ${CMAKE_BINARY_DIR}/cmake/varnek.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/cmake/varnek.pc DESTINATION ${VARNEK_INSTALL_LIBDIR}/pkgconfig COMPONENT varnek)

  set_target_properties(assettool PROPERTIES INSTALL_RPATH "$ORIGIN/../${VARNEK_INSTALL_LIBDIR}")
  install(TARGETS assettool RUNTIME DESTINATION bin COMPONENT varnek)
endfunction()

# The game: its program folder, the launcher and the desktop files.
# data_files are the generated data, icon the generated desktop icon.
function(quorrel_install data_files icon)
  set_target_properties(quorrel PROPERTIES INSTALL_RPATH "$ORIGIN/..")
  install(TARGETS quorrel RUNTIME DESTINATION ${QUORREL_INSTALL_DIR} COMPONENT quorrel)
  install(FILES ${data_files} DESTINATION ${QUORREL_INSTALL_DIR}/data COMPONENT quorrel)
  get_property(plugins GLOBAL PROPERTY VARNEK_INSTALLED_PLUGINS)
  foreach(plugin IN LISTS plugins)
    # The prefix is known only when installing (cmake --install --prefix,
    # DESTDIR for packages).
    install(CODE "
      set(folder \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QUORREL_INSTALL_DIR}\")
      file(MAKE_DIRECTORY \"\${folder}\")
      message(STATUS \"Linking: \${folder}/${plugin}.so\")
      file(CREATE_LINK ../varnek/${plugin}.so \"\${folder}/${plugin}.so\" SYMBOLIC)" COMPONENT quorrel)
  endforeach()

  set(dist ${CMAKE_SOURCE_DIR}/dist)
  install(PROGRAMS ${dist}/quorrel DESTINATION bin COMPONENT quorrel)
  install(FILES ${dist}/quorrel.desktop DESTINATION share/applications RENAME ${QUORREL_APP_ID}.desktop
    COMPONENT quorrel)
  install(FILES ${dist}/quorrel.metainfo.xml DESTINATION share/metainfo RENAME ${QUORREL_APP_ID}.metainfo.xml
    COMPONENT quorrel)
  install(FILES ${icon} DESTINATION share/icons/hicolor/128x128/apps RENAME ${QUORREL_APP_ID}.png
    COMPONENT quorrel)
endfunction()
