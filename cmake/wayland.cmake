# The native Wayland display backend: libwayland-client and libxkbcommon, with the protocols'
# client code generated from the installed wayland-protocols by wayland-scanner. Without them
# ORV_WAYLAND_BACKEND_SOURCES stays empty and the window program is built without it (Wayland
# then goes through SDL). orv_wayland_link(TARGET) adds what the sources need to TARGET.
find_package(PkgConfig QUIET)
set(ORV_WAYLAND_BACKEND_SOURCES)
if(PKG_CONFIG_FOUND)
  pkg_check_modules(ORV_WAYLAND QUIET IMPORTED_TARGET wayland-client xkbcommon)
  pkg_get_variable(ORV_WAYLAND_PROTOCOLS wayland-protocols pkgdatadir)
  pkg_get_variable(ORV_WAYLAND_SCANNER wayland-scanner wayland_scanner)
  pkg_check_modules(ORV_LIBDECOR QUIET libdecor-0)
endif()

if(ORV_WAYLAND_FOUND AND ORV_WAYLAND_PROTOCOLS AND ORV_WAYLAND_SCANNER AND EXISTS "${ORV_WAYLAND_SCANNER}")
  # The generated protocol code is C.
  enable_language(C)
  set(ORV_WAYLAND_GENERATED ${CMAKE_BINARY_DIR}/wayland-protocols)
  file(MAKE_DIRECTORY ${ORV_WAYLAND_GENERATED})
  set(orv_protocols
    stable/xdg-shell/xdg-shell.xml
    stable/viewporter/viewporter.xml
    unstable/xdg-decoration/xdg-decoration-unstable-v1.xml
    unstable/xdg-output/xdg-output-unstable-v1.xml)
  # Fractional scale is a recent staging protocol: used where the installed set has it.
  set(ORV_WAYLAND_FRACTIONAL OFF)
  if(EXISTS ${ORV_WAYLAND_PROTOCOLS}/staging/fractional-scale/fractional-scale-v1.xml)
    list(APPEND orv_protocols staging/fractional-scale/fractional-scale-v1.xml)
    set(ORV_WAYLAND_FRACTIONAL ON)
  endif()
  foreach(protocol ${orv_protocols})
    get_filename_component(name ${protocol} NAME_WE)
    set(xml ${ORV_WAYLAND_PROTOCOLS}/${protocol})
    add_custom_command(OUTPUT ${ORV_WAYLAND_GENERATED}/${name}-client.h
      COMMAND ${ORV_WAYLAND_SCANNER} client-header ${xml} ${ORV_WAYLAND_GENERATED}/${name}-client.h
      DEPENDS ${xml} VERBATIM)
    add_custom_command(OUTPUT ${ORV_WAYLAND_GENERATED}/${name}.c
      COMMAND ${ORV_WAYLAND_SCANNER} private-code ${xml} ${ORV_WAYLAND_GENERATED}/${name}.c
      DEPENDS ${xml} VERBATIM)
    list(APPEND ORV_WAYLAND_BACKEND_SOURCES ${ORV_WAYLAND_GENERATED}/${name}-client.h ${ORV_WAYLAND_GENERATED}/${name}.c)
  endforeach()
  list(APPEND ORV_WAYLAND_BACKEND_SOURCES
    src/host/window/wayland/wayland_backend.cpp
    src/host/window/wayland/wayland_buffers.cpp
    src/host/window/wayland/wayland_decor.cpp
    src/host/window/wayland/wayland_display.cpp
    src/host/window/wayland/wayland_input.cpp
    src/host/window/wayland/wayland_window.cpp)
  message(STATUS "Native Wayland backend: on (protocols from ${ORV_WAYLAND_PROTOCOLS}; fractional scale: ${ORV_WAYLAND_FRACTIONAL}; libdecor header: ${ORV_LIBDECOR_FOUND})")
else()
  message(STATUS "Native Wayland backend: off (needs libwayland-dev, libxkbcommon-dev, wayland-protocols)")
endif()

function(orv_wayland_link target)
  if(NOT ORV_WAYLAND_BACKEND_SOURCES)
    return()
  endif()
  target_include_directories(${target} PRIVATE ${ORV_WAYLAND_GENERATED})
  target_link_libraries(${target} PRIVATE PkgConfig::ORV_WAYLAND ${CMAKE_DL_LIBS})
  target_compile_definitions(${target} PRIVATE ORV_HAVE_WAYLAND)
  if(ORV_WAYLAND_FRACTIONAL)
    target_compile_definitions(${target} PRIVATE ORV_HAVE_FRACTIONAL_SCALE)
  endif()
  # libdecor's frame for compositors that draw none (GNOME): its header at build time, the
  # library itself loaded at run time only where it is needed and installed.
  if(ORV_LIBDECOR_FOUND)
    target_include_directories(${target} PRIVATE ${ORV_LIBDECOR_INCLUDE_DIRS})
    target_compile_definitions(${target} PRIVATE ORV_HAVE_LIBDECOR_HEADER)
  endif()
endfunction()
