# The native Wayland display backend: libwayland-client and libxkbcommon, with the protocols'
# client code generated from the installed wayland-protocols. Without them the window program
# is built without it (the display choice then leaves Wayland to SDL).
#   orv_add_wayland(TARGET) adds the backend's sources to TARGET when it can be built, and sets
#   ORV_HAVE_WAYLAND in the parent scope.
find_package(PkgConfig QUIET)
set(ORV_HAVE_WAYLAND OFF)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(ORV_WAYLAND QUIET IMPORTED_TARGET wayland-client xkbcommon)
  pkg_get_variable(ORV_WAYLAND_PROTOCOLS wayland-protocols pkgdatadir)
  pkg_get_variable(ORV_WAYLAND_SCANNER wayland-scanner wayland_scanner)
  pkg_check_modules(ORV_LIBDECOR QUIET libdecor-0)
endif()
if(ORV_WAYLAND_FOUND AND ORV_WAYLAND_PROTOCOLS AND ORV_WAYLAND_SCANNER AND EXISTS "${ORV_WAYLAND_SCANNER}")
  set(ORV_HAVE_WAYLAND ON)
  # The generated protocol code is C.
  enable_language(C)
endif()

function(orv_add_wayland target)
  if(NOT ORV_HAVE_WAYLAND)
    message(STATUS "Native Wayland backend: off (needs libwayland-dev, libxkbcommon-dev, wayland-protocols)")
    return()
  endif()
  set(out ${CMAKE_BINARY_DIR}/wayland-protocols)
  file(MAKE_DIRECTORY ${out})
  set(protocols
    stable/xdg-shell/xdg-shell.xml
    stable/viewporter/viewporter.xml
    unstable/xdg-decoration/xdg-decoration-unstable-v1.xml
    unstable/xdg-output/xdg-output-unstable-v1.xml)
  # Fractional scale is a recent staging protocol: used where the installed set has it.
  set(fractional ${ORV_WAYLAND_PROTOCOLS}/staging/fractional-scale/fractional-scale-v1.xml)
  if(EXISTS ${fractional})
    list(APPEND protocols staging/fractional-scale/fractional-scale-v1.xml)
    target_compile_definitions(${target} PRIVATE ORV_HAVE_FRACTIONAL_SCALE)
  endif()
  set(generated)
  foreach(protocol ${protocols})
    get_filename_component(name ${protocol} NAME_WE)
    set(xml ${ORV_WAYLAND_PROTOCOLS}/${protocol})
    add_custom_command(OUTPUT ${out}/${name}-client.h
      COMMAND ${ORV_WAYLAND_SCANNER} client-header ${xml} ${out}/${name}-client.h
      DEPENDS ${xml} VERBATIM)
    add_custom_command(OUTPUT ${out}/${name}.c
      COMMAND ${ORV_WAYLAND_SCANNER} private-code ${xml} ${out}/${name}.c
      DEPENDS ${xml} VERBATIM)
    list(APPEND generated ${out}/${name}-client.h ${out}/${name}.c)
  endforeach()
  target_sources(${target} PRIVATE ${generated}
    src/host/wayland_buffers.cpp
    src/host/wayland_decor.cpp
    src/host/wayland_display.cpp
    src/host/wayland_input.cpp
    src/host/wayland_window.cpp)
  target_include_directories(${target} PRIVATE ${out})
  target_link_libraries(${target} PRIVATE PkgConfig::ORV_WAYLAND ${CMAKE_DL_LIBS})
  target_compile_definitions(${target} PRIVATE ORV_HAVE_WAYLAND)
  # libdecor's frame for compositors that draw none (GNOME): its header at build time, the
  # library itself loaded at run time only where it is needed and installed.
  if(ORV_LIBDECOR_FOUND)
    target_include_directories(${target} PRIVATE ${ORV_LIBDECOR_INCLUDE_DIRS})
    target_compile_definitions(${target} PRIVATE ORV_HAVE_LIBDECOR_HEADER)
  endif()
  message(STATUS "Native Wayland backend: on (protocols from ${ORV_WAYLAND_PROTOCOLS}; libdecor header: ${ORV_LIBDECOR_FOUND})")
  set(ORV_HAVE_WAYLAND ON PARENT_SCOPE)
endfunction()
